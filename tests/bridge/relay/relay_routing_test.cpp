// The relay's send pass with its acknowledgement, the client's receive routing, the animal table,
// sound cues while the game is inactive, the remote queue's bounds and a late joiner's catch-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/relay/animal_table.hpp"
#include "bridge/status/bridge_log.hpp"
#include "bridge/relay/presentation_relay.hpp"
#include "bridge/relay/remote_presentation_queue.hpp"
#include "tests/bridge/support/fake_peer_sender.hpp"
#include "tests/bridge/support/loop_test_support.hpp"
#include "tests/bridge/support/relay_test_support.hpp"

namespace tirramund::bridge {
namespace {

using namespace testing;

// Feeds events into a relay set up as host or client and checks what leaves it: peer messages, the
// remote queue, the animal table and files in the run directory. Send tests write the game's local
// events and run send_pass; receive tests use this helper, which builds the header from the
// event's own fields so that the two agree. Received events are checked in their files after a
// write_files call. The table and the queue are also tested alone, and the last test builds host
// state through both paths before reading what a late joiner is sent.
void receive_from(PresentationRelay& relay, PeerSender& sender, const LobbySeam& lobby, std::uint32_t player,
                  const PresentationEvent& event) {
    const auto bytes = encoded(event);
    ASSERT_FALSE(bytes.empty());
    relay.receive(sender, lobby, {player, event.sequence, event.member, bytes});
}

// ---- send pass ---------------------------------------------------------------------------------

class ClientSendPassTest : public ::testing::Test {
protected:
    // The second option is false for a client and true for a host. Member 102 is the only seat, so
    // an event of any other member fails the seat check.
    ClientSendPassTest() : relay_({dir_.path(), false, true, 0}), client_(2) { lobby_.seat_table = {{2, 102}}; }

    // Declared before relay_, whose initialiser already needs the directory's path.
    TempRunDir dir_{"relay-send"};
    SeatTableLobby lobby_;
    PresentationRelay relay_;
    FakePeerSender client_;
};

// With a welcome sequence of 100, the game's 10 and 11 leave as 101 and 102. The number is
// rewritten in the header and in the record alike, since a receiver drops a message where they
// differ.
TEST_F(ClientSendPassTest, ShiftsAboveTheWelcomeSequenceAndAcknowledgesInTheGamesNumbering) {
    relay_.set_welcome_sequence(100);
    write_local_events(dir_.path(), {sound(10, 102), equipment(11, 102, {"pA"})});
    relay_.send_pass(client_, lobby_);
    ASSERT_EQ(client_.presentations.size(), 2u);
    EXPECT_EQ(client_.presentations[0].sequence, 101u);
    EXPECT_EQ(client_.presentations[0].event().sequence, 101u);
    EXPECT_EQ(client_.presentations[1].sequence, 102u);
    EXPECT_EQ(client_.presentations[1].target, 0u);
    // The game knows just its own numbers, so the acknowledgement says 11 and not 102.
    EXPECT_EQ(dir_.read("presentation-ack.txt"), "11");
    EXPECT_EQ(relay_.counts().presentation_sent, 2u);

    // The local events are still in place; the relay's memory of the last one sent is what
    // prevents a second send.
    relay_.send_pass(client_, lobby_);  // nothing new
    EXPECT_EQ(client_.presentations.size(), 2u);
}

// A refused send must move neither the last sent sequence nor the acknowledgement. Otherwise the
// game would take event 10 as delivered and it would be lost.
TEST_F(ClientSendPassTest, AFailedSendIsRetriedWithEverythingAfterIt) {
    write_local_events(dir_.path(), {sound(10, 102), sound(11, 102)});
    client_.accept_sends = false;
    relay_.send_pass(client_, lobby_);
    EXPECT_FALSE(dir_.exists("presentation-ack.txt"));
    client_.accept_sends = true;
    relay_.send_pass(client_, lobby_);
    ASSERT_EQ(client_.presentations.size(), 2u);
    EXPECT_EQ(client_.presentations[0].sequence, 10u);
    EXPECT_EQ(dir_.read("presentation-ack.txt"), "11");
}

// Sending and acknowledging are tracked separately. A failed write must not cause events 10 and 11
// to be sent twice, and the acknowledgement must be tried again even when a pass has nothing to
// send.
TEST_F(ClientSendPassTest, AnAcknowledgementThatCouldNotBeWrittenIsWrittenAtTheNextPass) {
    std::filesystem::create_directory(dir_.path() / "presentation-ack.txt");  // the rename over it fails
    write_local_events(dir_.path(), {sound(10, 102), sound(11, 102)});
    relay_.send_pass(client_, lobby_);
    ASSERT_EQ(client_.presentations.size(), 2u);
    std::filesystem::remove(dir_.path() / "presentation-ack.txt");
    relay_.send_pass(client_, lobby_);  // nothing new to send, the acknowledgement still due
    EXPECT_EQ(client_.presentations.size(), 2u);
    EXPECT_EQ(dir_.read("presentation-ack.txt"), "11");
}

// Two kinds of obstacle are told apart. Combat event 9 is skipped and the pass goes on, but the
// unseated 103 in event 11 ends it, so event 12 waits although its own seat is fine. Going past 11
// would lose it, because progress is kept as a single highest sequence.
TEST_F(ClientSendPassTest, StopsAtAnUnseatedMemberOrWithoutASessionAndSkipsCombat) {
    write_local_events(dir_.path(), {combat(9, 102, 7, 2, 0, 0.0f, "wolf"), sound(10, 102), sound(11, 103),
                                     sound(12, 102)});
    relay_.send_pass(client_, lobby_);
    ASSERT_EQ(client_.presentations.size(), 1u);  // combat is the host's; 103 is not our seat
    EXPECT_EQ(client_.presentations[0].sequence, 10u);
    EXPECT_EQ(relay_.last_sent_local_sequence(), 10u);

    client_.set_established(false);
    // Event 103 is left out this time, so the missing session is the one thing that holds back 12.
    write_local_events(dir_.path(), {sound(12, 102)});
    relay_.send_pass(client_, lobby_);
    EXPECT_EQ(client_.presentations.size(), 1u);
}

TEST_F(ClientSendPassTest, AnEventOfTheSaveMemberPublishedBeforeTheSeatDoesNotHoldBackTheRest) {
    // Lets the test separate being allowed to play 102, which holds from the start, from having
    // been assigned it, which happens between the two passes.
    struct SeatedLobby final : StubLobby {
        bool seat_check(std::uint32_t player, std::uint64_t member) const override {
            return player == 2 && member == 102;
        }
        std::uint32_t assigned_member() const override { return assigned; }
        // Zero means that no member has been assigned yet.
        std::uint32_t assigned = 0;
    } lobby;
    write_local_events(dir_.path(), {equipment(10, 101, {}), sound(11, 102)});
    relay_.send_pass(client_, lobby);  // not seated yet: waits
    EXPECT_TRUE(client_.presentations.empty());
    EXPECT_FALSE(dir_.exists("presentation-ack.txt"));

    // Once 102 is assigned, the event of 101 is passed over instead of ending the pass. The
    // acknowledgement of 11 covers both events, though just one was sent.
    lobby.assigned = 102;
    relay_.send_pass(client_, lobby);
    ASSERT_EQ(client_.presentations.size(), 1u);
    EXPECT_EQ(client_.presentations[0].event().member, 102u);
    EXPECT_EQ(dir_.read("presentation-ack.txt"), "11");
    EXPECT_EQ(relay_.counts().presentation_sent, 1u);
}

// Agreed equipment ends the pass, unlike combat on a client, which is skipped: the valid sound
// behind it stays unsent too.
TEST_F(ClientSendPassTest, AgreedEquipmentFromTheGameIsNeverSent) {
    auto agreed = equipment(10, 102, {"pA"});
    agreed.kind = PresentationKind::agreed_equipment;
    write_local_events(dir_.path(), {agreed, sound(11, 102)});
    relay_.send_pass(client_, lobby_);
    EXPECT_TRUE(client_.presentations.empty());
}

TEST(HostSendPass, CombatEventsReportLostMembersAndKeepAnimalStates) {
    TempRunDir dir("relay-host-send");
    SeatTableLobby lobby;
    lobby.seat_table = {{1, 101}};
    BridgeLog log = BridgeLog::open(dir / "bridge.log");
    PresentationRelay relay({dir.path(), true, true, 5000}, &log);
    FakePeerSender host(1);
    // The four fights cover the cases by phase, the fourth argument, and health, the sixth. Phase
    // 2 with health 0 and phase 1 with health -1 report a lost member; phase 4 with health 30 is
    // kept as an animal state; phase 2 with health 5 does neither.
    write_local_events(dir.path(),
                       {combat(10, 101, 40, 2, 0, 0.0f, "clan-40"), combat(11, 101, 41, 1, 1, -1.0f, "clan-41"),
                        combat(12, 101, 42, 4, 0, 30.0f, "boar-1"), combat(13, 101, 43, 2, 0, 5.0f, "boar-2"),
                        recruitment(PresentationKind::recruitment_confirmation, 14, 101, 77, 101)});
    relay.send_pass(host, lobby);
    // Being reported as lost or kept in the table does not replace sending: every event still goes
    // to the peers.
    EXPECT_EQ(host.presentations.size(), 5u);
    EXPECT_EQ(lobby.lost, (std::vector<std::uint32_t>{40, 41}));
    EXPECT_EQ(relay.animal_table().events().size(), 1u);
    EXPECT_TRUE(relay.animal_table().events().contains("boar-1"));
    EXPECT_EQ(dir.read("presentation-ack.txt"), "14");
    EXPECT_NE(dir.read("bridge.log").find(" recruit_confirmed target=77 member=101\n"), std::string::npos);
    relay.write_files();
    EXPECT_FALSE(dir.exists("remote-animal-states.bin"));  // the host never writes it
}

TEST(HostReceive, RelaysSoundsUnchangedAndTakesOnlyWhatAClientMayReport) {
    TempRunDir dir("relay-host-receive");
    SeatTableLobby lobby;
    lobby.seat_table = {{1, 101}, {2, 102}};
    PresentationRelay relay({dir.path(), true, true, 5000});
    // Without this the cue would be relayed but not queued for the host's game, and the queue
    // checks below would fail.
    relay.set_native_active(true);
    FakePeerSender host(1);

    const auto cue = sound(10, 102, "Howl");
    receive_from(relay, host, lobby, 2, cue);
    ASSERT_EQ(host.presentations.size(), 1u);
    EXPECT_EQ(host.presentations[0].player, 2u);
    EXPECT_EQ(host.presentations[0].target, 0u);
    // The client's bytes are passed on as they came, still numbered 10, whereas relayed equipment
    // gets a number from the host.
    EXPECT_EQ(host.presentations[0].payload, encoded(cue));

    auto agreed = equipment(11, 102, {"pA"});
    agreed.kind = PresentationKind::agreed_equipment;
    receive_from(relay, host, lobby, 2, agreed);
    receive_from(relay, host, lobby, 2, recruitment(PresentationKind::recruitment_confirmation, 12, 102, 70, 102));
    receive_from(relay, host, lobby, 2, combat(13, 102, 40, 2, 0, 0.0f, "clan-40"));
    // Dropped because it names 103 while the sender plays 102. The next report names 102 in both
    // places and is accepted.
    receive_from(relay, host, lobby, 2, recruitment(PresentationKind::recruitment_report, 14, 102, 71, 103));
    receive_from(relay, host, lobby, 2, recruitment(PresentationKind::recruitment_report, 15, 102, 72, 102));
    // Still just the sound: even the accepted report stays with the host's own game and is not
    // relayed.
    EXPECT_EQ(host.presentations.size(), 1u);
    EXPECT_TRUE(lobby.lost.empty());
    ASSERT_EQ(relay.remote_queue().size(), 2u);
    EXPECT_EQ(relay.remote_queue().at(0).sound_name, "Howl");
    EXPECT_EQ(relay.remote_queue().at(1).recruitment.recruit, 72u);
}

// ---- client receive ----------------------------------------------------------------------------

class ClientReceiveTest : public ::testing::Test {
protected:
    // Sounds are dropped while the game is inactive, so it is switched on here; otherwise tests
    // that expect a sound to be refused would pass for the wrong reason.
    ClientReceiveTest() : relay_({dir_.path(), false, true, 0}), client_(2) { relay_.set_native_active(true); }

    void from(std::uint32_t player, const PresentationEvent& event) {
        receive_from(relay_, client_, lobby_, player, event);
    }

    TempRunDir dir_{"relay-client"};
    // No seats are filled in, yet events of players 1 and 3 are accepted below: a client goes by
    // the sender and the kind, and leaves seat checks to the host.
    SeatTableLobby lobby_;
    PresentationRelay relay_;
    FakePeerSender client_;
};

TEST_F(ClientReceiveTest, RoutesByKindAndSender) {
    auto agreed = equipment(20, 102, {"pA"});
    agreed.kind = PresentationKind::agreed_equipment;
    from(3, agreed);  // agreed equipment only from the host
    from(1, agreed);
    from(3, equipment(5, 103, {"pB"}));
    from(3, equipment(5, 103, {"pC"}));  // same sequence: a duplicate
    // A report is meant for the host, so a client drops it; what a client acts on is the host's
    // confirmation.
    from(3, recruitment(PresentationKind::recruitment_report, 6, 103, 77, 103));
    from(3, recruitment(PresentationKind::recruitment_confirmation, 7, 103, 77, 103));
    from(1, recruitment(PresentationKind::recruitment_confirmation, 8, 101, 77, 103));
    from(3, item_consumed(9, 103, "pZ"));
    from(1, item_consumed(9, 101, "pA"));
    from(1, item_consumed(9, 101, "pA"));  // taken again: consumed items are keyed, not numbered
    from(2, sound(30, 102));               // our own echo

    const auto& queue = relay_.remote_queue();
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.at(0).kind, PresentationKind::agreed_equipment);
    EXPECT_EQ(queue.at(1).equipment.slots[0].item_key, "pB");
    EXPECT_EQ(queue.at(2).kind, PresentationKind::recruitment_confirmation);
    EXPECT_EQ(relay_.consumed_items().size(), 1u);
    EXPECT_TRUE(relay_.consumed_items().contains("pA"));
    // Of the eleven events five are accepted, but the queued confirmation is not part of this
    // count, which leaves four.
    EXPECT_EQ(relay_.counts().presentation_received, 4u);  // agreed, equipment, two item-consumed
    EXPECT_TRUE(client_.presentations.empty());             // a client never relays

    relay_.write_files();
    EXPECT_EQ(read_events(dir_ / "remote-presentation.bin").size(), 3u);
    EXPECT_EQ(read_events(dir_ / "retired-items.bin").size(), 1u);
    EXPECT_EQ(dir_.read("remote-animal-states.bin"), "");  // written empty once at start
}

// Each message has one defect: a sequence of 11 against 10, member 104 against 103, and a record
// one byte short.
TEST_F(ClientReceiveTest, AHeaderThatDisagreesWithTheRecordIsDropped) {
    const auto event = sound(10, 103);
    const auto bytes = encoded(event);
    relay_.receive(client_, lobby_, {3, 11, 103, bytes});
    relay_.receive(client_, lobby_, {3, 10, 104, bytes});
    const exchange::Bytes broken(bytes.begin(), bytes.end() - 1);
    relay_.receive(client_, lobby_, {3, 10, 103, broken});
    EXPECT_EQ(relay_.remote_queue().size(), 0u);
}

TEST_F(ClientReceiveTest, AnimalStatesFromTheHostGoToTheirOwnFile) {
    from(1, combat(10, 101, 50, 4, 0, 10.0f, "boar-1"));
    from(1, combat(11, 101, 51, 2, 0, 40.0f, "hit-1"));  // not an animal state: queued
    // Has the highest sequence and a lower health, so it would replace the host's state if the
    // sender were not checked; the health of 10 below shows that it did not.
    from(3, combat(12, 103, 50, 4, 0, 5.0f, "boar-1"));  // only the host's count
    relay_.write_files();
    auto animals = read_events(dir_ / "remote-animal-states.bin");
    ASSERT_EQ(animals.size(), 1u);
    EXPECT_EQ(animals[0].combat.health, 10.0f);
    ASSERT_EQ(relay_.remote_queue().size(), 1u);
    EXPECT_EQ(relay_.remote_queue().at(0).combat.animal, "hit-1");

    // Animal states belong to one world. After a change the table is emptied, and the next write
    // leaves nothing of the boar.
    relay_.snapshot_world_changed();
    relay_.write_files();
    EXPECT_EQ(dir_.read("remote-animal-states.bin"), "");
}

// store() answers whether the event was taken. An entry gives way to a higher sequence as long as
// it is alive; once final, it refuses even newer events, so a late message cannot bring a dead
// animal back.
TEST(AnimalTable, ALiveStateIsReplacedByANewerOneUntilItIsFinal) {
    AnimalTable table;
    EXPECT_TRUE(table.store(combat(10, 1, 5, 4, 0, 10.0f, "boar")));
    EXPECT_FALSE(table.store(combat(9, 1, 5, 4, 0, 8.0f, "boar")));   // older
    EXPECT_TRUE(table.store(combat(11, 1, 5, 4, 0, 0.0f, "boar")));   // health 0: final
    EXPECT_FALSE(table.store(combat(12, 1, 5, 4, 0, 7.0f, "boar")));
    EXPECT_EQ(table.events().at("boar").sequence, 11u);

    EXPECT_TRUE(table.store(combat(10, 1, 5, 1, 6, -1.0f, "elk")));    // another phase: final at once
    EXPECT_FALSE(table.store(combat(11, 1, 5, 4, 0, 7.0f, "elk")));

    // Runs on the table's size and not on i, because boar and elk already take two places. A full
    // table refuses a new animal, where the remote queue would drop its oldest entry.
    for (int i = 0; table.events().size() < kAnimalTableLimit; ++i) {
        table.store(combat(20, 1, 5, 4, 0, 1.0f, "animal-" + std::to_string(i)));
    }
    EXPECT_FALSE(table.store(combat(30, 1, 5, 4, 0, 1.0f, "one-too-many")));
}

TEST_F(ClientReceiveTest, SoundCuesAreDroppedWhileTheGameIsInactive) {
    from(3, sound(10, 103));
    from(3, equipment(11, 103, {"pA"}));
    // Going inactive also removes the cue already waiting, number 10, besides refusing number 12.
    // Equipment is kept, as it describes a state that still holds later.
    relay_.set_native_active(false);
    from(3, sound(12, 103));
    relay_.write_files();
    auto written = read_events(dir_ / "remote-presentation.bin");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].kind, PresentationKind::equipment_snapshot);
}

// ---- remote queue ------------------------------------------------------------------------------

TEST(RemotePresentationQueue, ReplacesBySubjectAndTrimsOldestToItsBounds) {
    RemotePresentationQueue queue;
    queue.append(equipment(1, 7, {"pA"}));
    queue.append(sound(2, 7));
    // The replacement goes to the end and does not take the old place, so sound 2 now comes first.
    // Recruitment is matched by recruit 60, although the reporting members 7 and 8 differ.
    queue.append(equipment(3, 7, {"pB"}));  // replaces the first
    queue.append(recruitment(PresentationKind::recruitment_report, 4, 7, 60, 7));
    queue.append(recruitment(PresentationKind::recruitment_report, 5, 8, 60, 8));  // same recruit
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.at(0).kind, PresentationKind::sound_cue);
    EXPECT_EQ(queue.at(1).sequence, 3u);
    EXPECT_EQ(queue.at(2).sequence, 5u);

    RemotePresentationQueue many;
    for (std::uint32_t i = 0; i < 130; ++i) many.append(sound(i + 1, 7));
    EXPECT_EQ(read_events_from(many.trimmed_stream()).size(), 128u);
    // Trimming changes the queue itself and not just the returned stream: of 130 sounds, 1 and 2
    // are gone.
    EXPECT_EQ(many.at(0).sequence, 3u);

    RemotePresentationQueue large;
    std::size_t share = 0;  // one record and its length field
    for (std::uint32_t i = 0; i < 60; ++i) {
        // A different member for each event keeps the snapshots from replacing one another, and
        // the long path makes the byte bound apply before the 128 record bound does.
        auto event = equipment(i + 1, 1000 + i, {"pA"});
        event.equipment.slots[0].item_path = std::string(1000, 'x');
        share = encoded(event).size() + 4;
        large.append(event);
    }
    const auto stream = large.trimmed_stream();
    EXPECT_LE(stream.size(), kRemotePresentationQueueBytes);
    // Guards against trimming too much: one more record of this size would no longer have fitted.
    EXPECT_GT(stream.size() + share, kRemotePresentationQueueBytes);
    EXPECT_EQ(large.at(large.size() - 1).sequence, 60u);
}

// A second, separate bound that applies on append, for the time when trimmed_stream() is not
// called. Four events over the limit push out 1 to 4.
TEST(RemotePresentationQueue, HoldsNoMoreThanItsLimitWhileNoWriteTrimsIt) {
    RemotePresentationQueue queue;
    const std::uint32_t appended = kRemotePresentationQueueHoldLimit + 4;
    for (std::uint32_t i = 0; i < appended; ++i) queue.append(sound(i + 1, 7));
    EXPECT_EQ(queue.size(), kRemotePresentationQueueHoldLimit);
    EXPECT_EQ(queue.at(0).sequence, 5u) << "the oldest go";
    EXPECT_EQ(queue.at(queue.size() - 1).sequence, appended);
}

// ---- catch-up ----------------------------------------------------------------------------------

TEST(HostCatchUp, ALateJoinerGetsTheWorldsStateInOrderBeforeAnythingNew) {
    TempRunDir dir("relay-catch-up");
    SeatTableLobby lobby;
    lobby.seat_table = {{1, 101}, {2, 102}, {3, 103}, {4, 104}};
    PresentationRelay relay({dir.path(), true, true, 5000});
    FakePeerSender host(1);
    // World state: 2 and 3 hold and consume items, the host confirms recruits and fights.
    receive_from(relay, host, lobby, 2, equipment(10, 102, {"pB", "pA"}));
    // Consumed as pB then pA, and recruits are confirmed as 78 then 77, against the order expected
    // below. This shows that catch-up sorts by key and not by arrival.
    receive_from(relay, host, lobby, 2, item_consumed(11, 102, "pB"));
    receive_from(relay, host, lobby, 2, item_consumed(12, 102, "pA"));
    receive_from(relay, host, lobby, 3, equipment(10, 103, {"pC"}));
    write_local_events(dir.path(), {recruitment(PresentationKind::recruitment_confirmation, 20, 101, 78, 101),
                                    combat(21, 101, 60, 4, 0, 10.0f, "boar"),
                                    recruitment(PresentationKind::recruitment_confirmation, 22, 101, 77, 101),
                                    combat(23, 101, 61, 2, 0, 0.0f, "clan-61"),
                                    equipment(24, 101, {"pD"})});
    relay.send_pass(host, lobby);
    lobby.seat_table.erase(3);  // 3's equipment no longer passes the seat check
    // Forgets what was relayed while the state was built up, so that the loop sees catch-up
    // messages alone.
    host.presentations.clear();

    relay.catch_up(host, lobby, 4);
    std::vector<std::string> order;
    for (const auto& sent : host.presentations) {
        EXPECT_EQ(sent.target, 4u);
        const auto event = sent.event();
        // Sender, kind number and key, so "1:4:pA" is the host's message that pA was consumed and
        // "2:1" is player 2's equipment snapshot.
        std::string line = std::to_string(sent.player) + ":" + std::to_string(static_cast<int>(event.kind));
        if (event.kind == PresentationKind::item_consumed) line += ":" + event.equipment.slots[0].item_key;
        if (event.kind == PresentationKind::recruitment_confirmation) line += ":" + std::to_string(event.recruitment.recruit);
        if (event.kind == PresentationKind::combat_event) line += ":" + event.combat.animal;
        order.push_back(line);
    }
    // Consumed items come first, then confirmations, combat and equipment. Player 3's snapshot is
    // absent because the seat was erased.
    EXPECT_EQ(order, (std::vector<std::string>{"1:4:pA", "1:4:pB", "1:6:77", "1:6:78", "1:7:boar", "1:7:clan-61",
                                               "1:1", "2:1"}));
}

}  // namespace
}  // namespace tirramund::bridge
