// The adapter tick's order against a stand-in clan world: which worlds and threads it works for,
// how a new world ends the run, how an exception of a step (standard or not) ends it, and what runs
// every frame versus at most every 50 ms.

#include <thread>

#include "tests/native/support/adapter_world.hpp"
#include "native/tick/adapter_tick.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/guarded_memory.hpp"
#include "sim/characters/character.hpp"
#include "sim/image/weak_references.hpp"

namespace adapter_test {
namespace {

class AdapterCycleTest : public AdapterWorld {
protected:
    // Active, with member 12 a puppet of player 2 standing at (700, 0, 100).
    void SetUp() override {
        AdapterWorld::SetUp();
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
        records({pose(2, 1, kRemote, 700, 0, 100)});
        frames(4);
        ASSERT_EQ(leases(), 1u);
    }
};

TEST_F(AdapterCycleTest, ActiveStatusTextNamesTheSessionAndThePuppet) {
    EXPECT_EQ(field("local_member"), "11");
    EXPECT_EQ(field("leases"), "1");
    EXPECT_EQ(field("clan"), std::to_string(clan()));
    EXPECT_EQ(field("gameplayer"), std::to_string(game_player()));
    EXPECT_EQ(field("local_actor"), std::to_string(actor(kPlayed)));
    EXPECT_EQ(field("position"), "0,0,100");
    EXPECT_EQ(field("held_key"), "-");
    EXPECT_EQ(field("remote_12"), "700,0,100");
    EXPECT_EQ(field("remote_target_12"), "700,0,100");
    EXPECT_EQ(field("remote_state_12"), "actor_tick:0,movement_tick:0,logic:0");
    EXPECT_EQ(field("wrong_thread"), "0");
}

TEST_F(AdapterCycleTest, PreviewWorldTickingInTheSameFrameChangesNothing) {
    sim::World preview(image_, objects_);
    const std::uint64_t sent = counters().sent;
    const std::string before = status();
    for (int i = 0; i < 5; ++i) {
        g_now += 60 * kMs;
        native::world_tick_detour(preview.address(), sim::kLevelTickAll, 0.06f);
    }
    EXPECT_EQ(counters().sent, sent);
    EXPECT_EQ(status(), before);
    EXPECT_EQ(session().tick.world, world_.address());
    EXPECT_TRUE(running());
}

TEST_F(AdapterCycleTest, NewWorldEndsTheRunWithoutRestoringPuppets) {
    sim::World loaded(image_, objects_);
    loaded.make_current();
    g_now += 60 * kMs;
    native::world_tick_detour(loaded.address(), sim::kLevelTickAll, 0.06f);
    EXPECT_EQ(status(), "stopped\nreason=world_changed");
    EXPECT_FALSE(running());
    EXPECT_EQ(leases(), 0u);
    EXPECT_FALSE(sim::logic_enabled(actor(kRemote))) << "the puppet was dropped, not restored";
}

TEST_F(AdapterCycleTest, TickOnAnotherThreadOnlyCountsWrongThread) {
    const std::uint64_t sent = counters().sent;
    const std::uint64_t ticks = session().tick.ticks;
    const std::string before = status();
    native::module_state().stop_requested.store(true);
    g_now += 60 * kMs;
    std::thread([&] { native::adapter_tick(session(), world_.address()); }).join();
    EXPECT_EQ(session().tick.wrong_thread, 1u);
    EXPECT_EQ(session().tick.ticks, ticks + 1);
    EXPECT_EQ(counters().sent, sent);
    EXPECT_EQ(status(), before);
    EXPECT_TRUE(running()) << "not even a stop request is handled off the game thread";
}

TEST_F(AdapterCycleTest, ExceptionInTheRemoteStepPublishesItsMessageAfterStopAndRestore) {
    // Member 13's body can no longer finish a custom animation: taking its leases fails.
    sim::Character elder = member(kElder).body;
    tirramund::platform::guarded_write_value<std::uintptr_t>(
        elder.actor + native::layout::offsets::kCharacterCustomAnimation, 0);
    records({pose(2, 2, kRemote, 700, 0, 100), pose(3, 1, kElder, 0, 700, 100)});
    frames(4);
    EXPECT_EQ(status(), "ERROR: remote custom animation completion required");
    EXPECT_FALSE(running());
    EXPECT_EQ(leases(), 0u);
    EXPECT_TRUE(sim::logic_enabled(actor(kRemote))) << "the intact puppet was restored";
    EXPECT_TRUE(sim::actor_tick_enabled(actor(kRemote)));
}

// A game function that throws what is no std::exception, as foreign code might.
void TIRRAMUND_GAME_ABI throws_a_number() { throw 27; }

TEST_F(AdapterCycleTest, ExceptionOfAnotherKindEndsTheRunWithTheTickExceptionWithoutRestoring) {
    // The puppet's move, run every frame by the lease upkeep.
    image_.set_function_body(sim::GameFunctionId::move_actor, reinterpret_cast<void*>(&throws_a_number));
    frame();
    EXPECT_EQ(status(), native::kNativeTickException);
    EXPECT_FALSE(running());
    EXPECT_FALSE(sim::logic_enabled(actor(kRemote))) << "nothing is restored after an unknown exception";
}

TEST_F(AdapterCycleTest, TicksTenMillisecondsApartAfterAFullCycleRunOnlyThePerFrameSteps) {
    g_now += 60 * kMs;
    frame(0);  // a full cycle now
    const std::uint64_t sent = counters().sent;
    const std::uint64_t applied = counters().applied;
    const std::string before = status();
    frame(10);
    frame(10);
    EXPECT_EQ(counters().sent, sent) << "no full cycle";
    EXPECT_EQ(status(), before);
    EXPECT_EQ(counters().applied, applied + 2) << "lease upkeep moved the puppet in each frame";
    frame(31);
    EXPECT_EQ(counters().sent, sent + 1) << "50 ms after the last full cycle";
}

TEST_F(AdapterCycleTest, StopRestoresEveryPuppet) {
    native::module_state().stop_requested.store(true);
    frame();
    EXPECT_EQ(status(), "stopped\nrestored=1/1\nkeys_released=1");
    EXPECT_TRUE(sim::logic_enabled(actor(kRemote)));
    EXPECT_TRUE(sim::actor_tick_enabled(actor(kRemote)));
    EXPECT_TRUE(sim::component_tick_enabled(member(kRemote).body.movement));
}

TEST_F(AdapterCycleTest, StopWithAPuppetThatCannotBeRestoredCountsIt) {
    records({pose(2, 2, kRemote, 700, 0, 100), pose(3, 1, kElder, 0, 700, 100)});
    frames(4);
    ASSERT_EQ(leases(), 2u);
    tirramund::platform::guarded_write_value<std::uintptr_t>(
        actor(kElder) + native::layout::offsets::kCharacterCustomAnimation, 0);
    native::module_state().stop_requested.store(true);
    frame();
    EXPECT_EQ(status(), "stopped\nrestored=1/2\nkeys_released=1");
}

// The bridge takes a local pose only above the last sequence it read, so a new run (another save, a
// restart after an error) goes on above the poses of the run before, while sent counts its own.
TEST_F(AdapterCycleTest, ANewRunsPosesGoOnAboveTheLastRunsSequence) {
    const auto sequence = [] {
        const std::string line = published_pose_line();
        return line.empty() ? 0 : std::stoull(line.substr(0, line.find('\t')));
    };
    const std::uint64_t last = sequence();
    ASSERT_GT(last, 1u);
    native::module_state().stop_requested.store(true);
    frame();
    ASSERT_FALSE(running());
    start(0);
    frames_until("active");
    ASSERT_EQ(first_line(), "active") << status();
    EXPECT_EQ(field("sent"), "1");
    EXPECT_EQ(sequence(), last + 1);
}

TEST_F(AdapterCycleTest, GamePlayerLeavingTheClanEndsTheRun) {
    sim::World other(image_, objects_);
    tirramund::sim::put_weak_reference(game_player() + native::layout::offsets::kGamePlayerClan, other.address());
    frame();
    EXPECT_EQ(status(), "stopped\nreason=clan_changed");
    EXPECT_FALSE(running());
}

}  // namespace
}  // namespace adapter_test
