#pragma once
// The host's admission: the identity table (one ParticipantRecord per client identity, kept
// across reconnections), the admitted-connection table, and the checks a `hello` must pass.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/transport/bridge_config.hpp"
#include "bridge/transport/hello.hpp"
#include "bridge/transport/pending_commands.hpp"

namespace tirramund::bridge {

// The transport's name for one ENet connection; 0 is none.
using ConnectionId = std::uint64_t;

inline constexpr std::size_t kAdmittedClientsLimit = 3;  // four players with the host
inline constexpr std::size_t kIdentityTableLimit = 1024;
inline constexpr std::uint32_t kHostPlayer = 1;
inline constexpr std::uint32_t kFirstClientPlayer = 2;

struct ParticipantRecord {
    std::uint32_t player = 0;
    ConnectionId connection = 0;  // the live connection, 0 when gone
    std::uint64_t last_movement_sequence = 0;
    std::uint64_t last_presentation_sequence = 0;
    PendingCommands commands;  // also holds the last command sequence
};

// Outcome of the checks: a reject word, or the record to admit (created for a new identity).
struct AdmissionDecision {
    std::string_view reject_word;  // empty when admitted
    ParticipantRecord* record = nullptr;
};

class AdmissionTables {
public:
    // Checks a to h in order: protocol_mismatch, build_mismatch, mod_mismatch, access_code,
    // identity_token, session_full, identity_capacity, identity_active. A new identity's record
    // is created only once a to g passed.
    AdmissionDecision check(const BridgeConfig& host, const HelloPayload& hello);

    // Binds an admitted connection to the record checked for it.
    void admit(ConnectionId connection, ParticipantRecord& record);

    // The record of an admitted connection, or nullptr.
    ParticipantRecord* admitted(ConnectionId connection);
    // The record holding a player number, or nullptr.
    ParticipantRecord* by_player(std::uint32_t player);
    // The live connection of a player, 0 when none.
    ConnectionId connection_of(std::uint32_t player) const;

    // The connection closed: when it was admitted, its record keeps everything but the live
    // connection and the player number is returned.
    std::optional<std::uint32_t> release(ConnectionId connection);

    std::vector<ConnectionId> admitted_connections() const;
    std::size_t admitted_count() const { return admitted_.size(); }
    std::size_t identity_count() const { return records_.size(); }

    // Forgets everything; player numbers start again at 2.
    void clear();

private:
    std::map<std::string, ParticipantRecord> records_;  // by identity bytes
    std::map<ConnectionId, std::string> admitted_;      // connection -> identity
    std::map<std::uint32_t, std::string> players_;      // player number -> identity
    std::uint32_t next_player_ = kFirstClientPlayer;
};

}  // namespace tirramund::bridge
