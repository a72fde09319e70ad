#include "launcher/package_paths.hpp"

#include <fstream>
#include <string>

#include "exchange/unicode.hpp"
#include "platform/bundled_python.hpp"
#include "platform/path_text.hpp"

namespace tirramund::launcher {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Longer than any path the system accepts (32,767 UTF-16 units at up to 3 UTF-8 bytes each): a first
// line cut here still names nothing that exists.
constexpr std::size_t kOverrideLineLimit = 131072;

// The file's first line with its line feed, or as much of it as the limit allows; empty when the
// file cannot be opened or read.
std::string read_first_line(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    char character = 0;
    while (line.size() < kOverrideLineLimit && stream.get(character)) {
        line += character;
        if (character == '\n') break;
    }
    return line;
}

}  // namespace

std::optional<std::filesystem::path> interpreter_override(std::string_view override_content) {
    std::string_view line = override_content.substr(0, override_content.find('\n'));
    if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    if (!exchange::is_valid_utf8(line)) return std::filesystem::path();
    return platform::path_from_utf8(line);
}

PackagePaths locate_package(const std::filesystem::path& base_directory) {
    PackagePaths paths;
    paths.interpreter = base_directory / platform::bundled_python_interpreter();
    const std::string content = read_first_line(base_directory / kInterpreterOverrideFile);
    if (std::optional<std::filesystem::path> chosen = interpreter_override(content)) {
        paths.interpreter = platform::is_absolute_path(*chosen) ? *chosen : base_directory / *chosen;
    }
    paths.script = base_directory / std::filesystem::path(kScriptRelativePath).make_preferred();
    return paths;
}

}  // namespace tirramund::launcher
