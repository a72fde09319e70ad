// A client's seat lobby: world check, joins and their timers, results, the native module's
// "seat_lost" report, snapshots and the files it writes for the native module.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/lobby/seat_lobby.hpp"
#include "tests/bridge/support/fake_peer_sender.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge {
namespace {

using testing::FakePeerSender;
using testing::TempRunDir;

// Drives a client's SeatLobby with hand-picked times in nanoseconds and a sender object that keeps
// what was sent in commands, so timers are checked to the millisecond without waiting. Three
// inputs take turns: apply_snapshot brings the host's world and roster, tick compares that world
// with world-base.txt and may send a join or release, and handle_result feeds an answer back under
// its command's sequence number. The temporary directory holds both the lobby's input files and
// the ones it writes. No join leaves before a snapshot has named the host's world.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1000 * kMs;

// The client's own game: it plays 5 (a candidate like 17 and 18); 19 has no body, 20 is a child,
// 21 is unavailable.
constexpr std::string_view kOwnRoster =
    "5\t9005\t1\t2\t0\t1\n17\t9017\t0\t2\t0\t1\n18\t9018\t0\t3\t1\n19\t0\t0\t2\t0\t1\n"
    "20\t9020\t0\t1\t0\t1\n21\t9021\t0\t2\t0\t0\n";

// Builds snapshot text with member 10 held by player 1, 17 by the given player and 18 free. The
// columns after the word member are id, active flag, owner, age and the value that ends a join
// candidate, so 18 here matches 18,3,1. The client below is player 2: owner 2 confirms its seat,
// and the default 0 leaves 17 unowned.
std::string host_snapshot(std::string_view world, std::uint32_t owner_of_17 = 0) {
    return "players\t2\nlobby\t" + std::string(world) + "\nmember\t10\t1\t1\t2\t0\nmember\t17\t1\t" +
           std::to_string(owner_of_17) + "\t2\t0\nmember\t18\t1\t0\t3\t1\nname\t1\tHost\n";
}

// Starts from a client whose world and roster are on disk and whose command counter the welcome
// set to 40, so its first command carries 41. dir_ must be declared before lobby_, which takes its
// path while being constructed.
class ClientLobbyTest : public ::testing::Test {
protected:
    ClientLobbyTest() : lobby_(dir_.path(), true, false), client_(2) {
        dir_.write("world-base.txt", "world-a");
        dir_.write("clan-roster.tsv", kOwnRoster);
        lobby_.apply_welcome(40);
    }

    void tick_at(std::int64_t t) { lobby_.tick(client_, t); }

    // Joins at time t and answers with the given result.
    void join_and_answer(std::int64_t t, std::string_view result) {
        const auto before = client_.commands.size();
        tick_at(t);
        ASSERT_EQ(client_.commands.size(), before + 1);
        lobby_.handle_result(client_.commands.back().sequence, result);
    }

    TempRunDir dir_{"lobby-client"};
    SeatLobby lobby_;
    FakePeerSender client_;
};

TEST_F(ClientLobbyTest, WaitsForTheHostsWorldThenJoinsWithItsPlayableMembers) {
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
    tick_at(1 * kSecond);
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    EXPECT_TRUE(client_.commands.empty());
    EXPECT_FALSE(lobby_.world_check());

    lobby_.apply_snapshot(host_snapshot("world-a"));
    EXPECT_TRUE(lobby_.world_check());
    tick_at(1 * kSecond);
    ASSERT_EQ(client_.commands.size(), 1u);
    EXPECT_EQ(client_.commands[0].sequence, 41u);
    EXPECT_EQ(client_.commands[0].member, 0u);
    // The fields are world, preferred member (0 for none) and one triple per playable member,
    // taken from columns 1, 4 and 5 of the roster. Member 18's row has only five columns and still
    // counts as available, while 19 drops out for its zero body, 20 for age 1 and 21 for the 0 in
    // column 6.
    EXPECT_EQ(client_.commands[0].text, "join\tworld-a\t0\t5,2,0\t17,2,0\t18,3,1");
    EXPECT_EQ(lobby_.phase(), "reserving");
    EXPECT_EQ(lobby_.command_counter(), 41u);
    EXPECT_EQ(lobby_.next_command_sequence(), 42u);  // the loop shares the counter
}

TEST_F(ClientLobbyTest, AnAssignmentIsPublishedAndKeptWhileTheHostShowsTheOwner) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    EXPECT_EQ(lobby_.phase(), "assigned");
    EXPECT_EQ(lobby_.assigned_member(), 17u);
    EXPECT_EQ(dir_.read("assigned-member.txt"), "17");
    EXPECT_TRUE(lobby_.seat_check(2, 17));
    EXPECT_TRUE(lobby_.seat_check(3, 17));  // a client does not look at the player
    EXPECT_FALSE(lobby_.seat_check(2, 18));

    // Owner 2 is this client, so the host now confirms the seat. The tick at 10 s is far past the
    // three seconds an unconfirmed assignment lasts, yet neither drops it nor sends another join.
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    tick_at(10 * kSecond);
    EXPECT_EQ(lobby_.phase(), "assigned");
    EXPECT_EQ(client_.commands.size(), 1u);
}

TEST_F(ClientLobbyTest, AnAssignmentTheHostDoesNotShowWithinThreeSecondsIsDropped) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    tick_at(3 * kSecond + 999 * kMs);
    EXPECT_EQ(lobby_.assigned_member(), 17u);
    // The answer belongs to the tick at 1 s, so 3.999 s still keeps the seat and 4.001 s drops it.
    // The last join is then 3.001 s old, beyond the two-second gap between joins, so the new one
    // can leave in this same tick.
    tick_at(4 * kSecond + 1 * kMs);
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
    ASSERT_EQ(client_.commands.size(), 2u);  // and asks again at once, preferring 17
    EXPECT_EQ(client_.commands[1].text, "join\tworld-a\t17\t5,2,0\t17,2,0\t18,3,1");
}

TEST_F(ClientLobbyTest, AnUnansweredJoinIsRepeatedAfterFourSeconds) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    tick_at(1 * kSecond);
    tick_at(4 * kSecond + 999 * kMs);
    EXPECT_EQ(client_.commands.size(), 1u);
    // The four-second limit is inclusive: sent at 1 s, still waited for at 4.999 s, sent again at
    // 5 s. The repeat becomes the pending command under number 42, so an answer to 41 no longer
    // matches.
    tick_at(5 * kSecond);
    ASSERT_EQ(client_.commands.size(), 2u);
    EXPECT_EQ(client_.commands[1].sequence, 42u);
    lobby_.handle_result(41, "assigned\tworld-a\t17");  // the stale answer is ignored
    EXPECT_EQ(lobby_.phase(), "reserving");
}

TEST_F(ClientLobbyTest, RefusalsSetThePhaseAndJoinsRepeatEveryTwoSeconds) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    join_and_answer(1 * kSecond, "clan_full");
    EXPECT_EQ(lobby_.phase(), "clan_full");
    // Exactly two seconds after the join is still too early; 3.001 s is late enough. An answered
    // join waits for this gap, not for the four seconds of an unanswered one.
    tick_at(3 * kSecond);
    EXPECT_EQ(client_.commands.size(), 1u);
    join_and_answer(3 * kSecond + 1 * kMs, "waiting_member_sync");
    EXPECT_EQ(lobby_.phase(), "waiting_member_sync");  // a join does not turn it into "reserving"
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
}

TEST_F(ClientLobbyTest, AnAssignmentForAnotherWorldIsNoAssignment) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    join_and_answer(1 * kSecond, "assigned\tworld-b\t17");
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_NE(lobby_.phase(), "assigned");
    join_and_answer(4 * kSecond, "assigned\tworld-a\t0");
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_NE(lobby_.phase(), "assigned");
}

TEST_F(ClientLobbyTest, SeatLostForTheAssignedMemberReleasesItAndTheNextJoinSkipsIt) {
    // The snapshot already shows player 2 on 17, so the three-second check cannot drop the seat at
    // 5 s, and a release can come only from the status file.
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");

    dir_.write("native-status.txt", "seat_lost\n18\t0\nunconfirmed_member=5\n");  // not ours
    tick_at(5 * kSecond);
    EXPECT_EQ(lobby_.phase(), "assigned");
    EXPECT_EQ(client_.commands.size(), 1u);

    dir_.write("native-status.txt", "seat_lost\n17\t1\nunconfirmed_member=5\n");
    tick_at(6 * kSecond);
    EXPECT_EQ(lobby_.phase(), "waiting_replacement");
    ASSERT_EQ(client_.commands.size(), 2u);
    EXPECT_EQ(client_.commands[1].text, "release\tworld-a\t17\t1");
    EXPECT_EQ(client_.commands[1].member, 17u);
    EXPECT_EQ(lobby_.released_member(), 17u);
    EXPECT_EQ(lobby_.preferred_member(), 0u);

    lobby_.handle_result(client_.commands[1].sequence, "waiting_replacement");
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
    tick_at(8 * kSecond + 1 * kMs);
    ASSERT_EQ(client_.commands.size(), 3u);
    // Member 17 is gone from both the preference and the candidates, while 5, named in the
    // unconfirmed_member line, is still offered.
    EXPECT_EQ(client_.commands[2].text, "join\tworld-a\t0\t5,2,0\t18,3,1");
    EXPECT_EQ(lobby_.phase(), "waiting_replacement");
}

TEST_F(ClientLobbyTest, SeatLostWithoutASessionWaitsWithoutSending) {
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    client_.set_established(false);
    dir_.write("native-status.txt", "seat_lost\n17\t0\n");
    tick_at(5 * kSecond);
    EXPECT_EQ(lobby_.phase(), "waiting_replacement");
    EXPECT_EQ(client_.commands.size(), 1u);
    EXPECT_EQ(lobby_.command_counter(), 41u);
}

TEST_F(ClientLobbyTest, AFailedSendChangesNothing) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    client_.accept_sends = false;
    tick_at(1 * kSecond);
    EXPECT_EQ(lobby_.command_counter(), 40u);
    EXPECT_EQ(lobby_.pending_command(), 0u);
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    client_.accept_sends = true;
    // The join leaves only 50 ms later, so a failed send does not start the two-second gap. If
    // counter, pending command or phase moved before a send succeeded, the client would wait for
    // an answer to a command that never left.
    tick_at(1 * kSecond + 50 * kMs);
    EXPECT_EQ(client_.commands.size(), 1u);
}

TEST_F(ClientLobbyTest, ADifferentLocalWorldDropsTheAssignment) {
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    dir_.write("world-base.txt", "world-b");
    tick_at(2 * kSecond);
    EXPECT_EQ(lobby_.phase(), "world_mismatch");
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
    EXPECT_FALSE(lobby_.world_check());
}

TEST_F(ClientLobbyTest, AnAssignmentFileThatCouldNotBeWrittenIsWrittenOnALaterTick) {
    // A directory in the file's place makes every replace of assigned-member.txt fail.
    const auto block = [&] {
        std::filesystem::remove_all(dir_ / "assigned-member.txt");
        // The inner directory keeps the target non-empty, so it can be neither removed nor
        // replaced as a single file. remove_all goes first because a regular file may already
        // stand there.
        std::filesystem::create_directories(dir_ / "assigned-member.txt" / "held");
    };
    const auto unblock = [&] { std::filesystem::remove_all(dir_ / "assigned-member.txt"); };

    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    block();
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    unblock();
    tick_at(1 * kSecond + 50 * kMs);
    EXPECT_EQ(lobby_.phase(), "assigned");
    EXPECT_EQ(dir_.read("assigned-member.txt"), "17");

    // Clearing it: the worlds part while the file cannot be written, then match again.
    block();
    dir_.write("world-base.txt", "world-b");
    tick_at(2 * kSecond);
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    unblock();
    dir_.write("world-base.txt", "world-a");
    tick_at(2 * kSecond + 50 * kMs);
    // unblock removed the path altogether, so finding a file here shows that the last tick wrote
    // it. The worlds match again by then, so the overdue clearing has to outlive the mismatch that
    // caused it.
    EXPECT_TRUE(dir_.exists("assigned-member.txt"));
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
}

TEST_F(ClientLobbyTest, ANewHostWorldInASnapshotStartsOver) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    tick_at(1 * kSecond);
    ASSERT_EQ(lobby_.pending_command(), 41u);
    // The pending join was for world-a, so it is given up with the old world. bound_world follows
    // the host, and the next tick finds the local world-a different from it.
    lobby_.apply_snapshot(host_snapshot("world-c"));
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    EXPECT_EQ(lobby_.pending_command(), 0u);
    EXPECT_EQ(lobby_.bound_world(), "world-c");
    tick_at(1 * kSecond + 50 * kMs);
    EXPECT_EQ(lobby_.phase(), "world_mismatch");
}

TEST_F(ClientLobbyTest, SnapshotRosterAndNamesAreReadLineByLine) {
    // Bad lines are skipped one by one: member 18 has x for its active flag, name 2 holds a
    // control byte and name 0 has no valid player. Skipped names do not use up the limit of four;
    // players 1, 3, 4 and 5 fill it, so 6 is left out.
    lobby_.apply_snapshot(
        "players\t3\nlobby\tworld-a\nmember\t17\t1\t2\t2\t0\nmember\t18\tx\t0\t3\t0\nmember\t16\t0\t0\t3\t1\n"
        "name\t1\tHost\nname\t2\tCtl\x02\nname\t0\tZero\nname\t3\tAnn Lee\nname\t4\tD\nname\t5\tE\nname\t6\tF\n");
    const auto owners = lobby_.member_owners();
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].member, 16u);
    EXPECT_EQ(owners[0].owner, 0u);
    EXPECT_EQ(owners[1].member, 17u);
    EXPECT_EQ(owners[1].owner, 2u);
    EXPECT_EQ(lobby_.name_of(1), "Host");
    EXPECT_FALSE(lobby_.name_of(2).has_value());
    EXPECT_EQ(lobby_.name_of(3), "Ann Lee");
    EXPECT_EQ(lobby_.name_of(5), "E");
    EXPECT_FALSE(lobby_.name_of(6).has_value());  // four names at most

    lobby_.apply_snapshot("players\t1\nlobby\tworld-a\n");
    EXPECT_FALSE(lobby_.name_of(1).has_value());
    EXPECT_TRUE(lobby_.member_owners().empty());
}

TEST_F(ClientLobbyTest, JsonShowsThePhaseTheMemberAndTheHostsRoster) {
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    lobby_.write_json();
    EXPECT_EQ(dir_.read("network-lobby.json"),
              "{\"phase\":\"assigned\",\"member\":17,\"members\":[{\"id\":10,\"age\":2,\"active\":true,\"owner\":1},"
              "{\"id\":17,\"age\":2,\"active\":true,\"owner\":2},{\"id\":18,\"age\":3,\"active\":true,\"owner\":0}]}\n");
}

TEST_F(ClientLobbyTest, AHostilePhaseWordStaysValidJson) {
    lobby_.apply_snapshot(host_snapshot("world-a"));
    join_and_answer(1 * kSecond, "we\"ird\\\x01");
    // The host's word becomes the phase as it stands and is escaped only for the JSON. The opening
    // takes 10 characters, the escaped word 15 and the start of the next key 6, which gives the 31
    // compared here.
    EXPECT_EQ(lobby_.json_text().substr(0, 31), "{\"phase\":\"we\\\"ird\\\\\\u0001\",\"mem");
}

TEST_F(ClientLobbyTest, WelcomeResetsTheLobbyAndClearsTheAssignment) {
    lobby_.apply_snapshot(host_snapshot("world-a", 2));
    join_and_answer(1 * kSecond, "assigned\tworld-a\t17");
    lobby_.apply_welcome(7);
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    EXPECT_EQ(lobby_.assigned_member(), 0u);
    EXPECT_EQ(dir_.read("assigned-member.txt"), "");
    tick_at(1 * kSecond + 1 * kMs);  // the last command time is forgotten: joins at once
    // No new snapshot was needed and 17 is still preferred, so a welcome keeps the host's world
    // and the preference while it drops the seat and the timer. The counter goes on from the
    // welcomed 7.
    ASSERT_EQ(client_.commands.size(), 2u);
    EXPECT_EQ(client_.commands[1].sequence, 8u);
    EXPECT_EQ(client_.commands[1].text, "join\tworld-a\t17\t5,2,0\t17,2,0\t18,3,1");
}

}  // namespace
}  // namespace tirramund::bridge
