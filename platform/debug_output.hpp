#pragma once
// The debugger output line (Windows: OutputDebugString; POSIX: standard error).

#include <string_view>

namespace tirramund::platform {

// Writes text as it is (callers end their lines with '\n'); never fails visibly.
void debug_output(std::string_view text);

}  // namespace tirramund::platform
