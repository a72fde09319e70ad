/*
 * A write goes to a freshly named temporary file beside the target, is closed, and only then
 * renamed over the target, so a failure before the rename leaves the old content in place. The
 * reader gathers a file in chunks and gives back either all of it or an empty string.
 */
#include "exchange/run_files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/process_id.hpp"
#include "platform/shared_file.hpp"

namespace tirramund::exchange {
namespace {

// The process id keeps two processes' names apart; the random part keeps anyone from planting a
// link (refused, but then the write fails) at the name a write would pick next.
std::filesystem::path fresh_temporary_name(const std::filesystem::path& target, std::string_view temp_suffix) {
    std::random_device random;
    const std::uint64_t stamp = (std::uint64_t{random()} << 32) ^ random();
    // Sixteen zero-padded hex digits hold any 64-bit stamp; the last byte is the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stamp));
    std::filesystem::path temporary = target;
    temporary += std::string(temp_suffix) + '.' + std::to_string(platform::current_process_id()) + '.' + hex;
    return temporary;
}

platform::FileError write_all(std::FILE* file, std::string_view content) {
    errno = 0;
    const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Saved before fclose, which may overwrite errno. The file is closed even after a failed
    // write, and a failed close counts as an error because buffered data may reach the disk only
    // then.
    const int write_errno = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!written) return platform::file_error_from_errno(write_errno);
    if (!closed) return platform::file_error_from_errno(errno);
    return platform::FileError::none;
}

}  // namespace

bool atomic_replace(const std::filesystem::path& target, std::string_view content, std::string_view temp_suffix,
                    platform::FileError& error) {
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < kTemporaryNameTries && file == nullptr; ++attempt) {
        temporary = fresh_temporary_name(target, temp_suffix);
        file = platform::create_shared_for_writing(temporary, error);
        // Only a name already taken is worth another try; any other error ends the write at once,
        // with no temporary to remove.
        if (file == nullptr && error != platform::FileError::exists) return false;
    }
    if (file == nullptr) return false;
    error = write_all(file, content);
    if (error == platform::FileError::none) error = platform::replace_file(temporary, target);
    if (error == platform::FileError::none) return true;
    // A separate code, so a failed removal does not hide the error that stopped the write.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

bool atomic_replace(const std::filesystem::path& target, std::string_view content, std::string_view temp_suffix) {
    platform::FileError ignored = platform::FileError::none;
    return atomic_replace(target, content, temp_suffix, ignored);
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
        // Tested before appending, so content never grows past the cap. With a cap of 65536, eight
        // full chunks fit and one more byte makes the file too large.
        if (content.size() + got > cap) {
            too_large = true;
            break;
        }
        content.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error; only the stream can tell them apart, so ask
    // before closing it.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (too_large || failed) return {};
    return content;
}

}  // namespace tirramund::exchange
