#include <lua.hpp>

#include <cstdint>

#include "sim/engine/functions.hpp"
#include "sim/image/weak_references.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

// The resolver's body: (reference address) to object or null.
std::uintptr_t TIRRAMUND_GAME_ABI resolver_body(std::uintptr_t address) { return resolve_weak_reference(address); }

// sim.weak_reference(address, object): stores a weak reference to object at address.
int lua_weak_reference(lua_State* state) {
    put_weak_reference(static_cast<std::uintptr_t>(luaL_checkinteger(state, 1)),
                       static_cast<std::uintptr_t>(luaL_checkinteger(state, 2)));
    return 0;
}

void install(lua_State* state) {
    scenario_of(state).image.set_body<GameFunctionId::resolve_weak_reference>(&resolver_body);
    lua_pushcfunction(state, &lua_weak_reference);
    lua_setfield(state, -2, "weak_reference");
}

const LuaApiRegistration registration("weak references", &install);

}  // namespace
}  // namespace tirramund::sim
