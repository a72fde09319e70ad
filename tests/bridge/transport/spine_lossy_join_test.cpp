// Joining through a lossy path, with real ENet on loopback: a relay between client and host drops
// a seeded share of the datagrams in each direction, from the very first CONNECT.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "tests/bridge/support/spine_transport_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace spine_test;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Which datagram to drop: direction (true towards the host), its number in that direction from 0,
// and the milliseconds since the relay started.
using DropRule = std::function<bool(bool to_host, int number, std::int64_t ms)>;

// Forwards datagrams between one client (whoever sent last to the relay's port) and the host,
// dropping those the rule picks.
class LossyRelay {
public:
    LossyRelay(std::uint16_t host_port, DropRule rule) : host_(loopback(host_port)), rule_(std::move(rule)) {
        client_side_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        host_side_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in bound = loopback(0);
        ::bind(client_side_, reinterpret_cast<const sockaddr*>(&bound), sizeof bound);
        socklen_t length = sizeof bound;
        ::getsockname(client_side_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        worker_ = std::thread([this] { run(); });
    }
    ~LossyRelay() {
        stop_ = true;
        worker_.join();
        ::close(client_side_);
        ::close(host_side_);
    }
    std::uint16_t port() const { return port_; }

private:
    void run() {
        const auto started = std::chrono::steady_clock::now();
        const auto ms = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        };
        int to_host = 0;
        int to_client = 0;
        sockaddr_in client{};
        bool client_known = false;
        std::uint8_t buffer[2048];
        pollfd fds[2] = {{client_side_, POLLIN, 0}, {host_side_, POLLIN, 0}};
        while (!stop_) {
            if (::poll(fds, 2, 10) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                socklen_t length = sizeof client;
                const ssize_t n = ::recvfrom(client_side_, buffer, sizeof buffer, 0,
                                             reinterpret_cast<sockaddr*>(&client), &length);
                client_known = true;
                if (n > 0 && !rule_(true, to_host++, ms()))
                    ::sendto(host_side_, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&host_), sizeof host_);
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::recv(host_side_, buffer, sizeof buffer, 0);
                if (n > 0 && client_known && !rule_(false, to_client++, ms()))
                    ::sendto(client_side_, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&client), sizeof client);
            }
        }
    }

    sockaddr_in host_;
    DropRule rule_;
    int client_side_ = -1;
    int host_side_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// The host keeps real time here, so its handshake and hello deadlines run as they would live.
struct RealTimeEndpoint : Endpoint {
    explicit RealTimeEndpoint(BridgeConfig config) : Endpoint(config) {
        transport = std::make_unique<SessionTransport>(std::move(config), TransportClock{});
    }
};

// Seconds until the client is welcomed through the relay, or nothing within the limit.
std::optional<double> seconds_to_join(const BridgeConfig& host_config, DropRule rule, int limit_ms) {
    RealTimeEndpoint host(host_config);
    EXPECT_TRUE(host->open_host("127.0.0.1", 0));
    LossyRelay relay(host->local_port(), std::move(rule));
    Endpoint client(test_config(identity(1), "Real"));
    EXPECT_TRUE(client->open_client("127.0.0.1", relay.port()));
    const auto started = std::chrono::steady_clock::now();
    if (!pump_until({&host, &client}, [&] { return client->session_established(); }, limit_ms)) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The client's acknowledgement of VERIFY_CONNECT is lost, and so is the host's first resend of
// it: the handshake outlasts the half-open limit while the client, connected on its side, keeps
// sending its hello. The host keeps it (it answers) and the next resend completes it.
TEST(SpineLossyJoin, AHandshakeWhoseAcknowledgementIsLostOutlastsTheHalfOpenLimit) {
    BridgeConfig host_config = test_config(identity(0), "Host");
    host_config.half_open_timeout_ms = 1000;
    const DropRule rule = [](bool to_host, int number, std::int64_t ms) {
        if (to_host) return number == 1;   // the datagram after the CONNECT carries the acknowledgement
        return ms > 200 && ms < 1200;      // the resend at 0.5 s
    };
    const std::optional<double> joined = seconds_to_join(host_config, rule, 6000);
    ASSERT_TRUE(joined.has_value());
    EXPECT_LT(*joined, 5.0);
}

// With 30 % of the datagrams lost each way from the first CONNECT, an honest client joins with the
// host's default limits.
TEST(SpineLossyJoin, AnHonestClientJoinsUnderThirtyPercentLoss) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        auto random = std::make_shared<std::mt19937>(seed);
        const DropRule rule = [random](bool, int, std::int64_t) {
            return std::bernoulli_distribution(0.3)(*random);
        };
        const std::optional<double> joined = seconds_to_join(test_config(identity(0), "Host"), rule, 10000);
        EXPECT_TRUE(joined.has_value()) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tirramund::bridge
