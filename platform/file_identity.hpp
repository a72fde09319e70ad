#pragma once
// Which file a path names, independent of its spelling: volume and file id on Windows (volume
// serial and the 128-bit file id), device and inode on POSIX. Two paths name the same file when
// their identities are equal.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tirramund::platform {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::array<std::uint8_t, 16> file_id{};

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names (links followed); nothing when it cannot be found or
// queried.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace tirramund::platform
