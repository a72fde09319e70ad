// The main loop in-process over real loopback ENet, with time driven by the test: the loops and
// their transports read one clock that moves 5 ms per round, so seconds of loop time take
// milliseconds and every timer rule is exact.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bridge/status/bridge_log.hpp"
#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/main_loop.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "bridge/loop/relay_cadence.hpp"
#include "bridge/transport/session_transport.hpp"
#include "exchange/bone_snapshot.hpp"
#include "exchange/pose_line.hpp"
#include "exchange/record_stream.hpp"
#include "tests/bridge/support/loop_bridge.hpp"
#include "tests/bridge/support/loop_test_support.hpp"
#include "tests/bridge/support/spine_transport_support.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// Moves only when the test says; the loop's own 5 ms sleep is the test's round.
class RoundClock final : public LoopClock {
public:
    std::int64_t now_ns() override { return now_; }
    void sleep_ns(std::int64_t) override {}
    void advance(std::int64_t ns) { now_ += ns; }

private:
    std::int64_t now_ = 1'000'000'000'000;
};

using testing::LoopBridge;
using testing::LoopBridgeOptions;
BridgeConfig config_for(std::string identity) { return testing::loop_bridge_config(std::move(identity)); }

class MainLoopTest : public ::testing::Test {
protected:
    // One round: every bridge passes once, then 5 ms of loop time go by (and a little real time,
    // so loopback datagrams arrive).
    void round() {
        for (LoopBridge* bridge : bridges_) bridge->pass();
        if (bare_) bare_->poll(0);
        clock_.advance(5 * kMs);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void rounds_for(std::int64_t ns) {
        for (std::int64_t spent = 0; spent < ns; spent += 5 * kMs) round();
    }
    bool rounds_until(const std::function<bool()>& condition, int limit = 4000) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            round();
        }
        return condition();
    }
    LoopBridge& add(bool host, std::uint16_t port, std::string identity, bool with_relay = false,
                    GameWatch watch = {}) {
        LoopBridgeOptions options;
        options.with_relay = with_relay;
        options.watch = std::move(watch);
        owned_.push_back(std::make_unique<LoopBridge>(host, clock_, port, std::move(identity), std::move(options)));
        bridges_.push_back(owned_.back().get());
        return *owned_.back();
    }

    // The first run of an identity sent avatar 100 and presentation event 100; the host hands both
    // back in the next `welcome`.
    void first_run_sent_sequence_100(SessionTransport& host, const std::string& identity) {
        SessionTransport earlier(config_for(identity), [this] { return clock_.now_ns(); });
        ASSERT_TRUE(earlier.open_client("127.0.0.1", host.local_port()));
        ASSERT_TRUE(rounds_until([&] {
            earlier.poll(0);
            return earlier.session_established();
        }));
        exchange::BoneSnapshot snapshot;
        snapshot.sequence = 100;
        snapshot.member = 42;
        snapshot.skeleton = 9;
        snapshot.bones.resize(3);
        ASSERT_TRUE(earlier.send_avatar(100, 42, exchange::encode_bone_snapshot(snapshot), 0));
        exchange::PresentationEvent cue;
        cue.sequence = 100;
        cue.member = 42;
        cue.kind = exchange::PresentationKind::sound_cue;
        cue.sound_name = "step";
        ASSERT_TRUE(earlier.send_presentation(100, 42, exchange::encode_presentation_event(cue), 0, 0));
        int seen = 0;
        ASSERT_TRUE(rounds_until([&] {
            earlier.poll(0);
            for (const TransportEvent& event : host.take_events()) {
                if (event.type == TransportEventType::avatar || event.type == TransportEventType::presentation) ++seen;
            }
            return seen == 2;
        }));
        earlier.close();
        ASSERT_TRUE(rounds_until([&] {
            for (const TransportEvent& event : host.take_events()) {
                if (event.type == TransportEventType::left) return true;
            }
            return false;
        }));
    }

    RoundClock clock_;
    std::vector<std::unique_ptr<LoopBridge>> owned_;
    std::vector<LoopBridge*> bridges_;
    SessionTransport* bare_ = nullptr;  // a transport the test drives by hand
};

std::string pose_text(std::uint64_t sequence, double x, double yaw, std::uint64_t member = 42) {
    exchange::PoseLine pose;
    pose.sequence = sequence;
    pose.member = member;
    pose.location = {x, 0, 0};
    pose.rotation = {0, yaw, 0};
    return exchange::format_pose_line(pose, exchange::kNativePoseDigits) + "\n";
}

TEST_F(MainLoopTest, StopRequestEndsTheVeryNextPassWithTheStoppedRecord) {
    LoopBridge& host = add(true, 0, "host-identity-0004");
    rounds_for(20 * kMs);
    ASSERT_TRUE(host.running);
    host.run.write("stop.request", "");
    round();
    EXPECT_FALSE(host.running);
    EXPECT_EQ(host.loop->stop_reason(), "requested");
    EXPECT_EQ(host.run.read("status.json"),
              "{\"role\":\"host\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"requested\"}\n");
    EXPECT_TRUE(host.run.read("bridge.log").ends_with(" bridge_stopped reason=requested\n"));
    EXPECT_EQ(host.loop->counters().snapshots_published, 0u);
}

// A pass looks for stop.request before it asks after the watched game: when both hold at once,
// the stop is the requested one and the game's exit is not even looked at.
TEST_F(MainLoopTest, StopRequestIsCheckedBeforeTheWatchedGame) {
    struct Case {
        const char* what;
        bool stop_request;
        const char* reason;
    };
    const Case cases[] = {{"both at once", true, "requested"}, {"the game alone", false, "game_exited"}};
    int index = 0;
    for (const Case& c : cases) {
        auto game_over = std::make_shared<bool>(false);
        GameWatch watch{[game_over] { return *game_over; }, [] { return std::string("0x00000005"); }};
        LoopBridge& host = add(true, 0, "host-identity-001" + std::to_string(index++), false, std::move(watch));
        rounds_for(20 * kMs);
        ASSERT_TRUE(host.running) << c.what;
        *game_over = true;
        if (c.stop_request) host.run.write("stop.request", "");
        round();
        EXPECT_FALSE(host.running) << c.what;
        EXPECT_EQ(host.loop->stop_reason(), c.reason) << c.what;
        const std::string log = host.run.read("bridge.log");
        EXPECT_EQ(log.find("watched_game_exited") == std::string::npos, c.stop_request) << c.what << "\n" << log;
    }
}

TEST_F(MainLoopTest, AConnectionThatNeverSaysHelloIsDroppedAndLogged) {
    LoopBridge& host = add(true, 0, "host-identity-0005");
    const auto silent = spine_test::RawEnet::client(host.transport->local_port());
    ASSERT_TRUE(rounds_until([&] {
        silent->service();
        return silent->connected;
    }));
    rounds_for(kDefaultHelloTimeoutMs * kMs + 20 * kMs);
    silent->service();
    EXPECT_TRUE(rounds_until([&] {
        silent->service();
        return !silent->connected;
    }));
    EXPECT_EQ(silent->disconnect_code, 3u);
    EXPECT_NE(host.run.read("bridge.log").find(" connections_dropped hello_timeout count=1\n"), std::string::npos)
        << host.run.read("bridge.log");
}

TEST_F(MainLoopTest, SmallChangesGoOutAtMostEvery500MsAndAreCountedAsSuppressed) {
    LoopBridge& host = add(true, 0, "host-identity-0001");
    LoopBridge& client = add(false, host.transport->local_port(), "client-identity-0001");
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));

    // A sample every 50 ms for 3 s: the yaw flips between 179.9 and -179.9 and x creeps by 0.01,
    // both under the thresholds.
    std::uint64_t sequence = 1;
    for (int sample = 0; sample < 60; ++sample, ++sequence) {
        host.run.write("local-pose.tsv", pose_text(sequence, 100 + 0.01 * sample, sample % 2 ? -179.9 : 179.9));
        rounds_for(50 * kMs);
    }
    const LoopCounters& counters = host.loop->counters();
    EXPECT_GE(counters.sent, 6u);
    EXPECT_LE(counters.sent, 7u);
    EXPECT_EQ(counters.sent + counters.idle_samples_suppressed, 60u);
    EXPECT_TRUE(rounds_until([&] { return client.loop->counters().received == counters.sent; }));

    // A real move goes out at once.
    const std::uint64_t sent_before = counters.sent;
    host.run.write("local-pose.tsv", pose_text(sequence, 150, 0));
    rounds_for(55 * kMs);
    EXPECT_EQ(counters.sent, sent_before + 1);
    EXPECT_TRUE(rounds_until([&] {
        return client.run.read("remote-poses.tsv").starts_with("1\t" + std::to_string(sequence) + "\t42\t150\t");
    }));
}

// The send gate (50 ms per player) must keep to the pickup's cadence: a pass that runs late and
// the next one that runs on time are less than 50 ms apart, yet both pickups are on schedule.
TEST_F(MainLoopTest, PosesStreamedAtThePickupRateAllGoOutWhilePassesRunLate) {
    const std::int64_t first_pass = clock_.now_ns();  // the pickups' slots are 50 ms from here
    LoopBridge& host = add(true, 0, "host-identity-0006");
    LoopBridge& client = add(false, host.transport->local_port(), "client-identity-0006");
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));

    const std::int64_t lateness_ms[] = {0, 3, 1, 4, 2, 0, 4};
    const std::uint64_t sent_before = host.loop->counters().sent;
    // A pose half-way between two pickups, so each pickup finds exactly one new pose.
    std::int64_t next_write = first_pass + ((clock_.now_ns() - first_pass) / (50 * kMs) + 1) * 50 * kMs + 25 * kMs;
    std::uint64_t sequence = 1;
    for (std::size_t step = 0; sequence <= 100; ++step) {
        if (clock_.now_ns() >= next_write) {
            host.run.write("local-pose.tsv", pose_text(sequence, 10.0 * static_cast<double>(sequence), 0));
            ++sequence;
            next_write += 50 * kMs;
        }
        for (LoopBridge* bridge : bridges_) bridge->pass();
        clock_.advance((5 + lateness_ms[step % std::size(lateness_ms)]) * kMs);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    rounds_for(100 * kMs);
    EXPECT_EQ(host.loop->counters().sent - sent_before, 100u);
    EXPECT_EQ(host.loop->counters().idle_samples_suppressed, 0u);
}

// The host forwards a client's poses and avatars in the pass they arrive: they left the client on
// its pickup's cadence, so the gate must not hold one back because late passes on either side
// brought two of them less than 50 ms apart.
TEST_F(MainLoopTest, RelayedPosesAndAvatarsOnTheSendersCadenceGoOutInThePassTheyArrive) {
    const std::int64_t first_pass = clock_.now_ns();
    LoopBridge& host = add(true, 0, "host-identity-0007");
    LoopBridge& sender = add(false, host.transport->local_port(), "client-identity-0007");
    LoopBridge& viewer = add(false, host.transport->local_port(), "client-identity-0008");
    ASSERT_TRUE(rounds_until([&] {
        return sender.transport->session_established() && viewer.transport->session_established();
    }));

    const std::int64_t lateness_ms[] = {0, 3, 1, 4, 2, 0, 4};
    exchange::BoneSnapshot avatar;
    avatar.member = 42;
    avatar.skeleton = 9;
    avatar.bones.resize(3);
    std::int64_t next_write = first_pass + ((clock_.now_ns() - first_pass) / (50 * kMs) + 1) * 50 * kMs + 25 * kMs;
    std::uint64_t sequence = 1;
    int held_back = 0;
    // Until 100 ms after the last write, so its forward is watched too.
    for (std::size_t step = 0; sequence <= 100 || clock_.now_ns() < next_write + 50 * kMs; ++step) {
        if (sequence <= 100 && clock_.now_ns() >= next_write) {
            sender.run.write("local-pose.tsv", pose_text(sequence, 10.0 * static_cast<double>(sequence), 0));
            avatar.sequence = sequence;
            const exchange::Bytes blob = exchange::encode_bone_snapshot(avatar);
            sender.run.write("local-avatar.bin", std::string(blob.begin(), blob.end()));
            ++sequence;
            next_write += 50 * kMs;
        }
        host.pass();
        for (const auto& [player, entry] : host.loop->remote_poses()) held_back += entry.forward ? 1 : 0;
        const LoopCounters& relayed = host.loop->counters();
        held_back += relayed.avatar_received != relayed.avatar_forwarded ? 1 : 0;
        sender.pass();
        viewer.pass();
        clock_.advance((5 + lateness_ms[step % std::size(lateness_ms)]) * kMs);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(held_back, 0);
    EXPECT_EQ(sender.loop->counters().sent, 100u);
    EXPECT_EQ(host.loop->counters().movement_forwarded, 100u);
    EXPECT_EQ(viewer.loop->counters().received, 100u);
    EXPECT_EQ(viewer.loop->counters().avatar_received, 100u);
}

// The relay's due times: on time is due at once, up to half a period early is due a period after
// the last, earlier waits; due times never come closer than a period.
TEST(RelayCadence, FollowsTheSendersCadenceWithinHalfAPeriod) {
    RelayCadence cadence;
    const std::int64_t start = 7'000 * kMs;
    struct Step {
        std::int64_t at_ms;
        std::optional<std::int64_t> due_ms;
    };
    const Step steps[] = {
        {0, 0},      // the first is due at once
        {24, {}},    // 26 ms early: waits
        {26, 50},    // 24 ms early: due on the cadence
        {95, 100},   // early again against the kept cadence
        {160, 160},  // late: due when made, the cadence follows
        {185, 210},  // exactly half a period early
    };
    std::optional<std::int64_t> last_due;
    for (const Step& step : steps) {
        const std::optional<std::int64_t> due = cadence.take(start + step.at_ms * kMs);
        ASSERT_EQ(due.has_value(), step.due_ms.has_value()) << step.at_ms;
        if (!due) continue;
        EXPECT_EQ(*due, start + *step.due_ms * kMs) << step.at_ms;
        if (last_due) {
            EXPECT_GE(*due - *last_due, kSendGateNs) << step.at_ms;
        }
        last_due = due;
    }
}

TEST_F(MainLoopTest, UnchangedActiveStatusForElevenSecondsReportsOneStall) {
    LoopBridge& host = add(true, 0, "host-identity-0002");
    LoopBridge& client = add(false, host.transport->local_port(), "client-identity-0002");
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));
    client.run.write("native-status.txt", "active\nphase=running\n");
    rounds_for(9'000 * kMs);
    EXPECT_FALSE(host.run.exists("client-errors.log"));
    rounds_for(2'000 * kMs);
    ASSERT_TRUE(rounds_until([&] { return host.run.exists("client-errors.log"); }, 100));
    rounds_for(10'000 * kMs);
    const std::string log = host.run.read("client-errors.log");
    EXPECT_TRUE(log.ends_with(" player=2 game_tick_stalled collect_engine_report\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // A change clears the latch; another quiet stretch reports again.
    client.run.write("native-status.txt", "active\nphase=other\n");
    rounds_for(11'000 * kMs);
    const std::string later = host.run.read("client-errors.log");
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 2);
}

TEST_F(MainLoopTest, SnapshotAnnouncingFivePlayersChangesNoPoses) {
    SessionTransport host(config_for("bare-host-identity-01"), [this] { return clock_.now_ns(); });
    ASSERT_TRUE(host.open_host("127.0.0.1", 0));
    bare_ = &host;
    LoopBridge& client = add(false, host.local_port(), "client-identity-0003");
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));
    host.take_events();

    const std::string first = pose_text(5, 10, 20, 77);
    ASSERT_TRUE(host.send_snapshot(1, "players\t2\n1\t" + first, 0));
    ASSERT_TRUE(rounds_until([&] { return client.loop->remote_poses().contains(1); }));
    EXPECT_EQ(client.loop->participants(), 2u);
    ASSERT_TRUE(rounds_until([&] { return client.run.read("remote-poses.tsv") == "1\t" + first; }));

    ASSERT_TRUE(host.send_snapshot(2, "players\t5\n1\t" + pose_text(6, 99, 20, 77) + "3\t" + pose_text(6, 1, 1), 0));
    rounds_for(200 * kMs);
    EXPECT_EQ(client.loop->participants(), 2u);
    ASSERT_EQ(client.loop->remote_poses().size(), 1u);
    EXPECT_EQ(client.loop->remote_poses().at(1).pose.sequence, 5u);
    EXPECT_EQ(client.run.read("remote-poses.tsv"), "1\t" + first);

    // A snapshot without the player removes it.
    ASSERT_TRUE(host.send_snapshot(3, "players\t1\n", 0));
    ASSERT_TRUE(rounds_until([&] { return client.loop->remote_poses().empty(); }));
    EXPECT_TRUE(rounds_until([&] { return client.run.read("remote-poses.tsv").empty(); }));
}

TEST_F(MainLoopTest, ReconnectingClientShiftsItsAvatarSequencesAboveTheWelcome) {
    SessionTransport host(config_for("bare-host-identity-02"), [this] { return clock_.now_ns(); });
    ASSERT_TRUE(host.open_host("127.0.0.1", 0));
    bare_ = &host;
    const std::string identity = "returning-client-0001";
    exchange::BoneSnapshot snapshot;
    snapshot.member = 42;
    snapshot.skeleton = 9;
    snapshot.bones.resize(3);

    first_run_sent_sequence_100(host, identity);

    LoopBridge& client = add(false, host.local_port(), identity);
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));
    std::vector<std::uint64_t> sequences;
    const auto collect = [&] {
        for (const TransportEvent& event : host.take_events()) {
            if (event.type == TransportEventType::avatar) sequences.push_back(event.sequence);
        }
    };
    snapshot.sequence = 10;
    const exchange::Bytes first = exchange::encode_bone_snapshot(snapshot);
    client.run.write("local-avatar.bin", std::string(first.begin(), first.end()));
    ASSERT_TRUE(rounds_until([&] {
        collect();
        return !sequences.empty();
    }));
    snapshot.sequence = 15;
    const exchange::Bytes later = exchange::encode_bone_snapshot(snapshot);
    client.run.write("local-avatar.bin", std::string(later.begin(), later.end()));
    ASSERT_TRUE(rounds_until([&] {
        collect();
        return sequences.size() >= 2;
    }));
    EXPECT_EQ(sequences[0], 101u);
    EXPECT_EQ(sequences[1], 106u);
}

TEST_F(MainLoopTest, ReconnectingClientShiftsItsPresentationSequencesAboveTheWelcome) {
    SessionTransport host(config_for("bare-host-identity-03"), [this] { return clock_.now_ns(); });
    ASSERT_TRUE(host.open_host("127.0.0.1", 0));
    bare_ = &host;
    const std::string identity = "returning-client-0002";
    first_run_sent_sequence_100(host, identity);

    LoopBridge& client = add(false, host.local_port(), identity, true);
    ASSERT_TRUE(rounds_until([&] { return client.transport->session_established(); }));
    std::vector<exchange::PresentationEvent> local;
    for (std::uint64_t sequence : {10u, 11u, 14u}) {
        exchange::PresentationEvent cue;
        cue.sequence = sequence;
        cue.member = 42;
        cue.kind = exchange::PresentationKind::sound_cue;
        cue.sound_name = "step" + std::to_string(sequence);
        local.push_back(cue);
    }
    const exchange::Bytes stream = exchange::write_record_stream(local);
    client.run.write("local-presentation.bin", std::string(stream.begin(), stream.end()));
    std::vector<std::uint64_t> sequences;
    ASSERT_TRUE(rounds_until([&] {
        for (const TransportEvent& event : host.take_events()) {
            if (event.type == TransportEventType::presentation) sequences.push_back(event.sequence);
        }
        return sequences.size() >= 3;
    }));
    EXPECT_EQ(sequences, (std::vector<std::uint64_t>{101, 102, 105}));
    // Acknowledged in the module's own numbering.
    EXPECT_TRUE(rounds_until([&] { return client.run.read("presentation-ack.txt") == "14"; }));
}

TEST_F(MainLoopTest, ARejectAndTheHostsDisconnectTakenInOnePassStopAsRejected) {
    BridgeConfig host_config = config_for("bare-host-identity-03");
    host_config.access_code = "secret";
    SessionTransport host(host_config, [this] { return clock_.now_ns(); });
    ASSERT_TRUE(host.open_host("127.0.0.1", 0));
    LoopBridge& client = add(false, host.local_port(), "client-identity-0009");
    // The client's transport runs without its loop until the reject and the disconnect that
    // follows it both wait in its queue, so the loop's next pass takes them together.
    for (int i = 0; i < 400 && !client.transport->last_error().starts_with("access_code"); ++i) {
        host.poll(0);
        client.transport->poll(0);
        clock_.advance(5 * kMs);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(client.transport->last_error(), "access_code");
    for (int i = 0; i < 100; ++i) {
        host.poll(0);
        client.transport->poll(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    client.pass();
    EXPECT_FALSE(client.running);
    EXPECT_NE(client.run.read("status.json").find("\"reason\":\"connection_rejected\""), std::string::npos)
        << client.run.read("status.json");
    const std::string log = client.run.read("bridge.log");
    EXPECT_NE(log.find(" rejected reason=access_code"), std::string::npos) << log;
    EXPECT_NE(log.find(" disconnected reason="), std::string::npos) << log;
}

}  // namespace
}  // namespace tirramund::bridge
