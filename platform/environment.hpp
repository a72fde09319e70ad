#pragma once
// Environment variables of this process and the directory check applied to paths taken from them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tirramund::platform {

// Longest value read, in the platform's path characters (Windows counts UTF-16 units).
inline constexpr std::size_t kEnvironmentValueLimit = 32767;

// The variable's value as a path; nullopt when unset, empty or longer than the limit.
std::optional<std::filesystem::path> environment_path(const char* name);

enum class DirectoryCheck { directory, missing_or_other, error };

struct DirectoryCheckResult {
    DirectoryCheck kind = DirectoryCheck::missing_or_other;
    // The file system's message when kind is error.
    std::string detail;
};

// Whether path names an existing directory; symbolic links (and junctions on Windows) are followed.
// Not-found is not an error; any other file-system failure is.
DirectoryCheckResult check_directory(const std::filesystem::path& path);

}  // namespace tirramund::platform
