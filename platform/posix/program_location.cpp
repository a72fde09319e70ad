#include "platform/program_location.hpp"

#include <system_error>

namespace tirramund::platform {

std::optional<std::filesystem::path> executable_directory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) return std::nullopt;
    return executable.parent_path();
}

}  // namespace tirramund::platform
