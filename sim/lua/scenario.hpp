#pragma once
// One stand-in game process as a scenario script sees it: image, objects, world, game thread, and the
// Lua functions of the `sim` table. Each game-object family adds its own Lua functions from its own
// file through a LuaApiRegistration, so the stand-in grows without editing the runner.

#include <string>

#include "sim/world/game_thread.hpp"

struct lua_State;

namespace tirramund::sim {

class StderrCapture;

struct Scenario {
    GameImage image;
    ObjectArena objects{image};
    World world{image, objects};
    GameThread game_thread{image, world};
    std::string module_path;  // the native module scripts load
    std::string host_path;    // the scripting host file loaded into this process (empty: none)
    const StderrCapture* stderr_capture = nullptr;
};

// Adds functions to the `sim` table on the top of the stack; Lua functions reach the scenario with
// scenario_of(state).
using LuaApiInstaller = void (*)(lua_State* state);

struct LuaApiRegistration {
    LuaApiRegistration(const char* family, LuaApiInstaller installer);
};

Scenario& scenario_of(lua_State* state);

}  // namespace tirramund::sim
