/*
 * Services the transport in every kind of wait, so received messages are queued whichever clock
 * runs. The system clock blocks inside the poll, while the driven clock polls with zero and moves
 * its own time.
 */
#include "bridge/loop/loop_clock.hpp"

#include <chrono>
#include <thread>

#include "bridge/transport/session_transport.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {

void LoopClock::wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) {
    transport.poll(0);
    sleep_ns(duration_ns);
}

std::int64_t SystemLoopClock::now_ns() { return platform::monotonic_ns(); }

void SystemLoopClock::sleep_ns(std::int64_t duration_ns) {
    if (duration_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns));
}

void SystemLoopClock::wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) {
    // 1,500,000 ns becomes 2 ms; zero or less polls without blocking.
    transport.poll(wait_milliseconds(duration_ns));
}

void DrivenLoopClock::wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) {
    waits_.push_back(duration_ns);
    transport.poll(0);
    if (duration_ns > 0) now_ += duration_ns;
}

}  // namespace tirramund::bridge
