/*
 * Takes the run directory from the environment and returns it only when the platform check finds a
 * directory there; every other outcome throws a runtime_error.
 */
#include "native/run_directory.hpp"

#include <stdexcept>
#include <string>

#include "platform/environment.hpp"

namespace tirramund::native {

std::filesystem::path require_run_directory() {
    std::optional<std::filesystem::path> path = platform::environment_path(kRunDirectoryVariable);
    if (!path) throw std::runtime_error(std::string(kRunDirectoryRequired));
    const platform::DirectoryCheckResult check = platform::check_directory(*path);
    switch (check.kind) {
        case platform::DirectoryCheck::directory: return *std::move(path);
        case platform::DirectoryCheck::missing_or_other: throw std::runtime_error(std::string(kRunDirectoryRequired));
        // Leaves the switch so that the throw below can pass on the check's own detail text.
        case platform::DirectoryCheck::error: break;
    }
    throw std::runtime_error("status: " + check.detail);
}

}  // namespace tirramund::native
