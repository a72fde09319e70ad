#pragma once
// What `bridge --help` prints, and the hint that follows an argument error's word.

#include <span>
#include <string>
#include <string_view>

#include "platform/command_line.hpp"

namespace tirramund::bridge {

inline constexpr std::string_view kUsageLine =
    "usage: bridge --role host|client --run-dir DIR [--address ADDRESS] [--port PORT] [--OPTION VALUE ...]";

// True when "--help" stands where an option name would (options otherwise come in pairs, so it is
// looked for before they are read).
bool help_requested(std::span<const platform::ProgramArgument> arguments);

// The usage line and one line per option, each ending in a line feed.
std::string help_text();

// The line after an argument error's word.
std::string usage_hint();

}  // namespace tirramund::bridge
