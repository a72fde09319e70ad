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
// A remembered sequence at or above this is no run's count (poses count passes, events count
// microseconds since 1970): a client could not go above it without wrapping, so the record
// restarts that stream from 0 when the client comes back.
inline constexpr std::uint64_t kSequenceRecordEdge = std::uint64_t{1} << 63;

struct ParticipantRecord {
    std::uint32_t player = 0;
    ConnectionId connection = 0;  // the live connection, 0 when gone
    std::uint64_t last_movement_sequence = 0;
    std::uint64_t last_presentation_sequence = 0;
    PendingCommands commands;  // also holds the last command sequence
};

// Outcome of the checks: a reject word, or the record to admit (created for a new identity), or
// the record of an identity whose live connection must first be found dead.
struct AdmissionDecision {
    std::string_view reject_word;  // empty when admitted or held
    ParticipantRecord* record = nullptr;
    // The identity's live connection (the record is set too): alive, the hello is refused with
    // held_reject_word; dead (its bridge crashed and started again), it is dropped and the hello
    // admitted in its place.
    ConnectionId held_by = 0;
    std::string_view held_reject_word;
};

class AdmissionTables {
public:
    // Checks a to h in order: protocol_mismatch, build_mismatch, mod_mismatch, access_code,
    // identity_token, session_full, identity_capacity, identity_active. A new identity's record
    // is created only once a to g passed. An identity whose record has a live connection is held
    // (see AdmissionDecision) with the word these checks give it: session_full when three are
    // admitted, else identity_active.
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
