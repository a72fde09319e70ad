#pragma once
// Argument readers and result writers shared by the clan world's `sim` functions. Lua errors do not
// unwind C++ frames, so failures are carried out as text and raised only once no C++ object is left
// alive (fail_with and the builders of clan_lua_api.cpp).

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>

#include "platform/guarded_memory.hpp"
#include "sim/engine/actors.hpp"
#include "sim/image/object_arena.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {

inline lua_Integer as_lua(std::uintptr_t address) { return static_cast<lua_Integer>(address); }
inline std::uintptr_t address_at(lua_State* state, int index) {
    return static_cast<std::uintptr_t>(luaL_checkinteger(state, index));
}
inline std::uint32_t member_id_at(lua_State* state, int index) {
    const lua_Integer id = luaL_checkinteger(state, index);
    luaL_argcheck(state, id > 0 && id <= 0xFFFFFFFF, index, "member ID");
    return static_cast<std::uint32_t>(id);
}
// A live stand-in actor with a root component; anything else is a Lua error, never a crash.
inline std::uintptr_t actor_at(lua_State* state, int index) {
    const std::uintptr_t actor = address_at(state, index);
    std::uintptr_t vtable = 0, root = 0;
    const bool live = platform::guarded_read_value(actor, vtable) && scenario_of(state).image.contains(vtable) &&
                      platform::guarded_read_value(actor + engine::actor::kRootComponent, root) &&
                      platform::guarded_read_value(root, vtable) && scenario_of(state).image.contains(vtable) &&
                      get<std::uintptr_t>(actor + engine::character::kMesh) != 0;
    if (!live) luaL_argerror(state, index, "live character required");
    return actor;
}
inline float float_at(lua_State* state, int index) { return static_cast<float>(luaL_checknumber(state, index)); }

inline void set_integer(lua_State* state, const char* key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}
inline void set_number(lua_State* state, const char* key, lua_Number value) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, key);
}

inline constexpr std::size_t kMessageCapacity = 256;

struct Failure {
    char message[kMessageCapacity] = {};
    bool failed = false;
    void set(const char* text) {
        std::snprintf(message, sizeof message, "%s", text);
        failed = true;
    }
};

// Runs work; a C++ exception becomes a Lua error raised after it has been handled.
template <class Work>
int fail_with(lua_State* state, Work&& work) {
    Failure failure;
    try {
        work();
    } catch (const std::exception& error) {
        failure.set(error.what());
    }
    if (failure.failed) return luaL_error(state, "%s", failure.message);
    return 0;
}

}  // namespace tirramund::sim
