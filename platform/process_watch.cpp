#include "platform/process_watch.hpp"

#include <cstdio>
#include <utility>

namespace tirramund::platform {

ProcessWatch::~ProcessWatch() { release_handle(handle_); }

ProcessWatch::ProcessWatch(ProcessWatch&& other) noexcept
    : pid_(other.pid_), handle_(other.handle_), exited_(other.exited_), exit_code_(std::move(other.exit_code_)),
      start_time_(std::move(other.start_time_)) {
    other.handle_ = -1;
}

ProcessWatch& ProcessWatch::operator=(ProcessWatch&& other) noexcept {
    if (this != &other) {
        release_handle(handle_);
        pid_ = other.pid_;
        handle_ = other.handle_;
        exited_ = other.exited_;
        exit_code_ = std::move(other.exit_code_);
        start_time_ = std::move(other.start_time_);
        other.handle_ = -1;
    }
    return *this;
}

std::string format_exit_code(std::uint32_t code) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace tirramund::platform
