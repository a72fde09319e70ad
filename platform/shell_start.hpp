#pragma once
// Starts a program the way the desktop shell opens it, and waits for it to end.

#include <filesystem>
#include <vector>

namespace tirramund::platform {

// Text in the system's own path encoding (UTF-16 on Windows, bytes on POSIX).
using NativeText = std::filesystem::path::string_type;

// Starts program with arguments (its own name not included), in working_directory and a normal
// window, then waits without time limit until it ends. True when it started, whatever its exit
// code; false when it could not be started.
// Windows: the shell's "open" verb; the arguments become one parameter string in which every
// argument other than plain letters, digits, '-' and '_' is quoted. POSIX: fork and exec, the
// arguments passed as they are.
bool shell_open_and_wait(const std::filesystem::path& program, const std::vector<NativeText>& arguments,
                         const std::filesystem::path& working_directory);

}  // namespace tirramund::platform
