#include "launcher/package_paths.hpp"

#include "exchange/run_files.hpp"
#include "exchange/unicode.hpp"
#include "platform/bundled_python.hpp"
#include "platform/path_text.hpp"

namespace tirramund::launcher {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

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
    const std::string content = exchange::read_whole_file(base_directory / kInterpreterOverrideFile);
    if (std::optional<std::filesystem::path> chosen = interpreter_override(content)) {
        paths.interpreter = platform::is_absolute_path(*chosen) ? *chosen : base_directory / *chosen;
    }
    paths.script = base_directory / std::filesystem::path(kScriptRelativePath).make_preferred();
    return paths;
}

}  // namespace tirramund::launcher
