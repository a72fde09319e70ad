#include "bridge/transport/session_transport.hpp"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "bridge/transport/hello.hpp"
#include "bridge/transport/identity.hpp"
#include "bridge/transport/protocol_error.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

// ENet is initialised by the first transport of the process and cleaned up at exit (which also
// gives back the raised timer resolution on Windows).
bool enet_ready() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

ConnectionId id_of(const ENetPeer* peer) {
    return static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

void tag_peer(ENetPeer* peer, ConnectionId id) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

// "0.0.0.0" is every interface without a lookup; anything else is a host name or dotted quad.
bool resolve_address(std::string_view text, ENetAddress& address) {
    if (text.find('\0') != std::string_view::npos) return false;
    if (text == "0.0.0.0") {
        address.host = ENET_HOST_ANY;
        return true;
    }
    const std::string name(text);
    return enet_address_set_host(&address, name.c_str()) == 0;
}

enet_uint32 enet_packet_flag(Delivery delivery) {
    switch (delivery) {
        case Delivery::reliable:
            return ENET_PACKET_FLAG_RELIABLE;
        case Delivery::unreliable_fragment:
            return ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
        case Delivery::unsequenced:
            return ENET_PACKET_FLAG_UNSEQUENCED;
    }
    return ENET_PACKET_FLAG_RELIABLE;
}

void apply_host_limits(ENetHost* host) {
    host->maximumPacketSize = kEnetMaximumPacketBytes;
    host->maximumWaitingData = kEnetMaximumWaitingBytes;
}

}  // namespace

SessionTransport::SessionTransport(BridgeConfig config, TransportClock clock)
    : config_(std::move(config)), clock_(clock ? std::move(clock) : TransportClock(platform::monotonic_ns)) {
    last_heartbeat_ns_ = now();
    last_poll_ns_ = last_heartbeat_ns_;
    if (!enet_ready()) throw std::runtime_error("enet_initialize");
    if (config_.identity.empty()) config_.identity = generate_identity();
    if (!config_within_limits(config_)) throw std::invalid_argument("config");
}

SessionTransport::~SessionTransport() { reset(); }

void SessionTransport::close() { reset(); }

void SessionTransport::reset() {
    if (host_ != nullptr) {
        for (std::size_t index = 0; index < host_->peerCount; ++index) {
            ENetPeer* peer = &host_->peers[index];
            if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCode::closed));
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    server_ = 0;
    established_ = false;
    unflushed_ = false;
    admission_.clear();
    connections_.clear();
    movement_gate_.clear();
    events_.clear();
    half_open_.clear();
    dropped_unreported_.clear();
    last_dropped_report_ns_.reset();
    stats_ = TransportStats{};
    seen_sent_data_ = seen_received_data_ = seen_sent_packets_ = seen_received_packets_ = 0;
}

bool SessionTransport::open_host(std::string_view address, std::uint16_t port) {
    reset();
    ENetAddress bind{};
    if (!resolve_address(address, bind)) {
        last_error_ = "bind_address";
        return false;
    }
    bind.port = port;
    host_ = enet_host_create(&bind, kHostPeerCount, kChannelCount, 0, 0);
    if (host_ == nullptr) {
        last_error_ = "host_create";
        return false;
    }
    apply_host_limits(host_);
    is_host_ = true;
    established_ = true;
    own_player_ = kHostPlayer;
    session_id_ = generate_session_id();
    last_error_.clear();
    return true;
}

bool SessionTransport::open_client(std::string_view address, std::uint16_t port) {
    reset();
    is_host_ = false;
    own_player_ = 0;
    session_id_ = 0;
    last_snapshot_sequence_ = 0;
    client_movement_sequences_.clear();
    avatars_.clear();
    avatar_gate_.clear();
    last_error_.clear();

    host_ = enet_host_create(nullptr, kClientPeerCount, kChannelCount, 0, 0);
    if (host_ == nullptr) {
        last_error_ = "client_create";
        return false;
    }
    apply_host_limits(host_);
    ENetAddress remote{};
    if (!resolve_address(address, remote)) {
        last_error_ = "remote_address";
        reset();
        return false;
    }
    remote.port = port;
    ENetPeer* peer = enet_host_connect(host_, &remote, kChannelCount, 0);
    if (peer == nullptr) {
        last_error_ = "connect_create";
        reset();
        return false;
    }
    server_ = next_connection_id_++;
    tag_peer(peer, server_);
    const std::int64_t opened = now();
    connections_[server_] = Connection{peer, opened, opened, {}};
    return true;
}

std::uint16_t SessionTransport::local_port() const {
    if (host_ == nullptr) return 0;
    ENetAddress address{};
    if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
    return address.port;
}

std::uint32_t SessionTransport::participants() const {
    if (is_host_) return host_ != nullptr ? static_cast<std::uint32_t>(admission_.admitted_count() + 1) : 0;
    return established_ ? 1 : 0;
}

std::vector<TransportEvent> SessionTransport::take_events() {
    std::vector<TransportEvent> taken;
    taken.swap(events_);
    return taken;
}

// ---------------------------------------------------------------------------------------------
// Polling and connection handling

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
    if (is_host_) watch_half_open_peers();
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
    connections_[id].last_receive_ns = now();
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

// ---------------------------------------------------------------------------------------------
// Sending

bool SessionTransport::send_frame(ConnectionId id, const WireMessage& message) {
    const auto found = connections_.find(id);
    if (id == 0 || found == connections_.end() || found->second.peer == nullptr) return false;
    return send_frame(found->second.peer, message);
}

bool SessionTransport::send_frame(ENetPeer* peer, const WireMessage& message) {
    const MessageTravel travel = travel_of(message.kind);
    if (!travel.sent) return false;
    const std::vector<std::uint8_t> bytes = encode_frame(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), enet_packet_flag(travel.delivery));
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, travel.channel, packet) != 0) {
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return false;
    }
    ++stats_.tx_messages;
    unflushed_ = true;
    return true;
}

void SessionTransport::send_reject(ConnectionId id, std::string_view word) {
    WireMessage reject;
    reject.kind = kind_byte(MessageKind::reject);
    reject.payload.assign(word.begin(), word.end());
    send_frame(id, reject);
    if (const auto found = connections_.find(id); found != connections_.end() && found->second.peer != nullptr) {
        enet_peer_disconnect_later(found->second.peer, static_cast<enet_uint32>(DisconnectCode::rejected));
        unflushed_ = true;
    }
}

std::uint32_t SessionTransport::sending_player(std::uint32_t player) const {
    if (player == 0 || player == own_player_) return own_player_;
    if (!is_host_ || admission_.connection_of(player) == 0) return 0;
    return player;
}

std::vector<ConnectionId> SessionTransport::recipients_except(std::uint32_t owner) const {
    const ConnectionId skipped = owner == own_player_ ? 0 : admission_.connection_of(owner);
    std::vector<ConnectionId> recipients = admission_.admitted_connections();
    std::erase(recipients, skipped);
    return recipients;
}

bool SessionTransport::pass_gate(std::map<std::uint32_t, std::int64_t>& gate, std::uint32_t player,
                                 std::optional<std::int64_t> due_ns) {
    const std::int64_t current = due_ns ? *due_ns : now();
    const auto found = gate.find(player);
    if (found != gate.end() && current - found->second < kSendGateNs) return false;
    gate[player] = current;
    return true;
}

bool SessionTransport::send_command(std::uint64_t sequence, std::uint64_t member, std::string_view payload) {
    if (!established_ || is_host_ || sequence == 0 || payload.size() > kCommandPayloadMaxBytes) return false;
    WireMessage command{kind_byte(MessageKind::command), session_id_, sequence, member, own_player_,
                        std::vector<std::uint8_t>(payload.begin(), payload.end())};
    return send_frame(server_, command);
}

bool SessionTransport::complete_command(std::uint32_t player, std::uint64_t sequence, std::string_view result) {
    if (!is_host_ || result.size() > kCommandResultMaxBytes) return false;
    ParticipantRecord* record = admission_.by_player(player);
    if (record == nullptr) return false;
    const std::vector<std::uint8_t> bytes(result.begin(), result.end());
    if (!record->commands.complete(sequence, bytes)) return false;
    // Stored either way: a client that is not connected now fetches it by resending the command.
    if (record->connection == 0) return true;
    WireMessage answer{kind_byte(MessageKind::command_result), session_id_, sequence, 0, player, bytes};
    return send_frame(record->connection, answer);
}

bool SessionTransport::send_movement(std::uint64_t sequence, std::uint64_t member, std::string_view payload,
                                     std::uint32_t player, bool echo_to_owner, std::optional<std::int64_t> due_ns) {
    if (!established_ || sequence == 0 || payload.size() > kMovementPayloadMaxBytes) return false;
    const std::uint32_t owner = sending_player(player);
    if (owner == 0 || !pass_gate(movement_gate_, owner, due_ns)) return false;
    const WireMessage movement{kind_byte(MessageKind::movement), session_id_, sequence, member, owner,
                               std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (!is_host_) return send_frame(server_, movement);
    const std::vector<ConnectionId> recipients =
        echo_to_owner ? admission_.admitted_connections() : recipients_except(owner);
    bool all = true;
    for (const ConnectionId id : recipients) all = send_frame(id, movement) && all;
    return all;
}

bool SessionTransport::send_avatar(std::uint64_t sequence, std::uint64_t member, std::span<const std::uint8_t> blob,
                                   std::uint32_t player, std::optional<std::int64_t> due_ns) {
    if (!established_ || sequence == 0 || member == 0 || blob.size() > kAvatarBlobMaxBytes)
        return false;
    const std::uint32_t owner = sending_player(player);
    if (owner == 0 || !pass_gate(avatar_gate_, owner, due_ns)) return false;
    WireMessage chunk{kind_byte(MessageKind::avatar_chunk), session_id_, sequence, member, owner, {}};
    const std::vector<std::vector<std::uint8_t>> slices = slice_avatar(blob);
    if (is_host_) {
        // A lost slice only delays this blob; the next one replaces it, so a broadcast reports true.
        for (const ConnectionId id : recipients_except(owner)) {
            for (const auto& slice : slices) {
                chunk.payload = slice;
                send_frame(id, chunk);
            }
        }
        return true;
    }
    bool all = true;
    for (const auto& slice : slices) {
        chunk.payload = slice;
        all = send_frame(server_, chunk) && all;
    }
    return all;
}

bool SessionTransport::send_presentation(std::uint64_t sequence, std::uint64_t member,
                                         std::span<const std::uint8_t> payload, std::uint32_t player,
                                         std::uint32_t target) {
    if (!established_ || !presentation_within_limits(sequence, member, payload.size())) return false;
    const std::uint32_t owner = sending_player(player);
    if (owner == 0) return false;
    const WireMessage presentation{kind_byte(MessageKind::presentation), session_id_, sequence, member, owner,
                                   std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (!is_host_) return target == 0 && send_frame(server_, presentation);
    if (target != 0) return send_frame(admission_.connection_of(target), presentation);
    const std::vector<ConnectionId> recipients = recipients_except(owner);
    bool all = true;
    for (const ConnectionId id : recipients) all = send_frame(id, presentation) && all;
    return all;
}

bool SessionTransport::send_snapshot(std::uint64_t sequence, std::string_view payload, std::uint32_t target) {
    if (!established_ || !is_host_ || sequence == 0 || payload.size() > kSnapshotPayloadMaxBytes) return false;
    const WireMessage snapshot{kind_byte(MessageKind::snapshot), session_id_, sequence, 0, kHostPlayer,
                               std::vector<std::uint8_t>(payload.begin(), payload.end())};
    if (target != 0) return send_frame(admission_.connection_of(target), snapshot);
    const std::vector<ConnectionId> recipients = admission_.admitted_connections();
    bool all = true;
    for (const ConnectionId id : recipients) all = send_frame(id, snapshot) && all;
    return all;
}

}  // namespace tirramund::bridge
