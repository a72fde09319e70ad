/*
 * Reads a character's equipment through EquipmentGame into an EquipmentState and renders it as
 * status text. A capture resolves the equipment component first, then reads the hand slots in
 * order and the two carrying sockets last. The first failed read ends it, so a successful state
 * has every slot and child read. The text functions capture afresh on each call and turn a failure
 * into the error text.
 */
#include "native/equipment/equipment_capture.hpp"

#include <sstream>

namespace tirramund::native {
namespace {

bool capture_slot(EquipmentGame& game, std::uintptr_t character, std::uintptr_t component, int slot,
                  exchange::EquipmentSlot& out) {
    // Starting from a blank slot keeps earlier contents of the caller's object from surviving in
    // an empty hand, which is a successful capture.
    out = exchange::EquipmentSlot{};
    std::uintptr_t item = 0;
    if (!game.item_in_slot(component, slot, item)) return false;
    if (item == 0) return true;
    ItemData data;
    std::uintptr_t additive = 0;
    // The location recorded is that of the character holding the item, not of the item actor.
    if (!game.item_data(item, data) || !game.slot_additive(component, slot, additive) ||
        !game.actor_location(character, out.holder_location)) {
        return false;
    }
    const std::optional<std::string> path = game.path_name(item);
    if (!path) return false;
    out.item_key = game.world_object_key(item);
    out.item_definition = game.object_name(data.definition);
    out.item_path = *path;
    out.additive_definition = additive != 0 ? game.object_name(additive) : std::string{};
    out.item_fraction = data.fraction;
    out.item_value = data.value;
    out.item_byte = data.byte;
    out.item_integers = data.integers;
    return exchange::equipment_slot_is_valid(out);
}

// Carried children sit in the same component slots as items, so the same slot read serves here. An
// empty socket succeeds with member 0; an occupied one whose member ID cannot be read fails.
bool child_in_socket(EquipmentGame& game, std::uintptr_t component, int socket, std::uint32_t& member) {
    std::uintptr_t actor = 0;
    if (!game.item_in_slot(component, socket, actor)) return false;
    member = 0;
    return actor == 0 || game.member_id(actor, member);
}

}  // namespace

bool capture_children(EquipmentGame& game, std::uintptr_t component, std::uint32_t& back, std::uint32_t& front) {
    return child_in_socket(game, component, kBackSocket, back) && child_in_socket(game, component, kFrontSocket, front);
}

bool capture_equipment(EquipmentGame& game, std::uintptr_t character, exchange::EquipmentState& out) {
    std::uintptr_t component = 0;
    if (!game.equipment_component(character, component) || component == 0) return false;
    // Collected in a local and moved out only at the end, so a failure halfway leaves the caller's
    // state as it was.
    exchange::EquipmentState captured;
    for (int slot = 0; slot < kHandSlotCount; ++slot) {
        if (!capture_slot(game, character, component, slot, captured.slots[static_cast<std::size_t>(slot)])) {
            return false;
        }
    }
    if (!capture_children(game, component, captured.child_on_back, captured.child_in_front)) return false;
    out = std::move(captured);
    return true;
}

std::string hands_text(EquipmentGame& game, std::uintptr_t character) {
    exchange::EquipmentState state;
    if (!capture_equipment(game, character, state)) return std::string(kCaptureError);
    return format_hands(state);
}

std::string format_hands(const exchange::EquipmentState& state) {
    std::ostringstream out;
    for (std::size_t i = 0; i < state.slots.size(); ++i) {
        const exchange::EquipmentSlot& slot = state.slots[i];
        // The separator goes before every slot but the first. A slot with definition Axe, key k1
        // and fraction 0.5 gives "Axe:k1:0.5".
        if (i > 0) out << '|';
        out << slot.item_definition << ':' << slot.item_key << ':' << slot.item_fraction;
    }
    return out.str();
}

std::string carrying_text(EquipmentGame& game, std::uintptr_t character) {
    std::uintptr_t component = 0;
    std::uint32_t back = 0;
    std::uint32_t front = 0;
    if (!game.equipment_component(character, component) || component == 0 ||
        !capture_children(game, component, back, front)) {
        return std::string(kCaptureError);
    }
    // With no child on the back and member 7 in front this gives "0,7".
    return std::to_string(back) + ',' + std::to_string(front);
}

}  // namespace tirramund::native
