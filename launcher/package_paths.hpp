#pragma once
// Where the Python interpreter and the launcher script lie in the package beside the stub.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tirramund::launcher {

// Optional one-line file in the base directory naming another interpreter (UTF-8).
inline constexpr std::string_view kInterpreterOverrideFile = "launcher-python.txt";
inline constexpr std::string_view kScriptRelativePath = "tools/launcher.py";

struct PackagePaths {
    std::filesystem::path interpreter;
    std::filesystem::path script;
};

// The interpreter named by the override file's content, as written (not yet joined to the base
// directory): its first line without trailing CR/LF and without a UTF-8 byte order mark. Nullopt
// when that line is empty, so the default stands; invalid UTF-8 names the empty path.
std::optional<std::filesystem::path> interpreter_override(std::string_view override_content);

// The interpreter (default or overridden, relative paths taken under base_directory) and the script.
PackagePaths locate_package(const std::filesystem::path& base_directory);

}  // namespace tirramund::launcher
