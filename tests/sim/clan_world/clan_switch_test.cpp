// Body handover as the module asks for it: the switch-character event built with the game's class
// lookup and construction, dispatched to the game player's event target, and handled by the game a
// few frames later; plus the game's own switch, taking and giving back a body, and replaced bodies.

#include "tests/sim/support/clan_world_fixture.hpp"

namespace tirramund::sim::testing_support {
namespace {

// Tests here share one way to ask for a body, so each can vary a single thing, such as the mode or
// a block, and then count frames.
class SwitchEventTest : public ClanWorldTest {
protected:
    // What the module does to ask for member's body; returns the event.
    std::uintptr_t request_switch(std::uint32_t member, std::uint8_t mode = engine::switch_character_event::kModeValue) {
        const std::uintptr_t target = resolve(clan->game_player().object + engine::game_player::kEventTarget);
        // A helper that returns a value can't use gtest's ASSERT macros, which return without one,
        // so the checks in this function are EXPECTs.
        EXPECT_NE(target, 0u);
        const std::uintptr_t event_class = image.function<GameFunctionId::find_class>()(
            0, engine::kAnyPackage, engine::switch_character_event::kClassName, false);
        EXPECT_NE(event_class, 0u);
        const std::uintptr_t event = image.function<GameFunctionId::construct_object>()(
            event_class, target, 0, 0, 0, 0, false, nullptr, false);
        EXPECT_NE(event, 0u);
        EXPECT_TRUE(image.contains(field(event, 0)));
        const RosterEntry& entry = clan->member(member)->entry;
        const std::uintptr_t count = entry.reference + engine::member_reference::kCount;
        // The event holds a reference of its own, so the count goes from 1 to 2 before the event
        // is sent. The game takes one off when it handles the event; without this step that would
        // bring the count to 0 while the roster entry still names the reference.
        put(count, get<std::uint32_t>(count) + 1);
        put(event + engine::switch_character_event::kActive, engine::switch_character_event::kActiveValue);
        // Process and reference come from the same roster entry, so both describe one member.
        put(event + engine::switch_character_event::kProcess, entry.process);
        put(event + engine::switch_character_event::kReference, entry.reference);
        put(event + engine::switch_character_event::kMode, mode);
        // Sending comes last, once every field above is filled in.
        image.function<GameFunctionId::dispatch_event>()(target, event);
        return event;
    }

    std::uint32_t references(std::uint32_t member) const {
        return get<std::uint32_t>(clan->member(member)->entry.reference + engine::member_reference::kCount);
    }
    // This is the player's own idea of its body, kept apart from the clan's current member id; a
    // handover has to change both.
    std::uintptr_t pawn_field() const { return field(clan->game_player().object, engine::game_player::kPawn); }
};

TEST_F(SwitchEventTest, TheGameHandsTheBodyOverAFewFramesAfterTheEvent) {
    const std::uintptr_t event = request_switch(kAdult);
    EXPECT_EQ(references(kAdult), 2u);
    // Stopping one frame short and then running one more pins the handover to an exact frame:
    // nothing may have changed here, and everything must have changed after the next tick.
    tick(kDefaultHandoverFrames - 1);
    EXPECT_EQ(get<std::uint32_t>(clan->clan() + engine::clan::kCurrentMemberId), kPlayed);
    EXPECT_EQ(pawn_field(), actor(kPlayed));

    tick();
    EXPECT_EQ(get<std::uint32_t>(clan->clan() + engine::clan::kCurrentMemberId), kAdult);
    // Variant 2 is kAdult's; kPlayed's is 1, so a record left over from before would fail.
    EXPECT_EQ(get<std::uint8_t>(clan->clan() + engine::clan::kCurrentDemographics + engine::demographics::kVariant), 2)
        << "the clan's current record is the new member's";
    EXPECT_EQ(pawn_field(), actor(kAdult));
    EXPECT_EQ(field(actor(kAdult), engine::pawn::kController), clan->game_player().controller);
    EXPECT_EQ(field(actor(kPlayed), engine::pawn::kController), clan->member(kPlayed)->ai_controller)
        << "the old body goes back to its AI";
    EXPECT_EQ(references(kAdult), 1u) << "the game drops the event's reference";
    // The memory can still be read after the object is destroyed, and its first word is then zero.
    EXPECT_EQ(field(event, 0), 0u) << "the handled event is destroyed";
    EXPECT_EQ(clan->switch_events().pending(), 0u);
    EXPECT_EQ(root_location(actor(kAdult)).x, 500.0f) << "the body stays where the member stood";
}

TEST_F(SwitchEventTest, TheGameCanPutAHandedOverBodyElsewhere) {
    // kAdult starts at (500, 0, 100), so a shift of 150 along y is seen as y going from 0 to 150.
    clan->set_handover_displacement(Vec3{0, 150, 0});
    request_switch(kAdult);
    tick(kDefaultHandoverFrames);
    ASSERT_EQ(clan->current_member(), kAdult);
    EXPECT_EQ(root_location(actor(kAdult)).y, 150.0f);
    EXPECT_EQ(root_location(actor(kPlayed)).y, 0.0f) << "the body left behind stays";
}

TEST_F(SwitchEventTest, ABlockedHandoverNeverArrives) {
    clan->set_handover_blocked(true);
    request_switch(kAdult);
    // 600 frames are ten seconds at 60 frames a second, and the event still waits in the queue
    // instead of being dropped.
    tick(600);
    EXPECT_EQ(clan->current_member(), kPlayed);
    EXPECT_EQ(clan->switch_events().pending(), 1u);
    clan->set_handover_blocked(false);
    // The waiting event goes through without a second request, within one normal delay after the
    // block ends.
    tick(kDefaultHandoverFrames);
    EXPECT_EQ(clan->current_member(), kAdult);
}

TEST_F(SwitchEventTest, AMalformedEventIsDroppedWithItsReference) {
    // Only the mode differs from a good request; the reference is still counted up to 2, so the
    // game must bring it back to 1 even though no switch happens.
    request_switch(kAdult, 1);
    tick(kDefaultHandoverFrames);
    EXPECT_EQ(clan->current_member(), kPlayed);
    EXPECT_EQ(references(kAdult), 1u);
    // A dropped event counts as handled too.
    EXPECT_EQ(clan->switch_events().handled(), 1u);
}

TEST_F(SwitchEventTest, ClassLookupFindsOnlyTheWholeNameInAnyPackage) {
    const auto find_class = image.function<GameFunctionId::find_class>();
    EXPECT_NE(find_class(0, engine::kAnyPackage, u"SwitchCharacterEvent", false), 0u);
    // Zero as the package works like kAnyPackage.
    EXPECT_NE(find_class(0, 0, u"SwitchCharacterEvent", false), 0u);
    // The start of a class name is not a match.
    EXPECT_EQ(find_class(0, engine::kAnyPackage, u"SwitchCharacter", false), 0u);
    // A package that is some other object rules the class out, even with the right name.
    EXPECT_EQ(find_class(0, clan->clan(), u"SwitchCharacterEvent", false), 0u);
}

TEST_F(SwitchEventTest, TheGameCanSwitchThePlayerAwayByItself) {
    // No event and no tick are needed here: the switch is complete when the call returns.
    ASSERT_TRUE(clan->game_switches_player(kElder));
    EXPECT_EQ(clan->current_member(), kElder);
    EXPECT_EQ(pawn_field(), actor(kElder));
    // A member without a body is refused, and the refusal leaves kElder in place.
    EXPECT_FALSE(clan->game_switches_player(kUnspawned));
    EXPECT_EQ(clan->current_member(), kElder);
}

TEST_F(SwitchEventTest, TakingABodyFromItsControllerAndGivingItBack) {
    const std::uintptr_t body = actor(kPlayed);
    const std::uintptr_t controller = field(body, engine::pawn::kController);
    image.function<GameFunctionId::take_body>()(body, controller);
    EXPECT_EQ(get<std::uint8_t>(body + engine::pawn::kControlFlags) & engine::pawn::kControlled, 0);
    // Since the pointer outlives the taking, only the control flag tells whether the body is being
    // controlled.
    EXPECT_EQ(field(body, engine::pawn::kController), controller) << "the body still names its controller";
    image.function<GameFunctionId::give_back_body>()(body, controller);
    EXPECT_NE(get<std::uint8_t>(body + engine::pawn::kControlFlags) & engine::pawn::kControlled, 0);
}

TEST_F(SwitchEventTest, AReplacedBodyIsANewActorWithTheSameMesh) {
    const std::uintptr_t old = actor(kAdult);
    const std::uintptr_t old_mesh_asset = field(field(old, engine::character::kMesh), engine::skeletal_mesh::kMeshAsset);
    const Character body = clan->replace_body(kAdult);
    EXPECT_NE(body.actor, old);
    EXPECT_EQ(field(old, 0), 0u) << "the old actor is destroyed";
    // Looking the member up again finds the new actor, so an actor address kept from before the
    // replacement is stale.
    EXPECT_EQ(image.function<GameFunctionId::get_member_character>()(clan->clan(), kAdult),
              body.actor);
    EXPECT_EQ(field(field(body.actor, engine::character::kMesh), engine::skeletal_mesh::kMeshAsset), old_mesh_asset);
    EXPECT_EQ(root_location(body.actor).x, 500.0f);
    // The new body starts under the member's AI controller, as the old one was.
    EXPECT_EQ(field(body.actor, engine::pawn::kController), clan->member(kAdult)->ai_controller);
}

}  // namespace
}  // namespace tirramund::sim::testing_support
