#pragma once
// Steps of the session adapter that are not built yet, each called from its place in the tick
// (adapter_tick.cpp) or in stop and restore (stop_restore.cpp), so the order stays visible. Building
// one: give it a header and source of its own in its concern, taking the session, and delete it here.

#include <cstdint>

#include "exchange/presentation_event.hpp"
#include "native/adapter_session.hpp"

namespace tirramund::native {

inline void release_laboratory_keys(AdapterSession&) {}
inline void laboratory_modifier_step(AdapterSession&) {}
inline void laboratory_input_step(AdapterSession&) {}

// Equipment (the presentation step's part of it): retiring consumed items, the local snapshot, and
// applying received snapshots. Until it is built, received equipment waits.
enum class EquipmentOutcome { applied, failed, waiting };
inline void item_retirement_step(AdapterSession&) {}
inline void local_equipment_step(AdapterSession&) {}
inline EquipmentOutcome apply_equipment_to_puppet(AdapterSession&, RemoteEntry&, const exchange::PresentationEvent&) {
    return EquipmentOutcome::waiting;
}
inline EquipmentOutcome apply_agreed_equipment_locally(AdapterSession&, const exchange::PresentationEvent&) {
    return EquipmentOutcome::waiting;
}

}  // namespace tirramund::native
