#pragma once
// Monotonic and system clocks.

#include <cstdint>

namespace tirramund::platform {

// Nanoseconds from an arbitrary fixed point; never goes backwards.
std::int64_t monotonic_ns();
// Seconds since 1970 (UTC).
std::int64_t unix_seconds();
// Microseconds since 1970 (UTC).
std::int64_t unix_microseconds();

}  // namespace tirramund::platform
