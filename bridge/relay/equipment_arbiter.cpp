/*
 * Turns each player's equipment snapshot into an agreed one by emptying whatever conflicts with
 * the current claims, then makes the result that player's whole set of claims. The agreed snapshot
 * goes out through the outlet and is kept in latest_ for later corrections and late joiners.
 * consume() retires an object for good, relying on last_claimant_ and catalogue_, which
 * arbitrate() fills and which outlast the claims. All outgoing events draw from one rising
 * sequence, so the order of the calls is the order receivers see.
 */
#include "bridge/relay/equipment_arbiter.hpp"

#include <algorithm>

#include "bridge/status/bridge_log.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {

using exchange::EquipmentSlot;
using exchange::PresentationEvent;
using exchange::PresentationKind;

EquipmentArbiter::EquipmentArbiter(std::uint64_t sequence_base, BridgeLog* log)
    : sequence_(sequence_base), log_(log) {}

std::uint32_t EquipmentArbiter::object_holder(const std::string& key) const {
    const auto it = claims_.find(key);
    return it == claims_.end() ? 0 : it->second;
}

std::uint32_t EquipmentArbiter::child_carrier(std::uint32_t child) const {
    const auto it = child_claims_.find(child);
    return it == child_claims_.end() ? 0 : it->second;
}

void EquipmentArbiter::arbitrate(ArbitrationOutlet& outlet, std::uint32_t player,
                                 const PresentationEvent& snapshot) {
    PresentationEvent agreed = snapshot;
    bool changed = false;
    const auto& original = snapshot.equipment.slots;
    auto& slots = agreed.equipment.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& key = original[i].item_key;
        if (key.empty()) continue;
        // Compared with the snapshot as received, not with the corrected slots: a key in slots 0
        // and 2 is emptied in slot 2 even if slot 0 was itself emptied.
        const bool repeated = std::any_of(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const EquipmentSlot& earlier) { return earlier.item_key == key; });
        const auto holder = object_holder(key);
        if (consumed_.contains(key) || (holder != 0 && holder != player) || repeated) {
            slots[i] = EquipmentSlot{};
            changed = true;
        }
    }
    const auto carried_elsewhere = [&](std::uint32_t child) {
        const auto carrier = child_carrier(child);
        return carrier != 0 && carrier != player;
    };
    auto& back = agreed.equipment.child_on_back;
    auto& front = agreed.equipment.child_in_front;
    if (back != 0 && (back == agreed.member || carried_elsewhere(back))) {
        back = 0;
        changed = true;
    }
    // The back is looked at first and wins: with child 7 both on the back and in front, the back
    // keeps it and the front becomes 0.
    if (front != 0 && (front == agreed.member || carried_elsewhere(front) ||
                       front == snapshot.equipment.child_on_back)) {
        front = 0;
        changed = true;
    }

    // Released before the new claims are written, so an object or child missing from this snapshot
    // becomes free for others.
    release_claims(player);
    for (const auto& slot : slots) {
        if (slot.item_key.empty()) continue;
        claims_[slot.item_key] = player;
        // Known keys are updated even at the limit; only new ones are turned away. The entry stays
        // after the claim is released, which lets consume() accept a report that comes after the
        // item has left the player's slots.
        if (last_claimant_.contains(slot.item_key) || last_claimant_.size() < kLastClaimantLimit) {
            last_claimant_[slot.item_key] = player;
        }
        if (catalogue_.contains(slot.item_key) || catalogue_.size() < kItemCatalogueLimit) {
            catalogue_[slot.item_key] = slot;
        }
    }
    if (back != 0) child_claims_[back] = player;
    if (front != 0) child_claims_[front] = player;

    agreed.sequence = next_sequence();
    if (latest_.contains(player) || latest_.size() < kLatestEquipmentLimit) latest_[player] = agreed;
    // send_as leaves out the player itself and reaches clients only, so the host's game needs its
    // own copy of a client's equipment. The host's game already has its own.
    if (player != kHostPlayer) outlet.queue_for_own_game(agreed);
    outlet.send_as(agreed, player, 0);

    if (!changed) return;
    ++conflicts_;
    // Sent as the host's, because a client takes agreed equipment from no one else.
    PresentationEvent correction = agreed;
    correction.kind = PresentationKind::agreed_equipment;
    correction.sequence = next_sequence();
    deliver_to(outlet, player, correction, kHostPlayer);
    for (auto& [other, equipment] : latest_) {
        if (other == player) continue;
        // Renewed and stored, because a receiver drops an event whose sequence is not above the
        // last one it accepted from the same player and kind.
        equipment.sequence = next_sequence();
        deliver_to(outlet, player, equipment, other);
    }
    log("equipment_conflict player=" + exchange::format_u64(player));
}

void EquipmentArbiter::consume(ArbitrationOutlet& outlet, std::uint32_t player, const PresentationEvent& report) {
    const auto key = report.equipment.slots[0].item_key;
    const auto item = catalogue_.find(key);
    // An object never seen in an agreed snapshot has no catalogue entry, and so no slot data to
    // announce.
    if (key.empty() || item == catalogue_.end()) return;
    const auto holder = object_holder(key);
    const auto last = last_claimant_.find(key);
    // The object must be free or held by the reporter, and the reporter must be its last claimant.
    // Player 3 may report an item it has just put down, but not once player 4 has picked it up.
    if ((holder != 0 && holder != player) || last == last_claimant_.end() || last->second != player ||
        consumed_.size() >= kConsumedItemLimit) {
        return;
    }
    // Without this entry a second report for the same object is refused.
    last_claimant_.erase(last);
    consumed_.insert(key);
    claims_.erase(key);

    PresentationEvent retired;
    retired.kind = PresentationKind::item_consumed;
    retired.sequence = next_sequence();
    retired.member = report.member;
    retired.equipment.slots[0] = item->second;

    // Clears the object from the stored equipment, so that a correction or a late joiner does not
    // bring it back. Only changed entries need a new sequence.
    for (auto& [owner, equipment] : latest_) {
        bool held = false;
        for (auto& slot : equipment.equipment.slots) {
            if (slot.item_key != key) continue;
            slot = EquipmentSlot{};
            held = true;
        }
        if (held) equipment.sequence = next_sequence();
    }
    outlet.queue_for_own_game(retired);
    // Sent as player 1, so it reaches all the clients, the reporter included.
    outlet.send_as(retired, kHostPlayer, 0);
    log("item_retired player=" + exchange::format_u64(player) + " id=" + key);
}

void EquipmentArbiter::remove_player(std::uint32_t player) {
    // last_claimant_, catalogue_ and consumed_ are left alone: a retired object stays retired
    // whoever leaves.
    latest_.erase(player);
    release_claims(player);
}

void EquipmentArbiter::release_claims(std::uint32_t player) {
    std::erase_if(claims_, [player](const auto& claim) { return claim.second == player; });
    std::erase_if(child_claims_, [player](const auto& claim) { return claim.second == player; });
}

void EquipmentArbiter::deliver_to(ArbitrationOutlet& outlet, std::uint32_t player, const PresentationEvent& event,
                                  std::uint32_t as_player) {
    if (player == kHostPlayer) {
        outlet.queue_for_own_game(event);
    } else {
        outlet.send_as(event, as_player, player);
    }
}

void EquipmentArbiter::log(const std::string& line) const {
    if (log_ != nullptr) log_->write(line);
}

}  // namespace tirramund::bridge
