#pragma once
// The adapter's per-session counters, timers and world tracking (game thread only; native start
// resets them while the running flag is clear). The tick and detour counters ticks and wrong_thread
// live in AdapterSession (adapter_tick.hpp).

#include <cstdint>

namespace tirramund::native {

struct AdapterCounters {
    std::uint64_t sent = 0;
    std::uint64_t applied = 0;
    std::uint64_t received_snapshots = 0;
    std::uint64_t snap_corrections = 0;
    std::uint64_t test_sequence = 0;
    std::uint64_t input_calls = 0;
    std::uint64_t key_presses = 0;
    std::uint64_t key_releases = 0;
    std::uint64_t animation_captures = 0;
    std::uint64_t animation_faults = 0;
    std::uint64_t bone_captures = 0;
    std::uint64_t bone_faults = 0;
    std::uint64_t host_pose_sequence = 0;
    std::uint64_t host_bone_updates = 0;
    std::uint64_t equipment_updates = 0;
    std::uint64_t sound_captures = 0;
    std::uint64_t sound_applied = 0;
    std::uint64_t presentation_faults = 0;
    std::uint64_t presentation_overflows = 0;
    std::uint64_t retired_items = 0;
    std::uint64_t retired_actors = 0;
    std::uint64_t observed_outsiders = 0;
    std::uint64_t recruits_confirmed = 0;
    std::uint64_t nameplates_drawn = 0;
    std::uint64_t meteor_updates = 0;
    std::uint64_t combat_started = 0;
    std::uint64_t combat_health_updates = 0;
    std::uint64_t animal_snapshot = 0;
    std::uint64_t animal_states = 0;
    std::uint64_t combat_suppressed = 0;
    std::uint64_t combat_unresolved = 0;
};

// Full cycles run at most this often; the clan records text is stored at most this often.
inline constexpr std::int64_t kFullCyclePeriodNs = 50'000'000;
inline constexpr std::int64_t kRosterPeriodNs = 500'000'000;

struct AdapterState {
    AdapterCounters counters;
    std::int64_t next_full_cycle_ns = 0;
    std::int64_t next_roster_ns = 0;
    // The world seen at the first full tick after start, and its time then (offset 1936).
    std::uintptr_t world = 0;
    float world_time_at_attachment = 0;
    // Laboratory key state reported by the status text (the laboratory fills it).
    bool key_handled = false;
    char held_key = 0;
};

AdapterState& adapter_state();
void reset_adapter_state();

}  // namespace tirramund::native
