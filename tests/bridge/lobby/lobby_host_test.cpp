// The host's seat lobby: eligibility, join and release answers, world changes, names and the
// snapshot lines, against real files in a temporary run directory.

#include <gtest/gtest.h>

#include <string>

#include "bridge/lobby/seat_lobby.hpp"
#include "tests/bridge/support/fake_peer_sender.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge {
namespace {

using testing::FakePeerSender;
using testing::TempRunDir;

// Checks how a host's SeatLobby hands out clan members to players. A tick reads world-base.txt and
// clan-roster.tsv and seats player 1 in the host's current member; joins and releases then arrive
// through handle_command as tab-separated text and are answered at once with a status word, which
// for a success is followed by the world and the member. The state behind the answers is the seat
// map from player to member and the set of members marked as lost. The roster helper writes the
// file and ticks, so a join after it meets the new roster.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::string_view kWorld = "world-a";

// The host plays member 10 in every roster below.
constexpr std::string_view kHostLine = "10\t7001\t1\t2\t0\t1\n";

// Runs the lobby switched on and in the host's role, with a world on disk but no roster yet. now_
// keeps one value because no answer checked here depends on elapsed time, while sequence_ grows
// with each command so that a result can be matched to it.
class HostLobbyTest : public ::testing::Test {
protected:
    HostLobbyTest() : lobby_(dir_.path(), true, true), host_(1) {
        dir_.write("world-base.txt", kWorld);
    }

    void roster(std::string_view extra_lines) {
        dir_.write("clan-roster.tsv", std::string(kHostLine) + std::string(extra_lines));
        lobby_.tick(host_, now_);
    }

    std::string command(std::uint32_t player, std::string_view text, std::uint64_t member = 0) {
        lobby_.handle_command(host_, player, ++sequence_, member, text);
        return host_.last_result();
    }

    std::string join(std::uint32_t player, std::string_view candidates, std::uint32_t preference = 0) {
        // With no candidates the tab before them is left out too, so the line ends after the
        // preference instead of carrying an empty last field.
        return command(player, "join\t" + std::string(kWorld) + "\t" + std::to_string(preference) +
                                   (candidates.empty() ? "" : "\t") + std::string(candidates));
    }

    TempRunDir dir_{"lobby-host"};
    SeatLobby lobby_;
    FakePeerSender host_;
    std::int64_t now_ = 10 * kSecond;
    std::uint64_t sequence_ = 0;
};

TEST_F(HostLobbyTest, SeatsTheHostInItsCurrentMemberAndBecomesActive) {
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    roster("17\t7002\t0\t2\t0\t1\n");
    EXPECT_EQ(lobby_.phase(), "active");
    EXPECT_EQ(lobby_.seats(), (std::map<std::uint32_t, std::uint32_t>{{1, 10}}));
    EXPECT_TRUE(lobby_.seat_check(1, 10));
    // take_changed reads the flag and clears it, so a change is reported once and the second call
    // must return false.
    EXPECT_TRUE(lobby_.take_changed());
    EXPECT_FALSE(lobby_.take_changed());
    EXPECT_TRUE(lobby_.world_check());
}

TEST_F(HostLobbyTest, NoRosterOrNoWorldChangesNothing) {
    // The first line alone would seat the host, so staying in waiting_world shows that a repeated
    // id rejects the roster as a whole.
    dir_.write("clan-roster.tsv", "10\t7001\t1\t2\t0\n10\t7002\t0\t2\t0\n");  // repeated id
    lobby_.tick(host_, now_);
    EXPECT_EQ(lobby_.phase(), "waiting_world");
    EXPECT_TRUE(lobby_.seats().empty());

    TempRunDir worldless("lobby-host-worldless");  // a good roster, but no world-base.txt
    worldless.write("clan-roster.tsv", kHostLine);
    SeatLobby lobby(worldless.path(), true, true);
    lobby.tick(host_, now_);
    EXPECT_EQ(lobby.phase(), "waiting_world");
    EXPECT_TRUE(lobby.seats().empty());
    EXPECT_EQ(lobby.bound_world(), "");
}

struct ExclusionCase {
    const char* name;
    const char* roster_line;  // the only member besides the host's own
    const char* candidate;
    // Its name, not its bytes, in test names and failure messages.
    friend void PrintTo(const ExclusionCase& c, std::ostream* out) { *out << c.name; }
};

class HostEligibilityTest : public HostLobbyTest, public ::testing::WithParamInterface<ExclusionCase> {};

TEST_P(HostEligibilityTest, NeverGivesOutAnIneligibleMember) {
    const auto& param = GetParam();
    roster(param.roster_line);
    const std::string name = param.name;
    if (name == "lost") lobby_.report_lost_member(17);
    // No tick runs between this write and the join, so the lobby has to look at bots.tsv when the
    // join arrives; a list kept from the last tick would miss 17.
    if (name == "bot") dir_.write("bots.tsv", "5 17\n");
    if (name == "seated") {
        ASSERT_EQ(join(3, param.candidate), "assigned\tworld-a\t17");
    }

    EXPECT_EQ(join(2, param.candidate), "clan_full");
    EXPECT_FALSE(lobby_.seats().contains(2));
}

// The candidate agrees with the host's roster in each case, so clan_full comes from the exclusion
// itself and not from a mismatch, which would give waiting_member_sync. The lost, bot and seated
// rows are eligible as written and are ruled out by the set-up in the test body.
INSTANTIATE_TEST_SUITE_P(
    Exclusions, HostEligibilityTest,
    ::testing::Values(ExclusionCase{"own", "", "10,2,0"},
                      ExclusionCase{"child", "17\t7002\t0\t1\t0\t1\n", "17,1,0"},
                      ExclusionCase{"age4", "17\t7002\t0\t4\t0\t1\n", "17,4,0"},
                      ExclusionCase{"unavailable", "17\t7002\t0\t2\t0\t0\n", "17,2,0"},
                      ExclusionCase{"lost", "17\t7002\t0\t2\t0\t1\n", "17,2,0"},
                      ExclusionCase{"bot", "17\t7002\t0\t2\t0\t1\n", "17,2,0"},
                      ExclusionCase{"seated", "17\t7002\t0\t3\t0\t1\n", "17,3,0"}),
    [](const ::testing::TestParamInfo<ExclusionCase>& test) { return std::string(test.param.name); });

TEST_F(HostLobbyTest, EligibleButUnknownToTheClientIsWaitingMemberSync) {
    roster("17\t7002\t0\t2\t1\t1\n");
    // clan_full would mean that the host has nobody left to give. Here 17 is free, but the host's
    // triple is 17,2,1 and the client offered 17,2,0, so a later join can still succeed once the
    // rosters agree.
    EXPECT_EQ(join(2, "17,2,0"), "waiting_member_sync");  // the client sees another variant
    EXPECT_EQ(join(2, ""), "waiting_member_sync");
    EXPECT_EQ(join(2, "17,2,1"), "assigned\tworld-a\t17");
    EXPECT_TRUE(lobby_.seat_check(2, 17));
    EXPECT_FALSE(lobby_.seat_check(2, 10));
}

TEST_F(HostLobbyTest, PrefersTheRequestedMemberThenOneWithALiveBody) {
    roster("20\t0\t0\t2\t0\t1\n21\t7021\t0\t2\t0\t1\n22\t7022\t0\t3\t0\t1\n");
    // The second roster column is the body, 0 for 20. Without a preference player 2 gets 21, the
    // first with a body, although 20 is listed earlier. Player 3 asks for 20 and gets it over 22,
    // which has a body. Player 4 prefers 21, already taken, and falls back to 22.
    EXPECT_EQ(join(2, "20,2,0\t21,2,0\t22,3,0"), "assigned\tworld-a\t21");
    EXPECT_EQ(join(3, "20,2,0\t22,3,0", 20), "assigned\tworld-a\t20");
    EXPECT_EQ(join(4, "20,2,0\t21,2,0\t22,3,0", 21), "assigned\tworld-a\t22");
}

TEST_F(HostLobbyTest, ASeatedPlayerKeepsItsMemberAndARejoinerGetsItsOldOne) {
    roster("17\t7017\t0\t2\t0\t1\n18\t7018\t0\t2\t0\t1\n");
    EXPECT_EQ(join(2, "17,2,0\t18,2,0", 18), "assigned\tworld-a\t18");
    EXPECT_EQ(join(2, "17,2,0\t18,2,0", 17), "assigned\tworld-a\t18");
    lobby_.remove_player(2);
    EXPECT_FALSE(lobby_.seats().contains(2));
    // No preference is sent, and 17 is free and listed first, so 18 can come only from the lobby's
    // memory of the former seat, which remove_player leaves in place.
    EXPECT_EQ(join(2, "17,2,0\t18,2,0"), "assigned\tworld-a\t18");
}

TEST_F(HostLobbyTest, MalformedOrForeignJoinsAreNotSeated) {
    roster("17\t7017\t0\t2\t0\t1\n");
    EXPECT_EQ(command(2, "join\tworld-b\t0\t17,2,0"), "world_mismatch");
    EXPECT_EQ(join(2, "17,2,0\t1234567890123456789"), "waiting_world");  // a 19-character token
    EXPECT_EQ(command(2, "join\tworld-a\tx\t17,2,0"), "waiting_world");
    EXPECT_EQ(command(2, "join\tworld-a"), "waiting_world");
    EXPECT_EQ(command(2, "dance\tworld-a\t0"), "waiting_world");
    EXPECT_EQ(command(2, ""), "waiting_world");
    std::string many;
    for (int i = 0; i < 257; ++i) many += "\t" + std::to_string(100 + i) + ",2,0";
    // The ids run from 100 to 356, so a list that was accepted would merely lack 17 and give
    // waiting_member_sync; waiting_world shows that 257 candidates reject the whole line.
    // substr(1) drops the first tab because join adds its own.
    EXPECT_EQ(join(2, many.substr(1)), "waiting_world");
    EXPECT_FALSE(lobby_.seats().contains(2));
    EXPECT_EQ(host_.results.back().player, 2u);
    EXPECT_EQ(host_.results.back().sequence, sequence_);
}

TEST_F(HostLobbyTest, ReleaseFreesTheSeatAndAMissingMemberIsNotOfferedAgain) {
    roster("17\t7017\t0\t2\t0\t1\n18\t7018\t0\t2\t0\t1\n");
    ASSERT_EQ(join(2, "17,2,0\t18,2,0", 17), "assigned\tworld-a\t17");

    // A release counts only if the member sent beside the text equals the one inside it, the flag
    // is 0 or 1 and no further field follows; otherwise the seat stays.
    EXPECT_EQ(command(2, "release\tworld-a\t17\t1", 18), "waiting_world");  // member field differs
    EXPECT_TRUE(lobby_.seat_check(2, 17));
    EXPECT_EQ(command(2, "release\tworld-a\t17\t2", 17), "waiting_world");
    EXPECT_EQ(command(2, "release\tworld-a\t17\t1\textra", 17), "waiting_world");
    EXPECT_TRUE(lobby_.seat_check(2, 17));

    EXPECT_EQ(command(2, "release\tworld-a\t17\t1", 17), "waiting_replacement");
    EXPECT_FALSE(lobby_.seats().contains(2));
    // Both the preference and the former seat point to 17, so getting 18 shows that the flag 1 in
    // the release ruled 17 out.
    EXPECT_EQ(join(2, "17,2,0\t18,2,0", 17), "assigned\tworld-a\t18");
    // A release of a member it no longer holds is still answered, and changes nothing.
    EXPECT_EQ(command(2, "release\tworld-a\t17\t0", 17), "waiting_replacement");
    EXPECT_TRUE(lobby_.seat_check(2, 18));
}

TEST_F(HostLobbyTest, PlayerOneCannotReleaseItsSeat) {
    roster("17\t7017\t0\t2\t0\t1\n");
    EXPECT_EQ(command(1, "release\tworld-a\t10\t0", 10), "waiting_world");
    EXPECT_TRUE(lobby_.seat_check(1, 10));
}

TEST_F(HostLobbyTest, ChangingTheWorldEmptiesEverySeatButTheHosts) {
    roster("17\t7017\t0\t2\t0\t1\n18\t7018\t0\t2\t0\t1\n");
    ASSERT_EQ(join(2, "17,2,0"), "assigned\tworld-a\t17");
    ASSERT_EQ(join(3, "18,2,0"), "assigned\tworld-a\t18");
    lobby_.report_lost_member(18);
    // Clears the flag raised by the joins above, so that the later check sees the world change
    // alone.
    lobby_.take_changed();

    dir_.write("world-base.txt", "world-b");
    lobby_.tick(host_, now_);
    EXPECT_EQ(lobby_.bound_world(), "world-b");
    EXPECT_EQ(lobby_.seats(), (std::map<std::uint32_t, std::uint32_t>{{1, 10}}));
    EXPECT_FALSE(lobby_.is_lost_member(18));
    EXPECT_TRUE(lobby_.take_changed());

    // An empty world-base.txt keeps the last world.
    dir_.write("world-base.txt", "");
    lobby_.tick(host_, now_);
    EXPECT_EQ(lobby_.bound_world(), "world-b");
}

TEST_F(HostLobbyTest, SeatsGoWhenTheRosterNoLongerAllowsThem) {
    roster("17\t7017\t0\t2\t0\t1\n18\t7018\t0\t2\t0\t1\n");
    ASSERT_EQ(join(2, "17,2,0"), "assigned\tworld-a\t17");
    ASSERT_EQ(join(3, "18,2,0"), "assigned\tworld-a\t18");
    lobby_.take_changed();
    // The tick inside roster() checks existing seats again, without any command from the players;
    // an unavailable member and a missing row both free the seat.
    roster("17\t7017\t0\t2\t0\t0\n");  // 17 unavailable, 18 gone
    EXPECT_FALSE(lobby_.seats().contains(2));
    EXPECT_FALSE(lobby_.seats().contains(3));
    EXPECT_TRUE(lobby_.take_changed());
}

TEST_F(HostLobbyTest, ALostMemberLosesItsSeatAndItsPlayersClaimOnIt) {
    roster("17\t7017\t0\t2\t0\t1\n18\t7018\t0\t2\t0\t1\n");
    ASSERT_EQ(join(2, "17,2,0\t18,2,0", 17), "assigned\tworld-a\t17");
    lobby_.report_lost_member(17);
    EXPECT_FALSE(lobby_.seats().contains(2));
    lobby_.report_lost_member(10);  // the host keeps its own seat
    EXPECT_TRUE(lobby_.seat_check(1, 10));
    EXPECT_EQ(join(2, "17,2,0\t18,2,0", 17), "assigned\tworld-a\t18");
}

TEST_F(HostLobbyTest, SnapshotLinesCarryRosterOwnersAndAcceptableNamesOfSeatedPlayers) {
    lobby_.set_name(1, "Host");
    lobby_.set_name(2, "Bad\x01Name");
    lobby_.set_name(3, "Ann");
    lobby_.set_name(4, "Idle");  // holds no seat
    roster("17\t0\t0\t2\t1\t1\n18\t7018\t0\t3\t0\t1\n");
    ASSERT_EQ(join(2, "17,2,1"), "assigned\tworld-a\t17");
    ASSERT_EQ(join(3, "18,3,0"), "assigned\tworld-a\t18");

    std::string text;
    lobby_.write_snapshot(text);
    // The member columns are id, live body, owner, age and variant: 17 has a zero body and is held
    // by player 2, which gives 17, 0, 2, 2, 1. Name 2 is absent for its control byte although that
    // player is seated, and name 4 because its player has no seat.
    EXPECT_EQ(text,
              "lobby\tworld-a\n"
              "member\t10\t1\t1\t2\t0\n"
              "member\t17\t0\t2\t2\t1\n"
              "member\t18\t1\t3\t3\t0\n"
              "name\t1\tHost\n"
              "name\t3\tAnn\n");
    EXPECT_FALSE(lobby_.name_of(2).has_value());
    EXPECT_EQ(lobby_.json_text(),
              "{\"phase\":\"active\",\"member\":0,\"members\":[{\"id\":10,\"age\":2,\"active\":true,\"owner\":1},"
              "{\"id\":17,\"age\":2,\"active\":false,\"owner\":2},{\"id\":18,\"age\":3,\"active\":true,\"owner\":3}]}\n");
    lobby_.write_json();
    EXPECT_EQ(dir_.read("network-lobby.json"), lobby_.json_text());
}

TEST(SeatLobbyNames, AcceptsOnlyPrintableUtf8OfOneTo256Bytes) {
    EXPECT_TRUE(SeatLobby::acceptable_name("Ann"));
    EXPECT_TRUE(SeatLobby::acceptable_name("\xd0\x90\xd0\xbd\xd1\x8f"));  // Cyrillic
    EXPECT_TRUE(SeatLobby::acceptable_name(std::string(256, 'a')));
    EXPECT_FALSE(SeatLobby::acceptable_name(std::string(257, 'a')));
    EXPECT_FALSE(SeatLobby::acceptable_name(""));
    EXPECT_FALSE(SeatLobby::acceptable_name("tab\there"));
    EXPECT_FALSE(SeatLobby::acceptable_name("del\x7f"));
    // The byte c3 opens a two-byte sequence whose second byte is missing. The length limit counts
    // bytes, not letters: the three Cyrillic letters above take six.
    EXPECT_FALSE(SeatLobby::acceptable_name("\xc3"));  // cut UTF-8
}

TEST(SeatLobbyDisabled, PassesEverySeatCheckAndWritesNothing) {
    TempRunDir dir("lobby-off");
    dir.write("world-base.txt", "world-a");
    dir.write("clan-roster.tsv", "10\t1\t1\t2\t0\n");
    SeatLobby lobby(dir.path(), false, true);
    FakePeerSender host(1);
    lobby.tick(host, 0);
    lobby.handle_command(host, 2, 1, 0, "join\tworld-a\t0");
    std::string text;
    lobby.write_snapshot(text);
    lobby.write_json();
    // World and roster are valid here, so the silence comes from the switch alone. seat_check
    // passes even player 3 on member 99, who is in no roster, while world_check still answers
    // false, so a caller cannot treat the two alike.
    EXPECT_TRUE(lobby.seat_check(3, 99));
    EXPECT_FALSE(lobby.world_check());
    EXPECT_TRUE(host.results.empty());
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(dir.exists("network-lobby.json"));
}

}  // namespace
}  // namespace tirramund::bridge
