// Scenario access to the pointer slots behind the game functions (where detours land), to the
// process's thread count, and to short pauses while the module's file worker catches up.

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "sim/engine/functions.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {


// Longest pause sim.sleep_ms allows, so a broken script cannot hang a test run.
constexpr lua_Integer kMaxSleepMs = 10'000;

bool function_at(lua_Integer rva, GameFunctionId& id) {
    for (const auto& info : engine::kGameFunctions) {
        if (info.rva == rva) {
            id = info.id;
            return true;
        }
    }
    return false;
}

// sim.slot_target(rva): what the slot of the game function at rva holds (its body, or a detour).
int slot_target(lua_State* state) {
    GameFunctionId id{};
    const lua_Integer rva = luaL_checkinteger(state, 1);
    if (!function_at(rva, id)) return luaL_error(state, "no game function at offset 0x%I", rva);
    lua_pushinteger(state, static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(scenario_of(state).image.slot_target(id))));
    return 1;
}

// sim.set_slot_target(rva, address): points the slot elsewhere (0 leaves the function unhookable).
int set_slot_target(lua_State* state) {
    GameFunctionId id{};
    const lua_Integer rva = luaL_checkinteger(state, 1);
    if (!function_at(rva, id)) return luaL_error(state, "no game function at offset 0x%I", rva);
    scenario_of(state).image.set_function_body(
        id, reinterpret_cast<void*>(static_cast<std::uintptr_t>(luaL_checkinteger(state, 2))));
    return 0;
}

// sim.thread_count(): threads of this process.
int thread_count(lua_State* state) {
    std::error_code error;
    lua_Integer count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    if (error) return luaL_error(state, "thread count unavailable");
    lua_pushinteger(state, count);
    return 1;
}

// sim.sleep_ms(milliseconds)
int sleep_ms(lua_State* state) {
    const lua_Integer ms = luaL_checkinteger(state, 1);
    luaL_argcheck(state, ms >= 0 && ms <= kMaxSleepMs, 1, "0 to 10000 ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"slot_target", &slot_target},
        {"set_slot_target", &set_slot_target},
        {"thread_count", &thread_count},
        {"sleep_ms", &sleep_ms},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("function slots", &install);

}  // namespace
}  // namespace tirramund::sim
