#pragma once
// Clock control records as the bridge writes them for the host and for a client.

#include <cstdint>

#include "exchange/clock_control.hpp"

namespace clock_controls {

using tirramund::exchange::ClockControl;
using tirramund::exchange::ClockMode;

inline ClockControl host(bool sharing, bool consent) {
    ClockControl control;
    control.mode = ClockMode::host;
    control.sleep_sharing = sharing;
    control.all_consent = consent;
    return control;
}

// A client with sleep sharing on and a fresh host clock line.
inline ClockControl client(std::uint32_t host_value, std::uint64_t sequence, bool host_sleeping = false) {
    ClockControl control;
    control.mode = ClockMode::client;
    control.sleep_sharing = true;
    control.host_clock_fresh = true;
    control.host_clock_value = host_value;
    control.host_sleeping = host_sleeping;
    control.control_sequence = sequence;
    return control;
}

}  // namespace clock_controls
