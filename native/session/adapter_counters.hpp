#pragma once
// The adapter's counters, reported by the status text. Each gameplay step counts into its own fields;
// "leases" is no counter but the number of remote entries.

#include <cstdint>

#include "native/combat/combat_counters.hpp"

namespace tirramund::native {

// The combat fields come from CombatCounters, which the combat rules count into.
struct AdapterCounters : CombatCounters {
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
    std::uint64_t animal_snapshot = 0;
};

}  // namespace tirramund::native
