#include "platform/file_identity.hpp"

#include <sys/stat.h>

#include <cstring>

namespace tirramund::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    std::memcpy(identity.file_id.data(), &inode, sizeof inode);
    return identity;
}

}  // namespace tirramund::platform
