// The `sim` functions of what characters hold, as a player handles it: place an item in the level, pick it up,
// drop it, eat it, carry a child and put it down; what a character holds; the loaded definitions.

#include <lua.hpp>

#include <string>

#include "sim/lua/clan_lua_api.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/equipment/equipment.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

std::uintptr_t body_at(lua_State* state, int index) {
    const Member& member = scenario_member(state, index);
    if (member.body.actor == 0) luaL_argerror(state, index, "clan member with a body");
    return member.body.actor;
}

std::uint32_t slot_at(lua_State* state, int index) {
    const lua_Integer slot = luaL_checkinteger(state, index);
    luaL_argcheck(state, slot >= 0 && slot < static_cast<lua_Integer>(kEquipmentSlotCount), index, "slot 0 to 4");
    return static_cast<std::uint32_t>(slot);
}

std::uintptr_t item_at(lua_State* state, int index) {
    const lua_Integer item = luaL_checkinteger(state, index);
    const auto address = static_cast<std::uintptr_t>(item);
    luaL_argcheck(state, scenario_clan_world(state).equipment().alive(address), index, "live item");
    return address;
}

// sim.place_item(definition, name, x, y, z) -> item: an item lying in the level.
int lua_place_item(lua_State* state) {
    const std::string definition = luaL_checkstring(state, 1);
    const std::string name = luaL_checkstring(state, 2);
    const Vec3 at{static_cast<float>(luaL_checknumber(state, 3)), static_cast<float>(luaL_checknumber(state, 4)),
                  static_cast<float>(luaL_checknumber(state, 5))};
    lua_pushinteger(state,
                    static_cast<lua_Integer>(scenario_clan_world(state).equipment().place_item(definition, name, at)));
    return 1;
}

// sim.pick_up(member, item, slot): the member's body takes the item into a hand slot.
int lua_pick_up(lua_State* state) {
    const std::uintptr_t body = body_at(state, 1);
    const std::uintptr_t item = item_at(state, 2);
    scenario_clan_world(state).equipment().pick_up(body, item, slot_at(state, 3));
    return 0;
}

// sim.drop(member, slot): the item falls where the body stands.
int lua_drop(lua_State* state) {
    const std::uintptr_t body = body_at(state, 1);
    scenario_clan_world(state).equipment().drop(body, slot_at(state, 2));
    return 0;
}

// sim.eat(member, slot): the item in the slot is eaten and gone from the world.
int lua_eat(lua_State* state) {
    const std::uintptr_t body = body_at(state, 1);
    scenario_clan_world(state).equipment().eat(body, slot_at(state, 2));
    return 0;
}

// sim.carry(member, child): the member picks the child up; sim.put_down(child) lets it go.
int lua_carry(lua_State* state) {
    const std::uintptr_t body = body_at(state, 1);
    scenario_clan_world(state).equipment().carry(body, body_at(state, 2));
    return 0;
}
int lua_put_down(lua_State* state) {
    scenario_clan_world(state).equipment().put_down(body_at(state, 1));
    return 0;
}

// sim.holds(member, slot) -> item (0 when empty), its definition name
int lua_holds(lua_State* state) {
    Equipment& items = scenario_clan_world(state).equipment();
    const std::uintptr_t held = items.slot_item(body_at(state, 1), slot_at(state, 2));
    lua_pushinteger(state, static_cast<lua_Integer>(held));
    lua_pushstring(state, items.definition_name(held).c_str());
    return 2;
}

// sim.item_alive(item) -> whether it is still in the world; sim.item_count(definition) -> how many are.
int lua_item_alive(lua_State* state) {
    lua_pushboolean(state,
                    scenario_clan_world(state).equipment().alive(static_cast<std::uintptr_t>(luaL_checkinteger(state, 1))));
    return 1;
}
int lua_item_count(lua_State* state) {
    lua_pushinteger(state,
                    static_cast<lua_Integer>(scenario_clan_world(state).equipment().count(luaL_checkstring(state, 1))));
    return 1;
}

// sim.additive_definition(name) -> object: the additive definition of that name (the default object
// of its class); sim.unload_definition(name): the game no longer finds the definition of that name.
int lua_additive_definition(lua_State* state) {
    lua_pushinteger(state,
                    static_cast<lua_Integer>(scenario_clan_world(state).equipment().additive_definition(luaL_checkstring(state, 1))));
    return 1;
}
int lua_unload_definition(lua_State* state) {
    scenario_clan_world(state).equipment().unload(luaL_checkstring(state, 1));
    return 0;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"place_item", &lua_place_item},
        {"pick_up", &lua_pick_up},
        {"drop", &lua_drop},
        {"eat", &lua_eat},
        {"carry", &lua_carry},
        {"put_down", &lua_put_down},
        {"holds", &lua_holds},
        {"item_alive", &lua_item_alive},
        {"item_count", &lua_item_count},
        {"additive_definition", &lua_additive_definition},
        {"unload_definition", &lua_unload_definition},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("items", &install);

}  // namespace
}  // namespace tirramund::sim
