#pragma once
// The stub's own arguments as the text its filter matches.

#include <string>
#include <vector>

#include "platform/command_line.hpp"

namespace tirramund::launcher {

// One text per argument, in order. An argument the system could not convert stays in its place as
// empty text, so it is still consumed after "--after-update" and never passed on.
std::vector<std::string> stub_arguments(const std::vector<platform::ProgramArgument>& arguments);

}  // namespace tirramund::launcher
