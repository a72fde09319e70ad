/*
 * Brings the children a character carries in line with an event: it looks up the wanted ones in
 * the roster, drops those carried but not wanted, then picks up and places the rest. Index 0
 * stands for the back and 1 for the front in all its arrays. Carry records are read again after
 * drops and pick-ups to confirm them, and a failure returns at once without undoing earlier steps.
 */
#include "native/equipment/carried_children.hpp"

#include <array>
#include <optional>

#include "native/equipment/equipment_capture.hpp"

namespace tirramund::native {
namespace {

std::optional<ClanChild> find_child(const std::vector<ClanChild>& roster, std::uint32_t member) {
    for (const ClanChild& child : roster) {
        if (child.member == member && child.life_stage < kChildLifeStageLimit) return child;
    }
    return std::nullopt;
}

// Drops the child; true when nobody carries it afterwards.
bool release(EquipmentGame& game, const ClanChild& child) {
    CarryRecord record;
    return child.character != 0 && game.drop_child(child.character) && game.carry_record(child.process, record) &&
           record.carrier == 0;
}

}  // namespace

bool apply_carried_children(EquipmentGame& game, std::uintptr_t character, std::uint32_t member,
                            const exchange::EquipmentState& wanted) {
    const std::vector<ClanChild> roster = game.clan_children();
    const std::array<std::uint32_t, 2> wanted_ids = {wanted.child_on_back, wanted.child_in_front};
    const std::array<int, 2> sockets = {kBackSocket, kFrontSocket};
    std::array<std::optional<ClanChild>, 2> children;
    for (std::size_t i = 0; i < 2; ++i) {
        if (wanted_ids[i] == 0) continue;
        children[i] = find_child(roster, wanted_ids[i]);
        // Both lookups come before the first drop, so a wanted child missing from the roster ends
        // the call with nothing changed.
        if (!children[i]) return false;
    }

    for (const ClanChild& child : roster) {
        CarryRecord record;
        if (child.life_stage >= kChildLifeStageLimit || !game.carry_record(child.process, record) ||
            record.carrier != member) {
            continue;
        }
        // The right child in the wrong socket is not kept: child 7 on the back but wanted in front
        // is dropped here and picked up again below.
        const bool kept = (record.socket == kBackSocket && wanted_ids[0] == child.member) ||
                          (record.socket == kFrontSocket && wanted_ids[1] == child.member);
        if (!kept && !release(game, child)) return false;
    }

    std::uintptr_t component = 0;
    if (!game.equipment_component(character, component) || component == 0) return false;
    for (std::size_t i = 0; i < 2; ++i) {
        if (!children[i]) continue;
        const ClanChild& child = *children[i];
        CarryRecord record;
        if (!game.carry_record(child.process, record)) return false;
        if (record.carrier == member && record.socket == sockets[i]) continue;
        if (record.carrier != 0 && !release(game, child)) return false;
        if (child.character == 0 || !game.submit_carry(character, child.character) ||
            !game.carry_record(child.process, record) || record.carrier != member) {
            return false;
        }
        // submit_carry is given no socket, so the record just read tells where the child ended up
        // and whether it must move.
        if (record.socket != sockets[i] && !game.move_child_socket(component, child, record.socket, sockets[i])) {
            return false;
        }
    }

    // The comparison is exact for both slots, so a wanted 0 also requires that no child is
    // reported there.
    std::uint32_t back = 0;
    std::uint32_t front = 0;
    return capture_children(game, component, back, front) && back == wanted.child_on_back &&
           front == wanted.child_in_front;
}

}  // namespace tirramund::native
