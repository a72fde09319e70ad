// A host and two client bridges with the seat lobby, driven only through their run directories the
// way the native module and the mod's scripts would: seats, lobby files, owners and nameplates,
// clock control and shared sleep, meteor sites, and an equipment conflict between the clients.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "exchange/text_fields.hpp"
#include "tests/bridge/support/loop_process_support.hpp"
#include "tests/bridge/support/relay_test_support.hpp"

#ifdef TIRRAMUND_BRIDGE_BINARY

namespace tirramund::bridge {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The same clan in every game: 10 is the host's own member, 17 and 18 adults, 19 a child,
// 20 a bot that nobody is given.
constexpr std::string_view kClan =
    "10\t7010\t1\t2\t0\t1\n17\t7017\t0\t2\t0\t1\n18\t7018\t0\t3\t1\t1\n19\t7019\t0\t1\t0\t1\n20\t7020\t0\t2\t0\t1\n";
constexpr std::string_view kWorld = "Persistent_World_7";

std::uint32_t assigned(const BridgeProcess& bridge) {
    return exchange::parse_u32(bridge.run().read("assigned-member.txt")).value_or(0);
}

bool has_line(const BridgeProcess& bridge, std::string_view file, std::string_view line) {
    const auto content = bridge.run().read(file);
    for (const auto candidate : exchange::split_lines(content)) {
        if (candidate == line) return true;
    }
    return false;
}

bool clock_control_starts(const BridgeProcess& bridge, std::string_view prefix) {
    return bridge.run().read("clock-control.tsv").starts_with(prefix);
}

// Keeps writing a fresh local-clock.tsv for a game, as its file worker would.
class ClockFeeder {
public:
    void set(const BridgeProcess* bridge, std::uint32_t member, bool sleep) {
        entries_.push_back({bridge, member, sleep});
    }
    void request_sleep(std::size_t index) { entries_[index].sleep = true; }
    void feed() {
        ++sequence_;
        for (const auto& entry : entries_) {
            entry.bridge->run().write("local-clock.tsv", std::to_string(sequence_) + "\t" +
                                                             std::to_string(entry.member) + "\t5000\t" +
                                                             (entry.sleep ? "1" : "0") + "\t0\n");
        }
    }

private:
    struct Entry {
        const BridgeProcess* bridge;
        std::uint32_t member;
        bool sleep;
    };
    std::vector<Entry> entries_;
    std::uint64_t sequence_ = 0;
};

bool wait_feeding(ClockFeeder& feeder, const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = 10000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        feeder.feed();
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

TEST(EndToEndLobby, AHostAndTwoClientsShareSeatsSleepMeteorsAndArbitratedEquipment) {
    const auto port = free_udp_port();
    BridgeProcess host("host", port, {"--lobby", "1", "--name", "Host"});
    host.run().write("clan-roster.tsv", kClan);
    host.run().write("world-base.txt", kWorld);
    host.run().write("bots.tsv", "20\n");
    BridgeProcess alice("client", port, {"--lobby", "1", "--name", "Alice"});
    BridgeProcess bob("client", port, {"--lobby", "1", "--name", "Bob"});
    for (const auto* bridge : {&alice, &bob}) {
        bridge->run().write("clan-roster.tsv", kClan);
        bridge->run().write("world-base.txt", kWorld);
    }

    // Seats: each client gets a distinct eligible member.
    ASSERT_TRUE(wait_until([&] { return assigned(alice) != 0 && assigned(bob) != 0; }, 15000ms))
        << alice.run().read("bridge.log") << bob.run().read("network-lobby.json");
    const auto a = assigned(alice);
    const auto b = assigned(bob);
    EXPECT_NE(a, b);
    EXPECT_TRUE((std::set<std::uint32_t>{17, 18}).contains(a));
    EXPECT_TRUE((std::set<std::uint32_t>{17, 18}).contains(b));
    const auto as = std::to_string(a);
    const auto bs = std::to_string(b);

    // Lobby files, owners and nameplates.
    ASSERT_TRUE(wait_until([&] {
        return host.run().read("network-lobby.json").find("{\"id\":" + as + ",\"age\":") != std::string::npos &&
               alice.run().read("network-lobby.json").starts_with("{\"phase\":\"assigned\",\"member\":" + as + ",") &&
               bob.run().read("network-lobby.json").starts_with("{\"phase\":\"assigned\",\"member\":" + bs + ",");
    }));
    const auto host_json = host.run().read("network-lobby.json");
    EXPECT_TRUE(host_json.starts_with("{\"phase\":\"active\",\"member\":0,\"members\":[{\"id\":10,\"age\":2,\"active\":true,"
                                      "\"owner\":1}"))
        << host_json;
    ASSERT_TRUE(wait_until([&] {
        return has_line(alice, "remote-nameplates.tsv", "10\tHost") &&
               has_line(alice, "remote-nameplates.tsv", bs + "\tBob") &&
               has_line(bob, "remote-nameplates.tsv", as + "\tAlice") &&
               has_line(host, "remote-nameplates.tsv", as + "\tAlice") &&
               has_line(host, "remote-nameplates.tsv", bs + "\tBob");
    })) << alice.run().read("remote-nameplates.tsv");
    ASSERT_TRUE(wait_until([&] {
        return has_line(alice, "remote-owners.tsv", "10") && has_line(alice, "remote-owners.tsv", bs) &&
               !has_line(alice, "remote-owners.tsv", as) && has_line(host, "remote-owners.tsv", as) &&
               has_line(host, "remote-owners.tsv", bs) && !has_line(host, "remote-owners.tsv", "10");
    })) << alice.run().read("remote-owners.tsv");

    // Clock control: the host leads (mode 1), the clients follow (mode 2).
    ASSERT_TRUE(wait_until([&] {
        return clock_control_starts(host, "1\t1\t0\t") && clock_control_starts(alice, "2\t1\t") &&
               clock_control_starts(bob, "2\t1\t");
    })) << host.run().read("clock-control.tsv") << alice.run().read("clock-control.tsv");

    // Shared sleep: all consent only once every seated player asks for it.
    ClockFeeder feeder;
    feeder.set(&host, 10, true);
    feeder.set(&alice, a, true);
    feeder.set(&bob, b, false);
    EXPECT_FALSE(wait_feeding(feeder, [&] { return clock_control_starts(host, "1\t1\t1\t"); }, 3000ms));
    feeder.request_sleep(2);
    EXPECT_TRUE(wait_feeding(feeder, [&] { return clock_control_starts(host, "1\t1\t1\t"); }))
        << host.run().read("clock-control.tsv");
    EXPECT_TRUE(wait_until([&] { return host.log_contains("sleep_consent_all"); }));

    // Meteor sites the host's game reports reach both clients.
    host.run().write("local-meteor-sites.tsv", "00ab\t1\nff01\t2\n");
    EXPECT_TRUE(wait_until([&] {
        return alice.run().read("remote-meteor-sites.tsv") == "00ab\t1\nff01\t2\n" &&
               bob.run().read("remote-meteor-sites.tsv") == "00ab\t1\nff01\t2\n";
    })) << alice.run().read("remote-meteor-sites.tsv");

    // Equipment: Alice picks up pX first; Bob's claim on it comes back to him as agreed
    // equipment with that slot empty.
    write_local_events(alice.run().path(), {equipment(50, a, {"pX"})});
    ASSERT_TRUE(wait_until([&] {
        for (const auto& event : read_events(bob.run() / "remote-presentation.bin")) {
            if (event.member == a && event.equipment.slots[0].item_key == "pX") return true;
        }
        return false;
    })) << host.run().read("bridge.log");
    EXPECT_EQ(alice.run().read("presentation-ack.txt"), "50");

    write_local_events(bob.run().path(), {equipment(60, b, {"pX", "pY"})});
    ASSERT_TRUE(wait_until([&] {
        for (const auto& event : read_events(bob.run() / "remote-presentation.bin")) {
            if (event.kind == PresentationKind::agreed_equipment && event.member == b &&
                event.equipment.slots[0].item_key.empty() && event.equipment.slots[1].item_key == "pY") {
                return true;
            }
        }
        return false;
    })) << host.run().read("bridge.log");
    EXPECT_TRUE(wait_until([&] { return host.status_contains("\"equipment_conflicts\":1,"); }));
    EXPECT_TRUE(host.log_contains("equipment_conflict player="));
    // Alice sees Bob's corrected snapshot: holding pY only.
    EXPECT_TRUE(wait_until([&] {
        for (const auto& event : read_events(alice.run() / "remote-presentation.bin")) {
            if (event.kind == PresentationKind::equipment_snapshot && event.member == b &&
                event.equipment.slots[0].item_key.empty() && event.equipment.slots[1].item_key == "pY") {
                return true;
            }
        }
        return false;
    }));

    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
    EXPECT_EQ(alice.run().read("assigned-member.txt"), "");
}

}  // namespace
}  // namespace tirramund::bridge

#endif  // TIRRAMUND_BRIDGE_BINARY
