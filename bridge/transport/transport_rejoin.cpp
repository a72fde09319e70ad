// Rejoining without waiting out a dead connection. Host: a `hello` under an identity whose
// connection is still held (its bridge crashed and was started again) takes that identity's place
// once the old connection has been silent for kHeldConnectionSilenceNs, while a live one still
// refuses it; a record whose sequences reached the edge of their range restarts them. Client: a
// connect nothing answers is started afresh every kConnectRetryIntervalNs.

#include <enet/enet.h>

#include <algorithm>

#include "bridge/transport/enet_peer_tag.hpp"
#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace

std::int64_t SessionTransport::heard_ns(const Connection& connection) const {
    return std::max(connection.last_receive_ns, connection.last_heard_ns);
}

// ENet moves a peer's receive time whenever an acknowledgement arrives from it (of our pings, our
// heartbeats, a probe), so a live peer is heard even when it has no frame for us.
void SessionTransport::note_heard_peers(std::int64_t current) {
    for (auto& [id, connection] : connections_) {
        if (connection.peer == nullptr) continue;
        if (connection.peer->lastReceiveTime == connection.enet_receive_time) continue;
        connection.enet_receive_time = connection.peer->lastReceiveTime;
        connection.last_heard_ns = current;
        ++connection.heard_count;
    }
}

void SessionTransport::hold_hello(ConnectionId id, const HelloPayload& hello, ConnectionId held_by) {
    held_hellos_[id] = HeldHello{hello, held_by, connections_.at(held_by).heard_count};
    // A reliable probe: a live bridge acknowledges it within its round trip.
    WireMessage probe;
    probe.kind = kind_byte(MessageKind::heartbeat);
    probe.session = session_id_;
    probe.player = own_player_;
    send_frame(held_by, probe);
}

void SessionTransport::resolve_held_hellos(std::int64_t current) {
    std::vector<ConnectionId> waiting;
    for (const auto& [id, held] : held_hellos_) waiting.push_back(id);
    for (const ConnectionId id : waiting) {
        const HeldHello held = held_hellos_.at(id);
        if (!connections_.contains(id)) {
            held_hellos_.erase(id);
            continue;
        }
        const auto holder = connections_.find(held.held_by);
        if (holder != connections_.end() && admission_.admitted(held.held_by) != nullptr) {
            if (holder->second.heard_count > held.heard_count) {
                // Two live bridges under one identity: the newcomer is refused as it always was.
                held_hellos_.erase(id);
                const AdmissionDecision decision = admission_.check(config_, held.hello);
                send_reject(id, decision.held_by != 0 ? decision.held_reject_word : decision.reject_word);
                continue;
            }
            if (current - heard_ns(holder->second) <= kHeldConnectionSilenceNs) continue;
        }
        held_hellos_.erase(id);
        admit_hello(id, held.hello);
    }
}

void SessionTransport::drop_silent_connection(ConnectionId id, std::int64_t current) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    const std::int64_t silent_ms = (current - heard_ns(found->second)) / kNsPerMs;
    const std::string reason = "application_timeout identity_returned silent_ms=" + std::to_string(silent_ms) +
                               peer_reason_suffix(found->second);
    if (found->second.peer != nullptr)
        enet_peer_disconnect_now(found->second.peer, static_cast<enet_uint32>(DisconnectCode::application_timeout));
    on_connection_closed(id, reason);
}

std::string SessionTransport::restart_sequences_at_edge(ParticipantRecord& record) {
    std::string restarted;
    const auto restart = [&](std::string_view stream) {
        if (!restarted.empty()) restarted += ',';
        restarted += stream;
    };
    if (record.last_movement_sequence >= kSequenceRecordEdge) {
        record.last_movement_sequence = 0;
        restart("movement");
    }
    if (record.commands.last_sequence() >= kSequenceRecordEdge) {
        // The stored answers go too: the client numbers its commands from 1 again.
        record.commands = PendingCommands{};
        restart("command");
    }
    if (avatars_.last_complete(record.player) >= kSequenceRecordEdge) {
        avatars_.restart_sequence(record.player);
        restart("avatar");
    }
    if (record.last_presentation_sequence >= kSequenceRecordEdge) {
        record.last_presentation_sequence = 0;
        restart("presentation");
    }
    return restarted;
}

// ENet resends an unanswered CONNECT at growing intervals (0.5 s, 1 s, 2 s, ...), so a client
// started a few seconds before its host, or whose first CONNECT was lost, would join seconds
// late. Only a peer still waiting for any answer is started again; the attempt as a whole stays
// bounded by the application timeout from open_client.
void SessionTransport::retry_unanswered_connect(std::int64_t current) {
    const auto found = connections_.find(server_);
    if (found == connections_.end() || found->second.answered) return;
    const ENetPeer* peer = found->second.peer;
    if (peer != nullptr && peer->state != ENET_PEER_STATE_CONNECTING) return;
    if (current - last_connect_ns_ < kConnectRetryIntervalNs) return;
    connect_afresh(current);
}

bool SessionTransport::connect_afresh(std::int64_t current) {
    const auto found = connections_.find(server_);
    if (found == connections_.end()) return false;
    last_connect_ns_ = current;
    if (found->second.peer != nullptr) {
        found->second.peer->data = nullptr;
        enet_peer_reset(found->second.peer);  // silently: the host never heard of it
        found->second.peer = nullptr;
    }
    ENetAddress remote{};
    remote.host = remote_host_;
    remote.port = remote_port_;
    ENetPeer* peer = enet_host_connect(host_, &remote, kChannelCount, 0);
    if (peer == nullptr) return false;
    tag_peer(peer, server_);
    found->second.peer = peer;
    unflushed_ = true;
    return true;
}

}  // namespace tirramund::bridge
