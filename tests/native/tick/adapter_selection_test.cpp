// Member selection and body handover against a stand-in clan world: the select export's refusals,
// the handover with its settling and verification, a changed assignment, the game switching the
// player away (waiting_replacement, seat_lost), and the bounded clan roster.

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <stdexcept>

#include "tests/native/support/adapter_world.hpp"
#include "native/players/clan_records.hpp"
#include "native/players/clan_roster.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "native/game/game_calls.hpp"
#include "native/tick/member_selection.hpp"
#include "platform/guarded_memory.hpp"
#include "sim/characters/character.hpp"
#include "sim/clan/clan.hpp"

namespace adapter_test {
namespace {

class AdapterSelectionTest : public AdapterWorld {
protected:
    native::GameImage image() const { return native::GameImage{image_.base(), image_.size()}; }
    // A refusal is thrown and success is returned. Turning both into text lets a test compare them
    // in the same way.
    std::string select(std::uint32_t id) {
        try {
            return native::select_member(image(), clan(), id, game_player());
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    // The assigned member's body handed over and settled: status "active" with that member.
    void take_over(std::uint32_t id) {
        assign(id);
        // The member is checked as well as the status, since "active" may still stand for the
        // member played before. The wait ends after 200 frames of 20 ms, which is 4 s.
        for (int i = 0; i < 200 && !(first_line() == "active" && field("local_member") == std::to_string(id)); ++i) {
            frame(20);
        }
        ASSERT_EQ(first_line(), "active") << status();
        ASSERT_EQ(field("local_member"), std::to_string(id));
    }
};

TEST_F(AdapterSelectionTest, SelectingThePlayedMemberIsOkWithoutHandover) {
    EXPECT_EQ(select(kPlayed), "OK");
    EXPECT_EQ(clan_world().switch_events().pending(), 0u);
}

// A child and an unknown ID get different answers, and neither leaves a switch event behind.
TEST_F(AdapterSelectionTest, SelectRefusals) {
    EXPECT_EQ(select(kChild), "ERROR: select an adult or elder clan member");
    EXPECT_EQ(select(99), "ERROR: select an available NPC member ID");
    EXPECT_EQ(clan_world().switch_events().pending(), 0u);
}

TEST_F(AdapterSelectionTest, SelectingAnotherMemberDispatchesOneSwitchEventHoldingAReference) {
    // The count kept at offset 8 of the member's reference is read before and after. It must rise
    // by exactly one, for the pending event, and is compared before further frames let the game
    // handle that event.
    std::uint32_t before = 0;
    tirramund::platform::guarded_read_value(member(kElder).entry.reference + 8, before);
    EXPECT_EQ(select(kElder), "OK");
    EXPECT_EQ(clan_world().switch_events().pending(), 1u);
    std::uint32_t held = 0;
    tirramund::platform::guarded_read_value(member(kElder).entry.reference + 8, held);
    EXPECT_EQ(held, before + 1);
    frames(5);
    EXPECT_EQ(clan_world().current_member(), kElder) << "the game handed the body over";
}

// The count in this copy can be read but not raised, so the switch has to be refused before an
// event is dispatched.
TEST_F(AdapterSelectionTest, MemberReferenceThatCannotTakeAReferenceRefusesTheSwitch) {
    // The elder's member reference, copied onto a page the game only lets us read.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    const std::uintptr_t original = member(kElder).entry.reference;
    std::memcpy(mapping, reinterpret_cast<const void*>(original), sim::kMemberReferenceSize);
    // The copy is made first, because the page takes no more writes from here on.
    ASSERT_EQ(mprotect(mapping, page, PROT_READ), 0);
    std::uintptr_t roster = 0;
    tirramund::platform::guarded_read_value(clan() + native::layout::offsets::kClanRoster, roster);
    std::uintptr_t slot = 0;
    // The roster's first word points to its entries. The slot is found by comparing references,
    // then worked out as start + index * entry size + the reference's offset within an entry.
    for (std::size_t i = 0; i < sim::roster_size(clan()); ++i) {
        if (sim::roster_entry(clan(), i).reference == original) {
            slot = roster + i * native::layout::offsets::kRosterEntrySize +
                   native::layout::offsets::kRosterEntryReference;
        }
    }
    // Zero means that no entry held the reference, and there would be no slot to write to.
    ASSERT_NE(slot, 0u);
    tirramund::platform::guarded_write_value(slot, reinterpret_cast<std::uintptr_t>(mapping));
    EXPECT_EQ(select(kElder), "ERROR: native player transition requires inspection");
    EXPECT_EQ(clan_world().switch_events().pending(), 0u);
    // The roster gets its own reference back before the page is unmapped, so that no entry points
    // to memory that is gone.
    tirramund::platform::guarded_write_value(slot, original);
    munmap(mapping, page);
}

TEST_F(AdapterSelectionTest, HandoverSettlesAtTheMembersPlace) {
    // The body arrives 250 units off, so ending at 600,0,100 proves that the selection moved it
    // back and did not merely find it there.
    clan_world().set_handover_displacement({0, 250, 0});
    assign(kRemote);
    frame();
    EXPECT_EQ(status(), "selecting\nphase=body_handover");
    std::string phases;
    for (int i = 0; i < 200 && first_line() != "active"; ++i) {
        frame(20);
        // Keeps the first two lines, for example "selecting" and "member=12", and drops what
        // follows. With fewer than two line breaks the search finds nothing and the whole text is
        // kept.
        const std::string line = status().substr(0, status().find('\n', status().find('\n') + 1));
        if (phases.find(line) == std::string::npos) phases += line + ";";
    }
    EXPECT_NE(phases.find("selecting\nphase=settling"), std::string::npos) << phases;
    EXPECT_NE(phases.find("selecting\nmember=12"), std::string::npos) << phases;
    EXPECT_EQ(field("local_member"), "12");
    EXPECT_EQ(field("selection_position_applied"), "1");
    EXPECT_EQ(field("position"), "600,0,100") << "put back where the member stood";
}

// After 29 s the handover is still awaited, and after 31 s the run has ended. The margin of a
// second on both sides leaves room for the frame in which the request is made.
TEST_F(AdapterSelectionTest, HandoverThatNeverArrivesTimesOutAfter30Seconds) {
    clan_world().set_handover_blocked(true);
    assign(kRemote);
    frames(290, 100);
    EXPECT_EQ(status(), "selecting\nphase=body_handover");
    frames(20, 100);
    EXPECT_EQ(status(), "ERROR: native body handover timeout");
    EXPECT_FALSE(running());
}

TEST_F(AdapterSelectionTest, BodyDrifting101UnitsWhileSettlingFailsVerification) {
    assign(kRemote);
    frames_until("selecting\nphase=settling", 200, 20);
    ASSERT_EQ(status(), "selecting\nphase=settling");
    // The member's place is x 600, so 701 is 101 units off, just above the 100 units that are
    // tolerated. The 1.2 s of frames that follow outlast the 750 ms settle window, at whose end
    // the place is verified.
    sim::place_actor(actor(kRemote), sim::Vec3{701, 0, 100});
    frames(60, 20);
    EXPECT_EQ(status(), "ERROR: selected member settled position verification required");
    EXPECT_FALSE(running());
}

// The counterpart to the test before: x 699 is 99 units from the member's place and still passes.
TEST_F(AdapterSelectionTest, BodyDrifting99UnitsSettles) {
    assign(kRemote);
    frames_until("selecting\nphase=settling", 200, 20);
    sim::place_actor(actor(kRemote), sim::Vec3{699, 0, 100});
    frames_until("active", 100, 20);
    EXPECT_EQ(first_line(), "active") << status();
}

TEST_F(AdapterSelectionTest, ChangedAssignmentReturnsToTheAttempt) {
    take_over(kRemote);
    assign(kElder);
    // Sixty milliseconds make a full cycle due, in which the new assignment is noticed and the
    // active seat given up for a new handover.
    frame(60);
    EXPECT_EQ(status(), "selecting\nphase=body_handover");
    take_over(kElder);
    EXPECT_EQ(clan_world().current_member(), kElder);
}

// The handover stays blocked to the end, so reaching "active" proves that the played member is
// accepted without one.
TEST_F(AdapterSelectionTest, AssignmentChangedToThePlayedMemberDuringAHandoverNeedsNoHandover) {
    clan_world().set_handover_blocked(true);
    assign(kRemote);
    frame(60);
    ASSERT_EQ(status(), "selecting\nphase=body_handover");
    assign(kPlayed);
    frames(5, 60);
    EXPECT_EQ(first_line(), "active") << status();
    EXPECT_EQ(field("local_member"), "11");
}

// The switch is noticed in the frame of 60 ms. The replacement is still awaited 900 ms later, and
// 1.1 s later the seat is reported lost, with 12 as the assigned member and 13 as the one the game
// chose.
TEST_F(AdapterSelectionTest, GameSwitchingThePlayerAwayShowsWaitingReplacementThenSeatLost) {
    take_over(kRemote);
    ASSERT_TRUE(clan_world().game_switches_player(kElder));
    frame(60);
    EXPECT_EQ(status(), "selecting\nphase=waiting_replacement");
    frames(9, 100);
    EXPECT_EQ(status(), "selecting\nphase=waiting_replacement");
    frames(2, 100);
    EXPECT_EQ(status(), "seat_lost\n12\t0\nunconfirmed_member=13");
    EXPECT_TRUE(running()) << "seat_lost is reported, not an ending";
    // The whole text is searched, so that a reader looking for "active" anywhere in it cannot
    // mistake a lost seat for a held one.
    EXPECT_EQ(native::status_text().find("active"), std::string::npos);
}

TEST_F(AdapterSelectionTest, PreviousBodyIsHandedBackOnceTheSeatIsBack) {
    take_over(kRemote);
    ASSERT_TRUE(clan_world().game_switches_player(kElder));
    frame(60);
    ASSERT_TRUE(session().selection.previous.has_value()) << "the game's new body was taken from its controller";
    ASSERT_TRUE(clan_world().game_switches_player(kRemote));
    // The game switches back after 60 ms and these frames add 180 ms, well before the wait of
    // about a second would turn into seat_lost.
    frames(3, 60);
    EXPECT_EQ(first_line(), "active") << status();
    EXPECT_FALSE(session().selection.previous.has_value());
}

TEST_F(AdapterSelectionTest, AssignedPuppetIsGivenBackBeforeItIsTakenOver) {
    frames_until("active");
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frames(4);
    ASSERT_EQ(leases(), 1u);
    // Without its record the member cannot be made a puppet again while it is being taken over.
    records({});
    take_over(kRemote);
    EXPECT_EQ(leases(), 0u);
    // A lease keeps the actor's tick off. Taking the body over with the lease still in force would
    // leave the player with a body that does not tick.
    EXPECT_TRUE(sim::actor_tick_enabled(actor(kRemote))) << "its leases were given back first";
}

TEST_F(AdapterSelectionTest, AssignedPuppetThatCannotBeGivenBackEndsTheRun) {
    frames_until("active");
    records({pose(2, 1, kRemote, 700, 0, 100)});
    frames(4);
    ASSERT_EQ(leases(), 1u);
    // With this pointer cleared the puppet's state cannot be given back. The run must then end
    // instead of handing the player a body that is half restored.
    tirramund::platform::guarded_write_value<std::uintptr_t>(
        actor(kRemote) + native::layout::offsets::kCharacterCustomAnimation, 0);
    assign(kRemote);
    frames(4, 20);
    EXPECT_EQ(status(), "ERROR: assigned member lease restoration required");
    EXPECT_FALSE(running());
}

// Fields are separated by tabs: the member ID, the actor's address in decimal, then 1 for the
// played member and 0 for the others. The fourth field is 1 for the child, 2 for members 11 and
// 12, and 3 for the elder.
TEST_F(AdapterSelectionTest, ClanRecordsListTheCurrentMemberFirst) {
    const std::string text = native::clan_records_text(native::GameCalls(image()), clan());
    EXPECT_EQ(text, "11\t" + std::to_string(actor(kPlayed)) + "\t1\t2\t0\t1\n" +
                        "12\t" + std::to_string(actor(kRemote)) + "\t0\t2\t1\t1\n" +
                        "13\t" + std::to_string(actor(kElder)) + "\t0\t3\t0\t1\n" +
                        "14\t" + std::to_string(actor(kChild)) + "\t0\t1\t0\t1\n");
}

TEST_F(AdapterSelectionTest, ListSpansOutsideTheirBoundsAreRefusedUnread) {
    namespace offsets = native::layout::offsets;
    // Roster entries take 24 bytes and update entries 8. The roster cases are an end before the
    // start, an end past the capacity, an end inside an entry (32), and 257 entries where 256 are
    // allowed. The update list gets a negative end, an end inside an entry (12), and 2056 / 8 =
    // 257 entries.
    const struct {
        std::size_t list;
        std::intptr_t end;       // relative to begin
        std::intptr_t capacity;  // relative to begin
        const char* expected;
    } cases[] = {
        {offsets::kClanRoster, -24, 96, "ERROR: bounded clan roster required"},
        {offsets::kClanRoster, 48, 24, "ERROR: bounded clan roster required"},
        {offsets::kClanRoster, 32, 96, "ERROR: bounded clan roster required"},
        {offsets::kClanRoster, 257 * 24, 300 * 24, "ERROR: bounded clan roster required"},
        {offsets::kClanUpdateList, -8, 32, "ERROR: bounded clan update list required"},
        {offsets::kClanUpdateList, 12, 32, "ERROR: bounded clan update list required"},
        {offsets::kClanUpdateList, 2056, 4096, "ERROR: bounded clan update list required"},
    };
    for (const auto& c : cases) {
        const std::uintptr_t list = clan() + c.list;
        std::uintptr_t saved[3] = {};
        ASSERT_TRUE(tirramund::platform::guarded_read(list, saved, sizeof saved));
        const std::uintptr_t begin = saved[0];
        // The casts turn a negative offset into a large unsigned value, and the addition wraps
        // round: begin + (-24) comes out as 24 bytes before begin.
        const std::uintptr_t span[3] = {begin, begin + static_cast<std::uintptr_t>(c.end),
                                        begin + static_cast<std::uintptr_t>(c.capacity)};
        tirramund::platform::guarded_write(list, span, sizeof span);
        std::string result;
        // If nothing is thrown, the result does not hold the expected error and the comparison
        // below fails.
        try {
            if (c.list == offsets::kClanRoster) {
                native::read_clan_roster(clan());
            } else {
                native::read_clan_update_list(clan());
            }
        } catch (const std::runtime_error& error) {
            result = error.what();
        }
        // The list is mended before the comparison, whatever the read did, so the next case starts
        // from the true span.
        tirramund::platform::guarded_write(list, saved, sizeof saved);
        EXPECT_EQ(result, c.expected) << c.list << " end " << c.end << " capacity " << c.capacity;
    }
}

// The settle windows at their edges, on the driven clock: 250 ms from the switch request to the
// teleport, 750 ms from the teleport to the verified, active seat. Every frame here is a full cycle
// (at least 50 ms apart), so the selection step runs at exactly the times named.
struct SettleEdgeCase {
    const char* name;
    std::int64_t teleport_ms;  // when the teleport is due after the request; 0 when the case ends before it
    std::int64_t at_ms;        // the frame looked at, after the request
    // Compared with the start of the status, because further lines may follow.
    const char* status_prefix;
};

// GoogleTest finds this function by the type's namespace and shows the case name instead of the
// raw bytes.
void PrintTo(const SettleEdgeCase& c, std::ostream* out) { *out << c.name; }

class AdapterSettleEdgeTest : public AdapterSelectionTest, public ::testing::WithParamInterface<SettleEdgeCase> {
protected:
    // Full cycles of 60 ms until one frame of 50 to 110 ms lands on request + at_ms.
    void full_cycles_until(std::int64_t at_ms) {
        // Frames of 60 ms run while more than 110 ms remain, which leaves over 50 ms for the last
        // one, enough for a full cycle. With 249 ms to go, three frames leave 69 ms for the last.
        // With 749 ms to go, eleven frames leave 89 ms.
        const std::int64_t at = request_ns_ + at_ms * kMs;
        while (at - g_now > 110 * kMs) frame(60);
        frame((at - g_now) / kMs);
        ASSERT_EQ(g_now.load(), at);
    }
    std::int64_t request_ns_ = 0;
};

TEST_P(AdapterSettleEdgeTest, WindowEndsExactlyAtItsLength) {
    const SettleEdgeCase& c = GetParam();
    assign(kRemote);
    frame(60);
    ASSERT_EQ(status(), "selecting\nphase=body_handover");
    // The request was made in the frame just run, and the clock has not moved since, so both
    // windows are counted from here.
    request_ns_ = g_now.load();
    if (c.teleport_ms != 0) {
        // The settle window starts at the frame that teleports, not at the moment the teleport
        // falls due. Landing on 250 ms exactly is what puts its end at 1000 ms after the request.
        full_cycles_until(c.teleport_ms);
        ASSERT_EQ(status(), "selecting\nphase=settling");
    }
    full_cycles_until(c.at_ms);
    // With the body already there, the selection's own window is what is being waited for, not the
    // game.
    ASSERT_EQ(clan_world().current_member(), kRemote) << "the body arrived before the edge";
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(status().rfind(c.status_prefix, 0), 0u) << status();
}

// Two pairs of cases stand one millisecond apart across an edge: 249 and 250 ms for the teleport,
// 999 and 1000 ms for the active seat.
INSTANTIATE_TEST_SUITE_P(
    Edges, AdapterSettleEdgeTest,
    ::testing::Values(SettleEdgeCase{"HandoverStillWaits249msAfterTheRequest", 0, 249, "selecting\nphase=body_handover"},
                      SettleEdgeCase{"TeleportAt250ms", 0, 250, "selecting\nphase=settling"},
                      SettleEdgeCase{"StillSettling749msAfterTheTeleport", 250, 250 + 749, "selecting\nmember=12"},
                      SettleEdgeCase{"ActiveAt750msAfterTheTeleport", 250, 250 + 750, "active\nlocal_member=12\n"}),
    [](const ::testing::TestParamInfo<SettleEdgeCase>& param_info) { return std::string(param_info.param.name); });

class AdapterLargeClanTest : public AdapterSelectionTest {
protected:
    sim::ClanWorldOptions save() const override {
        sim::ClanWorldOptions options = default_save();
        // The new IDs start at 100, clear of members 11 to 14, and the clan is filled up to 257,
        // one more than the roster may hold.
        for (std::uint32_t id = 100; options.members.size() < 257; ++id) {
            options.members.push_back({id, "M" + std::to_string(id), 2, 0, true, false, {0, 0, 0}, 0});
        }
        return options;
    }
};

TEST_F(AdapterLargeClanTest, A257EntryRosterIsRefused) {
    try {
        native::clan_records_text(native::GameCalls(image()), clan());
        FAIL() << "a roster above 256 entries was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ERROR: bounded clan roster required");
    }
    // The same oversized roster is now met by the tick, which reports the error as its status
    // instead of throwing it at the caller.
    frames(5);
    EXPECT_EQ(status(), "ERROR: bounded clan roster required") << "the tick ends the run with it";
}

}  // namespace
}  // namespace adapter_test
