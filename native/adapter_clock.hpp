#pragma once
// The adapter's clock: monotonic nanoseconds, replaceable so tests can drive the adapter's timers
// (full cycle, roster period, handover deadlines, lease expiry) without sleeping.

#include <cstdint>

namespace tirramund::native {

using AdapterClock = std::int64_t (*)();

// The time the adapter works with (the monotonic clock unless a test replaced it).
std::int64_t adapter_now_ns();

// Replaces the clock; null restores the monotonic clock.
void set_adapter_clock(AdapterClock clock);

}  // namespace tirramund::native
