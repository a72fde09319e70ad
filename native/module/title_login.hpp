#pragma once
// The queued title-screen login: the export checks the title widget and queues it; the next
// game-thread tick performs the login through the game's own function.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/identity/image_identity.hpp"
#include "native/frame/lua_arguments.hpp"

namespace tirramund::native {

inline constexpr std::string_view kTitleStateRequired = "ERROR: title state required";
inline constexpr std::string_view kTitleLoginCodeIdentityRequired = "ERROR: title login code identity required";
inline constexpr std::string_view kActiveTitleInputRequired = "ERROR: active title input widget required";
inline constexpr std::string_view kTitleLoginAccessFault = "ERROR: title login access fault";
inline constexpr std::string_view kTitleLoginInvoked = "OK title login invoked on game thread";

// Whether the widget is the title screen that currently takes input (all reads guarded; the weak
// reference is resolved through the game's resolver).
bool title_input_active(const GameImage& image, std::uintptr_t widget);

// Body of tirramund_title_login.
std::string title_login_body(LuaArguments& args);

// Game-thread half, run by the tick detour: takes the queued login (if any) and logs in, unless a
// start has committed since it was queued (then it is dropped). Its outcome, the success text or
// the failure's message, becomes the status text only while no start has committed since; it never
// touches a run. Returns false when the login failed, so the tick skips this frame's adapter tick.
bool run_queued_title_login() noexcept;

}  // namespace tirramund::native
