/*
 * Replays the host's combat on the client's own game. replay_combat_events first puts animal
 * healths into the state table, then walks the received list: an event goes through replay and
 * ends in the handled set, or stays pending for another pass until its time runs out.
 * replay_animal_state is a separate step that takes one table entry and sets its health on the
 * local animal. Both share scope.state.animals, so a death recorded by the first also blocks a
 * later fight start with that animal.
 */
#include "native/combat/combat_replica.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "native/combat/animal_states.hpp"
#include "native/combat/combat_observation.hpp"
#include "native/layout/game_layout_combat.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;
using exchange::CombatEvent;
using exchange::PresentationEvent;

bool is_combat(const PresentationEvent& event) { return event.kind == exchange::PresentationKind::combat_event; }

// An event that carries no animal health leaves the table unchanged; the sequence goes along so
// the entry can be tied to its event.
void take_animal_state(CombatScope& scope, const PresentationEvent& event) {
    if (const auto health = animal_state_health(event)) {
        update_animal_state(scope.state.animals, event.combat.animal, event.sequence, *health);
    }
}

// Stays squared to spare the root, so callers compare it with a squared limit: offsets of 30, 40
// and 0 give 2500, exactly the square of 50.
float squared_distance_to(const Placement& a, const Placement& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Phase 0: the same fight, started where the host's began.
bool start_fight(CombatScope& scope, const CombatEvent& combat, std::uintptr_t character, PendingCombatEvent& pending) {
    const std::uintptr_t animal = scope.game.find_animal(combat.animal);
    const std::uintptr_t service = animal != 0 ? scope.game.service(animal, layout::kCombatServiceClass) : 0;
    Placement here{};
    if (service == 0 || !scope.game.read_placement(animal, here)) return false;
    const float limit = kFightStartDistance * kFightStartDistance;
    // The fight starts once the animal is near enough or the wait is over, whichever comes first.
    // At 60 units the square is 3600, above 2500, so the event waits; 350 ms after it was first
    // seen the fight starts from wherever the animal stands.
    if (squared_distance_to(here, combat.placement) > limit &&
        scope.now_ns - pending.first_seen_ns < kFightPlacementWaitNs) {
        // The flag lives in the pending entry and survives between passes, so the animal is moved
        // once and later passes only measure the distance.
        if (!pending.placed) {
            pending.placed = true;
            scope.game.place(animal, combat.placement);
        }
        return false;
    }
    // The flag has to be down again right after the call, or a fight the client's game starts by
    // itself would pass the suppression too.
    scope.state.replica_starting = true;
    const bool started = scope.game.start_combat(service, character);
    scope.state.replica_starting = false;
    return started;
}

// Phase 1, outcomes 4 and 5: the target's own fight with that animal is finished by the game.
bool finish_fight(CombatScope& scope, const CombatEvent& combat, std::uintptr_t character) {
    const std::uintptr_t service = scope.game.service(character, layout::kCombatServiceClass);
    if (service == 0) return false;
    const std::uintptr_t defender = scope.game.resolve(service + offsets::kCombatDefender);
    const std::uintptr_t attacker = scope.game.resolve(service + offsets::kCombatAttacker);
    // The service must name the target as defender and the event's animal as attacker; any other
    // pairing is a different fight and must not be finished. False keeps the event pending, so a
    // finish that comes before the local fight has formed is tried again.
    if (defender != character || attacker == 0 || attacker == character ||
        scope.game.path_name(attacker) != combat.animal) {
        return false;
    }
    return scope.game.finish_combat(service, combat.outcome);
}

// A missing service or a refused value returns false without counting, which leaves the event to
// be retried.
bool set_member_health(CombatScope& scope, std::uintptr_t character, float health) {
    const std::uintptr_t service = scope.game.service(character, layout::kHealthServiceClass);
    if (service == 0 || !scope.game.set_health(service, health)) return false;
    scope.counters.combat_health_updates += 1;
    return true;
}

// Whether the event is done with; applied tells whether it changed the game.
struct Replayed {
    bool done = false;
    // Done without applied marks an event dropped on purpose, such as a fight start with an animal
    // already known dead.
    bool applied = false;
};

Replayed replay(CombatScope& scope, const CombatEvent& combat, PendingCombatEvent& pending) {
    using namespace combat_phase;
    using namespace combat_outcome;
    const std::uintptr_t character = scope.game.member_character(combat.target);
    // A target without a character here gets neither flag, so the event waits for the character to
    // appear.
    if (character == 0) return {};
    if (combat.phase == kStart) {
        const auto known = scope.state.animals.find(combat.animal);
        if (known != scope.state.animals.end() && known->second.health <= 0) return {true, false};
    }
    // Kept before the outcome itself is tried, so the context already stands while a wound or
    // finish is still waiting for its retry.
    if (combat.phase == kOutcome && combat.outcome >= kMemberDied && combat.outcome <= kContextLast) {
        scope.state.contexts[combat.target] = CombatContext{combat.animal, combat.outcome};
    }
    // A phase that no branch below takes, such as 3, stays true and is closed without a call into
    // the game.
    bool done = true;
    if (combat.phase == kMemberHealth) {
        done = set_member_health(scope, character, combat.health);
    } else if (combat.phase == kOutcome && combat.outcome == kMemberDied) {
        done = set_member_health(scope, character, 0.0f);
    } else if (combat.phase == kOutcome && (combat.outcome == kHeavyWound || combat.outcome == kLightWound)) {
        // Outcome and wound value run in opposite directions: outcome 2 asks for a wound of 2,
        // outcome 3 for a wound of 1.
        done = scope.game.request_wound(character, combat.outcome == kHeavyWound ? 2 : 1);
    } else if (combat.phase == kOutcome && (combat.outcome == kFinishFirst || combat.outcome == kFinishSecond)) {
        done = finish_fight(scope, combat, character);
    } else if (combat.phase == kStart) {
        done = start_fight(scope, combat, character, pending);
    }
    return {done, done};
}

// Erases the pending entry, so a reference into pending for this sequence must not be used after
// the call.
void mark_handled(CombatScope& scope, const PresentationEvent& event, bool applied) {
    scope.state.pending.erase(event.sequence);
    // The set is ordered by sequence, so trimming beyond 4096 forgets the lowest numbers first.
    scope.state.handled.insert(event.sequence);
    while (scope.state.handled.size() > kMaxHandledCombatEvents) scope.state.handled.erase(scope.state.handled.begin());
    if (!scope.laboratory) return;
    std::ostringstream line;
    line << "replica phase=" << unsigned{event.combat.phase} << " target=" << event.combat.target
         << " outcome=" << unsigned{event.combat.outcome} << " health=" << combat_health_text(event.combat.health)
         << " applied=" << (applied ? 1 : 0);
    combat_line(scope, line.str());
}

}  // namespace

void replay_combat_events(CombatScope& scope, const std::vector<PresentationEvent>& received,
                          const std::vector<PresentationEvent>* new_animal_states) {
    // These come before the received events so that a fight start below already sees an animal
    // they report dead.
    if (new_animal_states != nullptr) {
        for (const PresentationEvent& event : *new_animal_states) {
            if (is_combat(event)) take_animal_state(scope, event);
        }
    }
    for (const PresentationEvent& event : received) {
        if (!is_combat(event) || scope.state.handled.contains(event.sequence)) continue;
        // An animal's health is finished as an event once it is in the table; retries against the
        // game are then the table's business, not the pending map's.
        if (animal_state_health(event)) {
            take_animal_state(scope, event);
            mark_handled(scope, event, true);
            continue;
        }
        // try_emplace leaves an existing entry alone, so the first-seen time and the placed flag
        // carry over from earlier passes.
        PendingCombatEvent& pending =
            scope.state.pending.try_emplace(event.sequence, PendingCombatEvent{scope.now_ns, false}).first->second;
        const Replayed replayed = replay(scope, event.combat, pending);
        if (replayed.done) {
            mark_handled(scope, event, replayed.applied);
        } else if (scope.now_ns - pending.first_seen_ns >= kCombatEventGiveUpNs) {
            scope.counters.combat_unresolved += 1;
            mark_handled(scope, event, false);
        }
    }
    // An event that left the received list unhandled is never seen again; its wait goes with it.
    std::erase_if(scope.state.pending, [&](const auto& entry) {
        return std::none_of(received.begin(), received.end(),
                            [&](const PresentationEvent& event) { return event.sequence == entry.first; });
    });
    scope.counters.animal_states = scope.state.animals.size();
}

void replay_animal_state(CombatScope& scope) {
    if (scope.now_ns < scope.state.next_animal_replay_ns) return;
    // Moved on before anything is looked up, so a failed attempt uses up its 100 ms as well.
    scope.state.next_animal_replay_ns = scope.now_ns + kAnimalReplayPeriodNs;
    const auto entry = next_animal_to_replay(scope.state.animals, scope.now_ns);
    if (entry == scope.state.animals.end()) return;
    AnimalState& state = entry->second;
    // Set before the lookups, so every early return below already leaves this animal's next try 2
    // s ahead.
    state.retry_ns = scope.now_ns + kAnimalRetryNs;
    const std::uintptr_t animal = scope.game.find_animal(entry->first);
    if (animal == 0) {
        if (scope.laboratory) scope.state.animal_replay = "waiting_for_actor";
        return;
    }
    const std::uintptr_t service = scope.game.service(animal, layout::kHealthServiceClass);
    if (service == 0) {
        if (scope.laboratory) scope.state.animal_replay = "waiting_for_health_service";
        return;
    }
    if (scope.laboratory) scope.state.animal_replay = "health_service";
    // A state of 0 is applied without reading the local health; a state of 40 needs a successful
    // read above 0 first.
    float current = 0;
    // A local animal that already died is not brought back by a living state.
    const bool settable = state.health <= 0 || (scope.game.read_health(service, current) && current > 0);
    if (!settable || !scope.game.set_health(service, state.health)) return;
    state.applied = true;
    if (scope.laboratory) scope.state.animal_replay = "applied";
    scope.counters.combat_health_updates += 1;
    combat_line(scope, "animal health=" + combat_health_text(state.health) + " actor=" + entry->first);
}

}  // namespace tirramund::native
