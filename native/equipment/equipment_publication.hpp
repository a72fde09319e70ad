#pragma once
// Publishing the local equipment: which items that left the hands count as consumed, and whether
// the snapshot is sent this cycle. A snapshot is compared without its location floats, so walking
// does not send one every cycle; it is sent when anything else changes and at least every 2 s.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "exchange/presentation_event.hpp"
#include "native/equipment/equipment_state.hpp"

namespace tirramund::native {

// An item that leaves the hands and is gone from the world within this long was consumed.
inline constexpr std::int64_t kReleaseWindowNs = 5'000'000'000;
// An unchanged snapshot is sent again after this long.
inline constexpr std::int64_t kForcedResendNs = 2'000'000'000;

struct PublicationPlan {
    // Item consumed events to publish first (the slot as last captured), in key order.
    std::vector<exchange::EquipmentSlot> consumed;
    bool send_snapshot = false;
};

// One pass with the current capture of the member's character. resolves tells whether a key still
// names a live object.
PublicationPlan plan_publication(EquipmentReplication& state, std::uint32_t member,
                                 const exchange::EquipmentState& current, std::int64_t now_ns,
                                 const std::function<bool(std::string_view)>& resolves);

// The snapshot's encoding with every slot's six location floats set to 0.
exchange::Bytes comparable_snapshot(std::uint32_t member, const exchange::EquipmentState& state);

}  // namespace tirramund::native
