#pragma once
// bridge.log: one line per notable event, "<monotonic ms> <event text>\n", appended and flushed
// at once so an outside reader (or a crash) never loses a finished line.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/file_error.hpp"

namespace tirramund::bridge {

class BridgeLog {
public:
    BridgeLog() = default;
    ~BridgeLog();
    BridgeLog(BridgeLog&& other) noexcept;
    BridgeLog& operator=(BridgeLog&& other) noexcept;
    BridgeLog(const BridgeLog&) = delete;
    BridgeLog& operator=(const BridgeLog&) = delete;

    // Opens the file for appending, never through a link and only as a plain file. A log that
    // cannot be opened swallows every line.
    static BridgeLog open(const std::filesystem::path& path);

    bool is_open() const { return file_ != nullptr; }
    // Why the open or the last line failed; none while lines are written. The log cannot say this
    // itself: the write failure reporter does, on standard error.
    platform::FileError last_error() const { return last_error_; }

    // Writes one line stamped with the platform's monotonic clock. Control bytes in the text
    // (line feeds included) are written as '?', so one event is always one line.
    void write(std::string_view event_text);
    // Writes one line with a given monotonic reading (nanoseconds).
    void write_at(std::int64_t monotonic_ns, std::string_view event_text);

private:
    std::FILE* file_ = nullptr;
    platform::FileError last_error_ = platform::FileError::none;
};

}  // namespace tirramund::bridge
