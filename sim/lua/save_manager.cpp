#include "sim/lua/save_manager.hpp"

#include <lua.hpp>

#include "sim/engine/functions.hpp"
#include "sim/engine/world.hpp"
#include "sim/lua/scenario.hpp"

namespace tirramund::sim {
namespace {


// The game's save request (clan, save kind): recorded on the current world's save manager when it
// manages that clan; other requests are ignored, as the game would.
void TIRRAMUND_GAME_ABI save_request_body(std::uintptr_t clan, std::uint8_t kind) {
    const GameImage* image = published_game_image();
    if (image == nullptr) return;
    const std::uintptr_t world = current_world(*image);
    if (world == 0) return;
    const auto manager = get<std::uintptr_t>(world + engine::world::kSaveManager);
    if (manager == 0 || get<std::uintptr_t>(manager + engine::save_manager::kClan) != clan) return;
    put(manager + kSaveManagerRequestCount, get<std::uint32_t>(manager + kSaveManagerRequestCount) + 1);
    put(manager + kSaveManagerLastKind, kind);
}

// sim.save_manager(clan): a save manager for clan, installed in the current world; returns it.
int new_save_manager(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const auto clan = static_cast<std::uintptr_t>(luaL_checkinteger(state, 1));
    const std::uintptr_t manager = scenario.objects.create("SaveGameManager", kSaveManagerSize);
    put(manager + engine::save_manager::kClan, clan);
    put(scenario.world.address() + engine::world::kSaveManager, manager);
    lua_pushinteger(state, static_cast<lua_Integer>(manager));
    return 1;
}

// sim.save_requests(manager): requests recorded and the last save kind.
int save_requests(lua_State* state) {
    const auto manager = static_cast<std::uintptr_t>(luaL_checkinteger(state, 1));
    lua_pushinteger(state, static_cast<lua_Integer>(get<std::uint32_t>(manager + kSaveManagerRequestCount)));
    lua_pushinteger(state, static_cast<lua_Integer>(get<std::uint8_t>(manager + kSaveManagerLastKind)));
    return 2;
}

void install(lua_State* state) {
    scenario_of(state).image.set_body<GameFunctionId::save_request>(&save_request_body);
    static const luaL_Reg functions[] = {
        {"save_manager", &new_save_manager},
        {"save_requests", &save_requests},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("save manager", &install);

}  // namespace
}  // namespace tirramund::sim
