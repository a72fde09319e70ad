// The `sim` functions of what the players of a session share: the world clock with its bed, the
// meteor sites, and what the game does for bots (following, hands, the pickup task, resources).

#include <lua.hpp>

#include "sim/bots/bots.hpp"
#include "sim/lua/clan_lua_api.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

lua_Integer as_lua(std::uintptr_t address) { return static_cast<lua_Integer>(address); }

std::size_t meteor_at(lua_State* state, int index) {
    const lua_Integer i = luaL_checkinteger(state, index);
    luaL_argcheck(state, i >= 1 && static_cast<std::size_t>(i) <= scenario_clan_world(state).meteors().count(), index,
                  "meteor index");
    return static_cast<std::size_t>(i - 1);
}

// sim.clock() -> clock value, sleeping
int lua_clock(lua_State* state) {
    TimeCycle& cycle = scenario_clan_world(state).time_cycle();
    lua_pushinteger(state, static_cast<lua_Integer>(cycle.clock()));
    lua_pushboolean(state, cycle.sleeping() ? 1 : 0);
    return 2;
}

// sim.set_clock(value): the game sets its clock (as loading another time of day does).
int lua_set_clock(lua_State* state) {
    const lua_Integer value = luaL_checkinteger(state, 1);
    luaL_argcheck(state, value >= 0, 1, "clock value");
    scenario_clan_world(state).time_cycle().set_clock(static_cast<std::uint64_t>(value));
    return 0;
}

// sim.sleep_in_bed(duration): the player lies down in a bed for duration clock units.
int lua_sleep_in_bed(lua_State* state) {
    const lua_Integer duration = luaL_checkinteger(state, 1);
    luaL_argcheck(state, duration > 0 && duration <= 0xFFFFFFFF, 1, "sleep duration");
    scenario_clan_world(state).time_cycle().sleep_in_bed(static_cast<std::uint32_t>(duration));
    return 0;
}

// sim.sleeps() -> sleeps started, sleeps ended
int lua_sleeps(lua_State* state) {
    TimeCycle& cycle = scenario_clan_world(state).time_cycle();
    lua_pushinteger(state, cycle.sleeps());
    lua_pushinteger(state, cycle.wakes());
    return 2;
}

// sim.meteor_states() -> {state of meteor 1, ...}
int lua_meteor_states(lua_State* state) {
    Meteors& meteors = scenario_clan_world(state).meteors();
    lua_createtable(state, static_cast<int>(meteors.count()), 0);
    for (std::size_t i = 0; i < meteors.count(); ++i) {
        lua_pushinteger(state, meteors.state(i));
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

// sim.change_meteor(index, state): the world changes a meteor site by itself.
int lua_change_meteor(lua_State* state) {
    const std::size_t index = meteor_at(state, 1);
    const lua_Integer value = luaL_checkinteger(state, 2);
    luaL_argcheck(state, value >= 0 && value <= 255, 2, "state byte");
    scenario_clan_world(state).meteors().change_state(index, static_cast<std::uint8_t>(value));
    return 0;
}

// sim.follows(id) -> whether the member follows the player
int lua_follows(lua_State* state) {
    lua_pushboolean(state, follows_player(scenario_member(state, 1).entry.member_object) ? 1 : 0);
    return 1;
}

// sim.ignore_follow(id, ignores): the member ignores (or heeds again) requests to follow.
int lua_ignore_follow(lua_State* state) {
    set_ignores_follow(scenario_member(state, 1).entry.member_object, lua_toboolean(state, 2) != 0);
    return 0;
}

// sim.bot_resource() -> {object=, class=, target=}: a resource bots may gather.
int lua_bot_resource(lua_State* state) {
    const Resource resource = create_resource(scenario_of(state).objects);
    lua_newtable(state);
    lua_pushinteger(state, as_lua(resource.object));
    lua_setfield(state, -2, "object");
    lua_pushinteger(state, as_lua(resource.class_object));
    lua_setfield(state, -2, "class");
    lua_pushinteger(state, as_lua(resource.target));
    lua_setfield(state, -2, "target");
    return 1;
}

// sim.pickup() -> target of the running pickup (0 when none), starts, stops
int lua_pickup(lua_State* state) {
    const std::uintptr_t clan = scenario_clan_world(state).clan();
    lua_pushinteger(state, as_lua(pickup_target(clan)));
    lua_pushinteger(state, pickup_starts(clan));
    lua_pushinteger(state, pickup_stops(clan));
    return 3;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"clock", &lua_clock},
        {"set_clock", &lua_set_clock},
        {"sleep_in_bed", &lua_sleep_in_bed},
        {"sleeps", &lua_sleeps},
        {"meteor_states", &lua_meteor_states},
        {"change_meteor", &lua_change_meteor},
        {"follows", &lua_follows},
        {"ignore_follow", &lua_ignore_follow},
        {"bot_resource", &lua_bot_resource},
        {"pickup", &lua_pickup},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("shared world", &install);

}  // namespace
}  // namespace tirramund::sim
