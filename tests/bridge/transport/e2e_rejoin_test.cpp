// Coming back at once, through real bridge processes and their run directories: a client bridge
// killed and started again under its identity is seated in its member under its player number
// while the other client plays on; a second live bridge under one identity is still refused; a
// client started before its host joins as soon as the host is up; and a record whose sequence
// reached the top of its range lets the client's poses through again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdint>
#include <string>

#include "exchange/text_fields.hpp"
#include "tests/bridge/support/loop_process_support.hpp"

#ifdef TIRRAMUND_BRIDGE_BINARY

namespace tirramund::bridge {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 10 is the host's own member; 17 and 18 are adults the clients can be given.
constexpr std::string_view kClan = "10\t7010\t1\t2\t0\t1\n17\t7017\t0\t2\t0\t1\n18\t7018\t0\t3\t1\t1\n";
constexpr std::string_view kWorld = "Persistent_World_7";

void enter_world(const BridgeProcess& bridge) {
    bridge.run().write("clan-roster.tsv", kClan);
    bridge.run().write("world-base.txt", kWorld);
}

std::uint32_t assigned(const BridgeProcess& bridge) {
    return exchange::parse_u32(bridge.run().read("assigned-member.txt")).value_or(0);
}

std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(BridgeRejoin, KilledClientStartedAgainIsSeatedInItsMemberUnderItsNumberWhileTheOtherPlaysOn) {
    const auto port = free_udp_port();
    BridgeProcess host("host", port, {"--lobby", "1", "--name", "Host"});
    enter_world(host);
    BridgeProcess alice("client", port, {"--lobby", "1", "--name", "Alice"});
    BridgeProcess bob("client", port, {"--lobby", "1", "--name", "Bob"});
    enter_world(alice);
    enter_world(bob);
    ASSERT_TRUE(wait_until([&] { return assigned(alice) != 0 && assigned(bob) != 0; }, 15s))
        << alice.run().read("bridge.log") << bob.run().read("bridge.log");
    const auto numbered = [](const BridgeProcess& bridge) {
        return bridge.status_contains("\"player\":2,") || bridge.status_contains("\"player\":3,");
    };
    ASSERT_TRUE(wait_until([&] { return numbered(alice) && numbered(bob); }));
    const std::uint32_t member = assigned(alice);
    const std::uint32_t bob_member = assigned(bob);
    const bool alice_first = alice.status_contains("\"player\":2,");
    const std::string number = alice_first ? "2" : "3";
    const std::string bob_number = alice_first ? "3" : "2";
    ASSERT_TRUE(alice.status_contains("\"player\":" + number + ","));

    alice.process().kill();
    // What the killed bridge left must not pass for the new one's work.
    for (const char* stale : {"status.json", "network-lobby.json", "assigned-member.txt"})
        std::filesystem::remove(alice.run() / stale);
    const auto restarted = Clock::now();
    alice.restart();

    const std::string seated = "{\"phase\":\"assigned\",\"member\":" + std::to_string(member) + ",";
    const std::string owned = "{\"id\":" + std::to_string(member) + ",\"age\":" + (member == 17 ? "2" : "3") +
                              ",\"active\":true,\"owner\":" + number + "}";
    ASSERT_TRUE(wait_until([&] {
        return alice.status_contains("\"player\":" + number + ",") && assigned(alice) == member &&
               alice.run().read("network-lobby.json").starts_with(seated) &&
               host.run().read("network-lobby.json").find(owned) != std::string::npos &&
               count_of(host.run().read("bridge.log"), " joined player=" + number + "\n") == 2;
    }, 5s)) << seconds_since(restarted) << " s\n"
            << host.run().read("bridge.log") << alice.run().read("bridge.log") << host.run().read("network-lobby.json");

    // The host dropped the dead connection as timed out, said so once, and nobody else left.
    const std::string host_log = host.run().read("bridge.log");
    EXPECT_EQ(count_of(host_log, " left player=" + number + " reason=application_timeout identity_returned silent_ms="),
              1u)
        << host_log;
    EXPECT_EQ(count_of(host_log, " left player="), 1u) << host_log;
    EXPECT_EQ(alice.run().read("bridge.log").find("identity_active"), std::string::npos);
    EXPECT_TRUE(bob.status_contains("\"connected\":true"));
    EXPECT_TRUE(bob.status_contains("\"player\":" + bob_number + ","));
    EXPECT_EQ(assigned(bob), bob_member);
    EXPECT_EQ(count_of(bob.run().read("bridge.log"), " connected player="), 1u);

    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeRejoin, SecondLiveBridgeUnderOneIdentityIsRefusedWithIdentityActive) {
    const auto port = free_udp_port();
    const std::vector<std::string> same = {"--identity", "shared-identity-0123456789"};
    BridgeProcess host("host", port);
    BridgeProcess first("client", port, same);
    ASSERT_TRUE(wait_until([&] { return first.status_contains("\"connected\":true"); }));

    BridgeProcess twin("client", port, same);
    EXPECT_EQ(twin.process().wait(15s), 0);
    EXPECT_NE(twin.run().read("bridge.log").find(" rejected reason=identity_active\n"), std::string::npos)
        << twin.run().read("bridge.log");
    EXPECT_NE(twin.run().read("status.json").find("\"reason\":\"connection_rejected\""), std::string::npos);

    // The first keeps its connection and its number.
    EXPECT_TRUE(first.status_contains("\"connected\":true"));
    EXPECT_TRUE(first.status_contains("\"player\":2,"));
    EXPECT_EQ(host.run().read("bridge.log").find(" left player="), std::string::npos) << host.run().read("bridge.log");
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeRejoin, ClientStartedBeforeItsHostIsAdmittedSoonAfterTheHostStarts) {
    const auto port = free_udp_port();
    BridgeProcess client("client", port);
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(client.status_contains("\"phase\":\"connecting\"")) << client.run().read("status.json");

    const auto host_started = Clock::now();
    BridgeProcess host("host", port);
    EXPECT_TRUE(wait_until([&] { return client.log_contains(" connected player=2 "); }, 2s))
        << seconds_since(host_started) << " s\n"
        << client.run().read("bridge.log");
    EXPECT_EQ(client.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeRejoin, RecordAtTheTopSequenceRestartsAndTheClientsPosesGetThroughAgain) {
    const auto port = free_udp_port();
    BridgeProcess host("host", port);
    BridgeProcess client("client", port);
    ASSERT_TRUE(wait_until([&] { return client.status_contains("\"connected\":true"); }));

    client.run().write("local-pose.tsv", "18446744073709551615\t200\t1\t2\t3\t0\t0\t0\t0\n");
    ASSERT_TRUE(wait_until([&] {
        return host.run().read("remote-poses.tsv") == "2\t18446744073709551615\t200\t1\t2\t3\t0\t0\t0\t0\n";
    })) << host.run().read("remote-poses.tsv");

    client.process().kill();
    client.run().write("local-pose.tsv", "5\t200\t10\t20\t30\t0\t0\t0\t0\n");
    client.restart();
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-poses.tsv") == "2\t5\t200\t10\t20\t30\t0\t0\t0\t0\n"; }))
        << host.run().read("remote-poses.tsv") << host.run().read("bridge.log");
    EXPECT_TRUE(host.log_contains(" sequences_restarted player=2 streams=movement\n")) << host.run().read("bridge.log");

    // Later poses keep their order.
    client.run().write("local-pose.tsv", "6\t200\t11\t20\t30\t0\t0\t0\t0\n");
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-poses.tsv") == "2\t6\t200\t11\t20\t30\t0\t0\t0\t0\n"; }));
    EXPECT_EQ(client.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

}  // namespace
}  // namespace tirramund::bridge

#endif  // TIRRAMUND_BRIDGE_BINARY
