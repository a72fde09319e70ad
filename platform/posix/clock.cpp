#include "platform/clock.hpp"

#include <time.h>

namespace tirramund::platform {
namespace {

std::int64_t read_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::int64_t monotonic_ns() { return read_ns(CLOCK_MONOTONIC); }
std::int64_t unix_seconds() { return read_ns(CLOCK_REALTIME) / 1'000'000'000; }
std::int64_t unix_microseconds() { return read_ns(CLOCK_REALTIME) / 1'000; }

}  // namespace tirramund::platform
