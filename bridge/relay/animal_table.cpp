/*
 * Holds one event per key in an ordered map.
 */
#include "bridge/relay/animal_table.hpp"

namespace tirramund::bridge {

bool AnimalTable::store(const exchange::PresentationEvent& event) {
    const auto& key = event.combat.animal;
    const auto it = events_.find(key);
    if (it == events_.end()) {
        // The limit stops only new keys; a stored live animal still updates in a full table.
        if (events_.size() >= kAnimalTableLimit) return false;
        events_.emplace(key, event);
        return true;
    }
    const auto& stored = it->second;
    const bool still_live = stored.combat.phase == exchange::kCombatPhaseAnimalHealth && stored.combat.health != 0.0f;
    // An equal sequence is refused too, so a repeated event reports no change.
    if (!still_live || event.sequence <= stored.sequence) return false;
    it->second = event;
    return true;
}

}  // namespace tirramund::bridge
