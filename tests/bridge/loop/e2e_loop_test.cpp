// Real bridge processes on loopback, driven only through their run-directory files, the way the
// native module and the launcher drive them.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "exchange/bone_snapshot.hpp"
#include "tests/bridge/support/loop_process_support.hpp"

#ifdef TIRRAMUND_BRIDGE_BINARY

namespace tirramund::bridge {
namespace {

using testing::BridgeProcess;
using testing::ChildProcess;
using testing::free_udp_port;
using testing::wait_until;
using namespace std::chrono_literals;

// Lists the key names in the order they appear, so comparing the result with a fixed list checks
// order as well as presence. This is a pattern match, not a parser: it takes any quoted run of
// lower-case letters and underscores directly followed by a colon, so a key with a digit or a
// capital would be passed over.
std::vector<std::string> json_keys(const std::string& json) {
    std::vector<std::string> keys;
    const std::regex key(R"re("([a-z_]+)":)re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), key); it != std::sregex_iterator(); ++it) {
        keys.push_back((*it)[1]);
    }
    return keys;
}

// Builds one encoded snapshot as a string, ready to be written to a run directory and later
// compared with the file that comes out on the other side.
std::string avatar_blob(std::uint64_t sequence, std::uint32_t member) {
    exchange::BoneSnapshot snapshot;
    snapshot.sequence = sequence;
    snapshot.member = member;
    snapshot.skeleton = 77;
    snapshot.bones.resize(60);
    for (std::size_t i = 0; i < snapshot.bones.size(); ++i) {
        // Each bone gets its own x, so bone 59 is {59, 1, -2, 0}; a dropped or reordered bone
        // would change the bytes.
        snapshot.bones[i].translation = {static_cast<float>(i), 1.0f, -2.0f, 0.0f};
    }
    const exchange::Bytes bytes = exchange::encode_bone_snapshot(snapshot);
    // Built from an iterator range, so zero bytes inside the blob are kept and the length is the
    // encoded size.
    return {bytes.begin(), bytes.end()};
}

// Returns 0 when the path cannot be read. A rewrite in place keeps the inode, while renaming a new
// file over the old one changes it, which is how a replacement can be told apart.
ino_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Reads the published status file rather than the process itself, so the answer can lag behind the
// real connection until the next status write; callers poll it through wait_until.
bool connected(const BridgeProcess& bridge) { return bridge.status_contains("\"connected\":true"); }

TEST(BridgeEndToEnd, LoneHostWritesStatusEverySecondAndStopsOnRequest) {
    BridgeProcess host("host", free_udp_port());
    // A host counts as connected with nobody else there; the later checks expect it to be player 1
    // and the only participant.
    ASSERT_TRUE(wait_until([&] { return host.status_contains("\"phase\":\"connected\""); }));
    // One read is kept for the checks below, so they all look at the same write even though the
    // bridge keeps replacing the file.
    const std::string status = host.run().read("status.json");
    // The full key list in file order. A field added to, removed from or moved within the status
    // must be changed here at the same position.
    const std::vector<std::string> expected{
        "role", "phase", "connected", "session", "player", "participants", "transport", "sent", "received",
        "movement_forwarded", "snapshots_published", "avatar_received", "avatar_forwarded", "presentation_sent",
        "presentation_received", "equipment_conflicts", "idle_samples_suppressed", "remote_file_writes",
        "tx_messages", "rx_messages", "tx_udp_bytes", "rx_udp_bytes", "tx_datagrams", "rx_datagrams",
        "tx_bytes_per_second", "rx_bytes_per_second", "max_poll_gap_ms", "waiting_data_bytes",
        "minimum_packet_throttle", "file_write_retries", "port_mapping", "port_mapping_protocol",
        "port_mapping_external", "port_mapping_lease", "port_mapping_external_private", "port_mapping_reason"};
    EXPECT_EQ(json_keys(status), expected);
    // The text stops where the session value begins, because that value is not fixed by the test.
    EXPECT_NE(status.find("{\"role\":\"host\",\"phase\":\"connected\",\"connected\":true,\"session\":\""),
              std::string::npos);
    EXPECT_NE(status.find("\"player\":1,\"participants\":1,\"transport\":\"ENet-1.3.18\",\"sent\":0,"),
              std::string::npos);
    EXPECT_NE(status.find("\"snapshots_published\":0,"), std::string::npos);
    EXPECT_EQ(status.back(), '\n');
    // The record holds no spaces at all; the substring checks in these tests depend on that exact
    // spelling.
    EXPECT_EQ(status.find(' '), std::string::npos);

    // Rewritten (by atomic replace, so a new file) about once a second.
    const ino_t first = inode_of(host.run() / "status.json");
    // The limit of 2500 ms leaves room for two one-second periods, so a slow write does not fail
    // the check.
    EXPECT_TRUE(wait_until([&] { return inode_of(host.run() / "status.json") != first; }, 2500ms));
    // An open host (no --code) never asks the router for a mapping.
    EXPECT_TRUE(wait_until([&] { return host.status_contains("\"port_mapping\":\"none\",\"port_mapping_protocol\":\"\","
                                                             "\"port_mapping_external\":\"\",\"port_mapping_lease\":0,"
                                                             "\"port_mapping_external_private\":false,"
                                                             "\"port_mapping_reason\":\"no_access_code\"}"); },
                           2500ms))
        << host.run().read("status.json");

    EXPECT_EQ(host.stop(), 0);
    // The final record has only these five keys and replaces the long running one, so a reader has
    // to cope with both shapes.
    EXPECT_EQ(host.run().read("status.json"),
              "{\"role\":\"host\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"requested\"}\n");
    // Read after the process has ended, so the stop line must be the very last one in the log.
    const std::string log = host.run().read("bridge.log");
    EXPECT_NE(log.find(" bridge_started role=host\n"), std::string::npos);
    EXPECT_NE(log.find(" port_mapping none reason=no_access_code "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" bridge_stopped reason=requested\n")) << log;
    EXPECT_EQ(host.run().read("remote-poses.tsv"), "");
    // With no remote players the owners file still holds its header line, whereas the pose file is
    // completely empty.
    EXPECT_EQ(host.run().read("remote-owners.tsv"), "owners-v1\n");
}

TEST(BridgeEndToEnd, ClientWithoutHostReportsConnectingUntilAskedToStop) {
    BridgeProcess client("client", free_udp_port());
    // The file's existence is enough here: a client writes its status before it has reached any
    // host, with session "0" and player 0 as the values for not connected.
    ASSERT_TRUE(wait_until([&] { return client.run().exists("status.json"); }));
    EXPECT_TRUE(client.status_contains(
        "{\"role\":\"client\",\"phase\":\"connecting\",\"connected\":false,\"session\":\"0\",\"player\":0,"
        "\"participants\":0,\"transport\":\"ENet-1.3.18\",\"sent\":0,"))
        << client.run().read("status.json");
    EXPECT_EQ(client.stop(), 0);
    EXPECT_EQ(client.run().read("status.json"),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"requested\"}\n");
}

TEST(BridgeEndToEnd, PosesAndAvatarsTravelFileToFileBothWays) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    // Waiting for the host's first status keeps the client from starting before the host is up.
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess first("client", port, {"--name", "First"});
    ASSERT_TRUE(wait_until([&] { return connected(first); }));
    // Players are numbered in the order they join, host first. The rows below hard-code 2 for this
    // client, so a different number ends the test here; the second client is started only after
    // this one is connected.
    ASSERT_TRUE(first.status_contains("\"player\":2,"));
    BridgeProcess second("client", port, {"--name", "Second"});
    ASSERT_TRUE(wait_until([&] { return connected(second); }));

    // Host to clients, as player 1.
    host.run().write("local-pose.tsv", "7\t100\t1.5\t-2.25\t300\t0\t45.5\t0\t0\n");
    // A remote row is the sender's player number put in front of its own line: local "7, 100, 1.5
    // ..." becomes "1, 7, 100, 1.5 ...".
    const std::string host_line = "1\t7\t100\t1.5\t-2.25\t300\t0\t45.5\t0\t0\n";
    EXPECT_TRUE(wait_until([&] { return first.run().read("remote-poses.tsv") == host_line; }))
        << first.run().read("remote-poses.tsv");
    EXPECT_TRUE(wait_until([&] { return second.run().read("remote-poses.tsv") == host_line; }));

    // A client to the host (as player 2) and on to the other client.
    first.run().write("local-pose.tsv",
                      "3\t200\t10\t20\t30\t1\t2\t3\t0\t2\t55.5\t1\t2\t3\t1\t0.5\t1\t0\n");
    // This pose has 18 columns where the host's has 9, and the extra ones must also come through
    // unchanged, both at the host and after being passed on to the other client.
    const std::string client_line = "2\t3\t200\t10\t20\t30\t1\t2\t3\t0\t2\t55.5\t1\t2\t3\t1\t0.5\t1\t0\n";
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-poses.tsv") == client_line; }))
        << host.run().read("remote-poses.tsv");
    // The rows are expected in player order, the host's before player 2's, although they come from
    // different senders.
    EXPECT_TRUE(wait_until([&] { return second.run().read("remote-poses.tsv") == host_line + client_line; }))
        << second.run().read("remote-poses.tsv");
    // The sender does not see its own pose.
    EXPECT_EQ(first.run().read("remote-poses.tsv"), host_line);
    // The owners file lists the member from the second column of the remote pose, here the host's
    // 100. The client's own member 200 is absent, and the second client has sent no pose.
    EXPECT_TRUE(wait_until([&] { return first.run().read("remote-owners.tsv") == "owners-v1\n100\n"; }));

    // Avatars: the blob arrives byte for byte.
    const std::string host_avatar = avatar_blob(1000, 100);
    host.run().write("local-avatar.bin", host_avatar);
    // The member inside the blob names the received file: a snapshot for member 100 arrives as
    // remote-avatar-100.bin.
    EXPECT_TRUE(wait_until([&] { return first.run().read("remote-avatar-100.bin") == host_avatar; }));
    const std::string client_avatar = avatar_blob(2000, 200);
    first.run().write("local-avatar.bin", client_avatar);
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-avatar-200.bin") == client_avatar; }));
    EXPECT_TRUE(wait_until([&] { return second.run().read("remote-avatar-200.bin") == client_avatar; }));

    // Only what the host passes on from one client to another counts as forwarded. The first
    // client sent one avatar and one pose, so both counters stop at 1, and the host's own pose and
    // avatar add nothing.
    EXPECT_TRUE(wait_until([&] { return host.status_contains("\"avatar_forwarded\":1,"); }));
    EXPECT_TRUE(wait_until([&] { return host.status_contains("\"movement_forwarded\":1,"); }));
    EXPECT_TRUE(host.status_contains("\"participants\":3,"));
    EXPECT_TRUE(wait_until([&] { return second.status_contains("\"participants\":3,"); }));

    // The clients stop before the host so that it is still running to log their departures and
    // empty its pose file.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(first.stop(), 0);
    // A player that left disappears from the host's file.
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-poses.tsv").empty(); }));
    EXPECT_EQ(host.stop(), 0);
    EXPECT_NE(host.run().read("bridge.log").find(" joined player=2\n"), std::string::npos);
    EXPECT_NE(host.run().read("bridge.log").find(" left player=3 reason="), std::string::npos);
    EXPECT_NE(first.run().read("bridge.log").find(" connected player=2 session="), std::string::npos);
    // A stopping client clears the remote poses it wrote, so no stale players are left in its
    // directory.
    EXPECT_EQ(first.run().read("remote-poses.tsv"), "");
}

TEST(BridgeEndToEnd, RejectedClientStopsWithConnectionRejected) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port, {"--code", "secret"});
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess client("client", port, {"--code", "wrong"});
    // No stop is requested: the client has to end by itself once it is refused. It still exits
    // with 0, so the cause can be told only from the status record and the log.
    EXPECT_EQ(client.process().wait(15s), 0);
    EXPECT_EQ(client.run().read("status.json"),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"connection_rejected\"}\n");
    EXPECT_NE(client.run().read("bridge.log").find(" rejected reason="), std::string::npos);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeEndToEnd, ClientWhoseHostGoesAwayStopsWithConnectionClosed) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess client("client", port);
    ASSERT_TRUE(wait_until([&] { return connected(client); }));
    EXPECT_TRUE(client.status_contains("\"phase\":\"connected\""));
    // The host goes first this time. The client must notice the closed connection and exit
    // unaided, with a reason that differs from the one for a refused client.
    EXPECT_EQ(host.stop(), 0);
    EXPECT_EQ(client.process().wait(15s), 0);
    EXPECT_EQ(client.run().read("status.json"),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"connection_closed\"}\n");
    EXPECT_NE(client.run().read("bridge.log").find(" disconnected reason="), std::string::npos);
}

TEST(BridgeEndToEnd, ClientDiagnosticsReachTheHostsErrorLog) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess client("client", port);
    ASSERT_TRUE(wait_until([&] { return connected(client); }));
    // Reads the file afresh on each call, so it can be used inside wait_until and as the failure
    // message.
    const auto host_log = [&] { return host.run().read("client-errors.log"); };

    // The error text is not plain ASCII. The host logs a fixed phrase in its place, and the
    // original text never reaches the log.
    client.run().write("native-status.txt", "ERROR: \xd0\xbd\xd0\xb5\xd1\x82 \xd0\xba\xd0\xbb\xd0\xb0\xd0\xbd\xd0\xb0\n");
    EXPECT_TRUE(wait_until([&] { return host_log().find(" player=2 native_error_filtered\n") != std::string::npos; }));
    // This overwrites the file used just above, which is why the previous report had to be seen
    // first. The two presentation lines are joined into one report with "=" turned into ":", while
    // the "active" and "phase" lines add nothing to it.
    client.run().write("native-status.txt",
                       "active\nphase=running\npresentation_faults=2\npresentation_detail=missing_sound\n");
    EXPECT_TRUE(wait_until([&] {
        return host_log().find(" player=2 presentation_faults:2 presentation_detail:missing_sound\n") !=
               std::string::npos;
    })) << host_log();
    client.run().write("bootstrap-status.json", "{\"state\":\"failed\",\"detail\":\"x\"}");
    client.run().write("launcher-error.txt", "could not start the game");
    // The two files are written back to back and their reports may arrive in either order, so the
    // test waits for both without expecting a sequence. The launcher's own words are replaced by a
    // fixed phrase.
    EXPECT_TRUE(wait_until([&] {
        const std::string log = host_log();
        return log.find(" player=2 bootstrap_failed\n") != std::string::npos &&
               log.find(" player=2 launcher_operation_failed\n") != std::string::npos;
    })) << host_log();
    // Each line: unix seconds, the player and the text.
    const std::regex line(R"re(^[0-9]+ player=2 [A-Za-z0-9 :;._-]+$)re");
    std::istringstream lines(host_log());
    int count = 0;
    for (std::string text; std::getline(lines, text); ++count) EXPECT_TRUE(std::regex_match(text, line)) << text;
    // Four reports give four lines: the filtered error, the presentation faults, the bootstrap
    // failure and the launcher failure. A report sent twice would raise the count.
    EXPECT_EQ(count, 4);

    EXPECT_EQ(client.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeEndToEnd, FullClientErrorsLogIsRotatedBeforeTheNextLine) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    // Both log files are put in place before any client exists, so the full log is already there
    // when the first report has to be appended.
    host.run().write("client-errors.log", std::string(2'000'000, 'x'));
    host.run().write("client-errors.previous.log", "old\n");
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess client("client", port);
    ASSERT_TRUE(wait_until([&] { return connected(client); }));
    client.run().write("launcher-error.txt", "boom");
    EXPECT_TRUE(wait_until([&] { return host.run().read("client-errors.log").ends_with(" player=2 launcher_operation_failed\n"); }));
    // The size is exactly that of the old log: the four bytes of "old" and its newline were
    // replaced, and the new line went into a fresh file instead of the full one.
    EXPECT_EQ(host.run().read("client-errors.previous.log").size(), 2'000'000u);
    EXPECT_EQ(client.stop(), 0);
    EXPECT_EQ(host.stop(), 0);
}

// The watched game: a shell that waits for a file, then exits with the given code.
struct WatchedGame {
    // Must stay declared before process: members are initialised in this order, and the shell
    // command built for process already contains this directory's path.
    testing::TempRunDir dir{"game"};
    ChildProcess process;
    explicit WatchedGame(int code)
        : process("/bin/sh", {"-c", "while [ ! -e '" + (dir / "quit").string() + "' ]; do sleep 0.02; done; exit " +
                                        std::to_string(code)}) {
        // The bridge checks the image of the process; wait until the shell replaced our copy.
        const auto image = [](const std::string& link) { return std::filesystem::read_symlink(link).string(); };
        const std::string self = image("/proc/self/exe");
        // Reading the link can fail for a moment, so the error_code overload is used and a failure
        // simply means another try instead of an exception.
        wait_until([&] {
            std::error_code error;
            const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(process.pid()) + "/exe", error);
            return !error && target.string() != self;
        });
    }
    // The shell loop tests only that the file exists, so empty content is enough; the exit follows
    // within about one 0.02 s sleep.
    void quit() { dir.write("quit", ""); }
};

TEST(BridgeEndToEnd, GameExitWithCodeFiveIsReportedToTheHostBeforeTheClientStops) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    // Started before the client, because its pid goes on the client's command line.
    WatchedGame game(5);
    BridgeProcess client("client", port,
                         {"--watch-pid", std::to_string(game.process.pid()), "--watch-exe", "/bin/sh"});
    ASSERT_TRUE(wait_until([&] { return connected(client); })) << client.run().read("stderr.txt");
    game.quit();
    EXPECT_EQ(client.process().wait(15s), 0);
    // Checked without waiting: once the client process has ended, its report must already be in
    // the host's log. A client that stopped first and reported later would fail here.
    EXPECT_TRUE(host.run().read("client-errors.log").ends_with(" player=2 game_exited code 0x00000005\n"))
        << host.run().read("client-errors.log");
    EXPECT_EQ(client.run().read("status.json"),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"game_exited\",\"game_exit_code\":\"0x00000005\"}\n");
    EXPECT_NE(client.run().read("bridge.log").find(" watched_game_exited exit_code=0x00000005\n"), std::string::npos);
    // The game is a child of the test, so only this wait collects it; the bridge had to learn the
    // exit code without being its parent.
    EXPECT_EQ(game.process.wait(), 5);
    EXPECT_EQ(host.stop(), 0);
}

TEST(BridgeEndToEnd, GameExitWithCodeZeroSendsNothing) {
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port);
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    WatchedGame game(0);
    BridgeProcess client("client", port,
                         {"--watch-pid", std::to_string(game.process.pid()), "--watch-exe", "/bin/sh"});
    ASSERT_TRUE(wait_until([&] { return connected(client); })) << client.run().read("stderr.txt");
    game.quit();
    EXPECT_EQ(client.process().wait(15s), 0);
    EXPECT_EQ(client.run().read("status.json"),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"game_exited\",\"game_exit_code\":\"0x00000000\"}\n");
    // The missing log file proves something only after the host has handled the client's
    // departure, so that line is awaited first.
    EXPECT_TRUE(wait_until([&] { return host.log_contains(" left player=2 reason="); }));
    EXPECT_FALSE(host.run().exists("client-errors.log"));
    EXPECT_EQ(host.stop(), 0);
}


TEST(BridgeEndToEnd, LobbySessionSharesSeatsNamesMeteorsClockAndSleep) {
    const std::uint16_t port = free_udp_port();
    // Both sides run in lobby mode with the same world-base text and the same two members. Their
    // rosters differ in the third column: it is 1 on row 10 for the host and on row 11 for the
    // client, which ends up with member 11.
    BridgeProcess host("host", port, {"--lobby", "1", "--name", "Hostess"});
    host.run().write("world-base.txt", "world-A");
    host.run().write("clan-roster.tsv", "10\t1\t1\t2\t0\n11\t1\t0\t2\t0\n");
    host.run().write("local-clock.tsv", "5\t10\t1234\t1\t0\n");
    host.run().write("local-meteor-sites.tsv", "0a\t1\nff\t2\n");
    host.run().write("local-pose.tsv", "7\t10\t1\t2\t3\t0\t0\t0\t0\n");
    ASSERT_TRUE(wait_until([&] { return host.run().exists("status.json"); }));
    BridgeProcess client("client", port, {"--lobby", "1", "--name", "Guest"});
    client.run().write("world-base.txt", "world-A");
    client.run().write("clan-roster.tsv", "10\t1\t0\t2\t0\n11\t1\t1\t2\t0\n");

    EXPECT_TRUE(wait_until([&] { return client.run().read("assigned-member.txt") == "11"; }))
        << client.run().read("network-lobby.json");
    // Each side lists the other's member and name, not its own.
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-nameplates.tsv") == "11\tGuest\n"; }))
        << host.run().read("remote-nameplates.tsv");
    EXPECT_TRUE(wait_until([&] { return client.run().read("remote-nameplates.tsv") == "10\tHostess\n"; }))
        << client.run().read("remote-nameplates.tsv");
    EXPECT_TRUE(wait_until([&] { return host.run().read("remote-owners.tsv") == "owners-v1\n11\n"; }));
    EXPECT_TRUE(wait_until([&] { return client.run().read("remote-owners.tsv") == "owners-v1\n10\n"; }));
    EXPECT_TRUE(wait_until([&] { return client.run().read("remote-meteor-sites.tsv") == "0a\t1\nff\t2\n"; }));
    EXPECT_TRUE(wait_until([&] { return client.run().read("remote-poses.tsv") == "1\t7\t10\t1\t2\t3\t0\t0\t0\t0\n"; }));

    // The host's game clock reaches the client; its own line keeps it fresh.
    for (std::uint64_t sequence = 6; sequence < 400; ++sequence) {
        // The sequence starts at 6, above the 5 written earlier, and rises every round because a
        // line with a repeated sequence is ignored. The 1 in the fourth column asks for sleep on
        // both sides. At 50 ms a round the loop gives up after about 20 s.
        host.run().write("local-clock.tsv", std::to_string(sequence) + "\t10\t1234\t1\t0\n");
        client.run().write("local-clock.tsv", std::to_string(sequence) + "\t11\t1234\t1\t0\n");
        // Only the start of the client's line is compared, because its last field follows the
        // host's clock sequence and changes with every round.
        if (client.run().read("clock-control.tsv").starts_with("2\t1\t0\t1\t1234\t0\t") &&
            host.run().read("clock-control.tsv") == "1\t1\t1\t0\t0\t0\t0\n") {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    // Repeated after the loop, which also ends when its rounds run out; this is what makes the
    // test fail in that case and shows the line that was there.
    EXPECT_TRUE(client.run().read("clock-control.tsv").starts_with("2\t1\t0\t1\t1234\t0\t"))
        << client.run().read("clock-control.tsv");
    EXPECT_EQ(host.run().read("clock-control.tsv"), "1\t1\t1\t0\t0\t0\t0\n");
    EXPECT_TRUE(host.log_contains(" sleep_consent_all\n"));

    EXPECT_EQ(client.stop(), 0);
    // Stopping empties the files that describe the session, so a later reader does not find a
    // seat, names or sites from a session that is over.
    EXPECT_EQ(client.run().read("assigned-member.txt"), "");
    EXPECT_EQ(client.run().read("remote-meteor-sites.tsv"), "");
    EXPECT_EQ(client.run().read("remote-nameplates.tsv"), "");
    EXPECT_EQ(host.stop(), 0);
    EXPECT_EQ(host.run().read("remote-nameplates.tsv"), "");
}

}  // namespace
}  // namespace tirramund::bridge

#endif  // TIRRAMUND_BRIDGE_BINARY
