/*
 * Checks which other players end up in the remote poses, owner members and nameplates, and when
 * ChangedFile really writes. The same three-player pose table is passed with a host flag, a second
 * flag that empties the result when false, the own player's number and a lobby. DisabledLobby
 * shows the behaviour without a lobby, while FakeLobby returns whatever the test has put in its
 * fields, so a test can change one answer between two calls.
 */
#include <gtest/gtest.h>

#include "bridge/loop/loop_seams.hpp"
#include "bridge/loop/remote_files.hpp"
#include "exchange/remote_nameplates.hpp"
#include "exchange/remote_owners.hpp"
#include "tests/bridge/support/loop_test_support.hpp"
#include "tests/bridge/support/stub_lobby.hpp"

namespace tirramund::bridge {
namespace {

// A lobby whose answers the test sets.
class FakeLobby final : public testing::StubLobby {
public:
    bool is_enabled = true;
    bool world_ok = true;
    std::string lobby_phase = "assigned";
    // Keyed by player with the member as value, the reverse of the owners list below, whose
    // entries put the member first.
    std::map<std::uint32_t, std::uint32_t> seat_table;
    std::map<std::uint32_t, std::string> names;
    std::vector<LobbyMemberOwner> owners;

    bool enabled() const override { return is_enabled; }
    std::uint64_t next_command_sequence() override { return 1; }
    bool world_check() const override { return world_ok; }
    std::string bound_world() const override { return "w"; }
    std::map<std::uint32_t, std::uint32_t> seats() const override { return seat_table; }
    // A player without an entry gives nullopt, not an empty name; the nameplate test relies on
    // this for player 3.
    std::optional<std::string> name_of(std::uint32_t player) const override {
        const auto found = names.find(player);
        return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::vector<LobbyMemberOwner> member_owners() const override { return owners; }
    std::string phase() const override { return lobby_phase; }
};

RemotePoseTable three_players() {
    RemotePoseTable poses;
    for (std::uint32_t player : {1u, 2u, 3u}) {
        exchange::PoseLine pose;
        pose.sequence = player;
        // Members 101 to 103 cannot be mistaken for the 10 to 13 used in the lobby tables, so a
        // result shows which source it came from.
        pose.member = 100 + player;
        poses[player] = {pose, false};
    }
    return poses;
}

// Reads the number before the first tab of each line. Each line has to end in a newline, because
// the next start is found from it; empty text gives an empty list.
std::vector<std::uint32_t> shown_players(const std::string& text) {
    std::vector<std::uint32_t> players;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        players.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at, text.find('\t', at) - at))));
    }
    return players;
}

TEST(RemoteFiles, PosesShowEveryoneButTheOwnPlayer) {
    const RemotePoseTable poses = three_players();
    DisabledLobby off;
    EXPECT_EQ(shown_players(remote_poses_text({false, true, 2, &poses, &off})), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(shown_players(remote_poses_text({true, true, 1, &poses, &off})), (std::vector<std::uint32_t>{2, 3}));
}

TEST(RemoteFiles, LobbyClientShowsOthersOnlyOnceSeatedAndTheHostOnlyInItsWorld) {
    const RemotePoseTable poses = three_players();
    FakeLobby lobby;
    lobby.lobby_phase = "reserving";
    // Before its own seat is assigned, a client sees player 1, the host, but not player 3.
    EXPECT_EQ(shown_players(remote_poses_text({false, true, 2, &poses, &lobby})), (std::vector<std::uint32_t>{1}));
    lobby.world_ok = false;
    EXPECT_EQ(remote_poses_text({false, true, 2, &poses, &lobby}), "");
    lobby.world_ok = true;
    // The world check passes again here, so the empty text comes from the second flag alone.
    EXPECT_EQ(remote_poses_text({false, false, 2, &poses, &lobby}), "");
    lobby.lobby_phase = "assigned";
    EXPECT_EQ(shown_players(remote_poses_text({false, true, 2, &poses, &lobby})), (std::vector<std::uint32_t>{1, 3}));
}

TEST(RemoteFiles, OwnersComeFromSeatsMemberListOrPoses) {
    const RemotePoseTable poses = three_players();
    DisabledLobby off;
    // Without a lobby the members are taken from the poses, leaving out the own player's 102.
    EXPECT_EQ(remote_owner_members({false, true, 2, &poses, &off}), (std::vector<std::uint32_t>{101, 103}));
    EXPECT_TRUE(remote_owner_members({false, false, 2, &poses, &off}).empty());

    FakeLobby host_lobby;
    host_lobby.seat_table = {{1, 10}, {2, 11}, {3, 12}};
    // On the host the seats decide: players 2 and 3 give 11 and 12, not the 102 and 103 in their
    // poses.
    EXPECT_EQ(remote_owner_members({true, true, 1, &poses, &host_lobby}), (std::vector<std::uint32_t>{11, 12}));

    FakeLobby client_lobby;
    // On a client the member list decides. 11 belongs to the own player 2 and 12 has owner 0,
    // which counts as no player, so 10 and 13 remain.
    client_lobby.owners = {{10, 1}, {11, 2}, {12, 0}, {13, 3}};
    EXPECT_EQ(remote_owner_members({false, true, 2, &poses, &client_lobby}), (std::vector<std::uint32_t>{10, 13}));
    client_lobby.world_ok = false;
    EXPECT_TRUE(remote_owner_members({false, true, 2, &poses, &client_lobby}).empty());
}

TEST(RemoteFiles, NameplatesNameSeatedPlayersThatHaveAName) {
    const RemotePoseTable poses = three_players();
    FakeLobby host_lobby;
    host_lobby.seat_table = {{1, 10}, {2, 11}, {3, 12}};
    // Player 3 is seated but has no name, so it gets no line at all instead of an empty one;
    // player 1 is left out as the own player.
    host_lobby.names = {{1, "Host"}, {2, "Anna"}};
    EXPECT_EQ(exchange::format_remote_nameplates(remote_nameplate_entries({true, true, 1, &poses, &host_lobby})),
              "11\tAnna\n");

    FakeLobby client_lobby;
    client_lobby.owners = {{10, 1}, {11, 2}, {13, 3}};
    client_lobby.names = {{1, "Host"}, {2, "Anna"}, {3, "Boris"}};
    EXPECT_EQ(exchange::format_remote_nameplates(remote_nameplate_entries({false, true, 2, &poses, &client_lobby})),
              "10\tHost\n13\tBoris\n");
    DisabledLobby off;
    // Poses alone carry no names, so without a lobby there are no entries even though the table
    // holds three players.
    EXPECT_TRUE(remote_nameplate_entries({false, true, 2, &poses, &off}).empty());
}

TEST(RemoteFiles, ChangedFileWritesOnlyNewContentAndRetriesAfterAFailure) {
    testing::TempRunDir run("files");
    ChangedFile file(run / "remote-poses.tsv");
    EXPECT_EQ(file.write_if_changed(""), ChangedFile::Result::written);  // the first write always happens
    // Content is compared with the last successful write. The empty text above still had to be
    // written, so "nothing written yet" is kept apart from "wrote an empty file".
    EXPECT_EQ(file.write_if_changed(""), ChangedFile::Result::unchanged);
    EXPECT_EQ(file.write_if_changed("1\tx\n"), ChangedFile::Result::written);
    EXPECT_EQ(run.read("remote-poses.tsv"), "1\tx\n");

    // The parent directory is never created, so each write fails. If the text were remembered
    // before the write succeeded, the second call would answer unchanged and the content would
    // never reach the disk.
    ChangedFile blocked(run / "missing-dir" / "remote-poses.tsv");
    EXPECT_EQ(blocked.write_if_changed("a"), ChangedFile::Result::failed);
    EXPECT_EQ(blocked.write_if_changed("a"), ChangedFile::Result::failed);  // not remembered as written
}

}  // namespace
}  // namespace tirramund::bridge
