#pragma once
// What member selection keeps for one run: the assigned member, how far its body handover got, and
// the body the game gave the player meanwhile (taken from its controller until the seat is back).

#include <cstdint>
#include <optional>

#include "native/game/actor_pose.hpp"

namespace tirramund::native {

struct PreviousBody {
    std::uint32_t member = 0;
    std::uintptr_t body = 0;
};

struct SelectionState {
    std::uint32_t assigned = 0;  // initially the start's member ID
    bool selected = false;
    bool ever_assigned = false;
    bool handover_pending = false;
    bool position_applied = false;
    ActorPose target;
    std::uint64_t target_mesh = 0;
    std::int64_t settle_deadline_ns = 0;
    std::int64_t handover_deadline_ns = 0;
    std::optional<std::int64_t> replacement_started_ns;
    std::optional<PreviousBody> previous;
};

}  // namespace tirramund::native
