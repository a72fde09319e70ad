#pragma once
// The main loop's sense of time: a monotonic nanosecond reading and the pause between passes.
// Behind an interface so tests can drive time without sleeping.

#include <cstdint>

namespace tirramund::bridge {

class LoopClock {
public:
    virtual ~LoopClock() = default;
    // Monotonic nanoseconds from an arbitrary origin; never goes backwards.
    virtual std::int64_t now_ns() = 0;
    // Pauses the loop; a driven clock just advances by the amount.
    virtual void sleep_ns(std::int64_t duration_ns) = 0;
};

// The real clock: platform monotonic time and a thread sleep.
class SystemLoopClock final : public LoopClock {
public:
    std::int64_t now_ns() override;
    void sleep_ns(std::int64_t duration_ns) override;
};

// A clock that only moves when told to (or when the loop sleeps). For tests and benchmarks.
class DrivenLoopClock final : public LoopClock {
public:
    explicit DrivenLoopClock(std::int64_t start_ns = 1'000'000'000) : now_(start_ns) {}
    std::int64_t now_ns() override { return now_; }
    void sleep_ns(std::int64_t duration_ns) override { now_ += duration_ns; }
    void advance_ns(std::int64_t duration_ns) { now_ += duration_ns; }

private:
    std::int64_t now_;
};

inline constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace tirramund::bridge
