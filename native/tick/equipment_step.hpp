#pragma once
// Equipment replication's steps in the session, called by the presentation step: retiring what the
// host retired, publishing the local equipment (with item-consumed detection), and applying received
// snapshots to a puppet and agreed equipment to the local character. Their state is the session's
// equipment member (equipment_state.hpp).

#include <string>

#include "exchange/presentation_event.hpp"
#include "native/session/adapter_session.hpp"

namespace tirramund::native {

enum class EquipmentOutcome { applied, failed, waiting };

// Takes the retired list the file worker read from retired-items.bin and sweeps the world when due.
void item_retirement_step(AdapterSession& session);
// Captures the local character, publishes item-consumed events and the snapshot when due; also
// refreshes the hands and carrying texts of the local character and every puppet.
void local_equipment_step(AdapterSession& session);
// waiting: another character still holds a wanted item; the event is tried again next cycle.
EquipmentOutcome apply_equipment_to_puppet(AdapterSession& session, RemoteEntry& entry,
                                           const exchange::PresentationEvent& event);
EquipmentOutcome apply_agreed_equipment_locally(AdapterSession& session, const exchange::PresentationEvent& event);

// The status text's hands_ and carried_children_ lines of one member (each with its leading line
// feed), as the last step saw them.
std::string hands_line(const AdapterSession& session, std::uint32_t member);
std::string carried_children_line(const AdapterSession& session, std::uint32_t member);

}  // namespace tirramund::native
