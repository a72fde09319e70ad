#pragma once
// Loopback fixtures for the transport suites: SessionTransport endpoints with their own manual
// clocks (ENet keeps real time; the application timeout, heartbeat and gates follow the manual
// clock), and a raw ENet endpoint that sends whatever bytes a test builds.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/transport/hello.hpp"
#include "bridge/transport/session_transport.hpp"
#include "bridge/transport/wire_codec.hpp"

namespace tirramund::bridge::spine_test {

using Bytes = std::vector<std::uint8_t>;

inline BridgeConfig test_config(const std::string& identity, const std::string& name = "Player") {
    BridgeConfig config;
    config.identity = identity;
    config.player_name = name;
    return config;
}

// Identities of at least 16 bytes, distinct per number.
inline std::string identity(int number) { return "test-identity-" + std::to_string(1000 + number); }

struct ManualClock {
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(5'000'000'000'000);
    TransportClock function() const {
        return [now = now] { return *now; };
    }
    void advance_ms(std::int64_t ms) { *now += ms * 1'000'000; }
};

// Anything pumped: a transport endpoint or a raw ENet endpoint.
struct Pumped {
    virtual ~Pumped() = default;
    virtual void service() = 0;
};

struct Endpoint : Pumped {
    explicit Endpoint(BridgeConfig config)
        : transport(std::make_unique<SessionTransport>(std::move(config), clock.function())) {}

    void service() override {
        transport->poll(0);
        if (!take_events) return;
        for (auto& event : transport->take_events()) events.push_back(std::move(event));
    }

    std::size_t count(TransportEventType type) const {
        std::size_t n = 0;
        for (const auto& event : events) n += event.type == type ? 1 : 0;
        return n;
    }
    const TransportEvent* last(TransportEventType type) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->type == type) return &*it;
        return nullptr;
    }
    std::vector<TransportEventType> types() const {
        std::vector<TransportEventType> list;
        for (const auto& event : events) list.push_back(event.type);
        return list;
    }

    SessionTransport& operator*() { return *transport; }
    SessionTransport* operator->() { return transport.get(); }

    ManualClock clock;
    std::unique_ptr<SessionTransport> transport;
    std::vector<TransportEvent> events;
    bool take_events = true;  // false lets the transport's own queue fill up
};

inline bool pump_until(const std::vector<Pumped*>& endpoints, const std::function<bool()>& done,
                       int limit_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        for (Pumped* endpoint : endpoints) endpoint->service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Keeps everything serviced for a while, to show that something does not happen.
inline void pump_for(const std::vector<Pumped*>& endpoints, int ms) {
    pump_until(endpoints, [] { return false; }, ms);
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A plain ENet endpoint: as a client it connects to a port, as a server it listens on a free one.
// It records the frames it receives and the disconnect code it gets.
struct RawEnet : Pumped {
    static std::unique_ptr<RawEnet> client(std::uint16_t port) {
        auto raw = std::make_unique<RawEnet>();
        raw->host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        raw->peer = enet_host_connect(raw->host, &address, 2, 0);
        return raw;
    }
    static std::unique_ptr<RawEnet> server() {
        auto raw = std::make_unique<RawEnet>();
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        raw->host = enet_host_create(&address, 4, 2, 0, 0);
        return raw;
    }
    ~RawEnet() override {
        if (host != nullptr) enet_host_destroy(host);
    }

    std::uint16_t port() const {
        ENetAddress address{};
        enet_socket_get_address(host->socket, &address);
        return address.port;
    }

    void service() override {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    peer = event.peer;
                    connected = true;
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                    travel.push_back({event.channelID, event.packet->flags});
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    connected = false;
                    disconnect_code = event.data;
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }

    void send(const Bytes& bytes, std::uint8_t channel = 0,
              enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        ASSERT_EQ(enet_peer_send(peer, channel, packet), 0);
        enet_host_flush(host);
    }
    void send(const WireMessage& message) { send(encode_frame(message)); }

    // Decoded frames of a kind received so far.
    std::vector<WireMessage> frames(MessageKind kind) const {
        std::vector<WireMessage> found;
        for (const Bytes& bytes : received) {
            const WireMessage message = decode_frame(bytes);
            if (message.kind == kind_byte(kind)) found.push_back(message);
        }
        return found;
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::optional<std::uint32_t> disconnect_code;
    std::vector<Bytes> received;
    struct Travel {
        std::uint8_t channel;
        enet_uint32 flags;  // as ENet marks a received packet
    };
    std::vector<Travel> travel;  // beside each received packet
};

inline WireMessage frame(MessageKind kind, std::uint64_t session, std::uint64_t sequence, std::uint64_t member,
                         std::uint32_t player, Bytes payload = {}) {
    return WireMessage{kind_byte(kind), session, sequence, member, player, std::move(payload)};
}

inline WireMessage hello_frame(const BridgeConfig& config) {
    return frame(MessageKind::hello, 0, 0, 0, 0, encode_hello(hello_from_config(config)));
}

}  // namespace tirramund::bridge::spine_test
