// The clock, shared sleep and meteor steps in the running adapter against the stand-in's time cycle,
// bed and meteor sites, with the sleep detours on the game's own functions and the bridge's control
// record put where the worker would.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/native/support/adapter_world.hpp"
#include "tests/native/support/clock_controls.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/clock_line.hpp"
#include "exchange/file_names.hpp"
#include "exchange/meteor_sites.hpp"
#include "native/game/detours.hpp"
#include "native/tick/meteor_sites_step.hpp"
#include "native/worker/file_worker.hpp"
#include "native/world/meteor_step.hpp"
#include "tests/scratch_directory.hpp"

namespace adapter_test {
namespace {

using tirramund::exchange::ClockControl;
using tirramund::exchange::ClockMode;
using tirramund::exchange::MeteorSites;

constexpr std::uint32_t kStartClock = 5000;

// The order matters: site(i), the save's meteor list and the indices given to change_state and
// state all count through this array.
const std::u16string kMeteorPaths[] = {
    u"/Game/Maps/Valley.Valley:PersistentLevel.Meteor_A",  // state 1, level 0
    u"/Game/Maps/Valley.Valley:PersistentLevel.Meteor_B",  // state 0, level 0
    u"/Game/Maps/Valley.Valley:Cave.Meteor_C",            // state 2, derived class, level 1
    u"/Game/Maps/Valley.Valley:Cave.M\u00e9t\u00e9ore",    // state 1, not ASCII
};

// Expected ids come from the adapter's own id function, so the tests compare which site was meant
// and do not fix the form of an id.
std::string site(std::size_t index) { return native::meteor_site_id(kMeteorPaths[index]); }

class AdapterClockTest : public AdapterWorld {
protected:
    // Each entry gives path, state, whether the class is a derived one, and level. Between them
    // they cover a site to publish on each level, a site in state 0 and a path outside ASCII.
    sim::ClanWorldOptions save() const override {
        sim::ClanWorldOptions options = default_save();
        options.start_clock = kStartClock;
        options.meteors = {{kMeteorPaths[0], 1, false, 0},
                           {kMeteorPaths[1], 0, false, 0},
                           {kMeteorPaths[2], 2, true, 1},
                           {kMeteorPaths[3], 1, false, 1}};
        return options;
    }

    void SetUp() override {
        AdapterWorld::SetUp();
        // The hooks as the detour engine lays them: the slot holds the detour, the trampoline the body.
        hook(sim::GameFunctionId::time_cycle_sleep_request, native::Hook::sleep_request,
             reinterpret_cast<void*>(&native::sleep_request_detour));
        hook(sim::GameFunctionId::time_cycle_sleep_end, native::Hook::sleep_end,
             reinterpret_cast<void*>(&native::sleep_end_detour));
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
    }

    // The trampoline must be taken from the slot before the detour is written there. In the other
    // order the trampoline would hold the detour itself, and a detour passing a call on would call
    // itself without end.
    void hook(sim::GameFunctionId function, native::Hook hook, void* detour) {
        native::set_trampoline(hook, image_.slot_target(function));
        image_.set_function_body(function, detour);
    }

    // Replaces the whole record, which then stays in force for all later frames until a test sets
    // another.
    void control(const ClockControl& record) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.clock_control = record;
    }
    // Stands in for the list a client would have received from the host; the list given replaces
    // the one before.
    void host_sites(MeteorSites sites) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.remote_meteor_sites = std::move(sites);
    }
    // Returns a copy made under the lock, so the caller can compare it after the mutex is free.
    std::string clock_text() const {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        return shared.local_clock_text;
    }
    std::string meteor_text() const {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        return shared.local_meteor_text;
    }
    // A text that does not parse fails the test but still yields a default line, so the
    // comparisons that follow never read an empty optional.
    tirramund::exchange::ClockLine clock_line() const {
        const auto line = tirramund::exchange::parse_clock_line(clock_text());
        EXPECT_TRUE(line.has_value()) << clock_text();
        return line.value_or(tirramund::exchange::ClockLine{});
    }
    // A quarter second of frames: one clock step.
    void clock_period() { frames(15); }

    static ClockControl host(bool consent) { return clock_controls::host(true, consent); }
    // The tests raise the sequence with each new record, as successive records from one host
    // would; host_sleeping tells whether the host is asleep at that clock value.
    static ClockControl client(std::uint32_t host_clock, std::uint64_t sequence, bool host_sleeping = false) {
        return clock_controls::client(host_clock, sequence, host_sleeping);
    }

    sim::TimeCycle& time_cycle() { return clan_world().time_cycle(); }
    double clock() { return static_cast<double>(time_cycle().clock()); }
};

// No control record is set here, so the 60 frames, four clock periods, must leave the text empty
// rather than publish a clock nobody asked for.
TEST_F(AdapterClockTest, WithoutControlNoClockLineIsPublished) {
    frames(60);
    EXPECT_EQ(clock_text(), "");
    EXPECT_EQ(field("shared_sleep_requested"), "0");
    EXPECT_EQ(field("shared_sleep_active"), "0");
}

TEST_F(AdapterClockTest, HostPublishesItsClockAndSleepsOnlyOnceEveryoneConsents) {
    control(host(false));
    clock_period();
    EXPECT_EQ(clock_line().member, kPlayed);
    // The game's clock runs on during the quarter second of frames, hence a margin of 2 instead of
    // an exact match.
    EXPECT_NEAR(clock_line().clock_value, kStartClock, 2);

    // The request goes through the bed, the caller whose requests the detour holds back; 120 is
    // the length of the sleep in clock units.
    time_cycle().sleep_in_bed(120);
    clock_period();
    EXPECT_FALSE(time_cycle().sleeping()) << "the bed's request waits for the others";
    EXPECT_EQ(field("shared_sleep_requested"), "1");
    EXPECT_EQ(field("shared_sleep_active"), "0");
    EXPECT_TRUE(clock_line().sleep_requested);

    // Only the consent changes. The bed is not used again, so the sleep that starts now must come
    // from the request held since the step before.
    control(host(true));
    clock_period();
    ASSERT_TRUE(time_cycle().sleeping());
    EXPECT_EQ(field("shared_sleep_active"), "1");
    EXPECT_TRUE(clock_line().sleep_active);
    // Taken after a whole clock period, in which the sleep may already have used some of its 120
    // units. The check below therefore asks for 110 more units and not the full 120.
    const std::uint64_t asleep_at = time_cycle().clock();

    // The sleep runs fast until its 120 units are over; the game then ends it through its thunk.
    for (int i = 0; i < 600 && time_cycle().sleeping(); ++i) frame();
    EXPECT_FALSE(time_cycle().sleeping());
    EXPECT_GE(time_cycle().clock(), asleep_at + 110) << "slept with the bed's target";
    clock_period();
    EXPECT_EQ(field("shared_sleep_requested"), "0");
    EXPECT_EQ(field("shared_sleep_active"), "0");
    EXPECT_FALSE(clock_line().sleep_active);
    // Holding the request and releasing it later must add up to one sleep, not one for the bed and
    // another for the consent.
    EXPECT_EQ(time_cycle().sleeps(), 1u);
}

TEST_F(AdapterClockTest, SleepRequestFromAnotherCallerIsNotIntercepted) {
    control(host(false));
    clock_period();
    // The target is passed as two 32-bit words, 60 and 0, to the function itself, so the call does
    // not come from the bed.
    std::uint32_t target[2] = {60, 0};
    image_.call<sim::GameFunctionId::time_cycle_sleep_request>(time_cycle().object(), target);
    // Consent is still false, yet the sleep starts at once: the detour lets this caller through
    // and records no shared request.
    EXPECT_TRUE(time_cycle().sleeping());
    clock_period();
    EXPECT_EQ(field("shared_sleep_requested"), "0");
}

TEST_F(AdapterClockTest, SleepWithoutSharingIsTheGamesOwn) {
    ClockControl record = host(false);
    // With sharing off the missing consent no longer counts, so even the bed's request takes
    // effect without a frame passing.
    record.sleep_sharing = false;
    control(record);
    clock_period();
    time_cycle().sleep_in_bed(60);
    EXPECT_TRUE(time_cycle().sleeping());
}

TEST_F(AdapterClockTest, ClientFollowsTheHostsClockAndSleep) {
    // The host is at 5015 and this game at 5000. A gap of 15 must be left alone, which the refresh
    // count of 0 confirms, since setting the clock would raise it.
    control(client(kStartClock + 15, 1));
    clock_period();
    EXPECT_NEAR(clock(), kStartClock, 1) << "15 units is within the tolerance";
    EXPECT_EQ(time_cycle().refreshes(), 0u);

    // Now the gap is about 4000 units, far beyond the tolerance, so the clock is set to 9000 and
    // refreshed once.
    control(client(9000, 2));
    clock_period();
    EXPECT_NEAR(clock(), 9000, 1);
    EXPECT_EQ(time_cycle().refreshes(), 1u) << "a set clock is refreshed when the time cycle needs it";
    EXPECT_NEAR(clock_line().clock_value, 9000, 1);

    // The target is far away so that the sleep cannot run out by itself; when it ends below, the
    // host's waking must be the cause.
    time_cycle().sleep_in_bed(100000);
    control(client(9001, 3, true));
    clock_period();
    EXPECT_TRUE(time_cycle().sleeping()) << "the host sleeps";
    EXPECT_EQ(field("shared_sleep_active"), "1");

    const std::uint64_t now = time_cycle().clock();
    // One unit behind is well inside the tolerance that left 15 units alone earlier. It is
    // corrected here because the host's record changes from sleeping to awake.
    control(client(static_cast<std::uint32_t>(now - 1), 4, false));
    clock_period();
    EXPECT_FALSE(time_cycle().sleeping()) << "the host woke up";
    EXPECT_EQ(time_cycle().wakes(), 1u);
    EXPECT_EQ(field("shared_sleep_active"), "0");
    EXPECT_EQ(field("shared_sleep_requested"), "1") << "ended by the control record, the request stands";
    EXPECT_NEAR(clock(), static_cast<double>(now - 1), 1) << "a host that just woke corrects even a small distance";
}

TEST_F(AdapterClockTest, HostPublishesMeteorStatesOneAndTwo) {
    control(host(false));
    // At 60 frames a second 130 frames are about 2.17 s, just over one period of the meteor step.
    frames(130);  // the meteor step acts every 2 s
    const MeteorSites sites = tirramund::exchange::parse_meteor_sites(meteor_text());
    // Site 1 is left out for its state 0. Site 3 is in state 1 but its path is not ASCII, so it is
    // left out as well.
    EXPECT_EQ(sites, (MeteorSites{{site(0), 1}, {site(2), 2}})) << meteor_text();

    // Site 1 goes from state 0 to 2 and must join the list at the next step, between the two
    // already there.
    clan_world().meteors().change_state(1, 2);
    frames(130);
    EXPECT_EQ(tirramund::exchange::parse_meteor_sites(meteor_text()),
              (MeteorSites{{site(0), 1}, {site(1), 2}, {site(2), 2}}));
}

// The file worker wants a function to hand its retry messages to; the test has no use for them.
void ignore_retry(std::string_view) {}

// The step on the game thread against the real file worker on a thread of its own, as in the
// module: the worker's read of the published sites follows the step's write with no other lock of
// the game thread between, so the thread-race build sees an unguarded write there.
TEST_F(AdapterClockTest, WorkerOnItsOwnThreadPublishesTheSitesTheGameThreadsStepProduced) {
    namespace names = tirramund::exchange::file_names;
    const ScratchDirectory run("meteor-worker");
    // The stream is a temporary, closed at the end of this statement, so the control file is
    // complete before the worker thread exists to read it.
    std::ofstream(run.path() / names::kClockControl) << tirramund::exchange::format_clock_control(host(false));
    native::SharedState& shared = native::shared_state();
    {
        std::lock_guard lock(shared.mutex);
        shared.run_directory = run.path();
    }
    std::atomic<bool> stop{false};
    // The worker gets the simulated time from g_now but pauses in real time, so it keeps cycling
    // while the test's frames stand still.
    std::thread worker([&] {
        native::FileWorker files(shared, &ignore_retry);
        while (!stop.load()) {
            files.cycle(g_now.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // One deadline in real time covers both waits, so a worker that never delivers fails the test
    // after ten seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The lock lives for one pass of the loop. Held across passes it would keep the worker
        // from storing the control record this loop waits for.
        std::lock_guard lock(shared.mutex);
        if (shared.clock_control.mode == ClockMode::host) break;
    }

    // The step is called directly with a time one full period ahead, so it is due at once and no
    // frame has to run.
    native::meteor_sites_step(session(), g_now.load() + native::kMeteorStepPeriodNs);
    const std::filesystem::path published = run.path() / names::kLocalMeteorSites;
    std::string text;
    // The file may not exist yet or may still be empty; either gives an empty text and another
    // try.
    while (std::chrono::steady_clock::now() < deadline && text.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::ifstream in(published, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The thread uses locals of this test, so it must be joined before they go. Nothing between
    // its start and the join may return early, because destroying a joinable std::thread ends the
    // process; that is why the check waits until the end.
    stop.store(true);
    worker.join();
    {
        std::lock_guard lock(shared.mutex);
        // The shared state is not local to this test, so the scratch directory's path is taken out
        // again once the worker has stopped.
        shared.run_directory.clear();
    }
    EXPECT_EQ(tirramund::exchange::parse_meteor_sites(text), (MeteorSites{{site(0), 1}, {site(2), 2}})) << text;
}

TEST_F(AdapterClockTest, ClientAppliesTheHostsMeteorStates) {
    control(client(kStartClock, 1));
    // Site 0 goes from 1 to 2 and site 1 from 0 to 1. Site 2 already has state 2 and "abc" matches
    // no meteor, so exactly two updates are counted.
    host_sites({{site(0), 2}, {site(1), 1}, {site(2), 2}, {"abc", 1}});
    frames(130);
    sim::Meteors& meteors = clan_world().meteors();
    EXPECT_EQ(meteors.state(0), 2);
    EXPECT_EQ(meteors.state(1), 1);
    EXPECT_EQ(meteors.state(2), 2);
    EXPECT_EQ(field("meteor_updates"), "2");
    EXPECT_EQ(meteor_text(), "") << "a client publishes no sites";
}

// More sites than the list holds; the walk meets the 74 in state 0 (level 0) before the others.
class AdapterMeteorCapTest : public AdapterClockTest {
protected:
    sim::ClanWorldOptions save() const override {
        sim::ClanWorldOptions options = AdapterClockTest::save();
        options.meteors.clear();
        // Each pass adds one site in state 0 and one in state 1, so either kind alone would
        // overfill the list by ten.
        for (std::size_t i = 0; i < tirramund::exchange::kMeteorSitesMaxCount + 10; ++i) {
            const std::string number = std::to_string(i);
            const std::u16string name(number.begin(), number.end());
            options.meteors.push_back({u"/Game/Maps/Valley.Valley:PersistentLevel.Burnt_" + name, 0, false, 0});
            options.meteors.push_back({u"/Game/Maps/Valley.Valley:Crater.Meteor_" + name, 1, false, 1});
        }
        return options;
    }
};

TEST_F(AdapterMeteorCapTest, HostPublishesSixtyFourSitesAndStateZeroTakesNoPlace) {
    control(host(false));
    frames(130);
    const std::string text = meteor_text();
    // Each site takes one line, so the newlines count the sites. If sites in state 0 used up
    // places, they would fill the list before any in state 1 was reached.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              tirramund::exchange::kMeteorSitesMaxCount)
        << text;
    for (const auto& [id, state] : tirramund::exchange::parse_meteor_sites(text)) EXPECT_EQ(state, 1) << id;
}

}  // namespace
}  // namespace adapter_test
