/*
 * Decides whether a `hello` may join, and ties records, live connections and player numbers
 * together through the identity bytes. check only finds or creates a record and binds nothing:
 * until admit is called with that record, the client takes no admitted place. release undoes the
 * binding but leaves the record and its player number, so a returning identity gets the same
 * number again.
 */
#include "bridge/transport/admission.hpp"

namespace tirramund::bridge {
namespace {

AdmissionDecision refused(std::string_view word) {
    AdmissionDecision decision;
    decision.reject_word = word;
    return decision;
}

AdmissionDecision admitted_as(ParticipantRecord& record) {
    AdmissionDecision decision;
    decision.record = &record;
    return decision;
}

}  // namespace

AdmissionDecision AdmissionTables::check(const BridgeConfig& host, const HelloPayload& hello) {
    if (hello.protocol_version != host.protocol_version) return refused("protocol_mismatch");
    if (hello.build != host.game_build) return refused("build_mismatch");
    if (hello.fingerprint != host.fingerprint) return refused("mod_mismatch");
    if (hello.access_code != host.access_code) return refused("access_code");
    if (hello.identity.size() < kIdentityMinBytes) return refused("identity_token");
    auto found = records_.find(hello.identity);
    const bool full = admitted_.size() >= kAdmittedClientsLimit;
    // Tested before the refusal for a full session, so a returning client is held even when three
    // are admitted: its own dead connection may be one of the three, and dropping it frees the
    // place.
    if (found != records_.end() && found->second.connection != 0) {
        AdmissionDecision held;
        held.record = &found->second;
        held.held_by = found->second.connection;
        held.held_reject_word = full ? "session_full" : "identity_active";
        return held;
    }
    if (full) return refused("session_full");

    // The table limit stops new identities only; a remembered one still gets in with 1024 records
    // held.
    if (found == records_.end()) {
        if (records_.size() >= kIdentityTableLimit) return refused("identity_capacity");
        ParticipantRecord record;
        record.player = next_player_++;
        // players_ and records_ gain their entries together and lose them only in clear, which is
        // what lets the lookups below use at() on a found identity.
        players_.emplace(record.player, hello.identity);
        found = records_.emplace(hello.identity, std::move(record)).first;
    }
    // Map nodes do not move on insertion, so the record pointer handed out stays valid until
    // clear.
    return admitted_as(found->second);
}

// The record must come from these tables, since its identity is read back through its player
// number. A held identity's old connection has to be released first: releasing it after this call
// would zero the new connection.
void AdmissionTables::admit(ConnectionId connection, ParticipantRecord& record) {
    record.connection = connection;
    admitted_[connection] = players_.at(record.player);
}

ParticipantRecord* AdmissionTables::admitted(ConnectionId connection) {
    const auto found = admitted_.find(connection);
    if (found == admitted_.end()) return nullptr;
    return &records_.at(found->second);
}

ParticipantRecord* AdmissionTables::by_player(std::uint32_t player) {
    const auto found = players_.find(player);
    if (found == players_.end()) return nullptr;
    return &records_.at(found->second);
}

ConnectionId AdmissionTables::connection_of(std::uint32_t player) const {
    const auto found = players_.find(player);
    if (found == players_.end()) return 0;
    return records_.at(found->second).connection;
}

std::optional<std::uint32_t> AdmissionTables::release(ConnectionId connection) {
    const auto found = admitted_.find(connection);
    if (found == admitted_.end()) return std::nullopt;
    ParticipantRecord& record = records_.at(found->second);
    record.connection = 0;
    admitted_.erase(found);
    return record.player;
}

std::vector<ConnectionId> AdmissionTables::admitted_connections() const {
    std::vector<ConnectionId> connections;
    connections.reserve(admitted_.size());
    for (const auto& [connection, identity] : admitted_) connections.push_back(connection);
    return connections;
}

void AdmissionTables::clear() {
    records_.clear();
    admitted_.clear();
    players_.clear();
    next_player_ = kFirstClientPlayer;
}

}  // namespace tirramund::bridge
