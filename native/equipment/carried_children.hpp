#pragma once
// Making a character carry the children an equipment event names: children it carries that the
// event does not want are dropped, wanted ones are picked up (released first from whoever carries
// them) and moved to the wanted socket, and the carrying slots must then hold exactly them.

#include <cstdint>

#include "exchange/presentation_event.hpp"
#include "native/equipment/equipment_game.hpp"

namespace tirramund::native {

// Children are members whose life stage is below this.
inline constexpr std::uint8_t kChildLifeStageLimit = 2;

// member is the event's member, the carrier the roster records for the character. False on any
// failure; a roster entry without a process object throws.
bool apply_carried_children(EquipmentGame& game, std::uintptr_t character, std::uint32_t member,
                            const exchange::EquipmentState& wanted);

}  // namespace tirramund::native
