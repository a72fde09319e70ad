// Laboratory input from the test command in the adapter tick, against a stand-in clan world with a
// driven clock: key commands press once per id and a new id releases the held key first, held keys
// end with their duration, move commands feed movement input every tick for their duration, and a
// pressed W really walks the played character; what each failing step raises; held keys and
// modifiers released when the run ends.

#include <cmath>
#include <ostream>

#include "tests/native/support/adapter_world.hpp"
#include "exchange/test_command.hpp"
#include "native/tick/laboratory_input.hpp"
#include "native/laboratory/laboratory_keys.hpp"
#include "sim/characters/character.hpp"
#include "sim/players/controller.hpp"
#include "sim/engine/actors.hpp"
#include "sim/engine/game_player.hpp"
#include "sim/players/player_input.hpp"

namespace adapter_test {
namespace {

namespace exchange = tirramund::exchange;

// The members below are public, and the inherited ones re-exported, because the failure steps
// further down are free functions that drive the fixture from outside the class.
class LaboratoryInputTest : public AdapterWorld {
protected:
    // The run is already active when a test body starts. A fatal failure here makes googletest
    // skip the body, so no test works on a run that never started.
    void SetUp() override {
        AdapterWorld::SetUp();
        frames_until("active");
        ASSERT_EQ(first_line(), "active") << status();
    }

public:
    using AdapterWorld::counters;
    using AdapterWorld::frame;
    using AdapterWorld::frames;
    using AdapterWorld::game_player;
    using AdapterWorld::image_;

    // The command stays in the shared state until another replaces it, so later frames keep seeing
    // it. Not repeating it is up to the code that compares ids, which the tests rely on.
    void command(const exchange::TestCommand& test_command) {
        native::SharedState& shared = native::shared_state();
        std::lock_guard lock(shared.mutex);
        shared.test_command = test_command;
    }
    void key_command(std::int64_t id, char key, double seconds) {
        exchange::TestCommand c;
        c.id = id;
        c.verb = exchange::TestVerb::key;
        c.key = key;
        c.duration = seconds;
        command(c);
    }
    void move_command(std::int64_t id, double x, double y, double seconds) {
        exchange::TestCommand c;
        c.id = id;
        c.verb = exchange::TestVerb::move;
        c.direction = {x, y, 0};
        c.scale = 1;
        c.duration = seconds;
        command(c);
    }
    std::uintptr_t controller() const { return clan_world_->game_player().controller; }
    // The keys do not come back in press order: W pressed first and J second read as "JW".
    std::string held() const { return sim::held_keys(controller()); }
    // The modifier key pressed and held until the time given, as the modifier export leaves it.
    void hold_modifier(char key, std::int64_t release_ns) {
        // Goes round the test command and fills the laboratory state directly. release_ns is a
        // point on the g_now clock, not a duration. The ASSERT leaves only this helper, so callers
        // check the outcome themselves.
        native::LaboratoryState& laboratory = session().laboratory;
        ASSERT_TRUE(native::key_call(session().start.image, laboratory, controller(), key, true));
        laboratory.held_modifier = key;
        laboratory.held_modifier_controller = controller();
        laboratory.modifier_release_ns = release_ns;
    }
};

TEST_F(LaboratoryInputTest, KeyCommandPressesOncePerIdAndANewIdReleasesTheHeldKeyFirst) {
    const sim::Vec3 before = location(kPlayed);
    key_command(1, 'W', 3);
    // Thirty frames of 17 ms are 510 ms, well inside the 3 s hold, so neither a release nor a
    // second press is due.
    frames(30);
    EXPECT_EQ(counters().key_presses, 1u) << "the same id presses once";
    EXPECT_EQ(counters().test_sequence, 1u);
    EXPECT_EQ(held(), "W");
    EXPECT_EQ(field("held_key"), "W");
    EXPECT_EQ(field("key_handled"), "1");
    const sim::Vec3 walked = location(kPlayed);
    EXPECT_GT(walked.x - before.x, 100.0f) << "the held W walks the character forward (yaw 0)";
    EXPECT_NEAR(walked.y, before.y, 0.01f);

    // About 2.5 s of W's hold remain, so the release counted below comes from the new id and not
    // from the duration running out.
    key_command(2, 'Q', 3);
    frame();
    EXPECT_EQ(counters().key_releases, 1u);
    EXPECT_EQ(counters().key_presses, 2u);
    EXPECT_EQ(held(), "Q") << "W released before Q was pressed";
    EXPECT_EQ(session().laboratory.key_handled, false) << "Q has no binding";
    // Read after the frame that released W, so any further change in x would mean the key is still
    // acting.
    const sim::Vec3 stopped = location(kPlayed);
    frames(10);
    EXPECT_FLOAT_EQ(location(kPlayed).x, stopped.x) << "a released W walks no more";
    // Every copy the game was handed carried and gave back its own reference to the key's details.
    EXPECT_EQ(sim::key_shared_count(image_, 'W'), 1);
    EXPECT_EQ(sim::key_shared_count(image_, 'Q'), 1);
}

TEST_F(LaboratoryInputTest, HeldKeyIsReleasedWhenItsDurationEnds) {
    key_command(1, 'D', 0.5);
    frame(10);
    EXPECT_EQ(held(), "D");
    // The press falls in the first 10 ms frame. These 48 frames leave the hold 480 ms old, and the
    // next two bring it to the full 500 ms.
    frames(48, 10);  // 490 ms
    EXPECT_EQ(held(), "D");
    frames(2, 10);
    EXPECT_EQ(held(), "");
    EXPECT_EQ(counters().key_releases, 1u);
    frames(10);
    // The status shows no held key as "-", while held() reads the controller and gives an empty
    // string.
    EXPECT_EQ(field("held_key"), "-");
    EXPECT_EQ(counters().key_presses, 1u) << "the file still holding id 1 presses nothing again";
}

TEST_F(LaboratoryInputTest, MoveCommandFeedsInputEveryTickForItsDurationThenStops) {
    const sim::Vec3 before = location(kPlayed);
    move_command(1, 0, 1, 1.0);
    frames(100, 10);  // exactly 1 s: the command's first tick and the 99 before its end
    EXPECT_EQ(counters().input_calls, 100u);
    // Command 1 is still in the shared state during these 500 ms, so this also shows that a
    // finished move does not start again.
    frames(50, 10);
    EXPECT_EQ(counters().input_calls, 100u) << "no input after the end";
    const sim::Vec3 after = location(kPlayed);
    // One second of input covers one second's walking distance. The tolerance of 2 % equals two of
    // the hundred 10 ms ticks.
    EXPECT_NEAR(after.y - before.y, sim::kInputWalkSpeed * 1.0f, sim::kInputWalkSpeed * 0.02f);
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_EQ(held(), "") << "movement presses no key";
}

TEST_F(LaboratoryInputTest, KeyWhoseDetailsDiedEndsTheRunWithTheInputStatus) {
    // The details go before the command is given, so the press itself fails and its message names
    // the step that failed.
    ASSERT_TRUE(sim::drop_key_details(image_, 'E'));
    key_command(1, 'E', 1);
    frame();
    EXPECT_FALSE(running());
    EXPECT_EQ(status(), "ERROR: test key press failed: FKey owner retain");
}

TEST_F(LaboratoryInputTest, KeyCommandNeedsAControllerThatTakesInput) {
    // Set before the command arrives: the run ends with an error instead of dropping the key
    // silently.
    sim::put<std::uint8_t>(controller() + tirramund::sim::engine::controller::kIgnoreInput, 1);
    key_command(1, 'W', 1);
    frame();
    EXPECT_FALSE(running());
    EXPECT_EQ(status(), "ERROR: active gameplay input controller required");
}

TEST_F(LaboratoryInputTest, StopReleasesTheHeldKey) {
    key_command(1, 'W', 3);
    frame();
    ASSERT_EQ(held(), "W");
    // This is only a flag; the run acts on it in a later tick, hence the frame that follows.
    // Nearly 3 s of the hold remain, so the release is the stop's doing.
    native::module_state().stop_requested.store(true);
    frame();
    EXPECT_FALSE(running());
    EXPECT_EQ(held(), "");
    EXPECT_EQ(field("keys_released"), "1");
}

TEST_F(LaboratoryInputTest, StopReportsAKeyReleaseThatFailed) {
    key_command(1, 'W', 3);
    frame();
    ASSERT_EQ(held(), "W");
    // Dropped after the press succeeded, so only the release can fail. The run still ends, and
    // reports 0 in keys_released.
    ASSERT_TRUE(sim::drop_key_details(image_, 'W'));
    native::module_state().stop_requested.store(true);
    frame();
    EXPECT_FALSE(running());
    EXPECT_EQ(field("keys_released"), "0") << status();
}

TEST_F(LaboratoryInputTest, AnotherWorldReleasesTheHeldKeyAndModifier) {
    key_command(1, 'W', 3);
    frame();
    // Both W (3 s) and the modifier (5 s) are far from due, so only the change of world can
    // release them.
    hold_modifier('J', g_now + 5000 * kMs);
    ASSERT_EQ(held(), "JW");
    sim::World loaded(image_, objects_);
    loaded.make_current();
    g_now += 17 * kMs;
    // The detour is called by hand with the new world's address, after moving the clock by 17 ms
    // to match the delta passed.
    native::world_tick_detour(loaded.address(), sim::kLevelTickAll, 0.017f);
    EXPECT_EQ(status(), "stopped\nreason=world_changed");
    EXPECT_EQ(held(), "");
}

// A step of the laboratory input that fails ends the run with its message.
void previous_key_release_fails(LaboratoryInputTest& test) {
    test.key_command(1, 'W', 3);
    test.frame();
    // W must be down before its details go. Otherwise the press of command 1 would fail, with
    // another message.
    ASSERT_TRUE(sim::drop_key_details(test.image_, 'W'));
    test.key_command(2, 'Q', 3);
    test.frame();
    EXPECT_EQ(test.counters().key_presses, 1u) << "Q is never pressed";
}
void release_at_the_end_fails(LaboratoryInputTest& test) {
    test.key_command(1, 'D', 0.1);
    test.frame(10);
    ASSERT_TRUE(sim::drop_key_details(test.image_, 'D'));
    // 150 ms of frames reach past the 100 ms hold, so the release falls due while the details are
    // gone.
    test.frames(15, 10);
}
void movement_input_fails(LaboratoryInputTest& test) {
    // Without a pawn the movement input has nothing to move, though the controller itself remains.
    sim::put<std::uintptr_t>(test.game_player() + tirramund::sim::engine::game_player::kPawn, 0);
    test.move_command(1, 1, 0, 1);
    test.frame();
}
void modifier_release_fails(LaboratoryInputTest& test) {
    test.hold_modifier('J', g_now + 100 * kMs);
    ASSERT_TRUE(sim::drop_key_details(test.image_, 'J'));
    // Ten 10 ms frames bring the clock to the release time set above; no test command is involved.
    test.frames(10, 10);
}

// One failing step and the exact status it must leave. PrintTo makes googletest show the name
// instead of the raw bytes of the struct.
struct InputFailure {
    const char* name;
    void (*act)(LaboratoryInputTest&);
    const char* status;
    friend void PrintTo(const InputFailure& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class LaboratoryInputFailureTest : public LaboratoryInputTest, public ::testing::WithParamInterface<InputFailure> {};

TEST_P(LaboratoryInputFailureTest, EndsTheRunWithItsMessage) {
    GetParam().act(*this);
    EXPECT_FALSE(running());
    EXPECT_EQ(status(), GetParam().status);
}

// The four messages differ, so a run ended by the wrong step does not pass. No name generator is
// given, so googletest numbers the cases.
INSTANTIATE_TEST_SUITE_P(
    Steps, LaboratoryInputFailureTest,
    ::testing::Values(
        InputFailure{"previous_key_release", &previous_key_release_fails, "ERROR: previous test key release failed"},
        InputFailure{"release_at_the_end", &release_at_the_end_fails, "ERROR: test key release failed"},
        InputFailure{"movement_input", &movement_input_fails, "ERROR: test movement input failed"},
        InputFailure{"modifier_release", &modifier_release_fails, "ERROR: test modifier release requires inspection"}));

}  // namespace
}  // namespace adapter_test
