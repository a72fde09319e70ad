#pragma once
// Making a character hold what an equipment event names: the carried children first, then for each
// hand slot the wanted item (the one its key names, one found in the world, the one already held
// when adoption is allowed, or a new one the game creates), equipped with its item data and
// additive. Each step names itself in detail as it begins, so a failure leaves the step's name;
// success leaves detail empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/presentation_event.hpp"
#include "native/equipment/equipment_game.hpp"

namespace tirramund::native {

namespace equipment_steps {
inline constexpr std::string_view kComponent = "equipment_component";
inline constexpr std::string_view kItemDefinition = "item_definition";
inline constexpr std::string_view kResolveSlot = "resolve_slot_";
inline constexpr std::string_view kAdditiveDefinition = "additive_definition_";
inline constexpr std::string_view kWaitingRelease = "equipment_waiting_release";
inline constexpr std::string_view kUnequipPrevious = "unequip_previous";
inline constexpr std::string_view kReloadSlot = "reload_slot_";
inline constexpr std::string_view kEquipSlot = "equip_slot_";
inline constexpr std::string_view kItemState = "item_state_";
inline constexpr std::string_view kAdditive = "additive_";
inline constexpr std::string_view kVerifySlot = "verify_slot_";
inline constexpr std::string_view kCarriedChildren = "carried_children";
}  // namespace equipment_steps

struct EquipmentTarget {
    std::uintptr_t character = 0;
    std::uint32_t member = 0;       // the event's member
    bool adoption_allowed = false;  // no snapshot of the member applied yet
};

// True when the character now holds what wanted names. On "equipment_waiting_release" the caller
// tries again later; what was unequipped before a failing step stays unequipped.
bool apply_equipment(EquipmentGame& game, const EquipmentTarget& target, const exchange::EquipmentState& wanted,
                     std::string& detail);

}  // namespace tirramund::native
