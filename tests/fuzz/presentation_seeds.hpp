/*
 * Builds seven encoded records, one for each kind from 1 to 7, in that order, so the record at
 * index i has kind i + 1. The equipment, sound, recruitment and combat parts are filled in for
 * each kind alike before encoding. Fuzz targets overlay their input on single records or on a
 * stream joined from them.
 */
#pragma once
// One valid TRG3 record of each kind, the starting points of the overlay inputs.

#include <vector>

#include "exchange/presentation_event.hpp"

inline std::vector<tirramund::exchange::Bytes> presentation_seed_records() {
    using namespace tirramund::exchange;
    std::vector<Bytes> seeds;
    for (std::uint8_t kind = 1; kind <= 7; ++kind) {
        PresentationEvent e;
        e.sequence = 1767139200000000u + kind;
        e.member = 5;
        e.kind = static_cast<PresentationKind>(kind);
        EquipmentSlot& slot = e.equipment.slots[0];
        slot.item_key = "pcbf29ce484222325";
        slot.item_definition = "Spear_C";
        slot.item_path = "/Game/Items/Spear";
        slot.holder_location = {1, 2, 3};
        slot.item_fraction = 0.5f;
        slot.item_value = 3;
        slot.item_integers = {-1, 0, 1, 2, 3};
        e.equipment.child_on_back = kind == 4 ? 0 : 9;
        e.sound_name = "Footstep_Dirt";
        e.recruitment = Recruitment{9, 2, 1, 3, 2, 16};
        e.combat = CombatEvent{12, 2, 1, 0, 75.5f, "Wolf_C", {1, 2, 3, 0, 90, 0}};
        seeds.push_back(encode_presentation_event(e));
    }
    return seeds;
}
