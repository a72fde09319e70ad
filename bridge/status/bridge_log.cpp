#include "bridge/status/bridge_log.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/clock.hpp"
#include "platform/shared_file.hpp"

namespace tirramund::bridge {

BridgeLog::~BridgeLog() {
    if (file_ != nullptr) std::fclose(file_);
}

BridgeLog::BridgeLog(BridgeLog&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), last_error_(other.last_error_) {}

BridgeLog& BridgeLog::operator=(BridgeLog&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        last_error_ = other.last_error_;
    }
    return *this;
}

BridgeLog BridgeLog::open(const std::filesystem::path& path) {
    BridgeLog log;
    log.file_ = platform::open_shared_for_appending(path, log.last_error_);
    if (log.file_ == nullptr && log.last_error_ == platform::FileError::none) log.last_error_ = platform::FileError::other;
    return log;
}

void BridgeLog::write(std::string_view event_text) { write_at(platform::monotonic_ns(), event_text); }

void BridgeLog::write_at(std::int64_t monotonic_ns, std::string_view event_text) {
    if (file_ == nullptr) return;
    std::string line = std::to_string(monotonic_ns / 1'000'000);
    line += ' ';
    // Parts of some lines come from the peer (a reject word): a control byte there must not be
    // able to end the line early and forge another one.
    for (const char c : event_text) {
        const auto byte = static_cast<unsigned char>(c);
        line += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    line += '\n';
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    const bool flushed = std::fflush(file_) == 0;
    last_error_ = written && flushed ? platform::FileError::none : platform::file_error_from_errno(errno);
    // A full disk leaves the stream in error; clearing it lets the next line try again.
    if (!(written && flushed)) std::clearerr(file_);
}

}  // namespace tirramund::bridge
