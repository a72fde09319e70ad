// The host's arbitration of equipment and consumed items, through the relay's receive path and,
// for rules no encodable event can reach, the arbiter itself.

#include <gtest/gtest.h>

#include <string>

#include "bridge/status/bridge_log.hpp"
#include "bridge/relay/equipment_arbiter.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "tests/bridge/support/fake_peer_sender.hpp"
#include "tests/bridge/support/loop_test_support.hpp"
#include "tests/bridge/support/relay_test_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace testing;

// Plays the host as player 1: encoded client events go into the relay, and the tests compare what
// the fake sender got, what was queued for the host's own game and whom the arbiter names as
// holder. The fixture's from() and take_sent() alternate so that an assertion sees just the
// messages of the latest events, while claims, counters and the log persist until the test ends.
// The last two tests bypass the relay and hand events to an arbiter with a recording outlet. The
// constant is the base of the host's numbering, so the first relayed equipment leaves as
// 1,000,001.
constexpr std::uint64_t kHostBase = 1'000'000;

class HostArbitrationTest : public ::testing::Test {
protected:
    HostArbitrationTest()
        : log_(BridgeLog::open(dir_ / "bridge.log")),
          relay_({dir_.path(), true, true, kHostBase}, &log_),
          host_(1) {
        // Player n plays member 100 + n, for players 1 to 4. Player 5 and member 105 are left out,
        // which the seat test relies on.
        lobby_.seat_table = {{1, 101}, {2, 102}, {3, 103}, {4, 104}};
    }

    // The header repeats the event's own sequence and member, because the relay drops a message
    // whose header and record disagree. A failed assertion here leaves just this helper, and the
    // test goes on.
    void from(std::uint32_t player, const PresentationEvent& event) {
        const auto bytes = encoded(event);
        ASSERT_FALSE(bytes.empty());
        relay_.receive(host_, lobby_, {player, event.sequence, event.member, bytes});
    }

    std::vector<FakePeerSender::Presentation> take_sent() {
        auto sent = std::move(host_.presentations);
        // A moved-from vector has no guaranteed contents, so it is cleared before the next events
        // are recorded.
        host_.presentations.clear();
        return sent;
    }

    // Must stay ahead of log_ and relay_: members are initialised in the order declared, and both
    // take their path from it.
    TempRunDir dir_{"relay-host"};
    BridgeLog log_;
    SeatTableLobby lobby_;
    PresentationRelay relay_;
    FakePeerSender host_;
};

// A conflict yields three messages in a fixed order: the corrected snapshot for the others, the
// correction for the loser, then the holder's snapshot for the loser. The first claim stands, so
// player 2 keeps pA.
TEST_F(HostArbitrationTest, TheSecondClaimOnAnObjectComesBackAsAgreedEquipmentWithoutIt) {
    from(2, equipment(10, 102, {"pA"}));
    auto sent = take_sent();
    ASSERT_EQ(sent.size(), 1u);  // relayed as player 2's to everyone else, re-sequenced by the host
    EXPECT_EQ(sent[0].player, 2u);
    EXPECT_EQ(sent[0].target, 0u);
    EXPECT_EQ(sent[0].sequence, kHostBase + 1);
    EXPECT_EQ(sent[0].event().equipment.slots[0].item_key, "pA");
    EXPECT_EQ(relay_.counts().equipment_conflicts, 0u);

    from(3, equipment(10, 103, {"pA", "pB"}));
    sent = take_sent();
    ASSERT_EQ(sent.size(), 3u);
    // 1. the corrected snapshot, as player 3's, to everyone but 3
    EXPECT_EQ(sent[0].player, 3u);
    EXPECT_EQ(sent[0].target, 0u);
    // The refused slot is emptied in place and nothing moves up: {pA, pB} becomes {empty, pB}.
    EXPECT_EQ(sent[0].event().equipment.slots[0].item_key, "");
    EXPECT_EQ(sent[0].event().equipment.slots[1].item_key, "pB");
    // 2. agreed equipment from the host to player 3 only
    const auto agreed = sent[1].event();
    EXPECT_EQ(agreed.kind, PresentationKind::agreed_equipment);
    EXPECT_EQ(sent[1].player, 1u);
    EXPECT_EQ(sent[1].target, 3u);
    EXPECT_EQ(agreed.member, 103u);
    EXPECT_EQ(agreed.equipment.slots[0], exchange::EquipmentSlot{});
    EXPECT_EQ(agreed.equipment.slots[1].item_key, "pB");
    // 3. what player 2 holds, as player 2's, to player 3 only
    EXPECT_EQ(sent[2].player, 2u);
    EXPECT_EQ(sent[2].target, 3u);
    EXPECT_EQ(sent[2].event().equipment.slots[0].item_key, "pA");
    // Player 3 was already sent a snapshot as player 2's under kHostBase + 1. The repeat needs a
    // higher number, or the receiving client would drop it as a duplicate.
    EXPECT_GT(sent[2].sequence, sent[1].sequence);

    EXPECT_EQ(relay_.counts().equipment_conflicts, 1u);
    EXPECT_EQ(relay_.arbiter().object_holder("pA"), 2u);
    EXPECT_EQ(relay_.arbiter().object_holder("pB"), 3u);
    EXPECT_NE(dir_.read("bridge.log").find("equipment_conflict player=3\n"), std::string::npos);

    // Both snapshots reach the host's own game, the corrected one for 103.
    const auto& queue = relay_.remote_queue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.at(1).member, 103u);
    EXPECT_EQ(queue.at(1).equipment.slots[0].item_key, "");
}

// A snapshot replaces the player's whole set of claims, so a key it no longer lists is free for
// the next claimant.
TEST_F(HostArbitrationTest, DroppingAnObjectReleasesTheClaim) {
    from(2, equipment(10, 102, {"pA"}));
    from(2, equipment(11, 102, {}));
    take_sent();
    from(3, equipment(10, 103, {"pA"}));
    EXPECT_EQ(relay_.counts().equipment_conflicts, 0u);
    EXPECT_EQ(relay_.arbiter().object_holder("pA"), 3u);
}

TEST_F(HostArbitrationTest, AKeyInTwoSlotsKeepsOnlyTheFirst) {
    from(2, equipment(10, 102, {"", "pA", "pA"}));
    const auto sent = take_sent();
    // The corrected snapshot and the agreed equipment. No third message follows, since no other
    // player holds pA.
    ASSERT_EQ(sent.size(), 2u);
    const auto agreed = sent[1].event();
    EXPECT_EQ(agreed.kind, PresentationKind::agreed_equipment);
    EXPECT_EQ(agreed.equipment.slots[1].item_key, "pA");
    EXPECT_EQ(agreed.equipment.slots[2].item_key, "");
    EXPECT_EQ(relay_.counts().equipment_conflicts, 1u);
}

// The child is on player 2's back and in front of player 3. The claim is on the child itself,
// whichever way it is carried.
TEST_F(HostArbitrationTest, AChildCarriedByAnotherPlayerIsCleared) {
    from(2, equipment(10, 102, {}, 500));
    take_sent();
    from(3, equipment(10, 103, {}, 0, 500));
    const auto sent = take_sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1].event().kind, PresentationKind::agreed_equipment);
    EXPECT_EQ(sent[1].event().equipment.child_in_front, 0u);
    EXPECT_EQ(relay_.arbiter().child_carrier(500), 2u);
}

TEST_F(HostArbitrationTest, ConsumptionIsAcceptedOnlyFromTheLastHolder) {
    from(2, equipment(10, 102, {"pA", "pB"}));
    take_sent();

    from(3, item_consumed(11, 103, "pA"));  // never held it
    EXPECT_TRUE(take_sent().empty());
    EXPECT_TRUE(relay_.consumed_items().empty());
    EXPECT_FALSE(relay_.arbiter().consumed("pA"));
    EXPECT_EQ(dir_.read("bridge.log").find("item_retired"), std::string::npos);

    from(2, item_consumed(12, 102, "pA"));
    const auto sent = take_sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto retired = sent[0].event();
    EXPECT_EQ(retired.kind, PresentationKind::item_consumed);
    // Unlike relayed equipment, a retirement goes out as the host's own message, while its member
    // still names the player character that consumed the item.
    EXPECT_EQ(sent[0].player, 1u);
    EXPECT_EQ(sent[0].target, 0u);
    EXPECT_EQ(retired.member, 102u);
    EXPECT_EQ(retired.equipment.slots[0].item_definition, "Def_pA");  // the catalogue's contents
    EXPECT_TRUE(relay_.arbiter().consumed("pA"));
    EXPECT_EQ(relay_.arbiter().object_holder("pA"), 0u);
    EXPECT_TRUE(relay_.consumed_items().contains("pA"));
    // Retiring pA also empties its slot in the stored snapshot, without waiting for player 2 to
    // send a new one; pB keeps slot 1.
    EXPECT_EQ(relay_.arbiter().latest_equipment().at(2).equipment.slots[0].item_key, "");
    EXPECT_EQ(relay_.arbiter().latest_equipment().at(2).equipment.slots[1].item_key, "pB");
    EXPECT_NE(dir_.read("bridge.log").find("item_retired player=2 id=pA\n"), std::string::npos);

    // A consumed object can be neither consumed again nor held.
    from(2, item_consumed(13, 102, "pA"));
    EXPECT_TRUE(take_sent().empty());
    from(3, equipment(14, 103, {"pA"}));
    // Nobody holds pA any more, yet claiming it counts as a conflict because it has been consumed.
    EXPECT_EQ(relay_.counts().equipment_conflicts, 1u);

    relay_.write_files();
    const auto retired_file = read_events(dir_ / "retired-items.bin");
    ASSERT_EQ(retired_file.size(), 1u);
    EXPECT_EQ(retired_file[0].equipment.slots[0].item_key, "pA");
}

// Dropping ends the hold but not the memory of the last holder, and consumption is judged by the
// latter. Player 2 may therefore still consume pA after object_holder has gone back to nobody.
TEST_F(HostArbitrationTest, AnObjectDroppedThenReportedEatenByAnotherIsNotRetired) {
    from(2, equipment(10, 102, {"pA"}));
    from(2, equipment(11, 102, {}));  // dropped: nobody holds it now, player 2 held it last
    take_sent();
    from(3, item_consumed(12, 103, "pA"));
    EXPECT_TRUE(take_sent().empty());
    EXPECT_FALSE(relay_.arbiter().consumed("pA"));
    from(2, item_consumed(13, 102, "pA"));
    EXPECT_EQ(take_sent().size(), 1u);
    EXPECT_TRUE(relay_.arbiter().consumed("pA"));
}

TEST_F(HostArbitrationTest, ClaimingAgainWhatThePlayerHoldsIsNoConflict) {
    from(2, equipment(10, 102, {"pA"}));
    from(2, equipment(11, 102, {"pB", "pA"}));
    const auto sent = take_sent();
    ASSERT_EQ(sent.size(), 2u) << "both relayed, no agreed equipment";
    EXPECT_EQ(sent[1].event().equipment.slots[1].item_key, "pA");
    EXPECT_EQ(relay_.counts().equipment_conflicts, 0u);
    EXPECT_EQ(relay_.arbiter().object_holder("pA"), 2u);
}

// Sequences 10, 10, 9 from player 2 let one event through: an equal number is refused like a lower
// one, and refused events are not counted as received.
TEST_F(HostArbitrationTest, SequencesOfEachSenderAndKindOnlyMoveForward) {
    from(2, equipment(10, 102, {"pA"}));
    from(2, equipment(10, 102, {"pB"}));
    from(2, equipment(9, 102, {"pB"}));
    EXPECT_EQ(take_sent().size(), 1u);
    EXPECT_EQ(relay_.counts().presentation_received, 1u);
    from(3, equipment(10, 103, {"pC"}));  // another sender has its own numbering
    EXPECT_EQ(take_sent().size(), 1u);
}

TEST_F(HostArbitrationTest, EventsFromAPlayerWithoutThatSeatAreDropped) {
    from(2, equipment(10, 103, {"pA"}));  // 2 does not play 103
    from(5, sound(10, 105));
    EXPECT_TRUE(take_sent().empty());
    EXPECT_EQ(relay_.counts().presentation_received, 0u);
}

TEST_F(HostArbitrationTest, ADepartedPlayersClaimsAndEquipmentGo) {
    from(2, equipment(10, 102, {"pA"}, 500));
    // There are two ways to lose claims: by naming the departed player, as here, or through the
    // seat check below, which finds that player 3 no longer has a seat in the lobby.
    relay_.remove_player(2);
    EXPECT_EQ(relay_.arbiter().object_holder("pA"), 0u);
    EXPECT_EQ(relay_.arbiter().child_carrier(500), 0u);
    EXPECT_FALSE(relay_.arbiter().latest_equipment().contains(2));

    from(3, equipment(10, 103, {"pB"}));
    lobby_.seat_table.erase(3);
    relay_.prune_by_seat_check(lobby_);
    EXPECT_EQ(relay_.arbiter().object_holder("pB"), 0u);
    EXPECT_TRUE(relay_.arbiter().latest_equipment().empty());
}

// An outlet that records what the arbiter delivers.
class RecordingOutlet final : public ArbitrationOutlet {
public:
    void queue_for_own_game(const PresentationEvent& event) override { queued.push_back(event); }
    // Reports success for every send, so the arbiter's handling of a failed send is not exercised
    // here.
    bool send_as(const PresentationEvent& event, std::uint32_t player, std::uint32_t target) override {
        sent.push_back({event, player, target});
        return true;
    }
    struct Sent {
        PresentationEvent event;
        std::uint32_t player;
        std::uint32_t target;
    };
    std::vector<PresentationEvent> queued;
    std::vector<Sent> sent;
};

// Member 102 is listed on its own back and is cleared, while child 600 in front stays claimed. The
// correction must also be encodable, which the check through encoded() shows.
TEST(EquipmentArbiter, AChildEqualToTheSnapshotsOwnMemberIsCleared) {
    EquipmentArbiter arbiter(kHostBase);
    RecordingOutlet outlet;
    arbiter.arbitrate(outlet, 2, equipment(10, 102, {}, 102, 600));
    ASSERT_EQ(outlet.sent.size(), 2u);
    EXPECT_EQ(outlet.sent[0].event.equipment.child_on_back, 0u);
    EXPECT_EQ(outlet.sent[0].event.equipment.child_in_front, 600u);
    EXPECT_EQ(outlet.sent[1].event.kind, PresentationKind::agreed_equipment);
    EXPECT_FALSE(encoded(outlet.sent[1].event).empty());
    EXPECT_EQ(arbiter.child_carrier(102), 0u);
    EXPECT_EQ(arbiter.child_carrier(600), 2u);
    EXPECT_EQ(arbiter.equipment_conflicts(), 1u);
}

TEST(EquipmentArbiter, TheHostsOwnConflictIsQueuedForItsGame) {
    EquipmentArbiter arbiter(kHostBase);
    RecordingOutlet outlet;
    arbiter.arbitrate(outlet, 2, equipment(10, 102, {"pA"}));
    // Empties the recordings only; the arbiter still remembers that player 2 holds pA, which is
    // what makes the next claim a conflict.
    outlet = {};
    arbiter.arbitrate(outlet, 1, equipment(20, 101, {"pA"}));
    // The host's snapshot goes to every client; agreed equipment and player 2's latest come home.
    ASSERT_EQ(outlet.sent.size(), 1u);
    EXPECT_EQ(outlet.sent[0].player, 1u);
    ASSERT_EQ(outlet.queued.size(), 2u);
    EXPECT_EQ(outlet.queued[0].kind, PresentationKind::agreed_equipment);
    EXPECT_EQ(outlet.queued[0].member, 101u);
    EXPECT_EQ(outlet.queued[1].member, 102u);
    EXPECT_EQ(outlet.queued[1].equipment.slots[0].item_key, "pA");
}

}  // namespace
}  // namespace tirramund::bridge
