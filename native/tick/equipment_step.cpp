/*
 * Connects equipment replication to the session. Retirement takes in the retired keys and sweeps
 * the characters' items; the local step captures what each character holds and publishes changes
 * of the local one; the apply functions put received equipment on a puppet or the local character.
 * They share session.equipment for keys and status texts, and session.presentation.detail for the
 * reason of the last failure.
 */
#include "native/tick/equipment_step.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "native/equipment/equipment_apply.hpp"
#include "native/session/equipment_calls.hpp"
#include "native/equipment/equipment_capture.hpp"
#include "native/equipment/equipment_publication.hpp"
#include "native/equipment/item_retirement.hpp"
#include "native/session/native_state.hpp"
#include "native/session/presentation_events.hpp"
#include "native/presentation/presentation_log.hpp"

namespace tirramund::native {
namespace {

using Kind = exchange::PresentationKind;

exchange::PresentationEvent equipment_event(Kind kind, exchange::EquipmentState equipment) {
    exchange::PresentationEvent event;
    event.kind = kind;
    event.equipment = std::move(equipment);
    return event;
}

// The outcome is read from the step text that apply_equipment leaves in detail: the
// waiting-release text means waiting, any other text after a false result means failed. Changing
// how that text is written therefore changes which events are tried again.
EquipmentOutcome apply_to(AdapterSession& session, const EquipmentTarget& target,
                          const exchange::PresentationEvent& event) {
    SessionEquipmentGame game(session);
    if (apply_equipment(game, target, event.equipment, session.presentation.detail)) {
        session.counters.equipment_updates += 1;
        return EquipmentOutcome::applied;
    }
    return session.presentation.detail == equipment_steps::kWaitingRelease ? EquipmentOutcome::waiting
                                                                           : EquipmentOutcome::failed;
}

}  // namespace

void item_retirement_step(AdapterSession& session) {
    EquipmentReplication& state = session.equipment;
    std::vector<exchange::PresentationEvent> retired;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        // The swap empties the shared list, so a list the worker delivered is handled once.
        retired.swap(shared.received_retired_items);
    }
    // New keys are taken in before the sweep below, so an item retired in this delivery can
    // already be found by it.
    take_retired_items(state, retired, [](const exchange::PresentationEvent& event) {
        log_event(event, presentation_words::kRetirementConfirmed);
    });
    session.counters.retired_items = state.retired_keys.size();

    // The sweep gets the characters whose items it may meet: the local one if there is one, and
    // the actor of each remote entry.
    std::vector<std::uintptr_t> holders;
    if (session.presentation.local_character != 0) holders.push_back(session.presentation.local_character);
    for (const auto& [member, entry] : session.remote.entries) holders.push_back(entry.actor);
    SessionEquipmentGame game(session);
    const SweepResult result = retirement_sweep(state, game, holders, session.now_ns());
    session.counters.retired_actors += result.destroyed;
    if (result.failures > 0) {
        session.presentation.detail = std::string(kRetireItemStep);
        session.counters.presentation_faults += result.failures;
    }
}

void local_equipment_step(AdapterSession& session) {
    EquipmentReplication& state = session.equipment;
    SessionEquipmentGame game(session);
    // Both maps are rebuilt on each step, so a member who has left keeps no old text and the
    // status lines fall back to the capture error.
    state.hands_texts.clear();
    state.carrying_texts.clear();
    for (const auto& [member, entry] : session.remote.entries) {
        state.hands_texts[member] = hands_text(game, entry.actor);
        state.carrying_texts[member] = carrying_text(game, entry.actor);
    }

    const std::uintptr_t character = session.presentation.local_character;
    const std::uint32_t member = session.local.member;
    state.carrying_texts[member] = carrying_text(game, character);
    exchange::EquipmentState current;
    // After a failed capture nothing is planned or published, so an unreadable character is not
    // mistaken for one with empty hands, which could report items as consumed.
    if (!capture_equipment(game, character, current)) {
        state.hands_texts[member] = std::string(kCaptureError);
        session.counters.presentation_faults += 1;
        return;
    }
    state.hands_texts[member] = format_hands(current);
    // The plan compares this capture with the state of earlier ones. The callback tells it whether
    // an item key still resolves to something in the game.
    const PublicationPlan plan = plan_publication(state, member, current, session.now_ns(),
                                                  [&game](std::string_view key) { return game.resolve_key(key) != 0; });
    // Each consumed item goes out as its own event with the item in slot 0, ahead of the snapshot.
    // Two consumed items and a due snapshot make three events.
    for (const exchange::EquipmentSlot& slot : plan.consumed) {
        exchange::EquipmentState consumed;
        consumed.slots[0] = slot;
        publish_event(session, equipment_event(Kind::item_consumed, std::move(consumed)));
    }
    // current is moved from here, so anything that still reads it must come earlier.
    if (plan.send_snapshot) publish_event(session, equipment_event(Kind::equipment_snapshot, std::move(current)));
}

EquipmentOutcome apply_equipment_to_puppet(AdapterSession& session, RemoteEntry& entry,
                                           const exchange::PresentationEvent& event) {
    // The applied table is keyed by member and event kind. A missing entry or a stored 0 both mean
    // that no snapshot of this member has been applied yet, which makes this one the first.
    const auto applied =
        session.presentation.applied.find({event.member, static_cast<std::uint8_t>(Kind::equipment_snapshot)});
    const bool first = applied == session.presentation.applied.end() || applied->second == 0;
    return apply_to(session, {entry.actor, event.member, first}, event);
}

EquipmentOutcome apply_agreed_equipment_locally(AdapterSession& session, const exchange::PresentationEvent& event) {
    // No snapshot of the local member is ever applied, so adoption is always allowed here.
    return apply_to(session, {session.presentation.local_character, event.member, true}, event);
}

std::string hands_line(const AdapterSession& session, std::uint32_t member) {
    const auto found = session.equipment.hands_texts.find(member);
    return "\nhands_" + std::to_string(member) + '=' +
           (found != session.equipment.hands_texts.end() ? found->second : std::string(kCaptureError));
}

std::string carried_children_line(const AdapterSession& session, std::uint32_t member) {
    const auto found = session.equipment.carrying_texts.find(member);
    return "\ncarried_children_" + std::to_string(member) + '=' +
           (found != session.equipment.carrying_texts.end() ? found->second : std::string(kCaptureError));
}

}  // namespace tirramund::native
