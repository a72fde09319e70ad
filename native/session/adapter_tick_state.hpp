#pragma once
// The tick's own state: how often it ran, when the next full cycle and clan records are due, and the
// world it attached to.

#include <cstdint>

namespace tirramund::native {

// Full cycles run at most this often; the clan records text is stored at most this often.
inline constexpr std::int64_t kFullCyclePeriodNs = 50'000'000;
inline constexpr std::int64_t kRosterPeriodNs = 500'000'000;

struct AdapterTickState {
    std::uint64_t ticks = 0;
    std::uint64_t wrong_thread = 0;
    std::int64_t next_full_cycle_ns = 0;
    std::int64_t next_roster_ns = 0;
    // The world seen at the first full tick after start (0 until then), and its time then (offset 1936).
    std::uintptr_t world = 0;
    float world_time_at_attachment = 0;
};

}  // namespace tirramund::native
