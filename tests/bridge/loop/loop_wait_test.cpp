// How the loop waits between passes: on the transport until the next due timer (briefly while the
// network has work in flight), ended at once by a datagram; and how it learns of the game's files
// and of stop.request from the run directory's changes instead of looking on every pass.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/loop/loop_clock.hpp"
#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/main_loop.hpp"
#include "bridge/status/bridge_log.hpp"
#include "bridge/transport/session_transport.hpp"
#include "exchange/pose_line.hpp"
#include "platform/directory_watch.hpp"
#include "tests/bridge/support/loop_bridge.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kMs = 1'000'000;

std::string pose_text(std::uint64_t sequence, double x) {
    exchange::PoseLine pose;
    pose.sequence = sequence;
    pose.member = 42;
    pose.location = {x, 0, 0};
    return exchange::format_pose_line(pose, exchange::kNativePoseDigits) + "\n";
}

// One bridge on loopback whose transport reads the loop's clock.
struct WaitBridge : testing::LoopBridge {
    // changes: given the run directory, the loop's source of its changes (none: it cannot know).
    WaitBridge(bool host, LoopClock& clock, std::uint16_t port, std::string identity,
               std::function<std::function<platform::DirectoryChanges()>(const std::filesystem::path&)> changes = {})
        : LoopBridge(host, clock, port, std::move(identity), options_with(std::move(changes))) {}
    static testing::LoopBridgeOptions options_with(
        std::function<std::function<platform::DirectoryChanges()>(const std::filesystem::path&)> changes) {
        testing::LoopBridgeOptions options;
        options.changes = std::move(changes);
        return options;
    }
};

// A change source the test feeds by hand.
struct HandChanges {
    platform::DirectoryChanges pending;
    std::function<platform::DirectoryChanges()> source() {
        return [this] { return std::exchange(pending, platform::DirectoryChanges()); };
    }
};

TEST(LoopWait, IdleWaitsLastUntilTheNextTimerAndTheDueStepRunsWhenItEnds) {
    DrivenLoopClock clock;
    WaitBridge host(true, clock, 0, "host-identity-wait-01");
    for (int i = 0; i < 30; ++i) host.pass();
    // Pickup and remote files every 50 ms, status every second, all on one cadence: nothing
    // else wakes a lone host.
    for (const std::int64_t wait : clock.waits_ns()) ASSERT_EQ(wait, 50 * kMs);

    // Written during a wait, sent in the pass that wait ends in.
    host.run.write("local-pose.tsv", pose_text(1, 10));
    host.pass();
    EXPECT_EQ(host.loop->counters().sent, 1u);

    // Nothing new: the next pickups find the same pose and send nothing.
    host.pass();
    host.pass();
    EXPECT_EQ(host.loop->counters().sent, 1u);
}

TEST(LoopWait, WhileAConnectionIsBeingMadeTheWaitIsShort) {
    DrivenLoopClock clock;
    std::uint16_t silent_port = 0;
    {
        SessionTransport gone(testing::loop_bridge_config("host-identity-wait-02"));
        ASSERT_TRUE(gone.open_host("127.0.0.1", 0));
        silent_port = gone.local_port();
    }
    WaitBridge client(false, clock, silent_port, "client-identity-wait-02");
    for (int i = 0; i < 30; ++i) client.pass();
    ASSERT_TRUE(client.running);
    for (const std::int64_t wait : clock.waits_ns()) ASSERT_EQ(wait, kPassWaitNs);
}

// The real clock records how each wait ended; the test's other thread sends a pose to the host
// while the host waits long, and the host forwards it to the viewer in the next pass.
class RecordingClock final : public LoopClock {
public:
    struct Wait {
        std::int64_t asked_ns;
        std::int64_t took_ns;
    };
    std::int64_t now_ns() override { return real_.now_ns(); }
    void sleep_ns(std::int64_t duration_ns) override { real_.sleep_ns(duration_ns); }
    void wait_for_network_ns(SessionTransport& transport, std::int64_t duration_ns) override {
        const std::int64_t start = real_.now_ns();
        if (duration_ns >= 20 * kMs && armed) long_wait_started.store(true);
        real_.wait_for_network_ns(transport, duration_ns);
        waits.push_back({duration_ns, real_.now_ns() - start});
        long_wait_started.store(false);
    }

    bool armed = false;
    std::atomic<bool> long_wait_started{false};
    std::vector<Wait> waits;

private:
    SystemLoopClock real_;
};

TEST(LoopWait, ADatagramEndsTheWaitAndIsRelayedInTheNextPass) {
    RecordingClock clock;
    WaitBridge host(true, clock, 0, "host-identity-wait-03");
    SessionTransport sender(testing::loop_bridge_config("client-identity-wait-03"));
    SessionTransport viewer(testing::loop_bridge_config("client-identity-wait-04"));
    ASSERT_TRUE(sender.open_client("127.0.0.1", host.transport->local_port()));
    ASSERT_TRUE(viewer.open_client("127.0.0.1", host.transport->local_port()));
    for (int i = 0; i < 400 && !(sender.session_established() && viewer.session_established() &&
                                 host.loop->participants() == 3);
         ++i) {
        host.pass();
        sender.poll(0);
        viewer.poll(0);
    }
    ASSERT_TRUE(sender.session_established() && viewer.session_established());

    std::atomic<bool> done{false};
    std::thread clients([&] {
        bool sent = false;
        while (!done.load()) {
            if (!sent && clock.long_wait_started.load()) {
                const std::string pose = pose_text(1, 10);
                sent = sender.send_movement(1, 42, pose.substr(0, pose.size() - 1), 0, true);
                sender.flush();
            }
            sender.poll(1);
            viewer.poll(1);
        }
    });
    clock.armed = true;
    std::optional<std::size_t> forwarded_after;
    for (int i = 0; i < 200 && !forwarded_after; ++i) {
        host.pass();
        if (host.loop->counters().movement_forwarded == 1) forwarded_after = clock.waits.size();
    }
    done.store(true);
    clients.join();
    ASSERT_TRUE(forwarded_after.has_value());
    // The pass that forwarded it (its own wait is the last recorded) followed a wait the datagram
    // cut short.
    ASSERT_GE(*forwarded_after, 2u);
    const RecordingClock::Wait& cut = clock.waits[*forwarded_after - 2];
    EXPECT_GE(cut.asked_ns, 20 * kMs);
    EXPECT_LT(cut.took_ns, cut.asked_ns);
}

// From stop.request appearing to the stop takes at most the
// longest wait, one pass, with the watch and with no watch at all.
TEST(LoopWait, StopRequestIsObeyedInThePassAfterItAppears) {
    struct Case {
        const char* what;
        bool watched;
    };
    for (const Case& c : {Case{"directory watch", true}, Case{"no watch, looked for every pass", false}}) {
        SCOPED_TRACE(c.what);
        DrivenLoopClock clock;
        std::unique_ptr<platform::DirectoryWatch> watch;
        auto changes = [&](const std::filesystem::path& dir) -> std::function<platform::DirectoryChanges()> {
            if (!c.watched) return {};
            watch = std::make_unique<platform::DirectoryWatch>(dir);
            EXPECT_TRUE(watch->watching());
            return [&watch] { return watch->take_changes(); };
        };
        WaitBridge host(true, clock, 0, "host-identity-wait-05", changes);
        for (int i = 0; i < 5; ++i) host.pass();
        clock.advance_ns(20 * kMs);  // appears in the middle of a wait
        const std::int64_t appeared = clock.now_ns();
        host.run.write("stop.request", "");
        while (host.running) host.pass();
        EXPECT_LE(clock.now_ns() - appeared, kPickupIntervalNs);
        EXPECT_EQ(host.loop->stop_reason(), "requested");
    }
}

TEST(LoopWait, StopRequestAndTheGamesFilesAreLookedAtOnlyWhenTheDirectorySaysTheyChanged) {
    DrivenLoopClock clock;
    HandChanges changes;
    WaitBridge host(true, clock, 0, "host-identity-wait-06",
                    [&](const std::filesystem::path&) { return changes.source(); });
    host.run.write("local-pose.tsv", pose_text(1, 10));
    host.pass();  // everything is read once at the start
    EXPECT_EQ(host.loop->counters().sent, 1u);

    // Unreported, neither the new pose nor the stop request is seen, and nothing is opened.
    const std::uint64_t reads = host.loop->run_files().reads();
    host.run.write("local-pose.tsv", pose_text(2, 20));
    host.run.write("stop.request", "");
    for (int i = 0; i < 10; ++i) host.pass();
    EXPECT_TRUE(host.running);
    EXPECT_EQ(host.loop->counters().sent, 1u);
    EXPECT_EQ(host.loop->run_files().reads(), reads);

    changes.pending.add("local-pose.tsv");
    host.pass();
    EXPECT_EQ(host.loop->counters().sent, 2u);
    EXPECT_EQ(host.loop->run_files().reads(), reads + 1);

    changes.pending.add("stop.request");
    host.pass();
    EXPECT_FALSE(host.running);
}

TEST(LoopWait, AFileWrittenIntoAWatchedRunDirectoryIsPickedUpAtTheNextPickup) {
    DrivenLoopClock clock;
    std::unique_ptr<platform::DirectoryWatch> watch;
    WaitBridge host(true, clock, 0, "host-identity-wait-07", [&](const std::filesystem::path& dir) {
        watch = std::make_unique<platform::DirectoryWatch>(dir);
        return std::function<platform::DirectoryChanges()>([&watch] { return watch->take_changes(); });
    });
    ASSERT_TRUE(watch->watching());
    for (int i = 0; i < 3; ++i) host.pass();
    for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
        host.run.write("local-pose.tsv", pose_text(sequence, 10.0 * static_cast<double>(sequence)));
        host.pass();
        EXPECT_EQ(host.loop->counters().sent, sequence);
    }
}

}  // namespace
}  // namespace tirramund::bridge
