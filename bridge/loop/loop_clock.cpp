#include "bridge/loop/loop_clock.hpp"

#include <chrono>
#include <thread>

#include "platform/clock.hpp"

namespace tirramund::bridge {

std::int64_t SystemLoopClock::now_ns() { return platform::monotonic_ns(); }

void SystemLoopClock::sleep_ns(std::int64_t duration_ns) {
    if (duration_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns));
}

}  // namespace tirramund::bridge
