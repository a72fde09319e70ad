// Remote players against a stand-in clan world: sequences, snapping and interpolation, the shorter
// turn, lease keeping and expiry with and without owners, a replaced actor, and the nameplates.

#include <cmath>

#include "tests/native/support/adapter_world.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/guarded_memory.hpp"
#include "sim/characters/character.hpp"
#include "sim/players/hud.hpp"

namespace adapter_test {
namespace {

class AdapterRemoteTest : public AdapterWorld {
protected:
    void SetUp() override {
        AdapterWorld::SetUp();
        frames_until("active");
        // A fatal failure during set-up keeps the test body from running, so the tests may take an
        // active run for granted.
        ASSERT_EQ(first_line(), "active") << status();
        // A full cycle is due at the next frame.
        g_now += 60 * kMs;
    }
    float x_of(std::uint32_t id) const { return location(id).x; }
};

// The counter counts records that were applied, not records that were posted. The repeat of
// sequence 5 carries x 900 instead of 700, so an unmoved puppet shows that the sequence alone
// decides, whatever the pose says.
TEST_F(AdapterRemoteTest, RecordWithAnAlreadyAppliedSequenceIsIgnored) {
    records({pose(2, 5, kRemote, 700, 0, 100)});
    frame();
    EXPECT_EQ(counters().received_snapshots, 1u);
    records({pose(2, 5, kRemote, 900, 0, 100)});
    frames(10);
    EXPECT_EQ(counters().received_snapshots, 1u);
    EXPECT_FLOAT_EQ(x_of(kRemote), 700.0f);
    records({pose(2, 4, kRemote, 900, 0, 100)});
    frames(10);
    EXPECT_EQ(counters().received_snapshots, 1u) << "an older sequence neither";
}

// The two later moves lie on either side of a 1000 unit limit: 999 units are interpolated and
// leave the snap counter at 1, 1001 units snap and raise it to 2.
TEST_F(AdapterRemoteTest, FirstRecordSnapsNearOnesInterpolateFarOnesSnapAgain) {
    records({pose(2, 1, kRemote, 1000, 0, 100)});
    frame(0);
    EXPECT_EQ(counters().snap_corrections, 1u);
    EXPECT_FLOAT_EQ(x_of(kRemote), 1000.0f) << "the first record snaps at once";

    records({pose(2, 2, kRemote, 1999, 0, 100)});  // 999 units on
    // Moving the clock by hand makes the full cycle due, and the frame of 0 ms then starts the
    // interpolation at this very instant. The next frame of 50 ms is therefore exactly half of the
    // 100 ms: 1000 + 999 / 2 = 1499.5.
    g_now += 60 * kMs;
    frame(0);
    EXPECT_EQ(counters().snap_corrections, 1u);
    frame(50);
    EXPECT_NEAR(x_of(kRemote), 1499.5f, 0.5f) << "halfway after 50 ms";
    frame(50);
    EXPECT_FLOAT_EQ(x_of(kRemote), 1999.0f) << "there after 100 ms";
    // One more frame past the end shows that the puppet stops at its target instead of running on
    // beyond it.
    frame(50);
    EXPECT_FLOAT_EQ(x_of(kRemote), 1999.0f);

    records({pose(2, 3, kRemote, 3000, 0, 100)});  // 1001 units on
    g_now += 60 * kMs;
    frame(0);
    EXPECT_EQ(counters().snap_corrections, 2u);
    EXPECT_FLOAT_EQ(x_of(kRemote), 3000.0f);
}

// Plain interpolation of the numbers would turn 340 degrees by way of 0. The shorter turn goes
// from 170 up through 180, which is the same heading as -180, and on to -170.
TEST_F(AdapterRemoteTest, YawFrom170ToMinus170TurnsTwentyDegrees) {
    records({pose(2, 1, kRemote, 700, 0, 100, 170)});
    frame(0);
    records({pose(2, 2, kRemote, 700, 0, 100, -170)});
    g_now += 60 * kMs;
    frame(0);
    frame(50);
    const float yaw = sim::actor_rotation(actor(kRemote)).yaw;
    // The absolute value is compared because the halfway heading may be read back as 180 or as
    // -180.
    EXPECT_NEAR(std::fabs(yaw), 180.0f, 0.1f) << "halfway is 180, not 0";
    frame(50);
    EXPECT_NEAR(sim::actor_rotation(actor(kRemote)).yaw, -170.0f, 0.1f);
}

// No owner list is given here, so the long limit applies. The record stays posted, but its
// sequence is not new and does not count as a sign of life.
TEST_F(AdapterRemoteTest, SilentPuppetKeepsItsLeases30SecondsWithoutOwners) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    ASSERT_EQ(leases(), 1u);
    frames(299, 100);  // 29.9 s more
    EXPECT_EQ(leases(), 1u);
    EXPECT_FALSE(sim::logic_enabled(actor(kRemote)));
    // These frames take the silence from 29.9 s to 30.2 s, across the limit.
    frames(3, 100);
    EXPECT_EQ(leases(), 0u);
    EXPECT_TRUE(sim::logic_enabled(actor(kRemote))) << "restored when let go";
    EXPECT_TRUE(sim::actor_tick_enabled(actor(kRemote)));
}

// A valid owner list that leaves the puppet out shortens the limit to 2 s: it is still held after
// 1.9 s and gone after 2.2 s.
TEST_F(AdapterRemoteTest, SilentPuppetNotAmongValidOwnersIsLetGoAfterTwoSeconds) {
    owners({kElder}, true);
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    frames(19, 100);
    EXPECT_EQ(leases(), 1u);
    frames(3, 100);
    EXPECT_EQ(leases(), 0u);
}

// The 40 s of silence outlast both the 2 s and the 30 s limit, so being named as an owner is what
// keeps the puppet.
TEST_F(AdapterRemoteTest, SilentPuppetAmongValidOwnersIsKept) {
    owners({kRemote}, true);
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    frames(400, 100);
    EXPECT_EQ(leases(), 1u);
}

TEST_F(AdapterRemoteTest, ReplacedActorIsDroppedNextFrameAndRecreatedByTheNextRecord) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    // The two addresses must differ, or the later check of the entry's actor could not tell the
    // new body from the old one.
    const std::uintptr_t old_actor = actor(kRemote);
    clan_world().replace_body(kRemote);
    const std::uintptr_t new_actor = actor(kRemote);
    ASSERT_NE(old_actor, new_actor);
    // Ten milliseconds are too short for a full cycle, so the drop is seen before the posted
    // record can create the puppet again.
    frame(10);
    EXPECT_EQ(leases(), 0u) << "dropped in the next frame";
    g_now += 60 * kMs;
    frame(0);
    ASSERT_EQ(leases(), 1u) << "the same record, forgotten with the old entry, applies again";
    EXPECT_EQ(session().remote.entries.at(kRemote).actor, new_actor);
    EXPECT_FALSE(sim::logic_enabled(new_actor));
}

TEST_F(AdapterRemoteTest, ReplacedActorWithAnUnusableRosterEndsTheRunWithTheRosterError) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    clan_world().replace_body(kRemote);
    // The roster's end no longer falls on an entry boundary (the stand-in's own reads still work).
    const std::uintptr_t end = clan() + native::layout::offsets::kClanRoster + native::layout::offsets::kListEnd;
    std::uintptr_t old_end = 0;
    tirramund::platform::guarded_read_value(end, old_end);
    // Roster entries are 24 bytes long, so an end moved by 8 bytes leaves a span that is not a
    // whole number of entries.
    tirramund::platform::guarded_write_value(end, old_end + 8);
    frame(10);  // lease upkeep only, no full cycle
    EXPECT_EQ(status(), "ERROR: bounded clan roster required");
    EXPECT_FALSE(running());
    // The true end goes back before the fixture is torn down.
    tirramund::platform::guarded_write_value(end, old_end);
}

// The played member's body belongs to the local player. Its record takes no lease and is not
// counted as applied either.
TEST_F(AdapterRemoteTest, RecordOfTheLocalMemberIsSkipped) {
    records({pose(2, 1, kPlayed, 700, 0, 100)});
    frame();
    EXPECT_EQ(leases(), 0u);
    EXPECT_EQ(counters().received_snapshots, 0u);
}

// Each puppet's remote_ lines, in member ID order and in their own order, halfway through an
// interpolation: the visual values it carries, where it stands, its target and the interpolated place.
TEST_F(AdapterRemoteTest, StatusLinesReportEachPuppetInMemberOrder) {
    tirramund::exchange::PoseExtension visual;
    visual.float_a = 120.5;
    visual.state = 3;
    visual.count_c = 2;
    visual.count_d = 4;
    visual.flag_e = 1;
    visual.float_b = 1.25;
    visual.flag_f = 1;
    auto remote = [&](std::uint64_t sequence, double x) {
        auto record = pose(2, sequence, kRemote, x, 0, 100);
        record.pose.extension = visual;
        return record;
    };
    // This record is posted twice with sequence 1. The second time it is no longer new, so the
    // elder stays at 0,700,100 while the other puppet moves.
    const auto elder = pose(3, 1, kElder, 0, 700, 100);
    records({elder, remote(1, 700)});  // list order is not member order
    frame();
    records({elder, remote(2, 800)});  // 100 units on: interpolated
    g_now += 60 * kMs;
    frame(0);
    frame(50);  // the next full cycle, halfway
    ASSERT_EQ(leases(), 2u) << status();
    EXPECT_EQ(field("remote_visual_12"), "120.5,3,2,4,1,1.25");
    EXPECT_EQ(field("remote_target_12"), "800,0,100");
    EXPECT_EQ(field("remote_interp_12"), "750,0,100");
    EXPECT_EQ(field("remote_12"), "750,0,100");
    EXPECT_EQ(field("remote_state_12"), "actor_tick:0,movement_tick:0,logic:0");
    EXPECT_EQ(field("remote_13"), "0,700,100");
    EXPECT_TRUE(field("remote_visual_13").empty()) << "no extension, no visual line";

    const std::string text = status();
    // The position carries over from one member to the next, so the loop also proves that the
    // lines of 12 come before those of 13. The newline in front and the equals sign behind make
    // the search match whole keys.
    std::size_t last = 0;
    for (const std::string member : {"12", "13"}) {
        for (const std::string prefix : {"remote_bones_", "hands_", "carried_children_", "remote_animation_updates_",
                                         "remote_visual_", "remote_", "remote_target_", "remote_interp_",
                                         "remote_state_"}) {
            if (member == "13" && prefix == "remote_visual_") continue;
            const std::size_t at = text.find("\n" + prefix + member + "=");
            ASSERT_NE(at, std::string::npos) << prefix << member;
            EXPECT_GT(at, last) << prefix << member << " out of order";
            last = at;
        }
    }
}

class AdapterNameplateTest : public AdapterRemoteTest {
protected:
    void SetUp() override {
        AdapterRemoteTest::SetUp();
        nameplate(kRemote, u"Bodvar");
    }
    // Texts drawn in the last frame that read name.
    std::size_t drawn(const std::string& name) {
        std::size_t count = 0;
        // A comparison adds 0 or 1, and the text must match in full. A name drawn with its shadow
        // counts as 2.
        for (const sim::DrawnText& text : clan_world().hud_recording().frame_texts()) count += text.text == name;
        return count;
    }
};

TEST_F(AdapterNameplateTest, NearFreshPuppetGetsItsNameWithAShadow) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    frame();
    EXPECT_EQ(drawn("Bodvar"), 2u);
    const auto texts = clan_world().hud_recording().frame_texts();
    ASSERT_GE(texts.size(), 2u);
    // The shadow has to be drawn before the name, so that the name lies on top of it.
    EXPECT_FLOAT_EQ(texts[texts.size() - 2].x, texts.back().x + 1) << "the shadow first, one pixel off";
    EXPECT_FLOAT_EQ(texts.back().red, 1.0f);
    EXPECT_FLOAT_EQ(texts.back().scale, 1.1f);
    EXPECT_GE(counters().nameplates_drawn, 2u);
}

TEST_F(AdapterNameplateTest, FarPuppetGetsNoName) {
    records({pose(2, 1, kRemote, 3001, 0, 100)});
    frame();
    frame();
    EXPECT_EQ(drawn("Bodvar"), 0u);
    // Two units are interpolated, not snapped, so the puppet needs later frames to come inside the
    // limit.
    records({pose(2, 2, kRemote, 2999, 0, 100)});
    g_now += 60 * kMs;
    frame(0);
    frames(8);
    EXPECT_EQ(drawn("Bodvar"), 2u) << "just inside 3000 units";
}

TEST_F(AdapterNameplateTest, NameCrossingTheCanvasEdgeIsNotDrawn) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    frame();
    ASSERT_EQ(drawn("Bodvar"), 2u);
    // The canvas height is the one thing that changes, so the missing name is due to the edge and
    // not to distance or silence.
    sim::set_canvas_size(clan_world().hud(), 1920.0f, 10.0f);
    frame();
    EXPECT_EQ(drawn("Bodvar"), 0u);
}

// The name goes between 2.9 s and 3.1 s of silence, long before the 30 s after which the lease
// itself would end.
TEST_F(AdapterNameplateTest, PuppetSilentForThreeSecondsGetsNoName) {
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frame();
    frames(29, 100);
    EXPECT_EQ(drawn("Bodvar"), 2u);
    frames(2, 100);
    EXPECT_EQ(drawn("Bodvar"), 0u);
    EXPECT_EQ(leases(), 1u) << "still a puppet, only without a name";
}

}  // namespace
}  // namespace adapter_test
