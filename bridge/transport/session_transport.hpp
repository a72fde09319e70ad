#pragma once
// SessionTransport: the session protocol on ENet. It owns the one ENet host of the bridge and
// every per-participant table (identities, admitted connections, pending commands, avatar
// assemblies, send gates, sequence filters); the main loop owns everything else and only calls the
// operations below, all from its one thread.
//
// The transport never relays by itself: when the host forwards one client's data to the others,
// the main loop calls a send operation with that client's player number.
//
// Reading order: this header, then session_transport.cpp (open, close), transport_connections.cpp
// (poll, connection handling), transport_send.cpp, transport_receive.cpp (the receive rules of
// each role), transport_rejoin.cpp (a crashed client coming back, a client whose connect goes
// unanswered) and admission.hpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/transport/admission.hpp"
#include "bridge/transport/avatar_chunks.hpp"
#include "bridge/transport/bridge_config.hpp"
#include "bridge/transport/message_catalogue.hpp"
#include "bridge/transport/peer_sender.hpp"
#include "bridge/transport/transport_event.hpp"
#include "bridge/transport/transport_stats.hpp"
#include "bridge/transport/wire_codec.hpp"

struct _ENetHost;
struct _ENetPeer;

namespace tirramund::bridge {

// Monotonic nanoseconds. The transport reads time only through this, so tests can move the
// application timeout, the heartbeat, the send gates and the poll gap without sleeping.
using TransportClock = std::function<std::int64_t()>;

// ENet settings of both roles.
inline constexpr std::size_t kHostPeerCount = 16;
inline constexpr std::size_t kClientPeerCount = 1;
// ENet's packet limit: the largest frame (header and the largest payload) rounded up to whole KiB.
inline constexpr std::size_t kEnetMaximumPacketBytes = (kFrameHeaderBytes + kFramePayloadMaxBytes + 1023) / 1024 * 1024;
static_assert(kEnetMaximumPacketBytes == 66560);
inline constexpr std::size_t kEnetMaximumWaitingBytes = 2097152;
inline constexpr std::uint32_t kEnetTimeoutLimit = 32;
inline constexpr std::uint32_t kThrottleIntervalMs = 1000;
inline constexpr std::uint32_t kThrottleAcceleration = 16;
inline constexpr std::uint32_t kThrottleDeceleration = 1;
inline constexpr std::uint32_t kPingIntervalMs = 1000;

// poll(): at most this many ENet events per call, and at most this long a wait in its first call.
inline constexpr int kPollEventLimit = 512;
inline constexpr std::uint32_t kPollWaitMaxMs = 50;
inline constexpr std::int64_t kHeartbeatIntervalNs = 1'000'000'000;
inline constexpr std::int64_t kSendGateNs = 50'000'000;  // movement and avatar, per player
// Connections dropped before admission (half-open, hello deadline) are reported at most this often,
// each report carrying the count since the last, so a flood cannot flood bridge.log.
inline constexpr std::int64_t kDroppedReportIntervalNs = 1'000'000'000;
// Host: a `hello` under an identity whose connection is still held waits for a sign of life from
// that connection (a probe is sent to it); one silent this long is dropped as timed out and the
// hello admitted in its place. A client sends at least a heartbeat a second, and ENet acknowledges
// the probe and the pings, so a live bridge is never this quiet.
inline constexpr std::int64_t kHeldConnectionSilenceNs = 2'000'000'000;
// Client: a connect that nothing has answered yet is started afresh this often (ENet's own resends
// grow to seconds apart), until the configured timeout ends the attempt.
inline constexpr std::int64_t kConnectRetryIntervalNs = 1'000'000'000;
inline constexpr std::string_view kDroppedHalfOpen = "half_open";
inline constexpr std::string_view kDroppedHelloTimeout = "hello_timeout";

// ENet disconnect data.
enum class DisconnectCode : std::uint32_t {
    closed = 0,           // reset or close
    rejected = 1,         // after `reject`, once queued data is sent
    protocol_error = 2,
    application_timeout = 3,
};

class SessionTransport final : public PeerSender {
public:
    // Initialises ENet once per process (raises std::runtime_error "enet_initialize"), generates an
    // identity when the configured one is empty, and checks the limits (raises
    // std::invalid_argument "config"). An empty clock means the platform's monotonic clock.
    explicit SessionTransport(BridgeConfig config, TransportClock clock = {});
    ~SessionTransport() override;
    SessionTransport(const SessionTransport&) = delete;
    SessionTransport& operator=(const SessionTransport&) = delete;

    // Host: binds address ("0.0.0.0" = every interface, else a name or dotted quad) and port
    // (0 lets the system pick, see local_port) and starts accepting; the session is established at
    // once with player 1 and a fresh session id. False leaves "bind_address" or "host_create" in
    // last_error.
    bool open_host(std::string_view address, std::uint16_t port);
    // Client: creates its endpoint and starts connecting. False leaves "client_create",
    // "remote_address" or "connect_create" in last_error.
    bool open_client(std::string_view address, std::uint16_t port);
    // Drops every connection with code 0 and destroys the ENet host; no events. Both opens do it
    // first.
    void close();

    // One service pass: up to 512 ENet events (only the first call may wait, at most
    // min(wait_ms, 50) ms), the application timeout, the heartbeat, a flush and the statistics.
    // Host: a peer still in ENet's handshake gets the short half-open timeout, and a connection
    // not admitted within the hello timeout of its connect is dropped with code 3; both are
    // reported as `connections_dropped` events.
    void poll(std::uint32_t wait_ms);
    // Hands to the network at once what the sends since the last poll queued, without waiting or
    // receiving; nothing when no send queued anything since. The loop calls it before its pause so
    // a pass's sends do not wait for the next poll.
    void flush();
    // True while ENet needs servicing on its own: a connection being made or closed, reliable data
    // sent and not yet acknowledged, or data queued and not yet sent. The loop then polls at its
    // short cadence; otherwise only its timers and arriving datagrams need to wake it.
    bool network_in_flight() const;

    // Moves the queued events out, oldest first.
    std::vector<TransportEvent> take_events();

    // --- Sending. Each returns true when the message was handed to ENet for every recipient; a
    // broadcast that finds no recipient has nobody to fail and returns true (so a lone host's own
    // events count as sent). A player argument of 0 means the own player; another player is
    // allowed only on the host and only with a live connection.

    // Client: `command` to the host (sequence nonzero, payload <= 65536).
    bool send_command(std::uint64_t sequence, std::uint64_t member, std::string_view payload) override;
    // Host: marks the client's pending command done and sends `command_result` if it is connected.
    // True when the answer went out, or was stored for a client that is not connected now (it gets
    // the answer when it resends the command); false when the command is unknown or already done.
    bool complete_command(std::uint32_t player, std::uint64_t sequence, std::string_view result) override;
    // The send gate of movement and avatars: per player, a call less than 50 ms after the last
    // one that passed is refused. A caller on a schedule passes the time the send was due (the
    // pickup timer's slot); the gate then measures between due times, so a pass that runs a few
    // milliseconds late does not hold back the next one that runs on time. Due times of one
    // player's gate come from one schedule (the own player's from the pickup timer, a relayed
    // player's from its `RelayCadence`), so the rate stays at one per 50 ms.
    //
    // `movement` (payload <= 1024). Host: to every admitted client but the player's own
    // connection, unless echo_to_owner. Client: to the host.
    bool send_movement(std::uint64_t sequence, std::uint64_t member, std::string_view payload,
                       std::uint32_t player, bool echo_to_owner, std::optional<std::int64_t> due_ns = {});
    // Avatar blob (<= 16384) as `avatar_chunk` slices. Host: to every admitted client but the
    // owner's connection (always true once it passed the gate). Client: to the host, true only if
    // every slice was handed over.
    bool send_avatar(std::uint64_t sequence, std::uint64_t member, std::span<const std::uint8_t> blob,
                     std::uint32_t player, std::optional<std::int64_t> due_ns = {});
    // `presentation` (payload <= 8192), reliable. Client: to the host, target 0 only. Host: to the
    // target's live connection, or with target 0 to every admitted client but the owner's.
    bool send_presentation(std::uint64_t sequence, std::uint64_t member,
                           std::span<const std::uint8_t> payload, std::uint32_t player,
                           std::uint32_t target) override;
    // Host: `snapshot` (player 1, member 0), reliable, to the target or to every admitted client.
    bool send_snapshot(std::uint64_t sequence, std::string_view payload, std::uint32_t target);

    // --- Queries.
    // Host: from opening. Client: from `welcome` until the connection ends.
    bool session_established() const override { return established_; }
    std::uint32_t own_player() const override { return own_player_; }
    std::uint64_t session_id() const { return session_id_; }
    // Host: admitted clients + 1; established client: 1; otherwise 0.
    std::uint32_t participants() const;
    const std::string& last_error() const { return last_error_; }
    TransportStats statistics() const { return stats_; }
    bool is_host() const { return is_host_; }
    bool is_open() const { return host_ != nullptr; }
    const BridgeConfig& config() const { return config_; }
    // The UDP port the ENet host is bound to (0 when not open).
    std::uint16_t local_port() const;

private:
    struct Connection {
        _ENetPeer* peer = nullptr;
        std::int64_t connected_ns = 0;  // ENet's connect (or the client's open)
        std::int64_t last_receive_ns = 0;
        // As the last poll saw them; put into words only when a reason needs them.
        std::uint32_t rtt_ms = 0;
        std::uint32_t waiting_bytes = 0;
        std::uint32_t throttle = 0;
        bool seen_connected = false;
        // The last poll that saw ENet hear from the peer (its acknowledgements included), and the
        // ENet receive time it saw then.
        std::int64_t last_heard_ns = 0;
        std::uint32_t enet_receive_time = 0;
        std::uint64_t heard_count = 0;  // frames and acknowledgements heard, to tell "since" without a clock
        bool answered = false;  // ENet reported the connection made
    };
    // Host: a hello under an identity held by another connection, waiting for that one's fate.
    struct HeldHello {
        HelloPayload hello;
        ConnectionId held_by = 0;
        std::uint64_t heard_count = 0;  // the holder's, when the hello came
    };

    std::int64_t now() const { return clock_(); }
    void reset();

    // ENet events.
    void on_connect(_ENetPeer* peer);
    void on_receive(ConnectionId id, std::span<const std::uint8_t> bytes);
    void on_connection_closed(ConnectionId id, const std::string& reason);
    void drop_for_protocol_error(ConnectionId id, const std::string& word);
    void check_application_timeout(std::int64_t current);
    void watch_half_open_peers();
    void check_hello_deadline(std::int64_t current);
    void report_dropped_connections(std::int64_t current);
    void send_heartbeat_if_due(std::int64_t current);
    void update_statistics();

    // Receive rules (transport_receive.cpp).
    void receive_on_host(ConnectionId id, const WireMessage& message);
    void receive_on_client(const WireMessage& message);
    void admit(ConnectionId id, const WireMessage& hello_frame);
    void admit_hello(ConnectionId id, const HelloPayload& hello);

    // Rejoin (transport_rejoin.cpp).
    std::int64_t heard_ns(const Connection& connection) const;
    void note_heard_peers(std::int64_t current);
    void hold_hello(ConnectionId id, const HelloPayload& hello, ConnectionId held_by);
    void resolve_held_hellos(std::int64_t current);
    void drop_silent_connection(ConnectionId id, std::int64_t current);
    void retry_unanswered_connect(std::int64_t current);
    bool connect_afresh(std::int64_t current);
    std::string restart_sequences_at_edge(ParticipantRecord& record);
    void receive_command(ConnectionId id, ParticipantRecord& record, const WireMessage& message);
    void receive_avatar_chunk(const WireMessage& message);
    void receive_whole_avatar(const WireMessage& message);
    void queue_message_event(TransportEventType type, const WireMessage& message, std::string text = {});
    void queue_event(TransportEvent event);

    // Sending: channel and packet flag come from the catalogue's entry for the kind.
    bool send_frame(ConnectionId id, const WireMessage& message);
    bool send_frame(_ENetPeer* peer, const WireMessage& message);
    void send_reject(ConnectionId id, std::string_view word);
    std::vector<ConnectionId> recipients_except(std::uint32_t owner) const;
    // Resolves a send's player argument: 0 is the own player; others only on the host with a live
    // connection. 0 when not allowed.
    std::uint32_t sending_player(std::uint32_t player) const;
    // The 50 ms gate: true (and the time recorded) when the last passing call is 50 ms or more
    // before `due_ns`, or before now when no due time is given.
    bool pass_gate(std::map<std::uint32_t, std::int64_t>& gate, std::uint32_t player,
                   std::optional<std::int64_t> due_ns);
    // " rtt_ms=.. waiting_bytes=.. throttle=.." as the last poll saw the connection (nothing before
    // it was seen connected), then " max_poll_gap_ms=..".
    std::string peer_reason_suffix(const Connection& connection) const;

    BridgeConfig config_;
    TransportClock clock_;

    _ENetHost* host_ = nullptr;
    ConnectionId server_ = 0;  // client: the connection to the host
    ConnectionId next_connection_id_ = 1;
    std::map<ConnectionId, Connection> connections_;  // also the last-receive table

    bool is_host_ = false;
    bool established_ = false;
    std::uint32_t own_player_ = 0;
    std::uint64_t session_id_ = 0;
    std::string last_error_;

    AdmissionTables admission_;
    std::map<ConnectionId, HeldHello> held_hellos_;  // host: at most one per connection (16 peers)
    // Client: where open_client connects, and when the current attempt started.
    std::uint32_t remote_host_ = 0;
    std::uint16_t remote_port_ = 0;
    std::int64_t last_connect_ns_ = 0;
    AvatarAssemblies avatars_;
    std::map<std::uint32_t, std::int64_t> movement_gate_;
    std::map<std::uint32_t, std::int64_t> avatar_gate_;
    std::map<std::uint32_t, std::uint64_t> client_movement_sequences_;  // client: by player
    std::uint64_t last_snapshot_sequence_ = 0;                          // client

    std::vector<TransportEvent> events_;
    bool unflushed_ = false;  // a send queued data that no flush or service has handed over yet

    // Host: peer slot -> the peer seen there in ENet's handshake at the last poll.
    struct HalfOpenPeer {
        std::uint32_t connect_id = 0;
        bool answering = false;  // it sent datagrams after its CONNECT
    };
    std::map<std::size_t, HalfOpenPeer> half_open_;
    std::map<std::string_view, std::uint64_t> dropped_unreported_;  // reason -> count
    std::optional<std::int64_t> last_dropped_report_ns_;

    std::int64_t last_heartbeat_ns_ = 0;
    std::int64_t last_poll_ns_ = 0;
    TransportStats stats_;
    std::uint32_t seen_sent_data_ = 0;
    std::uint32_t seen_received_data_ = 0;
    std::uint32_t seen_sent_packets_ = 0;
    std::uint32_t seen_received_packets_ = 0;
};

// Client per-player movement table bound (host 1 plus 1024 identities).
inline constexpr std::size_t kClientMovementTableLimit = 1025;

}  // namespace tirramund::bridge
