#include "exchange/run_files.hpp"

#include <cstdio>
#include <system_error>

namespace tirramund::exchange {
namespace {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

bool atomic_replace(const std::filesystem::path& target, std::string_view content,
                    std::string_view temp_suffix) {
    std::filesystem::path temporary = target;
    temporary += std::string(temp_suffix);
    std::FILE* file = open_file(temporary, "wb");
    if (file == nullptr) return false;
    const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return false;
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

std::string read_whole_file(const std::filesystem::path& path, std::size_t cap) {
    std::FILE* file = open_file(path, "rb");
    if (file == nullptr) return {};
    std::string content;
    bool too_large = false;
    char buffer[8192];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0) break;
        if (content.size() + got > cap) {
            too_large = true;
            break;
        }
        content.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (too_large || failed) return {};
    return content;
}

}  // namespace tirramund::exchange
