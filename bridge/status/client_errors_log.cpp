/*
 * Appends filtered client texts to the host's log and keeps that log bounded by moving a full one
 * aside. Each call runs filter, rotation, open, write, flush and close in that order, and keeps no
 * state or open file between calls.
 */
#include "bridge/status/client_errors_log.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "bridge/status/diagnostics_text.hpp"
#include "exchange/file_names.hpp"
#include "platform/shared_file.hpp"

namespace tirramund::bridge {
namespace {

// False only when a due rotation could not move the full log aside.
bool rotate_if_due(const std::filesystem::path& log_path, const std::filesystem::path& previous_path,
                   platform::FileError& failure) {
    std::error_code error;
    if (!std::filesystem::exists(log_path, error)) return true;
    const std::uintmax_t size = std::filesystem::file_size(log_path, error);
    // The size is checked before the new line is added, so a log of exactly 1048576 bytes takes
    // one more line and moves at the next one.
    if (!error && size <= kClientErrorsRotateBytes) return true;
    // The older log is dropped to make room; whether that worked is judged by the rename alone.
    std::filesystem::remove(previous_path, error);
    error.clear();
    std::filesystem::rename(log_path, previous_path, error);
    if (error) failure = platform::FileError::other;
    return !error;
}

}  // namespace

bool append_client_error(const std::filesystem::path& run_dir, std::int64_t unix_seconds,
                         std::uint32_t player, std::string_view text, platform::FileError& error) {
    // A text the filter refuses returns false with none here, which sets it apart from a failed
    // write.
    error = platform::FileError::none;
    if (!is_diagnostic_text(text)) return false;
    const std::filesystem::path log_path = run_dir / exchange::file_names::kClientErrorsLog;
    if (!rotate_if_due(log_path, run_dir / exchange::file_names::kClientErrorsPreviousLog, error)) return false;
    std::FILE* file = platform::open_shared_for_appending(log_path, error);
    if (file == nullptr) return false;
    std::string line = std::to_string(unix_seconds);
    line += " player=";
    line += std::to_string(player);
    line += ' ';
    line += text;
    line += '\n';
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fwrite may only fill the stream's buffer, so a full disk can first show at the flush.
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (!(written && flushed)) error = platform::file_error_from_errno(errno);
    const bool closed = std::fclose(file) == 0;
    if (!closed && error == platform::FileError::none) error = platform::file_error_from_errno(errno);
    return written && flushed && closed;
}

bool append_client_error(const std::filesystem::path& run_dir, std::int64_t unix_seconds,
                         std::uint32_t player, std::string_view text) {
    platform::FileError ignored = platform::FileError::none;
    return append_client_error(run_dir, unix_seconds, player, text, ignored);
}

}  // namespace tirramund::bridge
