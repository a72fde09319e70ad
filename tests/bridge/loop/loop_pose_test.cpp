/*
 * Checks how a player's pose passes through the loop: when two poses count as different, when a
 * local sample is due, how sequences are shifted, and what snapshot text gives back.
 * LocalPoseState is driven by take, then send_due, then mark_sent, with the time passed in, so no
 * test has to sleep. The snapshot tests build or spell out tab-separated text and read it for a
 * given own player against the table already held.
 */
#include <gtest/gtest.h>

#include "bridge/loop/loop_sequence_offset.hpp"
#include "bridge/loop/loop_snapshot.hpp"
#include "bridge/loop/pose_relay.hpp"
#include "exchange/pose_line.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// Member and the last two coordinates stay fixed, so two results differ only in sequence, x and
// yaw. The snapshot texts below spell out the same 42, 20 and 30.
exchange::PoseLine pose(std::uint64_t sequence, double x = 10, double yaw = 0) {
    exchange::PoseLine line;
    line.sequence = sequence;
    line.member = 42;
    line.location = {x, 20, 30};
    line.rotation = {0, yaw, 0};
    return line;
}

exchange::PoseLine with_extension(exchange::PoseLine line) {
    line.extension = exchange::PoseExtension{};
    line.extension->float_a = 50;
    line.extension->float_b = 1;
    return line;
}

TEST(PoseDifference, ThresholdsAndWrapping) {
    struct Case {
        const char* what;
        exchange::PoseLine other;
        bool differs;
    };
    // Yaw sits next to the half-turn boundary: -179.9 is 0.2 degrees away across it, -179.8 is
    // 0.3. A plain subtraction would give over 359 for both. Pitch starts at 0, so its limit is
    // tested without wrapping.
    const exchange::PoseLine base = pose(1, 10, 179.9);
    exchange::PoseLine member = base;
    member.member = 43;
    exchange::PoseLine reserved = base;
    reserved.reserved = 1;
    exchange::PoseLine pitch = base;
    pitch.rotation[0] = 0.25;
    exchange::PoseLine small_pitch = base;
    small_pitch.rotation[0] = 0.24;
    const Case cases[] = {
        {"sequence only", pose(9, 10, 179.9), false},
        {"moved 0.99", pose(1, 10.99, 179.9), false},
        {"moved exactly 1", pose(1, 11, 179.9), true},
        {"yaw 179.9 to -179.9", pose(1, 10, -179.9), false},
        {"yaw 179.9 to -179.8", pose(1, 10, -179.8), true},
        {"yaw a full turn", pose(1, 10, 179.9 + 720), false},
        {"member", member, true},
        {"reserved", reserved, true},
        {"pitch 0.25", pitch, true},
        {"pitch 0.24", small_pitch, false},
        {"extension appears", with_extension(base), true},
    };
    for (const Case& c : cases) EXPECT_EQ(poses_differ(base, c.other), c.differs) << c.what;
}

TEST(PoseDifference, ExtensionFields) {
    const exchange::PoseLine base = with_extension(pose(1));
    exchange::PoseLine a = base;
    a.extension->float_a += 0.009;
    EXPECT_FALSE(poses_differ(base, a));
    // Set from base again, not added to the 0.009 above, so the gap is 0.011 and not 0.020.
    a.extension->float_a = base.extension->float_a + 0.011;
    EXPECT_TRUE(poses_differ(base, a));
    exchange::PoseLine b = base;
    b.extension->float_b += 0.02;
    EXPECT_TRUE(poses_differ(base, b));
    exchange::PoseLine state = base;
    state.extension->state = 3;
    EXPECT_TRUE(poses_differ(base, state));
    exchange::PoseLine flag = base;
    flag.extension->flag_g = 1;
    EXPECT_TRUE(poses_differ(base, flag));
}

TEST(LocalPoseState, SmallChangesGoOutEvery500MsAndCountAsIdle) {
    LocalPoseState state;
    bool idle = false;
    std::int64_t now = 0;
    ASSERT_TRUE(state.take(pose(1), now, idle));
    EXPECT_FALSE(idle);
    ASSERT_TRUE(state.send_due(now));
    state.mark_sent(now);
    int sent = 1;
    int idle_count = 0;
    // New samples every 50 ms that move 0.1 units: under the thresholds.
    for (std::uint64_t sequence = 2; sequence <= 21; ++sequence) {
        now += 50 * kMs;
        // x runs from 10.02 to 10.21, so no sample is a full unit from the first pose at 10; only
        // elapsed time can make one due.
        ASSERT_TRUE(state.take(pose(sequence, 10 + 0.01 * static_cast<double>(sequence)), now, idle));
        if (idle) ++idle_count;
        if (state.send_due(now)) {
            state.mark_sent(now);
            ++sent;
        }
    }
    // 1 s of samples: sends at 0, 500 and 1000 ms; the other samples were held back.
    EXPECT_EQ(sent, 3);
    // The loop takes 20 samples, and the two at 500 and 1000 ms go out. take already reports those
    // two as not idle, before send_due is asked, so its answer depends on the time as well as the
    // distance.
    EXPECT_EQ(idle_count, 18);
    // An older or equal sequence is never taken.
    EXPECT_FALSE(state.take(pose(21, 500), now, idle));
    // Waiting past 500 ms is not enough by itself: sample 21 was already sent and the far pose was
    // refused, so nothing is left to send.
    EXPECT_FALSE(state.send_due(now + 600 * kMs));
}

TEST(LocalPoseState, ARealChangeGoesOutAtOnce) {
    LocalPoseState state;
    bool idle = false;
    state.take(pose(1), 0, idle);
    state.mark_sent(0);
    // Five units from the pose sent 10 ms earlier, which overrides the 500 ms spacing.
    state.take(pose(2, 15), 10 * kMs, idle);
    EXPECT_FALSE(idle);
    EXPECT_TRUE(state.send_due(10 * kMs));
}

TEST(SequenceOffset, ShiftsAboveTheWelcomeValueFromTheFirstSend) {
    SequenceOffset offset;
    offset.set_welcome_last(100);
    EXPECT_EQ(offset.shift(10), 101u);
    // The first shift fixes the offset: 100 + 1 - 10 = 91. Later sequences get the same 91, even
    // 500, which is above 100 already, so their order and gaps are kept.
    EXPECT_EQ(offset.offset(), 91u);
    EXPECT_EQ(offset.shift(11), 102u);
    EXPECT_EQ(offset.shift(500), 591u);
    SequenceOffset fresh;
    fresh.set_welcome_last(5);
    EXPECT_EQ(fresh.shift(10), 10u);
    SequenceOffset equal;
    // A first sequence equal to the welcome value still moves up by one, since the result must be
    // strictly greater.
    equal.set_welcome_last(10);
    EXPECT_EQ(equal.shift(10), 11u);
}

TEST(Snapshot, BuildsAndReadsBack) {
    RemotePoseTable poses;
    poses[1] = {pose(5, 1), false};
    poses[2] = {pose(7, 2), false};
    const exchange::MeteorSites sites{{"0a", 1}, {"ff", 2}};
    exchange::ClockLine clock{9, 42, 1234, true, false};
    const std::string lobby = "lobby\tworld-1\n";
    const std::string text = build_snapshot_text({3, &poses, lobby, &sites, &clock});
    EXPECT_EQ(text.substr(0, 10), "players\t3\n");
    // The lobby text goes in unchanged and brings its own line end; the clock's two booleans are
    // written as 1 and 0.
    EXPECT_NE(text.find("\nlobby\tworld-1\nmeteor\t0a\t1\nmeteor\tff\t2\nclock\t9\t42\t1234\t1\t0\n"),
              std::string::npos);

    const std::optional<SnapshotReading> reading = read_snapshot_text(text, 2, {});
    ASSERT_TRUE(reading);
    // Player 2 still counts here although its pose is dropped, because the number comes from the
    // head line.
    EXPECT_EQ(reading->participants, 3u);
    ASSERT_EQ(reading->poses.size(), 1u);  // the own player's pose is left out
    EXPECT_EQ(reading->poses.at(1).pose, pose(5, 1));
    EXPECT_EQ(reading->sites, sites);
    EXPECT_EQ(reading->clock, clock);
}

TEST(Snapshot, KeepsTheNewerPoseAndSkipsBadLines) {
    RemotePoseTable current;
    current[1] = {pose(9, 100), false};
    current[3] = {pose(4, 300), false};
    const std::string text =
        "players\t3\n1\t5\t42\t1\t20\t30\t0\t0\t0\t0\n3\t6\t42\t3\t20\t30\t0\t0\t0\t0\nnot a pose\n"
        "4\tbroken\nmember\t1\t1\t0\t2\t0\n";
    const std::optional<SnapshotReading> reading = read_snapshot_text(text, 2, current);
    ASSERT_TRUE(reading);
    // Lines that do not parse as poses add no entry and do not spoil the rest, so player 4 is
    // absent while 1 and 3 remain.
    ASSERT_EQ(reading->poses.size(), 2u);
    EXPECT_EQ(reading->poses.at(1).pose.sequence, 9u);  // the table's is newer
    EXPECT_EQ(reading->poses.at(3).pose.sequence, 6u);  // the snapshot's is newer
}

TEST(Snapshot, MoreThanFourPlayersOrABadHeadIsIgnored) {
    EXPECT_FALSE(read_snapshot_text("players\t5\n1\t5\t42\t1\t20\t30\t0\t0\t0\t0\n", 2, {}));
    EXPECT_FALSE(read_snapshot_text("people\t2\n", 2, {}));
    EXPECT_FALSE(read_snapshot_text("", 2, {}));
    // Four is the highest accepted count, and a head without any pose lines is a valid snapshot.
    // With five, the well-formed pose line above does not help: the whole text is refused.
    EXPECT_TRUE(read_snapshot_text("players\t4\n", 2, {}));
}

}  // namespace
}  // namespace tirramund::bridge
