// The bot step in the running adapter against the stand-in's clan: members marked as bots are asked
// to follow the local player and walk after it, their states, positions and hands show in the status
// text, and the gathering task runs on a listed resource with its 10 s run and 30 s rest.

#include <mutex>
#include <string>
#include <vector>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/bot_resources.hpp"
#include "sim/bots/bots.hpp"

namespace adapter_test {
namespace {

constexpr std::int64_t kSecondMs = 1000;

class AdapterBotsTest : public AdapterWorld {
protected:
    void SetUp() override {
        // Taken before the base SetUp starts the session, because the frames that bring it to
        // active already advance the clock.
        started_ns_ = g_now.load();
        AdapterWorld::SetUp();
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
    }
    // Members and resources are replaced together under one lock; leaving out the second argument
    // clears the resources.
    void bots(std::vector<std::uint32_t> members, std::vector<tirramund::exchange::BotResource> resources = {}) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.bots = std::move(members);
        shared.bot_resources = std::move(resources);
    }
    // Frames covering the given milliseconds of the test's clock, 50 ms apart (one full cycle each).
    void play_ms(std::int64_t ms) { frames(static_cast<int>(ms / 50), 50); }
    // Plays 50 ms cycles until the bot task reads text (at most a minute); the time it took in ms.
    double ms_until_task(const std::string& text) {
        const std::int64_t from = g_now.load();
        // 1200 frames of 50 ms make the minute. The text is checked before each frame, so a task
        // that already matches takes 0 ms, and running out of frames fails the check below.
        for (int i = 0; i < 1200 && field("bot_task") != text; ++i) frame(50);
        EXPECT_EQ(field("bot_task"), text);
        return static_cast<double>((g_now.load() - from) / kMs);
    }
    std::uintptr_t member_object(std::uint32_t id) const { return member(id).entry.member_object; }
    // Carries the object and its class, not the target; the target is what the clan's pickup is
    // compared with later.
    tirramund::exchange::BotResource resource(const std::string& name, const sim::Resource& r) const {
        return {name, r.object, r.class_object};
    }
    std::int64_t started_ns_ = 0;
};

TEST_F(AdapterBotsTest, BotsAreAskedOnceAndFollowThePlayer) {
    // The elder never answers the request, which separates being asked from actually following.
    sim::set_ignores_follow(member_object(kElder), true);
    // Mixes the played member, two adults, a child and an id that is not in the save, to get a
    // state for each.
    bots({kPlayed, kRemote, kElder, kChild, 99});
    frame(50);
    EXPECT_EQ(field("bot_11"), "player");
    EXPECT_EQ(field("bot_12"), "following");
    EXPECT_EQ(field("bot_13"), "requested");
    EXPECT_EQ(field("bot_14"), "unavailable") << "a child";
    EXPECT_EQ(field("bot_99"), "unavailable") << "no such member";
    EXPECT_EQ(field("bot_position_12"), "600,0,100");
    EXPECT_EQ(field("bot_hands_12"), "0,0");
    EXPECT_EQ(field("bot_capabilities"), "gather_v1");
    // The second cycle moves the elder from requested to waiting; the counters further down prove
    // that no second request was sent.
    frame(50);
    EXPECT_EQ(field("bot_13"), "waiting") << "asked once";
    play_ms(3 * kSecondMs);
    EXPECT_EQ(sim::follow_requests(member_object(kRemote)), 1u) << "a following bot is never asked again";
    EXPECT_EQ(sim::follow_requests(member_object(kElder)), 1u);
    EXPECT_LT(location(kRemote).x, 600.0f - 200.0f) << "the bot walks after the player";
    EXPECT_EQ(location(kElder).y, 600.0f) << "the one ignoring it stays";
}

TEST_F(AdapterBotsTest, ARemotePlayerKeepsTheGroupFromGathering) {
    const sim::Resource wood = sim::create_resource(objects_);
    bots({kRemote}, {resource("wood", wood)});
    // Player 2 plays the elder, who is not a bot; one such player is enough to block the whole
    // group.
    records({pose(2, 1, kElder, 0, 600, 100)});
    // 10 s is beyond the 8 s start delay, so the delay cannot be what prevents the pickup.
    play_ms(10 * kSecondMs);
    EXPECT_EQ(field("bot_task"), "waiting_exclusive_group");
    EXPECT_EQ(sim::pickup_starts(clan()), 0u);
}

TEST_F(AdapterBotsTest, APuppetKeptWithoutPosesStillKeepsTheGroupFromGathering) {
    const sim::Resource wood = sim::create_resource(objects_);
    bots({kRemote}, {resource("wood", wood)});
    records({pose(2, 1, kElder, 0, 600, 100)});
    play_ms(500);
    ASSERT_EQ(leases(), 1u);
    records({});  // the player's poses stop; the bridge names no owners, so its puppet stays 30 s
    // Long enough to pass the start delay, but short of the 30 s for which the puppet is kept.
    play_ms(20 * kSecondMs);
    EXPECT_EQ(leases(), 1u);
    EXPECT_EQ(field("bot_task"), "waiting_exclusive_group");
    EXPECT_EQ(sim::pickup_starts(clan()), 0u);
    ms_until_task("pickup:wood");
    EXPECT_EQ(leases(), 0u) << "gathering starts once the puppet is let go";
}

TEST_F(AdapterBotsTest, GatheringAlternatesResourcesTenSecondsOnThirtyOff) {
    const sim::Resource wood = sim::create_resource(objects_);
    const sim::Resource stone = sim::create_resource(objects_);
    bots({kRemote}, {resource("wood", wood), resource("stone", stone)});
    ms_until_task("pickup:wood");
    // The clock counts nanoseconds: 8 * 1000 * 1,000,000 is 8 s.
    EXPECT_GE(g_now.load() - started_ns_, 8 * kSecondMs * kMs) << "8 s after the start at the earliest";
    EXPECT_EQ(sim::pickup_target(clan()), wood.target);
    // The tolerance of 50 ms is one cycle, the finest step at which the helper can see a change.
    EXPECT_NEAR(ms_until_task("cooldown"), 10.0 * kSecondMs, 50);
    EXPECT_EQ(sim::pickup_target(clan()), 0u);
    EXPECT_NEAR(ms_until_task("pickup:stone"), 30.0 * kSecondMs, 50);
    EXPECT_EQ(sim::pickup_target(clan()), stone.target);
    EXPECT_NEAR(ms_until_task("cooldown"), 10.0 * kSecondMs, 50);
    // After the last resource the turn goes back to the first, which makes three starts in all:
    // wood, stone, wood.
    EXPECT_NEAR(ms_until_task("pickup:wood"), 30.0 * kSecondMs, 50);
    EXPECT_EQ(sim::pickup_starts(clan()), 3u);
}

TEST_F(AdapterBotsTest, ResourceOfAnotherClassIsUnavailable) {
    const sim::Resource wood = sim::create_resource(objects_);
    // The object is the real one; only the class address is off by 8, so the mismatch alone must
    // rule it out.
    bots({kRemote}, {{"wood", wood.object, wood.class_object + 8}});
    play_ms(9 * kSecondMs);
    EXPECT_EQ(field("bot_task"), "resource_unavailable");
    EXPECT_EQ(sim::pickup_starts(clan()), 0u);
}

TEST_F(AdapterBotsTest, BotsHoldingBothHandsFullDoNotGather) {
    const sim::Resource wood = sim::create_resource(objects_);
    // Both hands, 0 and 1, are filled.
    sim::put_in_hand(actor(kRemote), 0, wood.target);
    sim::put_in_hand(actor(kRemote), 1, wood.target);
    bots({kRemote}, {resource("wood", wood)});
    play_ms(10 * kSecondMs);
    EXPECT_EQ(field("bot_hands_12"), std::to_string(wood.target) + "," + std::to_string(wood.target));
    EXPECT_EQ(field("bot_task"), "waiting");
    EXPECT_EQ(sim::pickup_starts(clan()), 0u);
}

TEST_F(AdapterBotsTest, StopEndsARunningPickup) {
    const sim::Resource wood = sim::create_resource(objects_);
    bots({kRemote}, {resource("wood", wood)});
    // 9 s falls after the 8 s delay and well inside the 10 s run, so the stop meets a pickup in
    // progress.
    play_ms(9 * kSecondMs);
    ASSERT_EQ(field("bot_task"), "pickup:wood");
    native::module_state().stop_requested.store(true);
    // The request is handled in the next tick, which must end the pickup once and clear its target
    // as well as stop the adapter.
    frame(50);
    EXPECT_FALSE(running());
    EXPECT_EQ(sim::pickup_stops(clan()), 1u);
    EXPECT_EQ(sim::pickup_target(clan()), 0u);
}

}  // namespace
}  // namespace adapter_test
