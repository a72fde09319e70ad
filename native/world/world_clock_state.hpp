#pragma once
// What the world clock and shared sleep keep for one run (world_clock.hpp).

#include <array>
#include <cstdint>

namespace tirramund::native {

// The sleep target as the game passed it to its sleep request: two 32-bit floats, kept opaque.
using SleepTarget = std::array<float, 2>;

// Game thread, except sleep_sharing_enabled, time_cycle and the two sleep flags, which the sleep
// detours also touch (on the thread the game calls them from, the game thread in practice).
struct WorldClockState {
    bool sleep_sharing_enabled = false;  // the control record's sleep sharing byte
    std::uintptr_t time_cycle = 0;       // the clan's time cycle, re-resolved by each step
    SleepTarget requested_target{};
    bool sleep_requested = false;  // shared_sleep_requested
    bool sleep_active = false;     // shared_sleep_active
    std::uint64_t last_applied_sequence = 0;
    bool previous_host_sleeping = false;
    std::uint64_t clock_sequence = 0;
    std::int64_t next_step_ns = 0;
};

}  // namespace tirramund::native
