#include "native/adapter_clock.hpp"

#include <atomic>

#include "platform/clock.hpp"

namespace tirramund::native {
namespace {

std::atomic<AdapterClock> g_clock{nullptr};

}  // namespace

std::int64_t adapter_now_ns() {
    const AdapterClock clock = g_clock.load();
    return clock != nullptr ? clock() : platform::monotonic_ns();
}

void set_adapter_clock(AdapterClock clock) { g_clock.store(clock); }

}  // namespace tirramund::native
