/*
 * Turns item consumed events into retired keys and removes the matching actors from the world in
 * timed sweeps. The keys and definition names live in EquipmentReplication, where taking an event
 * also resets the sweep timer. Each actor is unequipped from the holders before it is destroyed,
 * and one that fails is met again by a later sweep because its key stays retired.
 */
#include "native/equipment/item_retirement.hpp"

namespace tirramund::native {
namespace {

// A holder without a readable component is skipped, but a failed slot read or unequip returns
// false, since the actor might still be in a hand. Hands emptied before the failure stay empty.
bool unequip_everywhere(EquipmentGame& game, std::uintptr_t actor, const std::vector<std::uintptr_t>& holders) {
    for (const std::uintptr_t holder : holders) {
        std::uintptr_t component = 0;
        if (!game.equipment_component(holder, component) || component == 0) continue;
        for (int slot = 0; slot < kHandSlotCount; ++slot) {
            std::uintptr_t held = 0;
            if (!game.item_in_slot(component, slot, held)) return false;
            if (held == actor && !game.unequip(component, slot, true)) return false;
        }
    }
    return true;
}

}  // namespace

void take_retired_items(EquipmentReplication& state, const std::vector<exchange::PresentationEvent>& list,
                        const std::function<void(const exchange::PresentationEvent&)>& confirmed) {
    for (const exchange::PresentationEvent& event : list) {
        if (event.kind != exchange::PresentationKind::item_consumed) continue;
        const exchange::EquipmentSlot& slot = event.equipment.slots[0];
        // An event without a key cannot identify an actor, and a repeated one must neither force
        // another sweep nor be confirmed twice.
        if (slot.item_key.empty() || state.retired_keys.contains(slot.item_key)) continue;
        state.retired_keys.emplace(slot.item_key, slot);
        state.retired_definitions.insert(slot.item_definition);
        state.next_sweep_ns = 0;
        confirmed(event);
    }
}

SweepResult retirement_sweep(EquipmentReplication& state, EquipmentGame& game,
                             const std::vector<std::uintptr_t>& holders, std::int64_t now_ns) {
    SweepResult result;
    if (state.retired_keys.empty() || now_ns < state.next_sweep_ns) return result;
    state.next_sweep_ns = now_ns + kRetirementSweepPeriodNs;
    for (const std::uintptr_t actor : game.world_actors()) {
        // The definition name narrows the actors before the key is built; the key then decides, so
        // other items of the same definition survive.
        if (!state.retired_definitions.contains(game.item_definition_name(actor))) continue;
        const std::string key = game.world_object_key(actor);
        if (key.empty() || !state.retired_keys.contains(key)) continue;
        if (!unequip_everywhere(game, actor, holders)) {
            result.failures += 1;
            continue;
        }
        // Unequipping may already have removed the actor, so the key is resolved again; one that
        // names nothing counts as neither destroyed nor failed.
        if (game.resolve_key(key) == 0) continue;
        if (game.destroy_item_actor(actor)) {
            result.destroyed += 1;
        } else {
            result.failures += 1;
        }
    }
    return result;
}

}  // namespace tirramund::native
