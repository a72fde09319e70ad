#pragma once
// The queued title-screen login: the export checks the title widget and queues it; the next
// game-thread tick performs the login through the game's own function.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/image_identity.hpp"
#include "native/lua_arguments.hpp"

namespace tirramund::native {

inline constexpr std::string_view kTitleStateRequired = "ERROR: title state required";
inline constexpr std::string_view kTitleLoginCodeIdentityRequired = "ERROR: title login code identity required";
inline constexpr std::string_view kActiveTitleInputRequired = "ERROR: active title input widget required";
inline constexpr std::string_view kTitleLoginAccessFault = "ERROR: title login access fault";
inline constexpr std::string_view kTitleLoginInvoked = "OK title login invoked on game thread";

// Title widget fields the active-input check reads.
namespace title_offsets {
inline constexpr std::size_t kWidgetOwner = 80;          // pointer O, non-null
inline constexpr std::size_t kWidgetInputHandler = 240;  // pointer, non-null
inline constexpr std::size_t kWidgetHidden = 64;         // byte, 0
inline constexpr std::size_t kOwnerInputActive = 728;    // byte at O, 1
inline constexpr std::size_t kOwnerActiveWidget = 660;   // weak reference at O, resolves to the widget
}  // namespace title_offsets

// Whether the widget is the title screen that currently takes input (all reads guarded; the weak
// reference is resolved through the game's resolver).
bool title_input_active(const GameImage& image, std::uintptr_t widget);

// Body of tirramund_title_login.
std::string title_login_body(LuaArguments& args);

// Game-thread half, run by the tick detour: takes the queued widget (if any) and logs in. Throws
// std::runtime_error with the failure's message.
void run_queued_title_login();

}  // namespace tirramund::native
