#pragma once
// The launcher stub: finds the interpreter and the launcher script beside itself, starts the script
// with the arguments meant for it and waits until it ends.

#include <string>
#include <vector>

namespace tirramund::launcher {

// The script was started and has ended; its own exit code is not passed on.
inline constexpr int kExitScriptEnded = 0;
// The interpreter or the script is missing; the package message was shown.
inline constexpr int kExitPackageIncomplete = 2;
// The interpreter could not be started; the error-log message was shown.
inline constexpr int kExitStartFailed = 3;

// Runs the stub with its own arguments (program name excluded, UTF-8) and returns its exit code.
int run_stub(const std::vector<std::string>& stub_arguments);

}  // namespace tirramund::launcher
