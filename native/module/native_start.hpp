#pragma once
// Native start and spectator start, stop and status: the exports that start, stop and observe the
// session adapter. A start checks everything first and changes nothing until its commit.

#include <string>
#include <string_view>

#include "native/frame/lua_arguments.hpp"

namespace tirramund::native {

inline constexpr std::string_view kStopCurrentAdapterFirst = "ERROR: stop current native adapter first";

// Bodies of tirramund_native_start and tirramund_spectator_start.
std::string native_start_body(LuaArguments& args);
std::string spectator_start_body(LuaArguments& args);
// Bodies of tirramund_native_stop and tirramund_native_status.
std::string native_stop_body(LuaArguments& args);
std::string native_status_body(LuaArguments& args);

// Starts the detached file worker the first time it is called in the process.
void start_file_worker_once();

}  // namespace tirramund::native
