#include "bridge/status/bridge_log.hpp"

#include <string>
#include <utility>

#include "platform/clock.hpp"
#include "platform/shared_file.hpp"

namespace tirramund::bridge {

BridgeLog::~BridgeLog() {
    if (file_ != nullptr) std::fclose(file_);
}

BridgeLog::BridgeLog(BridgeLog&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

BridgeLog& BridgeLog::operator=(BridgeLog&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

BridgeLog BridgeLog::open(const std::filesystem::path& path) {
    BridgeLog log;
    platform::FileError ignored = platform::FileError::none;
    log.file_ = platform::open_shared_for_appending(path, ignored);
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
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace tirramund::bridge
