/*
 * Picks out the combat events that tell an animal's state and keeps one event per animal key. A
 * newer event replaces the kept one while that still shows a live animal.
 */
#include "bridge/animal_table.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::uint8_t kPhaseStart = 1;
constexpr std::uint8_t kPhaseState = 4;
constexpr std::uint8_t kOutcomeAnimalState = 6;

}  // namespace

bool is_animal_state(const exchange::PresentationEvent& event) {
    if (event.kind != exchange::PresentationKind::combat_event) return false;
    const auto& combat = event.combat;
    return combat.phase == kPhaseState || (combat.phase == kPhaseStart && combat.outcome == kOutcomeAnimalState);
}

bool AnimalTable::store(const exchange::PresentationEvent& event) {
    const auto& key = event.combat.animal;
    const auto it = events_.find(key);
    if (it == events_.end()) {
        // The limit holds back new keys alone; animals already in a full table still get updates.
        if (events_.size() >= kAnimalTableLimit) return false;
        events_.emplace(key, event);
        return true;
    }
    const auto& stored = it->second;
    // A start-phase event or one with zero health is final: no later sequence replaces it.
    const bool still_live = stored.combat.phase == kPhaseState && stored.combat.health != 0.0f;
    if (!still_live || event.sequence <= stored.sequence) return false;
    it->second = event;
    return true;
}

}  // namespace tirramund::bridge
