#include "exchange/run_files.hpp"

#include <cstdio>

#include "platform/shared_file.hpp"

namespace tirramund::exchange {

bool atomic_replace(const std::filesystem::path& target, std::string_view content,
                    std::string_view temp_suffix) {
    std::filesystem::path temporary = target;
    temporary += std::string(temp_suffix);
    std::FILE* file = platform::open_shared_for_writing(temporary);
    if (file == nullptr) return false;
    const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return false;
    return platform::replace_file(temporary, target);
}

std::string read_whole_file(const std::filesystem::path& path, std::size_t cap) {
    std::FILE* file = platform::open_shared_for_reading(path);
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
