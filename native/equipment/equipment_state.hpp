#pragma once
// What equipment replication keeps for one run (equipment_step.hpp). Game thread only; a new run
// starts from these defaults.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "exchange/byte_io.hpp"
#include "exchange/presentation_event.hpp"

namespace tirramund::native {

// An item that left the local hands: its slot as last captured, and until when its vanishing counts
// as consumed (adapter clock).
struct PendingRelease {
    exchange::EquipmentSlot slot;
    std::int64_t deadline_ns = 0;
};

struct EquipmentReplication {
    // The last capture of the local character and the member it belonged to (0: none yet).
    exchange::EquipmentState previous;
    std::uint32_t previous_member = 0;
    std::map<std::string, PendingRelease, std::less<>> pending_releases;
    // The last published snapshot encoded with its location floats zeroed, and when it is sent again
    // even unchanged.
    exchange::Bytes last_sent;
    std::int64_t next_forced_resend_ns = 0;
    // Keys the host retired, with the slot of the event that retired each; never removed in a run.
    std::map<std::string, exchange::EquipmentSlot, std::less<>> retired_keys;
    std::set<std::string, std::less<>> retired_definitions;
    std::int64_t next_sweep_ns = 0;  // 0: now
    // The hands and carrying texts of each character the last presentation step looked at, by
    // member, for the status text.
    std::map<std::uint32_t, std::string> hands_texts;
    std::map<std::uint32_t, std::string> carrying_texts;
};

}  // namespace tirramund::native
