#include "platform/shared_file.hpp"

#include <cstdio>

namespace tirramund::platform {

// POSIX opens never block a rename, and rename(2) replaces the target atomically while readers
// keep the file they opened.
std::FILE* open_shared_for_reading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* open_shared_for_writing(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wb"); }

bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    return std::rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace tirramund::platform
