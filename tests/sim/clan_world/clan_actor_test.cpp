// Bodies as the module moves and leases them: move and teleport through the root component, the
// rotation conversion, tick and logic switches, custom animation, bounds, scripted walking and the
// AI walking that the leases stop.

#include <cmath>
#include <functional>

#include "tests/sim/support/clan_world_fixture.hpp"

namespace tirramund::sim::testing_support {
namespace {

// Takes the address of the root component, not of the body. The converter reads the world rotation
// quaternion, fills in pitch, yaw and roll in that order, and must return the output pointer it
// was given.
Rotator read_rotation(std::uintptr_t root, engine::FunctionType<GameFunctionId::quat_to_rotator> convert) {
    float rotator[3] = {};
    EXPECT_EQ(convert(reinterpret_cast<const float*>(root + engine::scene_component::kWorldRotation), rotator), rotator);
    return Rotator{rotator[0], rotator[1], rotator[2]};
}

TEST_F(ClanWorldTest, MoveAndTeleportMoveTheRootComponent) {
    const auto move = image.function<GameFunctionId::move_actor>();
    const auto teleport = image.function<GameFunctionId::teleport_actor>();
    const auto convert = image.function<GameFunctionId::quat_to_rotator>();
    const std::uintptr_t body = actor(kAdult);
    const std::uintptr_t root = field(body, engine::actor::kRootComponent);

    // These values are exact in a float and are stored as given, so the location is compared for
    // equality. The angles pass through a quaternion and need a tolerance.
    const float location[3] = {120.5f, -40.0f, 96.0f};
    const float rotation[3] = {10.0f, -170.0f, 5.0f};
    ASSERT_TRUE(move(body, location, rotation, false, nullptr, engine::kTeleportPhysics));
    EXPECT_EQ(root_location(body).x, 120.5f);
    EXPECT_EQ(root_location(body).y, -40.0f);
    EXPECT_EQ(root_location(body).z, 96.0f);
    const Rotator turned = read_rotation(root, convert);
    EXPECT_NEAR(turned.pitch, 10.0f, 1e-3);
    EXPECT_NEAR(turned.yaw, -170.0f, 1e-3);
    EXPECT_NEAR(turned.roll, 5.0f, 1e-3);

    const float target[3] = {-300.0f, 250.0f, 90.0f};
    const float facing[3] = {0.0f, 45.0f, 0.0f};
    // With the fourth argument true the call only tests the move: it reports success and the body
    // stays at x 120.5. The same call with false then carries it out.
    ASSERT_TRUE(teleport(body, target, facing, true, false));
    EXPECT_EQ(root_location(body).x, 120.5f) << "a test teleport moves nothing";
    ASSERT_TRUE(teleport(body, target, facing, false, false));
    EXPECT_EQ(root_location(body).x, -300.0f);
    EXPECT_EQ(root_location(body).y, 250.0f);
    EXPECT_NEAR(read_rotation(root, convert).yaw, 45.0f, 1e-3);

    // A NaN in one coordinate refuses the whole move, and the body stays where the last teleport
    // put it.
    const float bad[3] = {NAN, 0, 0};
    EXPECT_FALSE(move(body, bad, facing, false, nullptr, engine::kTeleportPhysics));
    EXPECT_EQ(root_location(body).x, -300.0f);
}

TEST(RotationTest, QuaternionRoundTripsKeepTheAngles) {
    // Pitch stays inside 90 degrees and yaw inside 180, where each rotation has one set of angles;
    // outside that range the same rotation could come back with other numbers. The cases near 180
    // test the wrap of yaw, and pitch 89 comes close to the pole, where yaw and roll are hard to
    // tell apart.
    const Rotator cases[] = {{0, 0, 0}, {0, 179.5f, 0}, {-45, -90, 30}, {89, 10, -10}, {0, -179.9f, 0}};
    for (const Rotator& r : cases) {
        const Rotator back = to_rotator(to_quat(r));
        EXPECT_NEAR(back.pitch, r.pitch, 1e-2);
        EXPECT_NEAR(back.yaw, r.yaw, 1e-2);
        EXPECT_NEAR(back.roll, r.roll, 1e-2);
    }
}

TEST_F(ClanWorldTest, TickAndLogicSwitchesChangeWhatTheGettersReport) {
    const auto set_actor_tick = image.function<GameFunctionId::set_actor_tick_enabled>();
    const auto is_actor_tick = image.function<GameFunctionId::is_actor_tick_enabled>();
    const auto set_component_tick =
        image.function<GameFunctionId::set_component_tick_enabled>();
    const auto is_component_tick =
        image.function<GameFunctionId::is_component_tick_enabled>();
    const auto set_logic = image.function<GameFunctionId::set_logic_enabled>();
    const std::uintptr_t body = actor(kAdult);
    const std::uintptr_t movement = field(body, engine::character::kMovement);
    const std::uintptr_t controller = field(body, engine::pawn::kController);

    // The controller is an actor with a tick of its own. The loop leaves both ticks on, which the
    // check after the component switch relies on.
    for (const std::uintptr_t a : {body, controller}) {
        EXPECT_TRUE(is_actor_tick(a));
        set_actor_tick(a, false);
        EXPECT_FALSE(is_actor_tick(a));
        set_actor_tick(a, true);
        EXPECT_TRUE(is_actor_tick(a));
    }
    EXPECT_TRUE(is_component_tick(movement));
    set_component_tick(movement, false);
    EXPECT_FALSE(is_component_tick(movement));
    EXPECT_TRUE(is_actor_tick(body)) << "the component's tick is its own";

    // Switching off must clear the logic bit and no other; switching on must restore exactly the
    // starting flags plus 0x40. The last comparison therefore also needs logic to be enabled at
    // the start.
    const std::uint32_t flags = get<std::uint32_t>(body + engine::character::kFlags);
    put<std::uint32_t>(body + engine::character::kFlags, flags | 0x40);  // an unrelated flag stays
    set_logic(body, false);
    EXPECT_EQ(get<std::uint32_t>(body + engine::character::kFlags), (flags | 0x40) & ~engine::character::kLogicEnabled);
    set_logic(body, true);
    EXPECT_EQ(get<std::uint32_t>(body + engine::character::kFlags), flags | 0x40);
}

TEST_F(ClanWorldTest, FinishingACustomAnimationClearsItsActiveByte) {
    const std::uintptr_t body = actor(kAdult);
    set_custom_animation_playing(clan->member(kAdult)->body, true);
    // The active byte is two pointers away from the body: body to holder, holder to state. The
    // finishing function takes the holder.
    const std::uintptr_t holder = field(body, engine::character::kCustomAnimation);
    const std::uintptr_t state = field(holder, engine::custom_animation::kState);
    ASSERT_EQ(get<std::uint8_t>(state + engine::custom_animation::kActive), 1);
    image.function<GameFunctionId::finish_custom_animation>()(holder);
    EXPECT_EQ(get<std::uint8_t>(state + engine::custom_animation::kActive), 0);
}

TEST_F(ClanWorldTest, BoundsSurroundTheBody) {
    float origin[3] = {}, extent[3] = {};
    image.function<GameFunctionId::actor_bounds>()(actor(kAdult), true, origin, extent);
    // The adult stands at x 500, the same start from which the AI walking test counts.
    EXPECT_EQ(origin[0], 500.0f);
    EXPECT_EQ(origin[2], 100.0f);
    EXPECT_EQ(extent[2], kDefaultBoundsExtent.z);
}

TEST_F(ClanWorldTest, WalkingMovesTheRootComponentEachFrameUntilItsTimeIsUp) {
    const std::uintptr_t body = clan->pawn();
    // The direction (0, 2) is normalised, so its length does not add speed: 30 frames at 60 per
    // second and 300 units per second give 150 units, not 300.
    clan->walking().walk(body, 0.0f, 2.0f, 300.0f, 1.0f);
    tick(30);
    EXPECT_NEAR(root_location(body).y, 150.0f, 0.01);
    EXPECT_NEAR(root_location(body).x, 0.0f, 1e-4);
    EXPECT_NEAR(actor_rotation(body).yaw, 90.0f, 1e-3) << "a walker faces where it goes";
    EXPECT_TRUE(clan->walking().walking(body));
    // Frame 70 lies past the one-second walk, which ended at frame 60 after 300 units. Without the
    // time limit y would be 350.
    tick(40);
    EXPECT_NEAR(root_location(body).y, 300.0f, 0.01) << "the walk stops after its time";
    EXPECT_FALSE(clan->walking().walking(body));
    // A zero direction has no heading to walk along, so it is refused with an exception.
    EXPECT_THROW(clan->walking().walk(body, 0, 0, 100, 1), std::invalid_argument);
}

TEST_F(ClanWorldTest, AnotherWorldLeavesTheClanWorldsFrameInPlace) {
    World preview{image, objects};
    game_thread.add_extra_world(preview.address());
    clan->walking().walk(clan->pawn(), 1.0f, 0.0f, 60.0f, 10.0f);
    // One second at 60 units per second. If the frames of the preview world moved the walker as
    // well, x would reach 120; the frame count below shows that the preview really ran.
    tick(60);
    EXPECT_NEAR(root_location(clan->pawn()).x, 60.0f, 0.01) << "walked once per frame of the clan's world";
    EXPECT_EQ(preview.frames_ticked(), 60u);
}

TEST_F(ClanWorldTest, AiWalkingStopsWhenAnyOfItsSwitchesIsOff) {
    const std::uintptr_t body = actor(kAdult);
    const std::uintptr_t controller = field(body, engine::pawn::kController);
    const std::uintptr_t movement = field(body, engine::character::kMovement);
    // The clan's update switch finds a member by the process in its clan entry, not by the address
    // of its body.
    const std::uintptr_t process = clan->member(kAdult)->entry.process;
    const auto set_actor_tick = image.function<GameFunctionId::set_actor_tick_enabled>();
    const auto set_component_tick =
        image.function<GameFunctionId::set_component_tick_enabled>();
    const auto set_logic = image.function<GameFunctionId::set_logic_enabled>();
    const auto set_update = image.function<GameFunctionId::set_update_enabled>();
    clan->set_wander(kAdult, 60.0f, 0.0f);
    // The played body gets the same wander as the adult, so its standing still cannot come from a
    // missing order.
    clan->set_wander(kPlayed, 60.0f, 0.0f);

    tick(60);
    // From x 500, 60 frames at 60 units per second end at 560.
    EXPECT_NEAR(root_location(body).x, 560.0f, 0.01);
    EXPECT_NEAR(root_location(actor(kPlayed)).x, 0.0f, 1e-4) << "the played body has no AI";

    struct Switch {
        const char* name;
        std::function<void(bool)> set;
    };
    // Each entry acts on its own part of the chain: the body, its controller, the movement
    // component or the clan. One that is off must stop the walking while the others stay on.
    const Switch switches[] = {
        {"actor tick", [&](bool on) { set_actor_tick(body, on); }},
        {"controller tick", [&](bool on) { set_actor_tick(controller, on); }},
        {"movement tick", [&](bool on) { set_component_tick(movement, on); }},
        {"logic", [&](bool on) { set_logic(body, on); }},
        {"clan update", [&](bool on) { set_update(clan->clan(), process, on); }},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // Taken anew in each round, because the body has walked on during the rounds before.
        const float before = root_location(body).x;
        s.set(false);
        tick(30);
        // Compared exactly: a paused body must not drift at all.
        EXPECT_EQ(root_location(body).x, before);
        s.set(true);
        tick(30);
        // Half a second at 60 units per second adds 30. A body that caught up on the paused frames
        // would be at 60.
        EXPECT_NEAR(root_location(body).x, before + 30.0f, 0.01);
    }
}

}  // namespace
}  // namespace tirramund::sim::testing_support
