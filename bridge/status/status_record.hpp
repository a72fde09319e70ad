#pragma once
// status.json: one line of JSON for the launcher, rewritten every second while running and once
// more at stop. Keys are written in a fixed order without spaces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/port_mapping/mapping_report.hpp"
#include "bridge/status/loop_counters.hpp"
#include "bridge/transport/transport_stats.hpp"

namespace tirramund::bridge {

inline constexpr std::string_view kTransportName = "ENet-1.3.18";

struct RunningStatus {
    std::string_view role;
    std::string_view phase;
    bool connected = false;
    std::uint64_t session = 0;
    std::uint32_t player = 0;
    std::uint64_t participants = 0;
    LoopCounters counters;
    TransportStats transport;
    double tx_bytes_per_second = 0.0;
    double rx_bytes_per_second = 0.0;
    // Host: the router mapping, reported after file_write_retries as port_mapping (pending, mapped,
    // none), port_mapping_protocol, port_mapping_external ("ADDR:PORT" or empty), port_mapping_lease,
    // port_mapping_external_private and port_mapping_reason. A client has none.
    std::optional<MappingReport> port_mapping;
};

struct StoppedStatus {
    std::string_view role;
    std::string_view reason;
    std::string_view game_exit_code;  // left out when empty
};

std::string format_running_status(const RunningStatus& status);
std::string format_stopped_status(const StoppedStatus& status);

// Byte growth per second between two status writes; 0 when no time passed.
double bytes_per_second(std::uint64_t bytes_now, std::uint64_t bytes_before, std::int64_t elapsed_ns);

}  // namespace tirramund::bridge
