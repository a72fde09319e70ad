#pragma once
// Where the running program's own executable lies.

#include <filesystem>
#include <optional>

namespace tirramund::platform {

// Directory that holds the running executable (its file name and trailing separators removed);
// nullopt when the system cannot tell.
std::optional<std::filesystem::path> executable_directory();

}  // namespace tirramund::platform
