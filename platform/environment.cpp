#include "platform/environment.hpp"

#include <system_error>

namespace tirramund::platform {

DirectoryCheckResult check_directory(const std::filesystem::path& path) {
    std::error_code error;
    // status (not symlink_status) follows links and junctions to what they name.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing path (or one running through a file) reports not_found, possibly with its error set.
    if (status.type() == std::filesystem::file_type::not_found) return {DirectoryCheck::missing_or_other, {}};
    if (error) return {DirectoryCheck::error, error.message()};
    if (status.type() == std::filesystem::file_type::directory) return {DirectoryCheck::directory, {}};
    return {DirectoryCheck::missing_or_other, {}};
}

}  // namespace tirramund::platform
