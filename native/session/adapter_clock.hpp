#pragma once
// The clock a session works with: monotonic nanoseconds unless the session was created with another
// one, so tests drive the adapter's timers (full cycle, roster period, handover deadlines, lease
// expiry) without sleeping.

#include <cstdint>

namespace tirramund::native {

using AdapterClock = std::int64_t (*)();

// The monotonic clock (the clock of every session native start creates).
std::int64_t monotonic_adapter_clock();

}  // namespace tirramund::native
