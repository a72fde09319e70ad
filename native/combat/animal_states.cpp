/*
 * Keeps the newest known health per animal path and hands out those still to be applied. Events
 * are turned into a health, update_animal_state merges it by sequence, and next_animal_to_replay
 * finds entries that are unapplied and due.
 */
#include "native/combat/animal_states.hpp"

#include <algorithm>

namespace tirramund::native {

std::optional<float> animal_state_health(const exchange::PresentationEvent& event) {
    if (!exchange::is_animal_state(event)) return std::nullopt;
    return event.combat.phase == exchange::kCombatPhaseAnimalHealth ? event.combat.health : 0.0f;
}

void update_animal_state(AnimalStates& animals, const std::string& animal, std::uint64_t sequence, float health) {
    auto known = animals.find(animal);
    if (known != animals.end()) {
        AnimalState& state = known->second;
        // Equal sequences are dropped too, so a repeated event changes nothing.
        if (state.sequence >= sequence) return;
        if (state.health <= 0 && health > 0) return;  // a dead animal stays dead
        state.sequence = sequence;
        // The sequence has already moved on, but an unchanged health keeps its applied mark and
        // retry time. Health 40 at sequence 5 and again at 9 is not applied twice.
        if (state.health == health) return;
        state.health = health;
        state.applied = false;
        state.retry_ns = 0;
        return;
    }
    // Only an unknown animal can push another out; updates to known ones return above.
    if (animals.size() >= kMaxAnimalStates) {
        auto oldest = std::min_element(animals.begin(), animals.end(), [](const auto& a, const auto& b) {
            return a.second.sequence < b.second.sequence;
        });
        animals.erase(oldest);
    }
    animals.emplace(animal, AnimalState{sequence, health, 0, false});
}

AnimalStates::iterator next_animal_to_replay(AnimalStates& animals, std::int64_t now_ns) {
    // An entry with retry time 0, as new and changed ones have, is due at once.
    return std::find_if(animals.begin(), animals.end(),
                        [now_ns](const auto& entry) { return !entry.second.applied && entry.second.retry_ns <= now_ns; });
}

}  // namespace tirramund::native
