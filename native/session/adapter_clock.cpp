/*
 * Forwards the platform's monotonic nanoseconds through a plain function whose address fits
 * AdapterClock.
 */
#include "native/session/adapter_clock.hpp"

#include "platform/clock.hpp"

namespace tirramund::native {

std::int64_t monotonic_adapter_clock() { return platform::monotonic_ns(); }

}  // namespace tirramund::native
