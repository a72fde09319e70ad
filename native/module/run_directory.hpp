#pragma once
// The run directory shared with the bridge, named by the game process's environment.

#include <filesystem>
#include <string_view>

namespace tirramund::native {

inline constexpr const char* kRunDirectoryVariable = "TIRRAMUND_COOP_RUN";
inline constexpr std::string_view kRunDirectoryRequired = "ERROR: TIRRAMUND_COOP_RUN directory required";

// The directory TIRRAMUND_COOP_RUN names; it must exist (links followed). Throws std::runtime_error
// with kRunDirectoryRequired, or with a text beginning "status" for any other file-system failure.
std::filesystem::path require_run_directory();

// Whether combat-lab.request exists in the run directory (the combat laboratory is on for a session
// started then). Throws std::runtime_error with a text beginning "exists" for a file-system failure
// other than not-found.
bool combat_laboratory_requested(const std::filesystem::path& run_directory);

}  // namespace tirramund::native
