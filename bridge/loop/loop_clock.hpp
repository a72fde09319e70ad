#pragma once
// The main loop's sense of time: a monotonic nanosecond reading, a plain pause, and the wait between
// passes, which services the network so a datagram ends it at once. Behind an interface so tests
// can drive time without sleeping.

#include <cstdint>
#include <vector>

namespace tirramund::bridge {

class SessionTransport;

class LoopClock {
public:
    virtual ~LoopClock() = default;
    // Monotonic nanoseconds from an arbitrary origin; never goes backwards.
    virtual std::int64_t now_ns() = 0;
    // Pauses the loop; a driven clock just advances by the amount.
    virtual void sleep_ns(std::int64_t duration_ns) = 0;
    // Waits on the transport for up to duration: returns early when something arrives. Whatever
    // arrived is queued by the transport's poll.
    virtual void wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns);
};

// The real clock: platform monotonic time, a thread sleep, and the transport's service call
// waiting on its socket.
class SystemLoopClock final : public LoopClock {
public:
    std::int64_t now_ns() override;
    void sleep_ns(std::int64_t duration_ns) override;
    void wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) override;
};

// A clock that only moves when told to (or when the loop pauses or waits). Its wait polls the
// transport without waiting, then advances by the whole duration. For tests and benchmarks.
class DrivenLoopClock final : public LoopClock {
public:
    explicit DrivenLoopClock(std::int64_t start_ns = 1'000'000'000) : now_(start_ns) {}
    std::int64_t now_ns() override { return now_; }
    void sleep_ns(std::int64_t duration_ns) override { now_ += duration_ns; }
    void wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) override;
    void advance_ns(std::int64_t duration_ns) { now_ += duration_ns; }
    // Every wait asked of this clock, in order.
    const std::vector<std::int64_t>& waits_ns() const { return waits_; }

private:
    std::int64_t now_;
    std::vector<std::int64_t> waits_;
};

inline constexpr std::int64_t kNsPerMs = 1'000'000;

// The transport waits in whole milliseconds: a wait rounded up, so it never ends before a timer is due.
inline std::uint32_t wait_milliseconds(std::int64_t duration_ns) {
    if (duration_ns <= 0) return 0;
    return static_cast<std::uint32_t>((duration_ns + kNsPerMs - 1) / kNsPerMs);
}

}  // namespace tirramund::bridge
