// Run-directory files a hostile game-side process tampers with, and a run directory that fills up:
// the write failure reporter on its own, then through a real full tmpfs, then real bridge processes
// with pipes at every name they read and links at every name they write through.
#include "bridge/status/write_failure_reporter.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange/run_files.hpp"
#include "tests/bridge/support/loop_process_support.hpp"
#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tirramund::bridge::BridgeLog;
using tirramund::bridge::WriteFailureReporter;
using tirramund::bridge::testing::BridgeProcess;
using tirramund::bridge::testing::free_udp_port;
using tirramund::bridge::testing::read_file;
using tirramund::bridge::testing::wait_until;
using tirramund::platform::FileError;

// The lines said so far on the reporter's error stream.
std::string said(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, got);
    std::fseek(stream, 0, SEEK_END);
    return text;
}

// The log lines without their time stamps.
std::string log_events(const fs::path& path) {
    std::string events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) events += line.substr(line.find(' ') + 1) + "\n";
    return events;
}

TEST(WriteFailureReporter, SaysEachFileAndKindOnceAndItsRecovery) {
    const ScratchDirectory scratch("write-failures");
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    BridgeLog log = BridgeLog::open(scratch / "bridge.log");
    WriteFailureReporter reporter(stream, &log);

    struct Step {
        const char* name;
        FileError outcome;
        const char* line;  // what this outcome adds, empty for nothing
    };
    const std::vector<Step> steps = {
        {"status.json", FileError::none, ""},  // never failed: nothing to say
        {"status.json", FileError::no_space, "file_write_failed name=status.json error=no_space\n"},
        {"status.json", FileError::no_space, ""},
        {"remote-poses.tsv", FileError::no_space, "file_write_failed name=remote-poses.tsv error=no_space\n"},
        {"status.json", FileError::no_space, ""},
        {"status.json", FileError::permission, "file_write_failed name=status.json error=permission\n"},
        {"status.json", FileError::none, "file_write_recovered name=status.json\n"},
        {"status.json", FileError::none, ""},
        {"status.json", FileError::no_space, "file_write_failed name=status.json error=no_space\n"},
    };
    std::string expected;
    for (const Step& step : steps) {
        reporter.note(step.name, step.outcome);
        expected += step.line;
        EXPECT_EQ(said(stream), expected) << step.name << " " << tirramund::platform::file_error_word(step.outcome);
    }
    EXPECT_EQ(log_events(scratch / "bridge.log"), expected);
    EXPECT_EQ(reporter.failing(), 2u);
    std::fclose(stream);
}

TEST(WriteFailureReporter, FailingFilesAreBounded) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    WriteFailureReporter reporter(stream, nullptr);
    for (std::size_t member = 0; member < tirramund::bridge::kWriteFailuresTracked + 10; ++member) {
        reporter.note("remote-avatar-" + std::to_string(member) + ".bin", FileError::no_space);
    }
    EXPECT_EQ(reporter.failing(), tirramund::bridge::kWriteFailuresTracked);
    reporter.note("remote-avatar-0.bin", FileError::none);
    reporter.note("status.json", FileError::no_space);
    EXPECT_TRUE(said(stream).ends_with("file_write_recovered name=remote-avatar-0.bin\n"
                                       "file_write_failed name=status.json error=no_space\n"));
    std::fclose(stream);
}

// A small tmpfs mounted for one test (needs root, as CI has) and unmounted after it.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const fs::path& where) : path_(where) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// Fills the file system holding path until a write fails for lack of space.
void fill(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    std::fclose(file);
}

TEST(WriteFailureReporter, FullRunDirectoryReportsOnceAndRecovers) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting the tmpfs needs root";
    const ScratchDirectory scratch("write-failures");
    const fs::path run = scratch / "run";
    const SmallTmpfs tmpfs(run);
    ASSERT_TRUE(tmpfs.mounted()) << "mount tmpfs failed";

    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    BridgeLog log = BridgeLog::open(run / "bridge.log");
    WriteFailureReporter reporter(stream, &log);
    const auto write_status = [&](const std::string& content) {
        FileError error = FileError::none;
        tirramund::exchange::atomic_replace(run / "status.json", content, tirramund::exchange::kBridgeTempSuffix,
                                            error);
        reporter.note("status.json", error);
    };

    write_status("{\"phase\":\"connected\"}\n");
    fill(run / "filler");
    const std::string big(8192, 'x');
    for (int pass = 0; pass < 20; ++pass) write_status(big);
    EXPECT_EQ(said(stream), "file_write_failed name=status.json error=no_space\n");
    // The old content is whole and no failed temporary takes space.
    EXPECT_EQ(read_file(run / "status.json"), "{\"phase\":\"connected\"}\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bridge.log", "filler", "status.json"}));

    fs::remove(run / "filler");
    write_status(big);
    write_status(big);
    EXPECT_EQ(said(stream), "file_write_failed name=status.json error=no_space\n"
                            "file_write_recovered name=status.json\n");
    EXPECT_EQ(read_file(run / "status.json"), big);
    // bridge.log lost the failure line (the disk was full) but has the recovery.
    EXPECT_TRUE(log_events(run / "bridge.log").ends_with("file_write_recovered name=status.json\n"));
    std::fclose(stream);
}

// Every name a bridge reads, host or client, with the lobby.
const std::vector<std::string> kReadNames = {
    "local-pose.tsv",   "local-avatar.bin",       "local-presentation.bin", "local-clock.tsv",
    "native-status.txt", "local-meteor-sites.tsv", "clan-roster.tsv",        "world-base.txt",
    "bots.tsv",         "bootstrap-status.json",  "launcher-error.txt"};
// Every name a bridge writes, by replace or by appending.
const std::vector<std::string> kWrittenNames = {
    "status.json",          "remote-poses.tsv",        "remote-owners.tsv",      "remote-nameplates.tsv",
    "remote-avatar-10.bin", "remote-presentation.bin", "presentation-ack.txt",   "clock-control.tsv",
    "remote-meteor-sites.tsv", "assigned-member.txt",  "network-lobby.json",     "remote-animal-states.bin",
    "retired-items.bin"};
const std::vector<std::string> kLogNames = {"bridge.log", "client-errors.log"};

ino_t inode_of(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Plants the traps in a running bridge's run directory: a pipe at each read name, a link to the
// outside file at each log name and at each temporary name older bridges used.
void plant_traps(BridgeProcess& bridge, const fs::path& outside) {
    const fs::path run = bridge.run().path();
    for (const std::string& name : kReadNames) {
        fs::remove(run / name);
        ASSERT_EQ(::mkfifo((run / name).c_str(), 0600), 0) << name;
    }
    for (const std::string& name : kLogNames) {
        fs::remove(run / name);
        fs::create_symlink(outside, run / name);
    }
    for (const std::string& name : kWrittenNames) fs::create_symlink(outside, run / (name + ".tmp"));
}

TEST(HostileRunDirectory, PipesAtReadNamesAndLinksAtWrittenNamesLeaveTheBridgeRunningAndTheOutsideWhole) {
    const ScratchDirectory outside_dir("hostile-outside");
    const fs::path outside = outside_dir / "precious";
    std::ofstream(outside) << "outside\n";
    const std::uint16_t port = free_udp_port();
    BridgeProcess host("host", port, {"--lobby", "1", "--name", "Hostess"});
    BridgeProcess client("client", port, {"--lobby", "1", "--name", "Guest"});
    ASSERT_TRUE(wait_until([&] { return client.status_contains("\"connected\":true"); }));
    plant_traps(host, outside);
    plant_traps(client, outside);

    // Both loops keep passing: status.json is replaced again (a new file) twice over.
    for (BridgeProcess* bridge : {&host, &client}) {
        for (int replaced = 0; replaced < 2; ++replaced) {
            const ino_t before = inode_of(bridge->run() / "status.json");
            EXPECT_TRUE(wait_until([&] { return inode_of(bridge->run() / "status.json") != before; }, 3s))
                << bridge->run().read("stderr.txt") << bridge->run().read("status.json");
        }
    }
    EXPECT_EQ(client.stop(), std::optional<int>(0));
    EXPECT_EQ(host.stop(), std::optional<int>(0));
    EXPECT_EQ(read_file(outside), "outside\n");
    EXPECT_NE(host.run().read("status.json").find("\"reason\":\"requested\""), std::string::npos);
    EXPECT_NE(client.run().read("status.json").find("\"reason\":\"requested\""), std::string::npos);
}

// The number of times text occurs in haystack.
std::size_t occurrences(const std::string& haystack, std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++count;
    return count;
}

// A real bridge whose run directory fills up: it keeps passing, every file it already wrote stays
// whole, no failed temporary is left taking space, it says each failing file once on standard
// error, and once space is free again its writes go through, it says so and it stops in order.
TEST(HostileRunDirectory, BridgeOnAFullRunDirectoryKeepsItsFilesWholeAndRecovers) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting the tmpfs needs root";
    BridgeProcess host("host", free_udp_port());
    const fs::path run = host.run().path();
    // Its standard error file was opened before the tmpfs hides the folder's old content.
    const fs::path error_stream = "/proc/" + std::to_string(host.process().pid()) + "/fd/2";
    const SmallTmpfs tmpfs(run);  // from here on the bridge writes into the small tmpfs
    ASSERT_TRUE(tmpfs.mounted()) << "mount tmpfs failed";
    ASSERT_TRUE(wait_until([&] {
        return host.status_contains("\"phase\":\"connected\"") && host.run().exists("remote-owners.tsv");
    }));

    fill(run / "filler");
    const auto leftovers = [&] {
        std::vector<std::string> temporaries;
        for (const auto& entry : fs::directory_iterator(run)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp.") != std::string::npos) temporaries.push_back(name);
        }
        return temporaries;
    };
    for (int second = 0; second < 3; ++second) {
        std::this_thread::sleep_for(1s);
        const std::string status = host.run().read("status.json");
        EXPECT_TRUE(status.starts_with("{\"role\":\"host\"") && status.ends_with("}\n")) << status;
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(host.run().read("remote-owners.tsv"), "owners-v1\n");
    }
    const std::string full = read_file(error_stream);
    EXPECT_EQ(occurrences(full, "file_write_failed name=status.json error=no_space\n"), 1u) << full;
    EXPECT_EQ(occurrences(full, "file_write_failed name=remote-owners.tsv error=no_space\n"), 1u) << full;
    EXPECT_EQ(occurrences(full, "file_write_failed"), 2u) << full;

    fs::remove(run / "filler");
    const ino_t before = inode_of(run / "status.json");
    EXPECT_TRUE(wait_until([&] { return inode_of(run / "status.json") != before; }, 3s));
    // The bridge did meet the full disk: its failed status writes were counted.
    EXPECT_FALSE(host.status_contains("\"file_write_retries\":0}")) << host.run().read("status.json");
    EXPECT_TRUE(wait_until([&] {
        const std::string said = read_file(error_stream);
        return said.find("file_write_recovered name=status.json\n") != std::string::npos &&
               said.find("file_write_recovered name=remote-owners.tsv\n") != std::string::npos;
    }, 3s)) << read_file(error_stream);
    EXPECT_EQ(host.stop(), std::optional<int>(0));
    EXPECT_NE(host.run().read("status.json").find("\"reason\":\"requested\""), std::string::npos);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
