// The clock step's rules against a scripted time cycle: when it publishes, when a client's clock is
// corrected, and how an intercepted sleep request becomes a shared sleep that the control record
// starts and ends.

#include "native/world/world_clock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/native/support/clock_controls.hpp"
#include "exchange/clock_line.hpp"

namespace {

namespace native = tirramund::native;
using tirramund::exchange::ClockControl;
using tirramund::exchange::ClockMode;

// The fake game never dereferences these addresses, so they only have to be non-zero and distinct.
// Tests write kTimeCycle + 8 when they mean some other object.
constexpr std::uintptr_t kClan = 0x1000;
constexpr std::uintptr_t kTimeCycle = 0x2000;
constexpr std::uint32_t kMember = 11;

// A time cycle that records what the step asked of the game.
struct ScriptedTimeCycle : native::TimeCycleGame {
    // Zero here plays a clan that has no time cycle yet.
    std::uintptr_t object = kTimeCycle;
    // Held in 64 bits although set_clock takes 32, so that a test can offer a clock value that
    // does not fit the published field.
    std::uint64_t clock = 1000;
    std::uint8_t valid = 1;
    bool readable = true;
    // Makes start_sleep, end_sleep and set_clock fail without recording anything. Lookups and
    // clock reads keep working, so a test can fail an action alone.
    bool faults = false;
    int resolves = 0;
    std::vector<native::SleepTarget> started;
    int ended = 0;
    std::vector<std::uint32_t> set;

    // The interface's methods are const, so the fake reaches its records through const_cast; that
    // is defined because the tests create the objects non-const. The count rises before the clan
    // is compared, so a lookup that finds nothing is counted too.
    std::uintptr_t resolve_time_cycle(std::uintptr_t clan) const override {
        ++const_cast<ScriptedTimeCycle*>(this)->resolves;
        return clan == kClan ? object : 0;
    }
    // Both outputs are filled even when the read reports failure. A step that ignored the return
    // value would therefore see a plausible clock, act on it and be caught by the test.
    bool read_clock(std::uintptr_t, std::uint64_t& value, std::uint8_t& is_valid) const override {
        value = clock;
        is_valid = valid;
        return readable;
    }
    bool start_sleep(std::uintptr_t, const native::SleepTarget& target) const override {
        if (faults) return false;
        const_cast<ScriptedTimeCycle*>(this)->started.push_back(target);
        return true;
    }
    bool end_sleep(std::uintptr_t) const override {
        if (faults) return false;
        ++const_cast<ScriptedTimeCycle*>(this)->ended;
        return true;
    }
    // The new value is also stored as the clock, so later reads see the correction. A test that
    // wants the clock to drift again has to assign clock itself.
    bool set_clock(std::uintptr_t, std::uint32_t value) const override {
        if (faults) return false;
        auto& self = *const_cast<ScriptedTimeCycle*>(this);
        self.set.push_back(value);
        self.clock = value;
        return true;
    }
};

using clock_controls::client;
using clock_controls::host;

class WorldClockTest : public ::testing::Test {
protected:
    // Runs one period and parses what it published. An empty result normally means that nothing
    // was published; text that does not parse also comes back empty, but fails the test through
    // the EXPECT first.
    std::optional<tirramund::exchange::ClockLine> step(const ClockControl& control) {
        const auto text = native::clock_step(state_, game_, control, kClan, kMember);
        if (!text) return std::nullopt;
        auto line = tirramund::exchange::parse_clock_line(*text);
        EXPECT_TRUE(line.has_value()) << *text;
        return line;
    }
    // The game's own sleep request, as the sleep request detour sees it.
    bool request_sleep(native::SleepTarget target, bool from_call_site = true) {
        // The target is a by-value parameter whose address ends with this call. The state must
        // therefore keep a copy, which the host test proves by finding 6.5 and 1.0 in a later
        // start.
        return native::intercept_sleep_request(state_, kTimeCycle, from_call_site, &target);
    }

    // Carries the request, the active sleep and the applied sequence from one step to the next, so
    // the order of the steps within a test matters. Each test gets a new one.
    native::WorldClockState state_;
    ScriptedTimeCycle game_;
};

TEST_F(WorldClockTest, ActsAtMostEvery250Milliseconds) {
    // Times are passed in nanoseconds. A fresh state is due at once, 249 ms later is too early,
    // and exactly 250 ms is enough. The refused call at 1249 must not restart the period, or 1250
    // would be only 1 ms after it.
    const std::int64_t ms = 1'000'000;
    EXPECT_TRUE(native::clock_step_due(state_, 1000 * ms));
    EXPECT_FALSE(native::clock_step_due(state_, 1249 * ms));
    EXPECT_TRUE(native::clock_step_due(state_, 1250 * ms));
}

TEST_F(WorldClockTest, WithoutControlAndSleepNothingIsPublishedOrRead) {
    EXPECT_FALSE(step(ClockControl{}));
    // Not even the lookup ran, so an idle step costs no access to game memory.
    EXPECT_EQ(game_.resolves, 0);
}

TEST_F(WorldClockTest, HostPublishesItsClockLineWithAGrowingSequence) {
    // As the tests below use them, the first flag of host() turns sleep sharing on and the second
    // reports that everyone consents. With both off, the step only publishes.
    const auto first = step(host(false, false));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sequence, 1u);
    EXPECT_EQ(first->member, kMember);
    EXPECT_EQ(first->clock_value, 1000u);
    EXPECT_FALSE(first->sleep_requested);
    game_.clock = 1040;
    const auto second = step(host(false, false));
    ASSERT_TRUE(second);
    // Sequences start at 1 and grow with each published line. Zero stays free to mean that there
    // is no host clock, which is how the client side treats it.
    EXPECT_EQ(second->sequence, 2u);
    EXPECT_EQ(second->clock_value, 1040u);
    EXPECT_TRUE(game_.set.empty()) << "the host's clock is never corrected";
}

TEST_F(WorldClockTest, UnusableTimeCycleMakesThePeriodDoNothing) {
    struct Case {
        const char* what;
        std::uintptr_t object;
        bool readable;
        std::uint8_t valid;
        std::uint64_t clock;
    };
    // Each case breaks one condition and leaves the others usable, so a failure points at that
    // condition. The last clock is 2^32, one more than the largest 32-bit value; cut down to 32
    // bits it would pass for 0.
    for (const Case& c : {Case{"no time cycle", 0, true, 1, 1000}, Case{"unreadable", kTimeCycle, false, 1, 1000},
                          Case{"not valid", kTimeCycle, true, 0, 1000},
                          Case{"beyond 32 bits", kTimeCycle, true, 1, 0x1'0000'0000ull}}) {
        native::WorldClockState state;
        ScriptedTimeCycle game;
        game.object = c.object;
        game.readable = c.readable;
        game.valid = c.valid;
        game.clock = c.clock;
        // The host value 5000 lies far outside the tolerance of a local 1000, so a step that
        // wrongly went on would show up as a recorded set_clock.
        EXPECT_FALSE(native::clock_step(state, game, client(5000, 1), kClan, kMember)) << c.what;
        EXPECT_TRUE(game.set.empty()) << c.what;
        // If the failed period used up sequence 1, the same host value would be ignored once the
        // time cycle became usable, and the client would stay wrong until the host published
        // again.
        EXPECT_EQ(state.last_applied_sequence, 0u) << c.what << ": the sequence is still to be applied";
    }
}

TEST_F(WorldClockTest, ClientClockIsCorrectedOnlyBeyondTheTolerance) {
    struct Case {
        const char* what;
        std::uint32_t local;
        std::uint32_t host;
        bool corrected;
    };
    // A difference of 15 is tolerated and 16 is corrected, in both directions. The last pair
    // guards the subtraction: in wrapping 32-bit arithmetic 0 and 0xFFFFFFFF are 1 apart, which
    // would pass as within tolerance.
    for (const Case& c : {Case{"15 behind", 1000, 1015, false}, Case{"16 behind", 1000, 1016, true},
                          Case{"15 ahead", 1015, 1000, false}, Case{"16 ahead", 1016, 1000, true},
                          Case{"far apart", 0, 0xFFFF'FFFF, true}}) {
        // Every case uses sequence 7, and a sequence is applied once, so a shared state would
        // correct in the first eligible case only.
        native::WorldClockState state;
        ScriptedTimeCycle game;
        game.clock = c.local;
        const auto text = native::clock_step(state, game, client(c.host, 7), kClan, kMember);
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(game.set.size(), c.corrected ? 1u : 0u) << c.what;
        const auto line = tirramund::exchange::parse_clock_line(*text);
        ASSERT_TRUE(line) << c.what;
        // The line carries the clock as it stands after the correction: 1016 in the second case,
        // but still 1000 in the first, where the host's 1015 was tolerated.
        EXPECT_EQ(line->clock_value, c.corrected ? c.host : c.local) << c.what << ": the published value";
    }
}

TEST_F(WorldClockTest, ClientIsCorrectedOnlyOnANewFreshHostClockSequence) {
    game_.clock = 1000;
    step(client(2000, 5));
    ASSERT_EQ(game_.set.size(), 1u);
    game_.clock = 1000;  // the game moved the clock back after the correction
    // The clocks are 1000 apart again, so only the repeated sequence can hold the correction back.
    step(client(2000, 5));
    EXPECT_EQ(game_.set.size(), 1u) << "the same sequence is applied once";

    // Sequence 6 is new but arrives stale. It must not be marked as applied, because the same
    // sequence has to work further down once it comes with a fresh host clock.
    ClockControl stale = client(3000, 6);
    stale.host_clock_fresh = false;
    step(stale);
    EXPECT_EQ(game_.set.size(), 1u) << "not fresh";
    step(client(3000, 0));
    EXPECT_EQ(game_.set.size(), 1u) << "sequence 0 is none";
    // Neither the stale record nor the zero one used up sequence 6, so now it corrects the clock
    // from 2000 to 3000.
    step(client(3000, 6));
    EXPECT_EQ(game_.set.size(), 2u);
}

TEST_F(WorldClockTest, ClientWhoseHostJustWokeUpIsCorrectedByEvenOneUnit) {
    game_.clock = 1000;
    // The third argument of client() says that the host sleeps. The state remembers this, and the
    // next step recognises waking as the change from true to false.
    step(client(1000, 1, true));
    game_.clock = 1001;
    // The local 1001 is 1 away from the host's 1000, far below the 16 that normally triggers a
    // correction. It is set all the same, because this is the first record after the host's sleep.
    step(client(1000, 2, false));
    ASSERT_EQ(game_.set.size(), 1u);
    EXPECT_EQ(game_.set[0], 1000u);
    game_.clock = 1001;
    step(client(1000, 3, false));
    EXPECT_EQ(game_.set.size(), 1u) << "once awake, the tolerance holds again";
    // The local clock is still 1001 here, since the step before tolerated it. The host wakes at
    // that same value, so the exact comparison finds no difference.
    step(client(1001, 4, true));
    step(client(1001, 5, false));
    EXPECT_EQ(game_.set.size(), 1u) << "waking up at the same value needs no correction";
}

TEST_F(WorldClockTest, SleepRequestIsInterceptedOnlyForTheGamesOwnCallWithSharingOn) {
    native::SleepTarget target{6.5f, 1.0f};
    EXPECT_FALSE(request_sleep(target)) << "sharing is off until a control record enables it";
    step(host(true, false));
    EXPECT_FALSE(request_sleep(target, false)) << "another caller";
    // The interception takes no game object, so it can only compare with the time cycle that an
    // earlier step stored in the state. That is why a step has to run before a request can be
    // taken over.
    EXPECT_FALSE(native::intercept_sleep_request(state_, kTimeCycle + 8, true, &target)) << "another object";
    EXPECT_FALSE(native::intercept_sleep_request(state_, kTimeCycle, true, nullptr)) << "no target";
    // None of the refused calls may leave a request behind, or a later step could start a sleep
    // that nobody asked for through the shared path.
    EXPECT_FALSE(state_.sleep_requested);
    EXPECT_TRUE(request_sleep(target));
    EXPECT_TRUE(state_.sleep_requested);
}

TEST_F(WorldClockTest, HostSleepsOnlyOnceEveryoneConsentsAndWithTheInterceptedTarget) {
    // Turns sharing on first; without this step the request below would not be intercepted.
    step(host(true, false));
    ASSERT_TRUE(request_sleep({6.5f, 1.0f}));
    auto line = step(host(true, false));
    EXPECT_TRUE(game_.started.empty()) << "waiting for consent";
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->sleep_requested);
    EXPECT_FALSE(line->sleep_active);

    // The start and the published flag belong to the same period: the line is built after the
    // sleep has begun, so it already reports it as active.
    line = step(host(true, true));
    ASSERT_EQ(game_.started.size(), 1u);
    EXPECT_EQ(game_.started[0], (native::SleepTarget{6.5f, 1.0f}));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->sleep_active);
    step(host(true, true));
    EXPECT_EQ(game_.started.size(), 1u) << "started once";

    // Ending by lost consent clears only the active flag. The request survives, in contrast to a
    // sleep that the game itself ends.
    line = step(host(true, false));
    EXPECT_EQ(game_.ended, 1) << "consent withdrawn ends the sleep";
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->sleep_active);
    EXPECT_TRUE(line->sleep_requested) << "the request stands";
}

TEST_F(WorldClockTest, HostWithoutSharingSleepsAtOnce) {
    step(host(true, false));
    ASSERT_TRUE(request_sleep({1, 2}));
    // The request was taken over while sharing was on, and sharing is then switched off. Nobody is
    // left to wait for, so it starts although the consent flag is false; otherwise the player's
    // request would hang.
    step(host(false, false));
    EXPECT_EQ(game_.started.size(), 1u);
}

TEST_F(WorldClockTest, ClientSleepsWhileTheFreshHostSleeps) {
    step(client(1000, 1));
    ASSERT_TRUE(request_sleep({3, 4}));
    step(client(1000, 2, false));
    EXPECT_TRUE(game_.started.empty());
    step(client(1000, 3, true));
    EXPECT_EQ(game_.started.size(), 1u);
    // The sequence and the sleeping flag are the same as in the step before, so only the lost
    // freshness can end the sleep. It must not wait for a new sequence, which a vanished host
    // would never send.
    ClockControl lost = client(1000, 3, true);
    lost.host_clock_fresh = false;
    step(lost);
    EXPECT_EQ(game_.ended, 1) << "a host clock no longer fresh does not keep the sleep";
}

TEST_F(WorldClockTest, ActiveSleepEndsEvenWhenControlStops) {
    step(host(true, true));
    ASSERT_TRUE(request_sleep({1, 2}));
    step(host(true, true));
    ASSERT_TRUE(state_.sleep_active);
    // With no control and no sleep a step leaves the game alone, but a running sleep must still be
    // ended, or the game would go on sleeping with nobody to stop it.
    EXPECT_FALSE(step(ClockControl{})) << "mode 0 publishes nothing";
    EXPECT_EQ(game_.ended, 1);
    EXPECT_FALSE(state_.sleep_active);
}

TEST_F(WorldClockTest, FaultingSleepStartIsTriedAgainNextPeriod) {
    step(host(true, true));
    ASSERT_TRUE(request_sleep({1, 2}));
    // start_sleep now returns false. The active flag must stay false and the request must stay
    // pending, which is what lets the next step try again.
    game_.faults = true;
    step(host(true, true));
    EXPECT_FALSE(state_.sleep_active);
    game_.faults = false;
    step(host(true, true));
    EXPECT_TRUE(state_.sleep_active);
}

TEST_F(WorldClockTest, GameEndingTheSleepClearsTheSharedSleep) {
    step(host(true, true));
    ASSERT_TRUE(request_sleep({1, 2}));
    step(host(true, true));
    ASSERT_TRUE(state_.sleep_active);
    native::note_sleep_end(state_, kTimeCycle + 8);
    EXPECT_TRUE(state_.sleep_active) << "another time cycle";
    // The game's own end clears the request as well as the active flag. Consent is still given in
    // the next step, so a request left standing would start a second sleep at once.
    native::note_sleep_end(state_, kTimeCycle);
    EXPECT_FALSE(state_.sleep_active);
    EXPECT_FALSE(state_.sleep_requested);
    step(host(true, true));
    EXPECT_EQ(game_.started.size(), 1u) << "no new sleep without a new request";
}

}  // namespace
