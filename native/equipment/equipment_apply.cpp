/*
 * Makes a character's hand slots and carried children match an equipment event. apply_equipment
 * has the children applied, then works out a SlotPlan for each hand slot, and only after all plans
 * stand and no wanted item is held elsewhere does it unequip and equip. begin writes each step's
 * name to detail before the step runs, so a false return leaves the name of the step that stopped
 * it, while success leaves it empty. Nothing is rolled back on failure.
 */
#include "native/equipment/equipment_apply.hpp"

#include <array>

#include "native/equipment/carried_children.hpp"

namespace tirramund::native {
namespace {

namespace steps = equipment_steps;

// The plan's index is its slot number. A slot the event leaves empty keeps wanted at 0, so the
// unequip pass clears whatever it holds.
struct SlotPlan {
    bool wanted_named = false;  // the slot names an item definition
    SpawnParameters parameters;
    std::uintptr_t current = 0;
    std::uintptr_t wanted = 0;       // 0: the game creates it
    std::uintptr_t additive = 0;     // derived from the definitions when one must be put in place
    bool additive_in_place = false;  // the slot already holds the wanted item with its additive
};

void begin(std::string& detail, std::string_view step) { detail = step; }
void begin(std::string& detail, std::string_view step, int slot) { detail = std::string(step) + std::to_string(slot); }

// The object bound to the key is tried first and accepted only if its definition agrees. Otherwise
// the world's actors are searched for one that matches both definition and key; 0 means there is
// none.
std::uintptr_t find_wanted(EquipmentGame& game, const exchange::EquipmentSlot& slot) {
    if (const std::uintptr_t named = game.resolve_key(slot.item_key);
        named != 0 && game.item_definition_name(named) == slot.item_definition) {
        return named;
    }
    for (const std::uintptr_t actor : game.world_actors()) {
        if (game.item_definition_name(actor) == slot.item_definition && game.world_object_key(actor) == slot.item_key) {
            return actor;
        }
    }
    return 0;
}

// A character whose component or slot cannot be read is passed over and counts as not holding the
// item.
bool held_by_another(EquipmentGame& game, std::uintptr_t item, std::uintptr_t character) {
    for (const std::uintptr_t other : game.clan_characters()) {
        std::uintptr_t component = 0;
        if (other == character || !game.equipment_component(other, component) || component == 0) continue;
        for (int slot = 0; slot < kHandSlotCount; ++slot) {
            std::uintptr_t held = 0;
            if (game.item_in_slot(component, slot, held) && held == item) return true;
        }
    }
    return false;
}

// The unequip flag: the current item's key names a slot of the event with another definition.
bool key_named_otherwise(EquipmentGame& game, std::uintptr_t current, const exchange::EquipmentState& wanted) {
    const std::string key = game.world_object_key(current);
    const std::string definition = game.item_definition_name(current);
    for (const exchange::EquipmentSlot& slot : wanted.slots) {
        // An empty key is excluded because it would otherwise match a slot of the event that has
        // no key either. With key K on an item of definition A, a slot naming K with definition B
        // gives true.
        if (!key.empty() && slot.item_key == key && slot.item_definition != definition) return true;
    }
    return false;
}

}  // namespace

bool apply_equipment(EquipmentGame& game, const EquipmentTarget& target, const exchange::EquipmentState& wanted,
                     std::string& detail) {
    // The result is held back until the end, so a failure with the children does not keep the hand
    // slots from being applied; a slot failure is reported before it.
    const bool children_applied = apply_carried_children(game, target.character, target.member, wanted);

    begin(detail, steps::kComponent);
    std::uintptr_t component = 0;
    if (!game.equipment_component(target.character, component) || component == 0) return false;

    begin(detail, steps::kItemDefinition);
    std::array<SlotPlan, kHandSlotCount> plans{};
    // The names of all slots are resolved before any slot is touched, so one unknown definition
    // ends the call with the hands as they were.
    for (int i = 0; i < kHandSlotCount; ++i) {
        const exchange::EquipmentSlot& slot = wanted.slots[static_cast<std::size_t>(i)];
        SlotPlan& plan = plans[static_cast<std::size_t>(i)];
        if (slot.item_definition.empty()) continue;
        plan.wanted_named = true;
        plan.parameters.definition = game.find_item_object(slot.item_definition, ItemObjectRole::definition);
        if (plan.parameters.definition == 0) return false;
        if (!slot.additive_definition.empty()) {
            plan.parameters.additive_definition =
                game.find_item_object(slot.additive_definition, ItemObjectRole::additive_definition);
            if (plan.parameters.additive_definition == 0) return false;
        }
        plan.parameters.fraction = slot.item_fraction;
        plan.parameters.value = slot.item_value;
        plan.parameters.byte = slot.item_byte;
        plan.parameters.integers = slot.item_integers;
    }

    for (int i = 0; i < kHandSlotCount; ++i) {
        const exchange::EquipmentSlot& slot = wanted.slots[static_cast<std::size_t>(i)];
        SlotPlan& plan = plans[static_cast<std::size_t>(i)];
        begin(detail, steps::kResolveSlot, i);
        // Read for slots the event leaves empty too, since the unequip pass needs to know what is
        // in them.
        if (!game.item_in_slot(component, i, plan.current)) return false;
        if (!plan.wanted_named) continue;
        plan.wanted = find_wanted(game, slot);
        // With adoption allowed, an item of the right definition already in the slot takes over
        // the event's key. Wanted and current are then equal, so it is neither unequipped nor
        // created anew.
        if (plan.wanted == 0 && plan.current != 0 && target.adoption_allowed &&
            game.item_definition_name(plan.current) == slot.item_definition) {
            plan.wanted = plan.current;
            game.bind_key(slot.item_key, plan.current);
        }
        if (slot.additive_definition.empty()) continue;
        std::uintptr_t in_place = 0;
        // Counts only when the wanted item is the one already in the slot; an item that still has
        // to be equipped gets a newly derived additive.
        plan.additive_in_place = plan.wanted != 0 && plan.wanted == plan.current &&
                                 game.slot_additive(component, i, in_place) && in_place != 0 &&
                                 game.object_name(in_place) == slot.additive_definition;
        if (plan.additive_in_place) continue;
        begin(detail, steps::kAdditiveDefinition, i);
        // Derived during planning, so a failure here comes before anything has been unequipped.
        if (!game.derive_additive(plan.parameters.definition, plan.parameters.additive_definition, plan.additive) ||
            plan.additive == 0) {
            return false;
        }
    }

    begin(detail, steps::kWaitingRelease);
    for (const SlotPlan& plan : plans) {
        // An item in another clan character's hand is not taken away; the call fails until that
        // character has let go of it. An item already in its own slot needs no such check.
        if (plan.wanted != 0 && plan.wanted != plan.current && held_by_another(game, plan.wanted, target.character)) {
            return false;
        }
    }

    begin(detail, steps::kUnequipPrevious);
    // All slots are cleared before any is filled, so two items can trade places: with A and B
    // swapped, both leave their slots first and neither blocks the other.
    for (int i = 0; i < kHandSlotCount; ++i) {
        const SlotPlan& plan = plans[static_cast<std::size_t>(i)];
        if (plan.current == 0 || plan.current == plan.wanted) continue;
        if (!game.unequip(component, i, key_named_otherwise(game, plan.current, wanted))) return false;
    }

    for (int i = 0; i < kHandSlotCount; ++i) {
        const exchange::EquipmentSlot& slot = wanted.slots[static_cast<std::size_t>(i)];
        SlotPlan& plan = plans[static_cast<std::size_t>(i)];
        if (!plan.wanted_named) continue;
        std::uintptr_t item = plan.wanted;
        std::uintptr_t held = 0;
        if (item == 0) {
            begin(detail, steps::kReloadSlot, i);
            // The game creates the item directly in the slot, so it is read back from there to
            // learn which object it is.
            if (!game.reload_slot(component, i, plan.parameters) || !game.item_in_slot(component, i, item) ||
                item == 0) {
                return false;
            }
            // find_wanted asks for the key first, so the created item has to be bound to it.
            game.bind_key(slot.item_key, item);
        }
        begin(detail, steps::kEquipSlot, i);
        if (!game.item_in_slot(component, i, held)) return false;
        // A freshly created or already fitting item is in the slot by now and skips the equip
        // call.
        if (held != item && !game.equip(component, item, i)) return false;

        begin(detail, steps::kItemState, i);
        if (!game.apply_item_data(item, plan.parameters)) return false;

        begin(detail, steps::kAdditive, i);
        // Without a wanted additive the plan's value is still 0, and that 0 is passed on; the
        // check below then expects the slot to have no additive name.
        if (!plan.additive_in_place && !game.place_additive(component, i, plan.additive)) return false;
        std::uintptr_t additive = 0;
        if (!game.slot_additive(component, i, additive)) return false;
        const std::string additive_name = additive != 0 ? game.object_name(additive) : std::string{};
        if (additive_name != slot.additive_definition) return false;

        begin(detail, steps::kVerifySlot, i);
        // Checked last because the item data and additive calls run after the equip, and the slot
        // must still hold the same item once they are through.
        if (!game.item_in_slot(component, i, held) || held != item) return false;
    }

    begin(detail, steps::kCarriedChildren);
    if (!children_applied) return false;
    detail.clear();
    return true;
}

}  // namespace tirramund::native
