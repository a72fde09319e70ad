// The `sim` functions of fights and recruitment: animals and their health, members' health and
// wounds, making an animal attack, and the game's own recruitment of an outsider.

#include <lua.hpp>

#include "sim/lua/clan_lua_api.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/clan.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

lua_Integer as_lua(std::uintptr_t address) { return static_cast<lua_Integer>(address); }

std::size_t animal_at(lua_State* state, int index) {
    const lua_Integer i = luaL_checkinteger(state, index);
    luaL_argcheck(state, i >= 1 && static_cast<std::size_t>(i) <= scenario_clan_world(state).wildlife().animal_count(),
                  index, "animal index");
    return static_cast<std::size_t>(i - 1);
}

// sim.animal(index) -> {actor =, health =, dead =, x =, y =, fighting = member ID of the character
// it fights now, 0 when none}
int lua_animal(lua_State* state) {
    const Wildlife& wildlife = scenario_clan_world(state).wildlife();
    const std::size_t index = animal_at(state, 1);
    const Animal& animal = wildlife.animal(index);
    const Vec3 location = actor_location(animal.body.actor);
    const std::uintptr_t opponent = wildlife.fighting(index);
    lua_createtable(state, 0, 6);
    lua_pushinteger(state, opponent != 0 ? get<std::uint32_t>(opponent + engine::character::kMemberId) : 0);
    lua_setfield(state, -2, "fighting");
    lua_pushinteger(state, as_lua(animal.body.actor));
    lua_setfield(state, -2, "actor");
    lua_pushnumber(state, character_health(animal.body.actor));
    lua_setfield(state, -2, "health");
    lua_pushboolean(state, character_dead(animal.body.actor) ? 1 : 0);
    lua_setfield(state, -2, "dead");
    lua_pushnumber(state, location.x);
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, location.y);
    lua_setfield(state, -2, "y");
    return 1;
}

// sim.combat_state(member) -> health, wound values requested, dead
int lua_combat_state(lua_State* state) {
    const Member& m = scenario_member(state, 1);
    lua_pushnumber(state, character_health(m.body.actor));
    lua_pushinteger(state, scenario_clan_world(state).wildlife().wounds(m.body.actor));
    lua_pushboolean(state, character_dead(m.body.actor) ? 1 : 0);
    return 3;
}

// sim.animal_attacks(index, member): the animal attacks the member's body now.
int lua_animal_attacks(lua_State* state) {
    const std::size_t animal = animal_at(state, 1);
    const Member& m = scenario_member(state, 2);
    scenario_clan_world(state).wildlife().attack(animal, m.body.actor);
    return 0;
}

// sim.fights_started() -> fights the game started
int lua_fights_started(lua_State* state) {
    lua_pushinteger(state, scenario_clan_world(state).wildlife().fights_started());
    return 1;
}

// sim.recruit(member): the player recruits the outsider in this game (the game's recruitment).
int lua_recruit(lua_State* state) {
    const Member& m = scenario_member(state, 1);
    scenario_clan_world(state).recruit(m.id);
    return 0;
}

// sim.member_status(member) -> status byte (below 2 outsider, 2 member), third identity byte
int lua_member_status(lua_State* state) {
    const Member& m = scenario_member(state, 1);
    lua_pushinteger(state, get<std::uint8_t>(m.entry.process + engine::member_process::kStatus));
    lua_pushinteger(state, get<std::uint8_t>(m.entry.process + engine::member_process::kThirdByte));
    return 2;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"animal", &lua_animal},
        {"combat_state", &lua_combat_state},
        {"animal_attacks", &lua_animal_attacks},
        {"fights_started", &lua_fights_started},
        {"recruit", &lua_recruit},
        {"member_status", &lua_member_status},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("combat", &install);

}  // namespace
}  // namespace tirramund::sim
