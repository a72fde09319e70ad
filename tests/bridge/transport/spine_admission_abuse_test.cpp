// Admission under cheap abuse, with real ENet on loopback: connections that never finish the ENet
// handshake, connections that never say `hello`, and a burst of junk datagrams must not keep a
// real player out of the host's sixteen peer slots.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

#include "tests/bridge/support/spine_transport_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace spine_test;
using Type = TransportEventType;
using Clock = std::chrono::steady_clock;

// Short limits so the suite stays quick; the defaults are a few seconds.
BridgeConfig quick_host_config() {
    BridgeConfig config = test_config(identity(0), "Host");
    config.half_open_timeout_ms = 1000;
    config.hello_timeout_ms = 1000;
    return config;
}

std::unique_ptr<Endpoint> open_quick_host() {
    auto host = std::make_unique<Endpoint>(quick_host_config());
    EXPECT_TRUE((*host)->open_host("127.0.0.1", 0)) << (*host)->last_error();
    return host;
}

// How many connections the host reported dropped for a reason, over all its events.
std::uint64_t dropped(const Endpoint& host, std::string_view reason) {
    std::uint64_t total = 0;
    const std::string prefix = std::string(reason) + " count=";
    for (const TransportEvent& event : host.events)
        if (event.type == Type::connections_dropped && event.text.starts_with(prefix))
            total += std::stoull(event.text.substr(prefix.size()));
    return total;
}

// A real client starts towards the host; the seconds of real time until it is welcomed (or
// nothing when it is not within the limit). `also` keeps other endpoints serviced meanwhile.
std::optional<double> seconds_to_join(Endpoint& host, const std::vector<Pumped*>& also = {},
                                      int limit_ms = 8000) {
    Endpoint client(test_config(identity(1), "Real"));
    EXPECT_TRUE(client->open_client("127.0.0.1", host->local_port()));
    std::vector<Pumped*> pumped = also;
    pumped.push_back(&host);
    pumped.push_back(&client);
    const auto started = Clock::now();
    if (!pump_until(pumped, [&] { return client->session_established(); }, limit_ms)) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// ENet peers that send their CONNECT once and then never answer: their host is flushed once and
// never serviced again, so the host's VERIFY_CONNECT is never acknowledged.
struct UnansweredConnects {
    explicit UnansweredConnects(std::uint16_t port, std::size_t count) {
        host = enet_host_create(nullptr, count, 2, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        for (std::size_t i = 0; i < count; ++i) enet_host_connect(host, &address, 2, 0);
        enet_host_flush(host);
    }
    ~UnansweredConnects() { enet_host_destroy(host); }
    ENetHost* host = nullptr;
};

// A plain UDP socket aimed at the host's port.
struct UdpSender {
    explicit UdpSender(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(port);
    }
    ~UdpSender() { ::close(fd); }
    void send(const Bytes& datagram) const {
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    int fd = -1;
    sockaddr_in target{};
};

// An ENet CONNECT command as a peer would open a connection with, in network byte order.
Bytes connect_datagram(std::uint32_t connect_id) {
    struct {
        ENetProtocolHeader header;
        ENetProtocolConnect connect;
    } __attribute__((packed)) wire{};
    wire.header.peerID = htons(static_cast<std::uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} |
                                                          int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
    wire.header.sentTime = htons(1);
    wire.connect.header.command = static_cast<std::uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} |
                                                            int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
    wire.connect.header.channelID = 0xFF;
    wire.connect.header.reliableSequenceNumber = htons(1);
    wire.connect.outgoingPeerID = htons(0);
    wire.connect.incomingSessionID = 0xFF;
    wire.connect.outgoingSessionID = 0xFF;
    wire.connect.mtu = htonl(1392);
    wire.connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    wire.connect.channelCount = htonl(2);
    wire.connect.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    wire.connect.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    wire.connect.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    wire.connect.connectID = connect_id;
    Bytes bytes(sizeof wire);
    std::memcpy(bytes.data(), &wire, sizeof wire);
    return bytes;
}

TEST(SpineAdmissionAbuse, UnansweredConnectsInEverySlotDoNotKeepAPlayerOut) {
    auto host = open_quick_host();
    UnansweredConnects fakes(host->transport->local_port(), kHostPeerCount);
    pump_for({host.get()}, 100);  // every slot now holds a half-open peer

    const std::optional<double> joined = seconds_to_join(*host);
    ASSERT_TRUE(joined.has_value());
    EXPECT_LT(*joined, 5.0);
    host->clock.advance_ms(1000);  // lets the once-a-second report of the drops out
    host->service();
    EXPECT_EQ(dropped(*host, "half_open"), kHostPeerCount);
    EXPECT_EQ(host->count(Type::joined), 1u);
}

TEST(SpineAdmissionAbuse, ConnectionsThatNeverSayHelloAreDroppedAtTheDeadline) {
    auto host = open_quick_host();
    std::vector<std::unique_ptr<RawEnet>> silent;
    std::vector<Pumped*> pumped{host.get()};
    for (std::size_t i = 0; i < kHostPeerCount; ++i) {
        silent.push_back(RawEnet::client(host->transport->local_port()));
        pumped.push_back(silent.back().get());
    }
    ASSERT_TRUE(pump_until(pumped, [&] {
        return std::all_of(silent.begin(), silent.end(), [](const auto& raw) { return raw->connected; });
    }));
    pump_for(pumped, 100);  // the host has their acknowledgements too: every slot is connected

    // Just at the deadline they are still held; past it they go, with the timeout's code.
    host->clock.advance_ms(1000);
    pump_for(pumped, 50);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](const auto& raw) { return raw->connected; }));
    host->clock.advance_ms(1);
    const std::optional<double> joined = seconds_to_join(*host, pumped);
    ASSERT_TRUE(joined.has_value());
    EXPECT_LT(*joined, 5.0);
    ASSERT_TRUE(pump_until(pumped, [&] {
        return std::none_of(silent.begin(), silent.end(), [](const auto& raw) { return raw->connected; });
    }));
    for (const auto& raw : silent) EXPECT_EQ(raw->disconnect_code, 3u);
    EXPECT_EQ(dropped(*host, "hello_timeout"), kHostPeerCount);
    for (const TransportEvent& event : host->events) {  // never admitted: no departure to report
        if (event.type == Type::left) {
            EXPECT_EQ(event.player, 2u) << "only the real client leaves";
        }
    }
}

TEST(SpineAdmissionAbuse, AnAdmittedConnectionIsNotTimedOutForHello) {
    auto host = open_quick_host();
    Endpoint admitted(test_config(identity(1)));
    ASSERT_TRUE(admitted->open_client("127.0.0.1", host->transport->local_port()));
    ASSERT_TRUE(pump_until({host.get(), &admitted}, [&] { return admitted->session_established(); }));
    host->clock.advance_ms(900);  // the application timeout (30 s) still holds for it
    host->service();
    host->clock.advance_ms(900);
    pump_for({host.get(), &admitted}, 50);
    EXPECT_TRUE(admitted->session_established());
    EXPECT_EQ(dropped(*host, "hello_timeout"), 0u);
}

TEST(SpineAdmissionAbuse, AJunkBurstLeavesTheHostOpenToANewClient) {
    auto host = open_quick_host();
    const UdpSender sender(host->transport->local_port());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 120);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int sent = 0; sent < 100'000; ++sent) {
        Bytes datagram;
        if (sent % 500 == 0) {
            datagram = connect_datagram(static_cast<std::uint32_t>(random()));  // a slot taken, never answered
        } else {
            datagram.resize(static_cast<std::size_t>(length(random)));
            for (auto& b : datagram) b = static_cast<std::uint8_t>(byte(random));
        }
        sender.send(datagram);
        if (sent % 200 == 0) host->service();
    }
    const std::optional<double> joined = seconds_to_join(*host);
    ASSERT_TRUE(joined.has_value());
    EXPECT_LT(*joined, 5.0);
    EXPECT_TRUE(host->transport->is_open());
}

}  // namespace
}  // namespace tirramund::bridge
