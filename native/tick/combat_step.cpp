/*
 * Feeds received combat events and animal states into the game when this session has the client
 * role. The shared lists are taken under the mutex and replayed after it is released, through a
 * scope built for that one call.
 */
#include "native/tick/combat_step.hpp"

#include <mutex>
#include <vector>

#include "native/combat/combat_replica.hpp"
#include "native/session/native_state.hpp"
#include "native/presentation/presentation_channel.hpp"
#include "native/session/presentation_events.hpp"

namespace tirramund::native {

void SessionCombatOutlet::publish(const exchange::PresentationEvent& event) { publish_event(session_, event); }

void SessionCombatOutlet::log_line(std::string line) {
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    offer_log_line(shared.presentation_log_queue, std::move(line));
}

// The scope is built from game and outlet, so both must stay declared before it.
SessionCombat::SessionCombat(AdapterSession& session)
    : game(session),
      outlet(session),
      scope{session.combat, session.counters, game, outlet, session.start.combat_laboratory, session.now_ns()} {}

void combat_replica_step(AdapterSession& session) {
    CombatState& state = session.combat;
    std::vector<exchange::PresentationEvent> received;
    std::vector<exchange::PresentationEvent> animal_states;
    bool new_animal_states = false;
    {
        SharedState& shared = shared_state();
        std::lock_guard lock(shared.mutex);
        state.role = shared.clock_control.mode;
        // The role is stored before this return, so session.combat.role is current in the other
        // modes too.
        if (state.role != exchange::ClockMode::client) return;
        received = shared.received_presentation;
        if (shared.animal_snapshot_count != state.animal_snapshot) {
            // An animal list is taken once per snapshot count, and the count is stored under the
            // same lock.
            animal_states = std::move(shared.received_animal_states);
            shared.received_animal_states.clear();
            state.animal_snapshot = shared.animal_snapshot_count;
            new_animal_states = true;
        }
    }
    session.counters.animal_snapshot = state.animal_snapshot;
    SessionCombat combat(session);
    // A null pointer means no new snapshot, while an empty list is a new snapshot without animals.
    replay_combat_events(combat.scope, received, new_animal_states ? &animal_states : nullptr);
    replay_animal_state(combat.scope);
}

}  // namespace tirramund::native
