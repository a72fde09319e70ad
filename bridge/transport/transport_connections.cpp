// SessionTransport's polling and connection handling: ENet's events, the short limits for peers
// that never finish ENet's handshake or never say `hello`, drops and their reasons, heartbeats and
// the statistics.

#include "bridge/transport/session_transport.hpp"

#include <enet/enet.h>

#include <algorithm>

#include "bridge/transport/enet_peer_tag.hpp"
#include "bridge/transport/hello.hpp"
#include "bridge/transport/protocol_error.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace

void SessionTransport::poll(std::uint32_t wait_ms) {
    if (host_ == nullptr) return;
    const std::int64_t started = now();
    const auto gap = static_cast<std::uint64_t>(std::max<std::int64_t>(0, started - last_poll_ns_) / kNsPerMs);
    stats_.max_poll_gap_ms = std::max(stats_.max_poll_gap_ms, gap);
    last_poll_ns_ = started;

    ENetEvent event;
    bool drained = false;  // the last service call found nothing more, after sending what was queued
    for (int serviced = 0; serviced < kPollEventLimit; ++serviced) {
        const enet_uint32 wait = serviced == 0 ? std::min(wait_ms, kPollWaitMaxMs) : 0;
        if (enet_host_service(host_, &event, wait) <= 0) {
            drained = true;
            break;
        }
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                on_connect(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::vector<std::uint8_t> bytes(event.packet->data,
                                                      event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
                const ConnectionId id = id_of(event.peer);
                if (connections_.contains(id)) on_receive(id, bytes);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const ConnectionId id = id_of(event.peer);
                const auto found = connections_.find(id);
                if (found == connections_.end()) break;
                if (!is_host_ && !found->second.answered) {
                    // An attempt that never connected (ENet gave it up, or an answer to an earlier
                    // attempt spoiled it): try again; the application timeout still bounds the whole.
                    event.peer->data = nullptr;
                    found->second.peer = nullptr;
                    connect_afresh(now());
                    break;
                }
                const std::string reason = "enet_disconnect code=" + std::to_string(event.data) +
                                           peer_reason_suffix(found->second);
                on_connection_closed(id, reason);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // A service call that finds nothing starts by sending everything queued (ours, and ENet's own
    // acknowledgements, pings and resends); from there on only our own sends need the flush.
    if (drained) unflushed_ = false;
    const std::int64_t serviced = now();
    if (is_host_) {
        note_heard_peers(serviced);
        resolve_held_hellos(serviced);
        watch_half_open_peers();
    } else {
        retry_unanswered_connect(serviced);
    }
    check_application_timeout(serviced);
    if (is_host_) check_hello_deadline(serviced);
    send_heartbeat_if_due(serviced);
    if (host_ != nullptr) {
        flush();
        update_statistics();
    }
    report_dropped_connections(serviced);
}

// Without anything queued a flush only walks the peers, which on an idle bridge would be most of
// a pass's work.
void SessionTransport::flush() {
    if (host_ == nullptr || !unflushed_) return;
    enet_host_flush(host_);
    unflushed_ = false;
}

bool SessionTransport::network_in_flight() const {
    if (host_ == nullptr) return false;
    if (unflushed_) return true;
    for (std::size_t slot = 0; slot < host_->peerCount; ++slot) {
        const ENetPeer& peer = host_->peers[slot];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
        if (peer.state != ENET_PEER_STATE_CONNECTED) return true;
        if (!enet_list_empty(&peer.sentReliableCommands) || !enet_list_empty(&peer.outgoingCommands)) return true;
    }
    return false;
}

void SessionTransport::on_connect(ENetPeer* peer) {
    const auto timeout = static_cast<enet_uint32>(config_.peer_timeout_ms);
    enet_peer_timeout(peer, kEnetTimeoutLimit, timeout, timeout);
    enet_peer_throttle_configure(peer, kThrottleIntervalMs, kThrottleAcceleration, kThrottleDeceleration);
    enet_peer_ping_interval(peer, kPingIntervalMs);

    ConnectionId id = id_of(peer);
    if (id == 0 || !connections_.contains(id)) {
        id = next_connection_id_++;
        tag_peer(peer, id);
    }
    if (is_host_) half_open_.erase(static_cast<std::size_t>(peer - host_->peers));
    Connection& connection = connections_[id];
    connection.peer = peer;
    connection.answered = true;
    connection.connected_ns = now();
    connection.last_receive_ns = connection.connected_ns;

    if (!is_host_) {
        WireMessage hello;
        hello.kind = kind_byte(MessageKind::hello);
        hello.payload = encode_hello(hello_from_config(config_));
        send_frame(peer, hello);
    }
}

void SessionTransport::on_receive(ConnectionId id, std::span<const std::uint8_t> bytes) {
    ++stats_.rx_messages;
    Connection& connection = connections_[id];
    connection.last_receive_ns = now();
    ++connection.heard_count;
    try {
        const WireMessage message = decode_frame(bytes);
        if (is_host_) {
            receive_on_host(id, message);
        } else if (id == server_) {
            receive_on_client(message);
        }
    } catch (const ProtocolError& error) {
        drop_for_protocol_error(id, error.word());
    }
}

void SessionTransport::drop_for_protocol_error(ConnectionId id, const std::string& word) {
    last_error_ = word;
    TransportEvent event;
    event.type = TransportEventType::protocol_error;
    if (is_host_) {
        if (const ParticipantRecord* record = admission_.admitted(id)) event.player = record->player;
    } else {
        event.player = own_player_;
    }
    event.session = session_id_;
    event.text = word;
    queue_event(std::move(event));
    if (const auto found = connections_.find(id); found != connections_.end() && found->second.peer != nullptr)
        enet_peer_disconnect_now(found->second.peer, static_cast<enet_uint32>(DisconnectCode::protocol_error));
    on_connection_closed(id, {});
}

void SessionTransport::on_connection_closed(ConnectionId id, const std::string& reason) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    if (found->second.peer != nullptr) found->second.peer->data = nullptr;
    connections_.erase(found);

    TransportEvent event;
    event.session = session_id_;
    event.text = reason;
    if (is_host_) {
        const auto player = admission_.release(id);
        if (!player) return;
        event.type = TransportEventType::left;
        event.player = *player;
    } else {
        if (id != server_) return;
        server_ = 0;
        established_ = false;
        event.type = TransportEventType::disconnected;
        event.player = own_player_;
    }
    queue_event(std::move(event));
}

std::string SessionTransport::peer_reason_suffix(const Connection& connection) const {
    std::string suffix;
    if (connection.seen_connected) {
        suffix = " rtt_ms=" + std::to_string(connection.rtt_ms) + " waiting_bytes=" +
                 std::to_string(connection.waiting_bytes) + " throttle=" + std::to_string(connection.throttle);
    }
    return suffix + " max_poll_gap_ms=" + std::to_string(stats_.max_poll_gap_ms);
}

void SessionTransport::check_application_timeout(std::int64_t current) {
    const std::int64_t limit_ns = config_.peer_timeout_ms * kNsPerMs;
    std::vector<ConnectionId> silent;
    for (const auto& [id, connection] : connections_)
        if (current - connection.last_receive_ns > limit_ns) silent.push_back(id);
    for (const ConnectionId id : silent) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        const std::string reason = "application_timeout" + peer_reason_suffix(found->second);
        if (found->second.peer != nullptr)
            enet_peer_disconnect_now(found->second.peer,
                                     static_cast<enet_uint32>(DisconnectCode::application_timeout));
        on_connection_closed(id, reason);
    }
}

// A peer in ENet's handshake is in no table of ours and produces no event until it completes, so
// sixteen CONNECTs that are never acknowledged would hold every slot for ENet's default 30 s. Each
// gets the half-open timeout the first time a poll sees it; one that leaves the handshake without
// connecting (timed out, or gave up) is counted as dropped. A peer that sends datagrams under the
// peer id our VERIFY_CONNECT gave it is connected on its side and answering (its acknowledgement
// was lost on the way), so it gets the connected timeout while ENet resends the VERIFY_CONNECT:
// under loss that takes longer than the half-open timeout, and a client dropped here is never told.
void SessionTransport::watch_half_open_peers() {
    const auto timeout = static_cast<enet_uint32>(config_.half_open_timeout_ms);
    const auto answering_timeout = static_cast<enet_uint32>(config_.peer_timeout_ms);
    for (std::size_t index = 0; index < host_->peerCount; ++index) {
        ENetPeer* peer = &host_->peers[index];
        const bool half_open = peer->state != ENET_PEER_STATE_DISCONNECTED && id_of(peer) == 0;
        const auto seen = half_open_.find(index);
        if (seen != half_open_.end() && (!half_open || seen->second.connect_id != peer->connectID)) {
            ++dropped_unreported_[kDroppedHalfOpen];
            half_open_.erase(seen);
        }
        if (!half_open) continue;
        auto [watched, first] = half_open_.try_emplace(index, HalfOpenPeer{peer->connectID, false});
        if (first) enet_peer_timeout(peer, kEnetTimeoutLimit, timeout, timeout);
        // ENet counts a peer's incoming data only for datagrams under its peer id, not the CONNECT.
        if (!watched->second.answering && peer->incomingDataTotal > 0) {
            watched->second.answering = true;
            enet_peer_timeout(peer, kEnetTimeoutLimit, answering_timeout, answering_timeout);
        }
    }
}

// A connection that completed ENet's handshake but is not admitted soon after (it never said
// `hello`, or was refused and lingers) gives its slot back.
void SessionTransport::check_hello_deadline(std::int64_t current) {
    const std::int64_t limit_ns = config_.hello_timeout_ms * kNsPerMs;
    std::vector<ConnectionId> late;
    for (const auto& [id, connection] : connections_)
        if (current - connection.connected_ns > limit_ns && admission_.admitted(id) == nullptr) late.push_back(id);
    for (const ConnectionId id : late) {
        const auto found = connections_.find(id);
        if (found->second.peer != nullptr)
            enet_peer_disconnect_now(found->second.peer,
                                     static_cast<enet_uint32>(DisconnectCode::application_timeout));
        on_connection_closed(id, {});
        ++dropped_unreported_[kDroppedHelloTimeout];
    }
}

void SessionTransport::report_dropped_connections(std::int64_t current) {
    if (dropped_unreported_.empty()) return;
    if (last_dropped_report_ns_ && current - *last_dropped_report_ns_ < kDroppedReportIntervalNs) return;
    for (const auto& [reason, count] : dropped_unreported_) {
        TransportEvent event;
        event.type = TransportEventType::connections_dropped;
        event.session = session_id_;
        event.text = std::string(reason) + " count=" + std::to_string(count);
        queue_event(std::move(event));
    }
    dropped_unreported_.clear();
    last_dropped_report_ns_ = current;
}

void SessionTransport::send_heartbeat_if_due(std::int64_t current) {
    if (!established_ || host_ == nullptr) return;
    if (current - last_heartbeat_ns_ < kHeartbeatIntervalNs) return;
    WireMessage heartbeat;
    heartbeat.kind = kind_byte(MessageKind::heartbeat);
    heartbeat.session = session_id_;
    heartbeat.player = own_player_;
    if (is_host_) {
        for (const ConnectionId id : admission_.admitted_connections()) send_frame(id, heartbeat);
    } else {
        send_frame(server_, heartbeat);
    }
    last_heartbeat_ns_ = current;
}

void SessionTransport::update_statistics() {
    stats_.waiting_data_bytes = 0;
    stats_.minimum_packet_throttle = kPacketThrottleScale;
    for (std::size_t index = 0; index < host_->peerCount; ++index) {
        const ENetPeer& peer = host_->peers[index];
        if (peer.state != ENET_PEER_STATE_CONNECTED) continue;
        stats_.waiting_data_bytes += peer.totalWaitingData;
        stats_.minimum_packet_throttle = std::min<std::uint32_t>(stats_.minimum_packet_throttle, peer.packetThrottle);
        if (const auto found = connections_.find(id_of(&peer)); found != connections_.end()) {
            Connection& connection = found->second;
            connection.rtt_ms = peer.roundTripTime;
            connection.waiting_bytes = static_cast<std::uint32_t>(peer.totalWaitingData);
            connection.throttle = peer.packetThrottle;
            connection.seen_connected = true;
        }
    }
    accumulate_wrapping(stats_.tx_udp_bytes, seen_sent_data_, host_->totalSentData);
    accumulate_wrapping(stats_.rx_udp_bytes, seen_received_data_, host_->totalReceivedData);
    accumulate_wrapping(stats_.tx_datagrams, seen_sent_packets_, host_->totalSentPackets);
    accumulate_wrapping(stats_.rx_datagrams, seen_received_packets_, host_->totalReceivedPackets);
}

}  // namespace tirramund::bridge
