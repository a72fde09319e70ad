#pragma once
// Shared helpers of the loop suites: a unique temporary run directory and whole-file access.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/scratch_directory.hpp"

namespace tirramund::bridge::testing {

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A scratch run directory with whole-file access.
class TempRunDir : public ScratchDirectory {
public:
    explicit TempRunDir(std::string_view tag = "loop") : ScratchDirectory(tag) {}

    void write(std::string_view name, std::string_view content) const {
        const std::filesystem::path target = path() / name;
        const std::filesystem::path temporary = path() / (std::string(name) + ".test-tmp");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
        std::filesystem::rename(temporary, target);
    }
    std::string read(std::string_view name) const { return read_file(path() / name); }
    bool exists(std::string_view name) const { return std::filesystem::exists(path() / name); }
};

}  // namespace tirramund::bridge::testing
