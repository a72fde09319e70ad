/*
 * Compares each capture with the previous one to find items that left the hands, and decides
 * whether the snapshot goes out. A vanished key waits in pending_releases until it returns to the
 * hands, is retired, stops resolving or runs out of time. EquipmentReplication carries all of this
 * from pass to pass, so a pass changes it even when nothing is sent.
 */
#include "native/equipment/equipment_publication.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace tirramund::native {
namespace {

std::set<std::string, std::less<>> keys_of(const exchange::EquipmentState& state) {
    std::set<std::string, std::less<>> keys;
    for (const exchange::EquipmentSlot& slot : state.slots) {
        if (!slot.item_key.empty()) keys.insert(slot.item_key);
    }
    return keys;
}

}  // namespace

exchange::Bytes comparable_snapshot(std::uint32_t member, const exchange::EquipmentState& state) {
    exchange::PresentationEvent event;
    event.sequence = 1;  // any nonzero value: only the body is compared
    event.member = member;
    event.kind = exchange::PresentationKind::equipment_snapshot;
    event.equipment = state;
    // The event holds its own copy of the state, so zeroing the locations leaves the caller's
    // capture intact.
    for (exchange::EquipmentSlot& slot : event.equipment.slots) {
        slot.holder_location = {};
        slot.reserved_location = {};
    }
    return exchange::encode_presentation_event(event);
}

PublicationPlan plan_publication(EquipmentReplication& state, std::uint32_t member,
                                 const exchange::EquipmentState& current, std::int64_t now_ns,
                                 const std::function<bool(std::string_view)>& resolves) {
    PublicationPlan plan;
    const auto current_keys = keys_of(current);
    // Keys are compared only within one member; after a switch, the other member's items must not
    // look released.
    if (state.previous_member == member) {
        for (const std::string& key : keys_of(state.previous)) {
            if (state.retired_keys.contains(key) || current_keys.contains(key)) continue;
            const auto slot = std::find_if(state.previous.slots.begin(), state.previous.slots.end(),
                                           [&key](const exchange::EquipmentSlot& s) { return s.item_key == key; });
            state.pending_releases[key] = PendingRelease{*slot, now_ns + kReleaseWindowNs};
        }
    }
    for (auto it = state.pending_releases.begin(); it != state.pending_releases.end();) {
        const std::string& key = it->first;
        // These cases come before the resolve check, so an item back in hand, already retired or
        // past its deadline is dropped without being reported. An item released at 10 s can still
        // count as consumed at exactly 15 s, but not later.
        bool remove = current_keys.contains(key) || state.retired_keys.contains(key) || now_ns > it->second.deadline_ns;
        if (!remove && !resolves(key)) {
            plan.consumed.push_back(it->second.slot);
            remove = true;
        }
        it = remove ? state.pending_releases.erase(it) : std::next(it);
    }
    // Replaced only after the release comparison above, which needs the older capture.
    state.previous = current;
    state.previous_member = member;

    exchange::Bytes bytes = comparable_snapshot(member, current);
    // An unchanged snapshot sent at 10 s is held back at 11.9 s and sent again at 12 s.
    if (bytes == state.last_sent && now_ns < state.next_forced_resend_ns) return plan;
    plan.send_snapshot = true;
    state.last_sent = std::move(bytes);
    state.next_forced_resend_ns = now_ns + kForcedResendNs;
    return plan;
}

}  // namespace tirramund::native
