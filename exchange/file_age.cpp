/*
 * Judges whether a file is still being rewritten by comparing its last-write time with a cutoff.
 */
#include "exchange/file_age.hpp"

#include <system_error>

namespace tirramund::exchange {

std::optional<std::filesystem::file_time_type> file_write_time(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a missing file through error instead of throwing.
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

// With max_age 4000 ms, a write 3999 ms ago is fresh and one exactly 4000 ms ago is not.
bool written_within(const std::filesystem::path& path, std::chrono::milliseconds max_age,
                    std::filesystem::file_time_type now) {
    const auto written = file_write_time(path);
    if (!written) return false;
    // Not now - written: centuries apart, that difference overflows the clock's nanoseconds.
    return *written > now - max_age;
}

}  // namespace tirramund::exchange
