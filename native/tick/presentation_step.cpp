/*
 * Applies received presentation events to the bodies they belong to, after the lookups and
 * equipment work they build on. presentation_step stores the audio components of the local
 * character and of the puppets, runs the two equipment steps, and then walks a copy of the
 * received list. The applied table in session.presentation lets an event appear again in later
 * cycles without a second effect.
 */
#include "native/tick/presentation_step.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "native/tick/equipment_step.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/session/native_state.hpp"
#include "native/presentation/presentation_calls.hpp"
#include "native/session/presentation_events.hpp"
#include "native/presentation/presentation_log.hpp"
#include "native/presentation/sound_name.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using Kind = exchange::PresentationKind;

// Returns 0 for a missing character or an unresolved component; play_sound_cue treats that as a
// failure.
std::uintptr_t audio_component_of(const GameCalls& game, std::uintptr_t character) {
    std::uintptr_t audio = 0;
    if (character == 0 || !game.resolve_weak_reference(character + offsets::kCharacterAudioComponent, audio)) return 0;
    return audio;
}

bool play_sound_cue(AdapterSession& session, const RemoteEntry& entry, const exchange::PresentationEvent& event) {
    if (entry.audio == 0) return false;
    const EngineText name(event.sound_name);
    if (play_sound_undetoured(entry.audio, name.get()) == 0) return false;
    session.counters.sound_applied += 1;
    return true;
}

void apply_to_puppet(AdapterSession& session, const exchange::PresentationEvent& event) {
    const auto found = session.remote.entries.find(event.member);
    // Without a puppet nothing is recorded, so the event is applied once the puppet exists.
    if (found == session.remote.entries.end()) return;
    PresentationState& presentation = session.presentation;
    if (!is_unapplied(presentation.applied, event)) return;
    bool applied = false;
    if (event.kind == Kind::equipment_snapshot) {
        const EquipmentOutcome outcome = apply_equipment_to_puppet(session, found->second, event);
        if (outcome == EquipmentOutcome::waiting) return;  // tried again in the next full cycle
        applied = outcome == EquipmentOutcome::applied;
    } else if (event.kind == Kind::sound_cue) {
        applied = play_sound_cue(session, found->second, event);
    }
    if (applied) {
        log_event(event, presentation_words::kApplied);
    } else {
        log_event(event, std::string(presentation_words::kApplicationFailed) + presentation.detail);
        session.counters.presentation_faults += 1;
    }
    // Recorded after a failure as well, so an event that cannot be applied costs one fault and is
    // not tried in each cycle. The early returns above leave it open.
    record_applied(presentation.applied, event);
}

// Follows the same rule as apply_to_puppet, but for the local player's own body and without a
// puppet lookup: waiting leaves the event unrecorded for a later cycle, while success and failure
// both close it.
void apply_agreed_equipment(AdapterSession& session, const exchange::PresentationEvent& event) {
    PresentationState& presentation = session.presentation;
    if (!is_unapplied(presentation.applied, event)) return;
    const EquipmentOutcome outcome = apply_agreed_equipment_locally(session, event);
    if (outcome == EquipmentOutcome::waiting) return;
    const bool applied = outcome == EquipmentOutcome::applied;
    if (!applied) session.counters.presentation_faults += 1;
    record_applied(presentation.applied, event);
    log_event(event, applied ? presentation_words::kAgreed : presentation_words::kAgreementFailed);
}

}  // namespace

void presentation_step(AdapterSession& session, std::uintptr_t local_character) {
    PresentationState& presentation = session.presentation;
    presentation.local_character = local_character;
    presentation.local_audio = audio_component_of(session.game, local_character);
    // Resolved anew in each call, since an entry's actor can change between cycles; play_sound_cue
    // uses the stored value.
    for (auto& [member, entry] : session.remote.entries) entry.audio = audio_component_of(session.game, entry.actor);

    item_retirement_step(session);
    local_equipment_step(session);

    std::vector<exchange::PresentationEvent> received;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        // The lock covers just the copy, so the file worker is not held up while game functions
        // run.
        received = shared.received_presentation;
    }
    for (const exchange::PresentationEvent& event : received) {
        switch (event.kind) {
            case Kind::recruitment_report:
            case Kind::recruitment_confirmation:
            case Kind::combat_event:
                break;  // read by recruitment and combat from the same list
            case Kind::agreed_equipment:
                // Agreed equipment goes onto the local body only when the event names the member
                // the session currently plays.
                if (event.member == session.local.member) {
                    apply_agreed_equipment(session, event);
                    break;
                }
                [[fallthrough]];
            default:
                apply_to_puppet(session, event);
                break;
        }
    }
}

}  // namespace tirramund::native
