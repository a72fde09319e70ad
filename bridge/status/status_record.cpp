/*
 * Formats the two shapes of status.json, running and stopped, as one line of JSON. Both format
 * functions fill a local JsonLine whose call order is the key order, then take its text with
 * finish. Nothing is kept between calls, so the caller holds the earlier byte count that
 * bytes_per_second compares.
 */
#include "bridge/status/status_record.hpp"

#include <cstdio>
#include <utility>

namespace tirramund::bridge {
namespace {

// Builds one flat object by appending. Each value method writes its key first, and finish closes
// the object and moves the text out, so it must be the last call and made once. Names are not
// checked for duplicates.
class JsonLine {
public:
    void key(std::string_view name) {
        // The first key opens the object and later ones bring the comma, as in
        // {"role":"host","phase":
        text_ += first_ ? "{\"" : ",\"";
        first_ = false;
        text_ += name;
        text_ += "\":";
    }
    // Values written here are fixed words, numbers in decimal, hex codes and dotted addresses the
    // router client checked: nothing to escape.
    void string(std::string_view name, std::string_view value) {
        key(name);
        text_ += '"';
        text_ += value;
        text_ += '"';
    }
    void number(std::string_view name, std::uint64_t value) {
        key(name);
        text_ += std::to_string(value);
    }
    void boolean(std::string_view name, bool value) {
        key(name);
        text_ += value ? "true" : "false";
    }
    void real(std::string_view name, double value) {
        key(name);
        char buffer[64];
        // Six significant digits: 1234.5678 becomes 1234.57 and 1234567 becomes 1.23457e+06, both
        // valid JSON. The decimal point follows the C locale, where a comma would break the line.
        std::snprintf(buffer, sizeof buffer, "%.6g", value);
        text_ += buffer;
    }
    std::string finish() {
        text_ += "}\n";
        return std::move(text_);
    }

private:
    std::string text_;
    bool first_ = true;
};

}  // namespace

std::string format_running_status(const RunningStatus& status) {
    JsonLine json;
    const LoopCounters& c = status.counters;
    const TransportStats& t = status.transport;
    json.string("role", status.role);
    json.string("phase", status.phase);
    json.boolean("connected", status.connected);
    // As a string the value keeps all 64 bits even in readers that hold JSON numbers as doubles,
    // which are exact only up to 2^53.
    json.string("session", std::to_string(status.session));
    json.number("player", status.player);
    json.number("participants", status.participants);
    json.string("transport", kTransportName);
    json.number("sent", c.sent);
    json.number("received", c.received);
    json.number("movement_forwarded", c.movement_forwarded);
    json.number("snapshots_published", c.snapshots_published);
    json.number("avatar_received", c.avatar_received);
    json.number("avatar_forwarded", c.avatar_forwarded);
    json.number("presentation_sent", c.presentation_sent);
    json.number("presentation_received", c.presentation_received);
    json.number("equipment_conflicts", c.equipment_conflicts);
    json.number("idle_samples_suppressed", c.idle_samples_suppressed);
    json.number("remote_file_writes", c.remote_file_writes);
    json.number("tx_messages", t.tx_messages);
    json.number("rx_messages", t.rx_messages);
    json.number("tx_udp_bytes", t.tx_udp_bytes);
    json.number("rx_udp_bytes", t.rx_udp_bytes);
    json.number("tx_datagrams", t.tx_datagrams);
    json.number("rx_datagrams", t.rx_datagrams);
    json.real("tx_bytes_per_second", status.tx_bytes_per_second);
    json.real("rx_bytes_per_second", status.rx_bytes_per_second);
    json.number("max_poll_gap_ms", t.max_poll_gap_ms);
    json.number("waiting_data_bytes", t.waiting_data_bytes);
    json.number("minimum_packet_throttle", t.minimum_packet_throttle);
    json.number("file_write_retries", c.file_write_retries);
    if (status.port_mapping) {
        const MappingReport& mapping = *status.port_mapping;
        const bool mapped = mapping.state == MappingState::mapped;
        json.string("port_mapping", mapping_state_word(mapping.state));
        json.string("port_mapping_protocol", mapping.protocol);
        // Empty unless mapped, while the protocol, lease and reason are written in every state.
        json.string("port_mapping_external",
                    mapped ? mapping.external_address + ":" + std::to_string(mapping.external_port) : "");
        json.number("port_mapping_lease", mapping.lease_seconds);
        json.boolean("port_mapping_external_private", mapping.external_private);
        json.string("port_mapping_reason", mapping.reason);
    }
    return json.finish();
}

std::string format_stopped_status(const StoppedStatus& status) {
    JsonLine json;
    json.string("role", status.role);
    json.string("phase", "stopped");
    json.boolean("connected", false);
    json.number("participants", 0);
    json.string("reason", status.reason);
    // Without an exit code the key is absent, not empty.
    if (!status.game_exit_code.empty()) json.string("game_exit_code", status.game_exit_code);
    return json.finish();
}

double bytes_per_second(std::uint64_t bytes_now, std::uint64_t bytes_before, std::int64_t elapsed_ns) {
    // Also keeps infinity and NaN, which JSON cannot hold, out of the status line.
    if (elapsed_ns <= 0) return 0.0;
    // The difference is unsigned, so bytes_now must not be below bytes_before. Going from 2000 to
    // 5000 bytes in 1.5 s gives 2000.0.
    return static_cast<double>(bytes_now - bytes_before) / (static_cast<double>(elapsed_ns) / 1e9);
}

}  // namespace tirramund::bridge
