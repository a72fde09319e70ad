// The clan as the module reads it: roster, update list, current member, member process records,
// GetMemberCharacter, SetUpdateEnabled, weak references and path names.

#include <string>

#include "tests/sim/support/clan_world_fixture.hpp"
#include "sim/image/object_names.hpp"

namespace tirramund::sim::testing_support {
namespace {

TEST_F(ClanWorldTest, RosterEntriesLeadToProcessesWithTheirDemographics) {
    const std::uintptr_t roster = clan->clan() + engine::clan::kRoster;
    const std::uintptr_t begin = field(roster, engine::pointer_list::kBegin);
    const std::uintptr_t end = field(roster, engine::pointer_list::kEnd);
    // The list pointers bound bytes, not entries, so six members give a span of six times the
    // entry size. This is an ASSERT because the loop below steps through six entries from begin
    // and would read beyond a shorter list.
    ASSERT_EQ(end - begin, 6 * engine::roster_entry::kSize);
    // With no room between end and capacity end, the roster is exactly full.
    EXPECT_EQ(field(roster, engine::pointer_list::kCapacityEnd), end);

    // One row per member, in the order small_clan() lists them; the loop pairs row i with roster
    // entry i, so a change to the order there needs the same change here.
    struct Expected {
        std::uint32_t id;
        std::uint8_t life_stage, variant, availability;
    };
    // The numbers are written out instead of taken from engine::demographics, so a changed
    // constant shows up as a failure. Availability follows the first flag in small_clan():
    // kSecondAdult has false and reads 1, while kUnspawned has true and reads 2 although it has no
    // body.
    const Expected expected[] = {{kPlayed, 2, 1, 2}, {kAdult, 2, 2, 2}, {kSecondAdult, 2, 0, 1},
                                 {kElder, 3, 0, 2},  {kChild, 1, 0, 2}, {kUnspawned, 2, 0, 2}};
    const std::uintptr_t updates = clan->clan() + engine::clan::kUpdateList;
    // A member without a body still has an update list entry, hence six and not five.
    ASSERT_EQ(field(updates, engine::pointer_list::kEnd) - field(updates, engine::pointer_list::kBegin), 6 * engine::clan::kUpdateListEntrySize);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const std::uintptr_t entry = begin + i * engine::roster_entry::kSize;
        const std::uintptr_t process = field(entry, engine::roster_entry::kProcess);
        const std::uintptr_t reference = field(entry, engine::roster_entry::kReference);
        // The loop runs the same checks for each member, so a failure needs the id to tell which
        // one it was.
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(get<std::uint32_t>(process + engine::member_process::kMemberId), expected[i].id);
        EXPECT_EQ(get<std::uint8_t>(process + engine::member_process::kLifeStage), expected[i].life_stage);
        EXPECT_EQ(get<std::uint8_t>(process + engine::member_process::kVariant), expected[i].variant);
        EXPECT_EQ(get<std::uint8_t>(process + engine::member_process::kStatus), expected[i].availability);
        EXPECT_NE(field(entry, engine::roster_entry::kMemberObject), 0u);
        // A live game object starts with a pointer into the image; a destroyed one reads zero
        // there, as the switch tests check.
        EXPECT_TRUE(image.contains(field(reference, 0))) << "member reference is a game object";
        // The count rests at 1 while no switch event is under way; request_switch adds one for its
        // event.
        EXPECT_EQ(get<std::uint32_t>(reference + engine::member_reference::kCount), 1u);
        // Both lists name the same process record at the same index, so they share records and
        // start out in the same order.
        EXPECT_EQ(field(field(updates, engine::pointer_list::kBegin) + i * engine::clan::kUpdateListEntrySize, 0), process);
    }

    EXPECT_EQ(get<std::uint32_t>(clan->clan() + engine::clan::kCurrentMemberId), kPlayed);
    // Variant 1 belongs to kPlayed alone among the six, so this value shows whose record the clan
    // holds.
    EXPECT_EQ(get<std::uint8_t>(clan->clan() + engine::clan::kCurrentDemographics + engine::demographics::kVariant), 1);
}

TEST_F(ClanWorldTest, GetMemberCharacterGivesEachSpawnedBodyWithItsParts) {
    const auto get_member_character =
        image.function<GameFunctionId::get_member_character>();
    // A member on the roster without a body and an id that is not on the roster give the same
    // answer, zero, so the result alone can't tell them apart.
    EXPECT_EQ(get_member_character(clan->clan(), kUnspawned), 0u);
    EXPECT_EQ(get_member_character(clan->clan(), 999), 0u);
    for (const std::uint32_t id : {kPlayed, kAdult, kElder, kChild}) {
        SCOPED_TRACE(id);
        const std::uintptr_t body = get_member_character(clan->clan(), id);
        // The checks below read memory at offsets from body, so a wrong or zero address has to end
        // the test here.
        ASSERT_EQ(body, actor(id));
        EXPECT_TRUE(image.contains(field(body, 0)));
        EXPECT_EQ(get<std::uint32_t>(body + engine::character::kMemberId), id);
        EXPECT_EQ(field(body, engine::actor::kRootComponent), clan->member(id)->body.root);
        EXPECT_EQ(field(body, engine::character::kMesh), clan->member(id)->body.mesh);
        EXPECT_EQ(field(body, engine::character::kMovement), clan->member(id)->body.movement);
        EXPECT_NE(field(clan->member(id)->body.mesh, engine::skeletal_mesh::kAnimationInstance), 0u);
        // Only the one bit is tested, since the flags word may hold others.
        EXPECT_NE(get<std::uint32_t>(body + engine::character::kFlags) & engine::character::kLogicEnabled, 0u);
        const std::uintptr_t controller = field(body, engine::pawn::kController);
        EXPECT_NE(controller, 0u);
        EXPECT_NE(get<std::uint8_t>(body + engine::pawn::kControlFlags) & engine::pawn::kControlled, 0);
        // Comparing two truths covers both cases in one line: for kPlayed both sides must be true,
        // and for the others both must be false, so a body run by its AI may not carry the
        // player's controller.
        EXPECT_EQ(controller == clan->game_player().controller, id == kPlayed);
    }
    EXPECT_EQ(root_location(actor(kAdult)).x, 500.0f);
}

TEST_F(ClanWorldTest, GamePlayerFieldsAndWeakReferences) {
    const std::uintptr_t player = clan->game_player().object;
    EXPECT_EQ(field(player, engine::game_player::kPawn), actor(kPlayed));
    EXPECT_EQ(field(player, engine::game_player::kController), clan->game_player().controller);
    // The play state is an object of its own, so the flag is reached by first following the
    // pointer held in the player.
    EXPECT_EQ(get<std::uint8_t>(field(player, engine::game_player::kPlayState) + engine::play_state::kPlaying), 1);
    clan->set_playing(false);
    EXPECT_EQ(get<std::uint8_t>(field(player, engine::game_player::kPlayState) + engine::play_state::kPlaying), 0);

    // Resolving takes the address of the reference, not the value stored in it, which is why the
    // field's address is passed here without field().
    EXPECT_EQ(resolve(player + engine::game_player::kClan), clan->clan());
    EXPECT_EQ(resolve(player + engine::game_player::kEventTarget), clan->game_player().event_target);
    const std::uintptr_t unset = objects.allocate(8);
    EXPECT_EQ(resolve(unset), 0u) << "a zeroed reference names nothing";
    // The player's field is not written here; only the object goes away. An address resolved
    // earlier would therefore be stale, and a holder has to resolve again before each use.
    objects.retire(clan->game_player().event_target);
    EXPECT_EQ(resolve(player + engine::game_player::kEventTarget), 0u) << "a destroyed object no longer resolves";
}

TEST_F(ClanWorldTest, SetUpdateEnabledRemovesAndRestoresTheProcessInTheUpdateList) {
    const auto set_update = image.function<GameFunctionId::set_update_enabled>();
    const std::uintptr_t updates = clan->clan() + engine::clan::kUpdateList;
    const std::uintptr_t process = clan->member(kAdult)->entry.process;
    // Counts matches instead of stopping at the first, so a process listed twice shows as 2. Begin
    // and end are read afresh on each call because the list changes in between.
    const auto listed = [&] {
        std::size_t count = 0;
        for (std::uintptr_t at = field(updates, engine::pointer_list::kBegin); at < field(updates, engine::pointer_list::kEnd); at += 8) {
            if (field(at, 0) == process) ++count;
        }
        return count;
    };
    set_update(clan->clan(), process, false);
    EXPECT_EQ(listed(), 0u);
    // The end pointer moves down from 48 bytes to 40; the entry is taken out, not blanked in
    // place.
    EXPECT_EQ(field(updates, engine::pointer_list::kEnd) - field(updates, engine::pointer_list::kBegin), 5 * 8u);
    // Disabling a process that is already out must not remove some other entry.
    set_update(clan->clan(), process, false);
    EXPECT_EQ(field(updates, engine::pointer_list::kEnd) - field(updates, engine::pointer_list::kBegin), 5 * 8u);
    set_update(clan->clan(), process, true);
    // Enabling twice must not add a second entry, which would make the span 56 bytes. Where the
    // process lands in the list is not checked.
    set_update(clan->clan(), process, true);
    EXPECT_EQ(listed(), 1u);
    EXPECT_EQ(field(updates, engine::pointer_list::kEnd) - field(updates, engine::pointer_list::kBegin), 6 * 8u);
}

TEST_F(ClanWorldTest, PathNameOfTheMeshAssetIsAnEngineStringFreedByTheGame) {
    const auto path_name = image.function<GameFunctionId::path_name>();
    const auto free_memory = image.function<GameFunctionId::free_memory>();
    // Other strings may already be live, so the checks below compare against this starting count.
    const std::size_t live_before = live_engine_strings();
    const std::uintptr_t asset = field(clan->member(kAdult)->body.mesh, engine::skeletal_mesh::kMeshAsset);
    engine::EngineString text{};
    // The function fills the caller's string and returns its address. text.data is read below, so
    // the test stops if that fails.
    ASSERT_EQ(path_name(asset, &text, 0), &text);
    const std::u16string expected = u"/Game/Characters/Clan/SK_Bran.SK_Bran";
    // The path has 37 characters, so the length must be 38.
    ASSERT_EQ(text.length, static_cast<std::int32_t>(expected.size() + 1)) << "the length counts the terminator";
    EXPECT_EQ(std::u16string(text.data, expected.size()), expected);
    EXPECT_EQ(text.data[expected.size()], u'\0');
    EXPECT_EQ(live_engine_strings(), live_before + 1);
    // The characters belong to the caller once path_name returns and must go back through the
    // game's own free function.
    free_memory(text.data);
    EXPECT_EQ(live_engine_strings(), live_before);

    EXPECT_NE(field(clan->member(kPlayed)->body.mesh, engine::skeletal_mesh::kMeshAsset), asset) << "each member has its own mesh";
    ASSERT_EQ(path_name(objects.create("Unnamed", 16), &text, 0), &text);
    // An object without a path still yields an allocated string, so it has to be freed like the
    // others.
    EXPECT_EQ(std::u16string(text.data), u"None");
    free_memory(text.data);
}

TEST(ClanWorldOptionsTest, UnusableOptionsAreRefused) {
    GameImage image;
    ObjectArena objects{image};
    World world{image, objects};
    ClanWorldOptions duplicate = small_clan();
    // members[1] is kAdult; giving it id 101 leaves two members with the same id.
    duplicate.members[1].id = kPlayed;
    EXPECT_THROW(ClanWorld(image, objects, world, duplicate), std::invalid_argument);
    ClanWorldOptions unspawned_played = small_clan();
    // Id 106 is on the roster, but the played member also needs a body.
    unspawned_played.played_member = kUnspawned;
    EXPECT_THROW(ClanWorld(image, objects, world, unspawned_played), std::invalid_argument);
    ClanWorldOptions too_many = small_clan();
    too_many.members.resize(kMaxClanMembers + 1);
    EXPECT_THROW(ClanWorld(image, objects, world, too_many), std::invalid_argument);
}

TEST(ClanWorldOptionsTest, ARosterCanExceedTheModulesBound) {
    GameImage image;
    ObjectArena objects{image};
    World world{image, objects};
    ClanWorldOptions options;
    // All 257 members share the name "M": ids must differ, names need not.
    for (std::uint32_t i = 1; i <= 257; ++i) options.members.push_back(MemberSetup{i, "M", 2, 0, true, true, {}, 0});
    options.played_member = 1;
    ClanWorld big(image, objects, world, options);
    // The size is read back from the clan's memory, not from the options. It also shows that
    // kMaxClanMembers is at least 257.
    EXPECT_EQ(roster_size(big.clan()), 257u);
}

}  // namespace
}  // namespace tirramund::sim::testing_support
