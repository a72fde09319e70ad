#include "sim/lua/title_screen.hpp"

#include <lua.hpp>

#include <atomic>
#include <cstring>
#include <string_view>

#include "sim/engine/functions.hpp"
#include "sim/engine/title.hpp"
#include "sim/lua/scenario.hpp"
#include "sim/image/weak_references.hpp"

namespace tirramund::sim {
namespace {

std::atomic<bool> g_login_faults{false};

// The game's title login (widget, second argument): counts the login on the widget. Set to fault, it
// reads through a null owner as a broken title screen would.
void TIRRAMUND_GAME_ABI title_login_body(std::uintptr_t widget, std::uint64_t argument) {
    if (g_login_faults.load()) {
        volatile std::uintptr_t nowhere = 0;
        (void)*reinterpret_cast<volatile std::uint32_t*>(nowhere + 728);
    }
    put(widget + kTitleWidgetLoginCount, get<std::uint32_t>(widget + kTitleWidgetLoginCount) + 1);
    put(widget + kTitleWidgetLoginArgument, argument);
}

std::uintptr_t address_at(lua_State* state, int index) {
    return static_cast<std::uintptr_t>(luaL_checkinteger(state, index));
}

// sim.title_widget(): a shown title widget whose owner has title input active; returns widget, owner.
int new_title_widget(lua_State* state) {
    Scenario& scenario = scenario_of(state);
    const std::uintptr_t widget = scenario.objects.create("TitleScreenWidget", kTitleWidgetSize);
    const std::uintptr_t owner = scenario.objects.create("TitlePlayerController", kTitleOwnerSize);
    const std::uintptr_t input_handler = scenario.objects.create("TitleInputHandler", 64);
    put(widget + engine::title_widget::kOwner, owner);
    put(widget + engine::title_widget::kInputHandler, input_handler);
    put<std::uint8_t>(widget + engine::title_widget::kHidden, 0);
    put<std::uint8_t>(owner + engine::title_owner::kInputActive, 1);
    put_weak_reference(owner + engine::title_owner::kActiveWidget, widget);
    lua_pushinteger(state, static_cast<lua_Integer>(widget));
    lua_pushinteger(state, static_cast<lua_Integer>(owner));
    return 2;
}

// sim.set_title_state(widget, field, value): changes one field the active-input check reads:
// "owner" / "input_handler" (0 clears the pointer), "hidden", "input_active" (bytes),
// "active_widget" (the object the owner's weak reference names; 0 for none).
int set_title_state(lua_State* state) {
    const std::uintptr_t widget = address_at(state, 1);
    const std::string_view field = luaL_checkstring(state, 2);
    const auto value = static_cast<std::uintptr_t>(luaL_checkinteger(state, 3));
    const auto owner = get<std::uintptr_t>(widget + engine::title_widget::kOwner);
    if (field == "owner") {
        put(widget + engine::title_widget::kOwner, value);
    } else if (field == "input_handler") {
        put(widget + engine::title_widget::kInputHandler, value);
    } else if (field == "hidden") {
        put(widget + engine::title_widget::kHidden, static_cast<std::uint8_t>(value));
    } else if (field == "input_active" && owner != 0) {
        put(owner + engine::title_owner::kInputActive, static_cast<std::uint8_t>(value));
    } else if (field == "active_widget" && owner != 0) {
        put_weak_reference(owner + engine::title_owner::kActiveWidget, value);
    } else {
        return luaL_error(state, "unknown title field '%s' (or the widget has no owner)", field.data());
    }
    return 0;
}

// sim.title_logins(widget): how often the game's title login ran for it, and its last second argument.
int title_logins(lua_State* state) {
    const std::uintptr_t widget = address_at(state, 1);
    lua_pushinteger(state, static_cast<lua_Integer>(get<std::uint32_t>(widget + kTitleWidgetLoginCount)));
    lua_pushinteger(state, static_cast<lua_Integer>(get<std::uint64_t>(widget + kTitleWidgetLoginArgument)));
    return 2;
}

// sim.title_login_faults(on): makes the game's title login fault with an access violation.
int title_login_faults(lua_State* state) {
    g_login_faults.store(lua_toboolean(state, 1) != 0);
    return 0;
}

void install(lua_State* state) {
    scenario_of(state).image.set_body<GameFunctionId::title_login>(&title_login_body);
    static const luaL_Reg functions[] = {
        {"title_widget", &new_title_widget},
        {"set_title_state", &set_title_state},
        {"title_logins", &title_logins},
        {"title_login_faults", &title_login_faults},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
}

const LuaApiRegistration registration("title screen", &install);

}  // namespace
}  // namespace tirramund::sim
