/*
 * Collects installer functions while static objects are being constructed, then runs them for each
 * scenario. A run creates a Lua state, stores the scenario pointer in its registry, lets the
 * installers fill the `sim` table, adds the Lua prelude, and finally calls the script under a
 * traceback handler. API functions get the scenario back from that registry entry.
 */
#include "sim/lua/lua_runner.hpp"

#include <lua.hpp>

#include <utility>

namespace tirramund::sim {
namespace {

char g_scenario_key = 0;

// The function-local static is built on first use, so registration objects in other source files
// can append to it whatever their initialisation order.
std::vector<std::pair<const char*, LuaApiInstaller>>& registrations() {
    static std::vector<std::pair<const char*, LuaApiInstaller>> list;
    return list;
}

// Helpers written in Lua, so scenario scripts stay short.
constexpr const char* kPrelude = R"lua(
local function shown(value)
  if type(value) == "string" then return string.format("%q", value) end
  return tostring(value)
end
function sim.expect(actual, expected, label)
  if actual ~= expected then
    error((label or "value") .. ": expected " .. shown(expected) .. ", got " .. shown(actual), 2)
  end
end
-- An error inside a coroutine fails the scenario: a false return from resume is easy to drop.
do
  local resume = coroutine.resume
  function coroutine.resume(co, ...)
    local results = table.pack(resume(co, ...))
    if not results[1] then error(debug.traceback(co, tostring(results[2])), 2) end
    return table.unpack(results, 1, results.n)
  end
end
function sim.count(text, needle)
  local count, from = 0, 1
  while true do
    local at = string.find(text, needle, from, true)
    if not at then return count end
    count, from = count + 1, at + #needle
  end
end
)lua";

// Runs as the message handler, before the stack unwinds, so the failing calls are still listed.
// Level 1 leaves out the handler itself.
int traceback(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message != nullptr ? message : "(error without message)", 1);
    return 1;
}

}  // namespace

LuaApiRegistration::LuaApiRegistration(const char* family, LuaApiInstaller installer) {
    registrations().emplace_back(family, installer);
}

// Requires the registry entry made by run_scenario_script. Coroutines share the registry, so this
// works from them too.
Scenario& scenario_of(lua_State* state) {
    lua_rawgetp(state, LUA_REGISTRYINDEX, &g_scenario_key);
    auto* scenario = static_cast<Scenario*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return *scenario;
}

std::string run_scenario_script(Scenario& scenario, const std::string& script_path,
                                const std::vector<std::string>& arguments) {
    lua_State* state = luaL_newstate();
    if (state == nullptr) return "Lua state creation failed";
    luaL_openlibs(state);
    lua_pushlightuserdata(state, &scenario);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &g_scenario_key);

    lua_newtable(state);
    lua_pushstring(state, scenario.module_path.c_str());
    lua_setfield(state, -2, "module_path");
    lua_pushstring(state, scenario.host_path.c_str());
    lua_setfield(state, -2, "host_path");
    // Each installer finds the `sim` table on top of the stack and must leave it there for the
    // next one and for lua_setglobal.
    for (const auto& [family, installer] : registrations()) installer(state);
    lua_setglobal(state, "sim");
    if (luaL_dostring(state, kPrelude) != LUA_OK) return lua_tostring(state, -1);

    lua_createtable(state, static_cast<int>(arguments.size()), 1);
    lua_pushstring(state, script_path.c_str());
    lua_rawseti(state, -2, 0);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        lua_pushstring(state, arguments[i].c_str());
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(state, "arg");

    // Pushed before the chunk, so at lua_pcall the chunk is at -1 and the handler at -2.
    lua_pushcfunction(state, &traceback);
    if (luaL_loadfile(state, script_path.c_str()) != LUA_OK) return lua_tostring(state, -1);
    if (lua_pcall(state, 0, 0, -2) != LUA_OK) {
        const char* message = lua_tostring(state, -1);
        return message != nullptr ? message : "script failed";
    }
    return {};
}

}  // namespace tirramund::sim
