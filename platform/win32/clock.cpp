#include "platform/clock.hpp"

#include <windows.h>

namespace tirramund::platform {
namespace {

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochOffsetTicks = 116444736000000000LL;

std::int64_t system_ticks_since_1970() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart) - kEpochOffsetTicks;
}

}  // namespace

std::int64_t monotonic_ns() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return static_cast<std::int64_t>(value.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart;
    return (ticks / frequency) * 1'000'000'000 + (ticks % frequency) * 1'000'000'000 / frequency;
}

std::int64_t unix_seconds() { return system_ticks_since_1970() / 10'000'000; }
std::int64_t unix_microseconds() { return system_ticks_since_1970() / 10; }

}  // namespace tirramund::platform
