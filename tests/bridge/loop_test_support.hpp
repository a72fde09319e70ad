/*
 * Gives a test a directory that starts out empty and is deleted with its contents when the object
 * goes out of scope. Files are put in place by writing a sibling temporary and renaming it, so
 * code polling the directory sees the old content or the new, not half of it.
 */
#pragma once
// Shared helpers of the loop suites: a unique temporary run directory and whole-file access.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace tirramund::bridge::testing {

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class TempRunDir {
public:
    explicit TempRunDir(std::string_view tag = "loop") {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at once and the counter separates
        // instances within one: tag loop in process 4242 gives tirramund-loop-4242-0, then -1.
        path_ = std::filesystem::temp_directory_path() /
                ("tirramund-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter.fetch_add(1)));
        // Process ids come round again, so leftovers under the same name are cleared first.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempRunDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempRunDir(const TempRunDir&) = delete;
    TempRunDir& operator=(const TempRunDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    void write(std::string_view name, std::string_view content) const {
        const std::filesystem::path target = path_ / name;
        const std::filesystem::path temporary = path_ / (std::string(name) + ".test-tmp");
        {
            // The inner block closes and flushes the stream before the rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
        std::filesystem::rename(temporary, target);
    }
    std::string read(std::string_view name) const { return read_file(path_ / name); }
    bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace tirramund::bridge::testing
