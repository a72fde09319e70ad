#pragma once
// Paths written as UTF-8 text, and the system's rule for which paths are absolute.

#include <filesystem>
#include <string_view>

namespace tirramund::platform {

// The path named by well-formed UTF-8 text (check it first; Windows turns anything else into an
// empty path).
std::filesystem::path path_from_utf8(std::string_view utf8);

// Whether path stands on its own rather than relative to some directory.
// Windows: it has a root name, and a drive letter with its colon is followed by a separator
// ("C:\x", "C:/x" and "\\server\share" are absolute; "x", "\x" and "C:x" are not).
// POSIX: it begins with '/'.
bool is_absolute_path(const std::filesystem::path& path);

}  // namespace tirramund::platform
