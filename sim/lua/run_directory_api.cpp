// Scenario helpers for the run directory the game process is given: a fresh temporary directory,
// the process environment (TIRRAMUND_COOP_RUN), and the laboratory's request files.

#include <lua.hpp>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "exchange/file_names.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {

namespace fs = std::filesystem;

// sim.make_run_directory(): a new empty directory under the system's temporary directory.
int make_run_directory(lua_State* state) {
    std::string pattern = (fs::temp_directory_path() / "tirramund-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return luaL_error(state, "temporary run directory creation failed");
    lua_pushstring(state, pattern.c_str());
    return 1;
}

// sim.remove_run_directory(path): removes the directory and everything in it.
int remove_run_directory(lua_State* state) {
    std::error_code ignored;
    fs::remove_all(luaL_checkstring(state, 1), ignored);
    return 0;
}

// sim.set_environment(name, value): sets the variable of this process; nil unsets it.
int set_environment(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    const int result = lua_isnoneornil(state, 2) ? unsetenv(name) : setenv(name, luaL_checkstring(state, 2), 1);
    if (result != 0) return luaL_error(state, "environment variable '%s' not changed", name);
    return 0;
}

// sim.request_combat_lab(run_directory): the laboratory's combat-lab.request in that directory.
int request_combat_lab(lua_State* state) {
    const fs::path request = fs::path(luaL_checkstring(state, 1)) / fs::path(exchange::file_names::kCombatLabRequest);
    std::ofstream(request) << "combat laboratory\n";
    return 0;
}

// sim.file_exists(path)
int file_exists(lua_State* state) {
    std::error_code ignored;
    lua_pushboolean(state, fs::exists(luaL_checkstring(state, 1), ignored) ? 1 : 0);
    return 1;
}

void install(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"make_run_directory", &make_run_directory},
        {"remove_run_directory", &remove_run_directory},
        {"set_environment", &set_environment},
        {"request_combat_lab", &request_combat_lab},
        {"file_exists", &file_exists},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("run directory", &install);

}  // namespace
}  // namespace tirramund::sim
