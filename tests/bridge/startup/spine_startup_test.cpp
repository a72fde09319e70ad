// Start-up through the real bridge binary: every fatal word with its exact standard-error text and
// exit code 2 (an argument error followed by the usage hint), --help, and the start-ups that succeed (identity.txt, an old stop.request, repeated options,
// the watched game under another spelling of its path).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "bridge/startup/startup.hpp"
#include "bridge/startup/usage.hpp"
#include "tests/bridge/support/loop_process_support.hpp"

namespace tirramund::bridge {
namespace {

using testing::ChildProcess;
using testing::TempRunDir;
using testing::free_udp_port;
using testing::kBridgeBinary;
using testing::read_file;
using testing::wait_until;

// What one finished start leaves behind. The tests compare exit_code with an optional holding 2,
// so a run that yields no code fails the comparison instead of passing as some default number.
// error_text is the whole standard-error file, line ends included.
struct Outcome {
    std::optional<int> exit_code;
    std::string error_text;
};

// Runs the bridge with the arguments; `$RUN` in an argument stands for the run directory.
Outcome run_to_exit(const TempRunDir& scratch, std::vector<std::string> arguments) {
    // The list is taken by value, so the replacement changes a copy and the caller's table keeps
    // its `$RUN`. The first `$RUN` in each argument is replaced. The run directory is not created
    // here, which lets a test see whether the bridge made or filled it.
    for (std::string& argument : arguments)
        if (const auto at = argument.find("$RUN"); at != std::string::npos)
            argument.replace(at, 4, (scratch / "run").string());
    // Kept beside the run directory, not in it, so capturing the errors does not create or alter
    // what the bridge finds there.
    const std::filesystem::path stderr_path = scratch / "stderr.txt";
    ChildProcess bridge(kBridgeBinary, arguments, stderr_path.string());
    Outcome outcome;
    // The ten seconds bound the case where the arguments start a bridge by mistake. The error file
    // is read after this wait, because before the exit it could still be incomplete.
    outcome.exit_code = bridge.wait(std::chrono::milliseconds(10000));
    outcome.error_text = read_file(stderr_path);
    return outcome;
}

// Each row pins one fatal word, and several also pin which check comes first. In "invalid UTF-8
// name" the run directory is missing too, yet the encoding error is the one reported. Likewise
// "odd count" has a valid role and no run directory value, and the pairing error wins.
TEST(SpineStartup, FatalWordsThroughTheBinary) {
    // One free port serves the whole table, as the cases run one after another. Rows that get past
    // the command line use it, so that a busy default port cannot replace the word they expect.
    const std::string port = std::to_string(free_udp_port());
    // The name appears in failure messages, and error is the expected word without its line end.
    // The comparison below adds the line end and, where due, the usage hint.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    // The port rows separate parsing from the range check. "-1" wraps to 4294967295, which fits in
    // 32 bits, so parsing accepts it and the result is port_range. "4294967296" is one more than
    // 32 bits hold, so parsing itself fails with the out of range text. In "help as a value",
    // --help stands where a value belongs, so it does not ask for help and the missing role is
    // reported.
    const std::vector<Case> cases = {
        {"no arguments", {}, "role_host_or_client_required"},
        {"odd count", {"--role", "host", "--run-dir"}, "argument_pair"},
        {"single name", {"--role"}, "argument_pair"},
        {"name without dashes", {"role", "host", "--run-dir", "$RUN"}, "argument_pair"},
        {"one dash", {"-role", "host"}, "argument_pair"},
        {"unknown role", {"--role", "server", "--run-dir", "$RUN"}, "role_host_or_client_required"},
        {"role in capitals", {"--role", "Host", "--run-dir", "$RUN"}, "role_host_or_client_required"},
        {"role twice, last wrong", {"--role", "host", "--role", "x", "--run-dir", "$RUN"}, "role_host_or_client_required"},
        {"invalid UTF-8", {"--role", "host", "--name", "\xff\xfe", "--run-dir", "$RUN"}, "argument_unicode"},
        {"invalid UTF-8 name", {"--\xc0\xaf", "1", "--role", "host"}, "argument_unicode"},
        {"host without run dir", {"--role", "host"}, "address_and_run_dir_required"},
        {"client without address", {"--role", "client", "--run-dir", "$RUN"}, "address_and_run_dir_required"},
        {"empty address", {"--role", "host", "--address", "", "--run-dir", "$RUN"}, "address_and_run_dir_required"},
        {"port 0", {"--role", "host", "--run-dir", "$RUN", "--port", "0"}, "port_range"},
        {"port 70000", {"--role", "host", "--run-dir", "$RUN", "--port", "70000"}, "port_range"},
        {"port -1", {"--role", "host", "--run-dir", "$RUN", "--port", "-1"}, "port_range"},
        {"port 4294967295", {"--role", "host", "--run-dir", "$RUN", "--port", "4294967295"}, "port_range"},
        {"port letters", {"--role", "host", "--run-dir", "$RUN", "--port", "abc"}, "invalid stoul argument"},
        {"port empty", {"--role", "host", "--run-dir", "$RUN", "--port", ""}, "invalid stoul argument"},
        {"port sign only", {"--role", "host", "--run-dir", "$RUN", "--port", "-"}, "invalid stoul argument"},
        {"port above unsigned long", {"--role", "host", "--run-dir", "$RUN", "--port", "4294967296"},
         "stoul argument out of range"},
        {"port mapping 2", {"--role", "host", "--run-dir", "$RUN", "--port-mapping", "2"}, "port_mapping_0_or_1"},
        {"port mapping word on a client", {"--role", "client", "--address", "127.0.0.1", "--run-dir", "$RUN",
                                           "--port-mapping", "yes"}, "port_mapping_0_or_1"},
        {"port mapping empty", {"--role", "host", "--run-dir", "$RUN", "--port-mapping", ""}, "port_mapping_0_or_1"},
        {"help as a value", {"--name", "--help"}, "role_host_or_client_required"},
        {"watch exe alone", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--watch-exe", kBridgeBinary},
         "watch_process_arguments"},
        {"watch pid alone", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--watch-pid", "1"},
         "watch_process_arguments"},
        {"watch pid letters", {"--role", "host", "--run-dir", "$RUN", "--watch-pid", "x", "--watch-exe", "/bin/sh"},
         "invalid stoul argument"},
        {"watch pid too large", {"--role", "host", "--run-dir", "$RUN", "--watch-pid", "99999999999", "--watch-exe", "/bin/sh"},
         "stoul argument out of range"},
        {"name of 257 bytes", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--name", std::string(257, 'n')},
         "config"},
        {"identity of 15 bytes", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--identity", std::string(15, 'i')},
         "config"},
        {"code of 257 bytes", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--code", std::string(257, 'c')},
         "config"},
        {"empty fingerprint", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--fingerprint", ""}, "config"},
        {"foreign bind address", {"--role", "host", "--run-dir", "$RUN", "--port", port, "--address", "192.0.2.1"},
         "host_create"},
    };
    // Errors in the command line itself carry the usage hint on the line after their word.
    const std::set<std::string> argument_errors = {
        "argument_pair", "argument_unicode", "role_host_or_client_required", "address_and_run_dir_required",
        "port_range", "invalid stoul argument", "stoul argument out of range", "port_mapping_0_or_1"};
    // A new scratch directory per case keeps files left by one start from changing the result of
    // the next.
    for (const Case& c : cases) {
        TempRunDir scratch("spine-startup");
        const Outcome outcome = run_to_exit(scratch, c.arguments);
        EXPECT_EQ(outcome.exit_code, std::optional<int>(2)) << c.name;
        // The hint depends on the word, not on the option that caused it: letters after
        // --watch-pid fail with the same parse error as letters after --port, so both expect the
        // hint. Words outside the set, such as config or host_create, must stand alone on their
        // line.
        const std::string hint = argument_errors.contains(c.error) ? usage_hint() + "\n" : "";
        // Compared for equality, so an extra line or a missing line end fails the case as well as
        // a wrong word.
        EXPECT_EQ(outcome.error_text, std::string(c.error) + "\n" + hint) << c.name;
        // Nothing reaches the log of a start that failed.
        EXPECT_EQ(read_file(scratch / "run" / "bridge.log"), "") << c.name;
        // A status file from a failed start could be read as the state of a bridge that never ran.
        EXPECT_FALSE(std::filesystem::exists(scratch / "run" / "status.json")) << c.name;
    }
}

// Runs the bridge with the arguments and returns its standard output and exit code.
std::pair<std::string, int> run_for_output(const std::string& arguments) {
    // The shell splits the string at spaces, which is how one string carries several options.
    // Standard error is dropped, so text printed there cannot satisfy a check on the output.
    const std::string command = std::string(kBridgeBinary) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    std::string output;
    char buffer[512];
    // Appends by the count read, so the buffer needs no terminator. Reading goes on to the end of
    // the output before pclose; closing early could cut off a child that is still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code, so it must be unpacked. A child ended by a
    // signal gives -1, the same as a failed popen, and neither can be mistaken for the 0 that help
    // expects.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The second command line has five arguments, an odd count that would otherwise be an
// argument_pair error. It still prints help, because --help stands in the place of an option name
// and takes no value.
TEST(SpineStartup, HelpPrintsTheUsageAndOneLinePerOptionAndExitsZero) {
    TempRunDir scratch("spine-startup");
    for (const std::string& arguments : {std::string("--help"),
                                        "--role host --run-dir " + (scratch / "run").string() + " --help"}) {
        const auto [output, code] = run_for_output(arguments);
        EXPECT_EQ(code, 0) << arguments;
        EXPECT_TRUE(output.starts_with(std::string(kUsageLine) + "\n")) << output;
        for (const char* option : {"--role", "--address", "--run-dir", "--port", "--port-mapping", "--watch-pid",
                                   "--watch-exe", "--name", "--code", "--fingerprint", "--identity", "--lobby",
                                   "--help"}) {
            // The line break and two spaces tie the match to the start of an option's own line, so
            // a mention in the usage line does not count. The space after the name keeps
            // "--port-mapping" from passing for "--port".
            EXPECT_NE(output.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << output;
        }
        EXPECT_TRUE(output.ends_with("\n"));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "run"));  // help starts nothing
}

TEST(SpineStartup, IdentityFileShorterThanSixteenBytesIsAConfigError) {
    TempRunDir scratch("spine-startup");
    std::filesystem::create_directories(scratch / "run");
    // Fourteen characters and a line end make the fifteen bytes, one below the minimum, so the
    // line end counts towards the length. Binary mode keeps it a single byte.
    std::ofstream(scratch / "run" / "identity.txt", std::ios::binary) << "0123456789abcd\n";  // 15 bytes
    const Outcome outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", "$RUN", "--port",
                                                  std::to_string(free_udp_port())});
    EXPECT_EQ(outcome.exit_code, std::optional<int>(2));
    EXPECT_EQ(outcome.error_text, "config\n");
    EXPECT_EQ(read_file(scratch / "run" / "identity.txt"), "0123456789abcd\n");  // left as it was
}

TEST(SpineStartup, FileSystemFailuresNameTheOperationAndPath) {
    TempRunDir scratch("spine-startup");
    std::ofstream(scratch / "plain-file") << "x";
    // A regular file stands where a parent directory is needed, so the run directory cannot be
    // created, whatever rights the test runs with.
    const std::string below_file = (scratch / "plain-file" / "run").string();
    Outcome outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", below_file});
    EXPECT_EQ(outcome.exit_code, std::optional<int>(2));
    EXPECT_TRUE(outcome.error_text.starts_with("create_directories: ")) << outcome.error_text;
    EXPECT_NE(outcome.error_text.find(below_file), std::string::npos) << outcome.error_text;
    // The message ends with the closing quote of the path and a line end, so no usage hint
    // follows: this is a failure of the file system, not of the command line.
    EXPECT_TRUE(outcome.error_text.ends_with("\"\n")) << outcome.error_text;

    // identity.txt cannot be written when a directory holds its name: it reads as empty and the
    // new identity cannot be renamed over it.
    std::filesystem::create_directories(scratch / "run" / "identity.txt");
    outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", "$RUN", "--port", std::to_string(free_udp_port())});
    EXPECT_EQ(outcome.exit_code, std::optional<int>(2));
    EXPECT_EQ(outcome.error_text, "identity_write\n");
}

// The bridge must compare the process's real executable with the named one. A wrong file, a
// missing file and a zero process id are refused first, then a correct pair is accepted.
TEST(SpineStartup, WatchedProcessMustRunTheNamedExecutable) {
    if (!std::filesystem::exists("/bin/sleep")) GTEST_SKIP() << "no /bin/sleep";
    // Stands in for the game. It sleeps long enough to be alive through the refused starts and the
    // accepted one below.
    ChildProcess game("/bin/sleep", {"30"});
    ASSERT_GT(game.pid(), 0);
    ASSERT_TRUE(wait_until([&] {  // until the child runs sleep rather than the spawning copy of us
        // With the error argument an unreadable link gives an empty path instead of an exception.
        // The name then differs from "sleep" and the wait tries again.
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(game.pid()) + "/exe", error).filename() == "sleep";
    }));
    const std::string pid = std::to_string(game.pid());

    TempRunDir scratch("spine-startup");
    // This executable exists but is not the one the process runs. The next start names a path that
    // does not exist and must get the same word.
    Outcome outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", "$RUN", "--watch-pid", pid,
                                            "--watch-exe", kBridgeBinary});
    EXPECT_EQ(outcome.exit_code, std::optional<int>(2));
    EXPECT_EQ(outcome.error_text, "watch_process_identity\n");
    outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", "$RUN", "--watch-pid", pid,
                                    "--watch-exe", (scratch / "missing").string()});
    EXPECT_EQ(outcome.error_text, "watch_process_identity\n");
    // The executable is right here, but process id 0 gets the word used when one of the two watch
    // options is left out, not the identity error.
    outcome = run_to_exit(scratch, {"--role", "host", "--run-dir", "$RUN", "--watch-pid", "0",
                                    "--watch-exe", "/bin/sleep"});
    EXPECT_EQ(outcome.error_text, "watch_process_arguments\n");

    // The same file through another spelling of its path is accepted, and the bridge runs.
    const std::string respelled = "/bin/./sleep";
    TempRunDir run("spine-startup");
    ChildProcess bridge(kBridgeBinary, {"--role", "host", "--run-dir", run.path().string(), "--port",
                                        std::to_string(free_udp_port()), "--watch-pid", pid, "--watch-exe", respelled},
                        (run / "stderr.txt").string());
    // The log line marks the end of start-up. The stop request must come after it, because a start
    // removes a stop.request it finds, and one written too early would be lost and the bridge
    // would keep running.
    ASSERT_TRUE(wait_until([&] { return run.read("bridge.log").find("bridge_started role=host") != std::string::npos; }))
        << run.read("stderr.txt");
    run.write("stop.request", "");
    EXPECT_EQ(bridge.wait(), std::optional<int>(0));
    EXPECT_EQ(run.read("stderr.txt"), "");
}

// Three starts share one run directory. The first creates the identity, and the later ones must
// read it back unchanged.
TEST(SpineStartup, IdentityIsCreatedOnceAndReadBack) {
    TempRunDir run("spine-startup");
    const std::vector<std::string> arguments = {"--role", "host", "--run-dir", run.path().string(), "--port",
                                                std::to_string(free_udp_port())};
    for (int round = 0; round < 2; ++round) {
        ChildProcess bridge(kBridgeBinary, arguments, (run / "stderr.txt").string());
        ASSERT_TRUE(wait_until([&] { return run.read("bridge.log").find("bridge_started") != std::string::npos; }));
        run.write("stop.request", "");
        EXPECT_EQ(bridge.wait(), std::optional<int>(0));
        // The log is appended to across starts, so the old bridge_started line would end the next
        // wait at once, before the new bridge is up. Removing the log makes each wait depend on
        // its own process.
        std::filesystem::remove(run / "bridge.log");
    }
    const std::string identity = run.read("identity.txt");
    // A generated identity is 32 lowercase hexadecimal digits with no line end, well above the
    // sixteen-byte minimum.
    ASSERT_EQ(identity.size(), 32u);
    for (const char c : identity) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << identity;

    // A second start found the file and kept it; a different run directory gets its own.
    const auto written = std::filesystem::last_write_time(run / "identity.txt");
    ChildProcess third(kBridgeBinary, arguments, (run / "stderr.txt").string());
    ASSERT_TRUE(wait_until([&] { return run.read("bridge.log").find("bridge_started") != std::string::npos; }));
    run.write("stop.request", "");
    EXPECT_EQ(third.wait(), std::optional<int>(0));
    EXPECT_EQ(run.read("identity.txt"), identity);
    // Equal content alone would not reveal a rewrite with the same bytes; the unchanged
    // modification time does.
    EXPECT_EQ(std::filesystem::last_write_time(run / "identity.txt"), written);
    EXPECT_FALSE(run.exists("identity.txt.tmp"));
}

TEST(SpineStartup, OldStopRequestIsRemovedAndLastOptionWins) {
    TempRunDir run("spine-startup");
    // Placed before the start. A bridge that obeyed it would stop at once instead of reaching the
    // connected phase checked below.
    run.write("stop.request", "");
    run.write("identity.txt", "an identity of my own\r\n");  // taken as it stands, line end included
    // The later "host" must replace "client", which would fail here for want of an address. The
    // port has letters after its digits, and parsing stops at the first of them, so the number
    // still holds. The unknown option is accepted without a word on standard error.
    ChildProcess bridge(kBridgeBinary,
                        {"--role", "client", "--run-dir", run.path().string(), "--role", "host", "--port",
                         std::to_string(free_udp_port()) + "abc", "--lobby", "yes", "--unknown", "ignored"},
                        (run / "stderr.txt").string());
    ASSERT_TRUE(wait_until([&] { return run.read("bridge.log").find("bridge_started role=host") != std::string::npos; }))
        << run.read("stderr.txt");
    // Checked once bridge_started is in the log, so the removal must be done by then. That makes
    // it sound to write a new request after seeing that line.
    EXPECT_FALSE(run.exists("stop.request"));
    EXPECT_TRUE(wait_until([&] { return run.read("status.json").find("\"phase\":\"connected\"") != std::string::npos; }));
    run.write("stop.request", "");
    EXPECT_EQ(bridge.wait(), std::optional<int>(0));
    EXPECT_EQ(run.read("identity.txt"), "an identity of my own\r\n");
    EXPECT_EQ(run.read("stderr.txt"), "");
}

// Tries the port by binding it on loopback and closes the socket again, so the bridge can take it
// afterwards. The answer holds for that moment only. If no socket can be made, the bind fails too
// and the port counts as taken.
bool udp_port_free(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The default port is fixed, so unlike the other tests this one cannot choose a free port and
// skips when it is taken.
TEST(SpineStartup, HostDefaultsToLoopbackOnPort27820) {
    if (!udp_port_free(27820)) GTEST_SKIP() << "port 27820 is in use";
    TempRunDir run("spine-startup");
    ChildProcess bridge(kBridgeBinary, {"--role", "host", "--run-dir", run.path().string()}, (run / "stderr.txt").string());
    ASSERT_TRUE(wait_until([&] { return run.read("bridge.log").find("bridge_started role=host") != std::string::npos; }))
        << run.read("stderr.txt");

    BridgeConfig config;
    // Twenty-two characters, above the sixteen-byte minimum that the bridge sets for its own
    // identity.
    config.identity = "startup-default-client";
    SessionTransport client(config);
    ASSERT_TRUE(client.open_client("127.0.0.1", 27820));
    // The client lives in this process, so the wait itself must call poll to move its side of the
    // handshake. Merely sleeping between checks would not.
    EXPECT_TRUE(wait_until([&] {
        client.poll(0);
        return client.session_established();
    }));
    client.close();
    run.write("stop.request", "");
    EXPECT_EQ(bridge.wait(), std::optional<int>(0));
}

// Pins the parser to a 32-bit range on every platform, including those where std::stoul works with
// a 64-bit unsigned long.
TEST(SpineStartup, UnsignedLongParsingLikeThirtyTwoBitStoul) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // A minus sign wraps modulo 4294967296: "-4294967295" gives 4294967296 - 4294967295 = 1.
    // Numbers are decimal throughout, so "0x10" stops at the x and gives 0, and "007" is plain 7.
    const std::vector<Case> parsed = {
        {"27820", 27820},        {"27820abc", 27820}, {"  \t27820", 27820}, {"+5", 5},
        {"-1", 4294967295u},     {"-4294967295", 1},  {"0x10", 0},          {"007", 7},
        {"4294967295", 4294967295u},
    };
    for (const Case& c : parsed) EXPECT_EQ(parse_unsigned_long(c.text), c.value) << c.text;
    // Returns the message, or "(none)" when parsing succeeds, so a wrongly accepted text shows up
    // as an ordinary mismatch.
    const auto error = [](const char* text) -> std::string {
        try {
            parse_unsigned_long(text);
        } catch (const StartupError& failure) {
            return failure.what();
        }
        return "(none)";
    };
    EXPECT_EQ(error(""), "invalid stoul argument");
    EXPECT_EQ(error(" "), "invalid stoul argument");
    EXPECT_EQ(error("+"), "invalid stoul argument");
    EXPECT_EQ(error("x1"), "invalid stoul argument");
    // The digits must follow the sign directly; white space is skipped before the sign but not
    // after it.
    EXPECT_EQ(error("- 1"), "invalid stoul argument");
    EXPECT_EQ(error("4294967296"), "stoul argument out of range");
    // The range applies to the digits before the sign does its work. Wrapping first would turn
    // this text into 0 and accept it.
    EXPECT_EQ(error("-4294967296"), "stoul argument out of range");
    // Twenty-six digits overflow 64 bits as well, so a parser that summed up the digits without
    // checking could wrap back into range.
    EXPECT_EQ(error("99999999999999999999999999"), "stoul argument out of range");
}

}  // namespace
}  // namespace tirramund::bridge
