#include "platform/path_text.hpp"

#include <string>

namespace tirramund::platform {

// POSIX paths are bytes; UTF-8 text names the path of the same bytes.
std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

bool is_absolute_path(const std::filesystem::path& path) {
    return !path.native().empty() && path.native().front() == '/';
}

}  // namespace tirramund::platform
