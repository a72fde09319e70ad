/*
 * Turns a mapping report into its state word and its log line, and compares two reports. All of it
 * works on plain values, without touching the router.
 */
#include "bridge/port_mapping/mapping_report.hpp"

namespace tirramund::bridge {

const char* mapping_state_word(MappingState state) {
    switch (state) {
    case MappingState::mapped:
        return "mapped";
    case MappingState::none:
        return "none";
    case MappingState::pending:
        // Pending shares the return after the switch, so a value outside the enum also yields a
        // word.
        break;
    }
    return "pending";
}

// Only the fields that belong to the state are put in the line: address and lease when mapped, the
// reason when there is none.
std::string mapping_log_line(const MappingReport& report) {
    if (report.state == MappingState::mapped) {
        std::string line = "port_mapping protocol=" + report.protocol + " external=" + report.external_address + ":" +
                           std::to_string(report.external_port) + " lease=" + std::to_string(report.lease_seconds);
        if (report.external_private) {
            line += " external_private=1 (the router's own address is private: double or carrier NAT, not "
                    "reachable from the internet)";
        }
        return line;
    }
    if (report.state == MappingState::none) {
        std::string line = "port_mapping none reason=" + report.reason;
        if (report.reason == "no_access_code") {
            line += " (an open host is never mapped: --code lets players outside this network join)";
        }
        return line;
    }
    return "port_mapping pending";
}

// Covers every field of the report; a field added later must be added here too, or reports
// differing only in it would compare equal.
bool operator==(const MappingReport& a, const MappingReport& b) {
    return a.state == b.state && a.protocol == b.protocol && a.external_address == b.external_address &&
           a.external_port == b.external_port && a.lease_seconds == b.lease_seconds &&
           a.external_private == b.external_private && a.reason == b.reason;
}

}  // namespace tirramund::bridge
