// The `sim` functions of player input: which keys the player's controller holds, and key details
// that go away (so a key value refers to dead metadata).

#include <lua.hpp>

#include <string>

#include "sim/lua/clan_lua_api.hpp"
#include "sim/clan_world/clan_world.hpp"
#include "sim/players/player_input.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

// sim.held_keys() -> the characters of the keys the player's controller holds.
int lua_held_keys(lua_State* state) {
    const std::string keys = held_keys(scenario_clan_world(state).game_player().controller);
    lua_pushlstring(state, keys.data(), keys.size());
    return 1;
}

// sim.drop_key_details(character): the key's details die ("0" and "1" name the axis keys).
int lua_drop_key_details(lua_State* state) {
    const char* key = luaL_checkstring(state, 1);
    if (!drop_key_details(scenario_of(state).image, key[0])) luaL_argerror(state, 1, "no such key");
    return 0;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"held_keys", &lua_held_keys},
        {"drop_key_details", &lua_drop_key_details},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("input", &install);

}  // namespace
}  // namespace tirramund::sim
