#pragma once
// What the host knows about its router mapping, as plain values for the status record and the log.

#include <cstdint>
#include <string>

namespace tirramund::bridge {

enum class MappingState : std::uint8_t {
    pending,  // not asked yet, or asking
    mapped,
    none,  // no mapping: see reason
};

struct MappingReport {
    MappingState state = MappingState::pending;
    std::string protocol;  // "upnp", "natpmp"; empty unless mapped
    std::string external_address;
    std::uint16_t external_port = 0;
    std::uint32_t lease_seconds = 0;  // 0 with a mapping: kept until removed
    bool external_private = false;    // double or carrier NAT: the mapping does not reach the internet
    // With state none: "disabled", "no_access_code", "loopback_only", "no_router", "bad_answer", "router_refused",
    // "ports_taken", "no_answer", "lease_lost", "stopped".
    std::string reason;
};

// "pending", "mapped" or "none".
const char* mapping_state_word(MappingState state);

// The bridge.log line for a report, e.g. "port_mapping protocol=upnp external=44.31.7.1:27820
// lease=3600" or "port_mapping none reason=no_router".
std::string mapping_log_line(const MappingReport& report);

bool operator==(const MappingReport& a, const MappingReport& b);

}  // namespace tirramund::bridge
