// SessionTransport's life: ENet set up once per process, the host or client opened and closed, and
// what the loop reads between passes. Polling and connection handling are in
// transport_connections.cpp, sending in transport_send.cpp, the receive rules in
// transport_receive.cpp.

#include "bridge/transport/session_transport.hpp"

#include <enet/enet.h>

#include <cstdlib>
#include <stdexcept>

#include "bridge/transport/enet_peer_tag.hpp"
#include "bridge/transport/identity.hpp"
#include "platform/clock.hpp"

namespace tirramund::bridge {
namespace {

// ENet is initialised by the first transport of the process and cleaned up at exit (which also
// gives back the raised timer resolution on Windows).
bool enet_ready() {
    // The function-local static runs the lambda once, on the first call, and keeps its outcome, so
    // a failed initialisation is remembered too and later constructors throw as well.
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

// "0.0.0.0" is every interface without a lookup; anything else is a host name or dotted quad.
bool resolve_address(std::string_view text, ENetAddress& address) {
    // A string_view may hold a NUL, and c_str() below would end there: "host\0x" would resolve as
    // plain "host", so such text is refused.
    if (text.find('\0') != std::string_view::npos) return false;
    if (text == "0.0.0.0") {
        address.host = ENET_HOST_ANY;
        return true;
    }
    const std::string name(text);
    return enet_address_set_host(&address, name.c_str()) == 0;
}

// ENet fills in its own defaults when it creates a host, so this has to come after
// enet_host_create.
void apply_host_limits(ENetHost* host) {
    host->maximumPacketSize = kEnetMaximumPacketBytes;
    host->maximumWaitingData = kEnetMaximumWaitingBytes;
}

}  // namespace

SessionTransport::SessionTransport(BridgeConfig config, TransportClock clock)
    : config_(std::move(config)), clock_(clock ? std::move(clock) : TransportClock(platform::monotonic_ns)) {
    // Both times start at the current clock reading, not zero, so the first poll measures its gap
    // from construction and no heartbeat is due until a full interval has passed.
    last_heartbeat_ns_ = now();
    last_poll_ns_ = last_heartbeat_ns_;
    if (!enet_ready()) throw std::runtime_error("enet_initialize");
    // Filled in before the limits check, so a generated identity is checked as well.
    if (config_.identity.empty()) config_.identity = generate_identity();
    if (!config_within_limits(config_)) throw std::invalid_argument("config");
}

SessionTransport::~SessionTransport() { reset(); }

void SessionTransport::close() { reset(); }

// Runs on close, destruction and both opens, and again when a client open fails after its host was
// created. It leaves last_error_ and next_connection_id_ alone, so the failure word outlives the
// cleanup and connection ids are not reused after reopening.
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
    held_hellos_.clear();
    connections_.clear();
    movement_gate_.clear();
    events_.clear();
    half_open_.clear();
    dropped_unreported_.clear();
    last_dropped_report_ns_.reset();
    stats_ = TransportStats{};
    // The totals of a new ENet host start at zero, so the values last seen on the old one must go
    // with it.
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
    remote_host_ = remote.host;
    remote_port_ = port;
    server_ = next_connection_id_++;
    const std::int64_t opened = now();
    // The entry exists before it has a peer. Starting last_receive_ns at the opening time lets
    // check_application_timeout bound an attempt that nobody answers; left at zero, the first poll
    // could already count it as silent.
    connections_[server_] = Connection{nullptr, opened, opened};
    if (!connect_afresh(opened)) {
        last_error_ = "connect_create";
        reset();
        return false;
    }
    return true;
}

std::uint16_t SessionTransport::local_port() const {
    if (host_ == nullptr) return 0;
    ENetAddress address{};
    // Asks the socket instead of remembering the requested port, since a request for 0 gets a port
    // picked by the system.
    if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
    return address.port;
}

std::uint32_t SessionTransport::participants() const {
    if (is_host_) return host_ != nullptr ? static_cast<std::uint32_t>(admission_.admitted_count() + 1) : 0;
    return established_ ? 1 : 0;
}

std::vector<TransportEvent> SessionTransport::take_events() {
    std::vector<TransportEvent> taken;
    // Swapping leaves events_ empty for the next pass. Events not taken before a close or a new
    // open are lost, because reset() clears them.
    taken.swap(events_);
    return taken;
}

}  // namespace tirramund::bridge
