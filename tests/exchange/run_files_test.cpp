#include "exchange/run_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/scratch_directory.hpp"

namespace fs = std::filesystem;
using namespace tirramund::exchange;

namespace {

class RunFilesTest : public ::testing::Test {
protected:
    void put(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    const ScratchDirectory scratch_{"run-files"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(RunFilesTest, ReplaceWritesWholeContentAndLeavesNoTemporary) {
    const auto target = dir_ / "status.json";
    ASSERT_TRUE(atomic_replace(target, "first", kBridgeTempSuffix));
    ASSERT_TRUE(atomic_replace(target, std::string("a\0b", 3), kBridgeTempSuffix));
    EXPECT_EQ(read_whole_file(target), std::string("a\0b", 3));
    EXPECT_FALSE(fs::exists(dir_ / "status.json.tmp"));
}

TEST_F(RunFilesTest, LeftBehindTemporaryIsNeverWrittenThroughNorRead) {
    const auto target = dir_ / "local-pose.tsv";
    put(dir_ / "local-pose.tsv.native-tmp", "stale half-written content that is longer");
    EXPECT_EQ(read_whole_file(target), "");
    ASSERT_TRUE(atomic_replace(target, "fresh", kNativeTempSuffix));
    EXPECT_EQ(read_whole_file(target), "fresh");
    EXPECT_EQ(read_whole_file(dir_ / "local-pose.tsv.native-tmp"), "stale half-written content that is longer");
}

// Every file in the folder but the given ones: what a write left behind.
std::vector<std::string> others_in(const fs::path& dir, const std::set<std::string>& expected) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!expected.contains(name)) left.push_back(name);
    }
    return left;
}

TEST_F(RunFilesTest, FailedReplaceLeavesTheTargetAndNoTemporary) {
    tirramund::platform::FileError error = tirramund::platform::FileError::none;
    EXPECT_FALSE(atomic_replace(dir_ / "missing" / "x.txt", "content", kBridgeTempSuffix, error));
    EXPECT_EQ(error, tirramund::platform::FileError::not_found);

    // A folder at the target cannot be renamed over: the written temporary goes again.
    fs::create_directory(dir_ / "status.json");
    put(dir_ / "status.json" / "inside", "kept");
    EXPECT_FALSE(atomic_replace(dir_ / "status.json", "{}", kBridgeTempSuffix, error));
    EXPECT_EQ(error, tirramund::platform::FileError::not_regular);
    EXPECT_EQ(read_whole_file(dir_ / "status.json" / "inside"), "kept");
    EXPECT_EQ(others_in(dir_, {"status.json"}), std::vector<std::string>{});
}

// A link planted at a temporary name (the fixed one older writers used, or any other) must never
// carry the write outside: the target gets the content, the outside file stays as it was, and
// each write picks a fresh name (none is left to be planted at).
TEST_F(RunFilesTest, LinksAtTemporaryNamesLeaveTheOutsideFileUntouched) {
    const ScratchDirectory outside_dir{"run-files-outside"};
    const fs::path outside = outside_dir / "precious";
    put(outside, "outside");
    std::set<std::string> expected;
    for (const std::string_view suffix : {kBridgeTempSuffix, kNativeTempSuffix}) {
        for (const char* name : {"status.json", "remote-poses.tsv", "remote-avatar-7.bin", "remote-presentation.bin"}) {
            put(dir_ / name, "old");
            const std::string link = name + std::string(suffix);
            fs::create_symlink(outside, dir_ / link);
            expected.insert({name, link});
            for (const char* content : {"new", "newer"}) {
                ASSERT_TRUE(atomic_replace(dir_ / name, content, suffix)) << link;
                EXPECT_EQ(read_whole_file(dir_ / name), content);
            }
        }
    }
    EXPECT_EQ(read_whole_file(outside), "outside");
    EXPECT_EQ(others_in(dir_, expected), std::vector<std::string>{});
}

// A pipe at a read name reads as empty at once (a blocking open would hang this test), as do a
// folder, a device and a link, even one to a plain file.
TEST_F(RunFilesTest, OnlyPlainFilesAreReadAndNothingWaits) {
    put(dir_ / "plain", "content");
    ASSERT_EQ(::mkfifo((dir_ / "local-pose.tsv").c_str(), 0600), 0);
    fs::create_directory(dir_ / "local-avatar.bin");
    fs::create_symlink(dir_ / "plain", dir_ / "native-status.txt");
    EXPECT_EQ(read_whole_file(dir_ / "local-pose.tsv"), "");
    EXPECT_EQ(read_whole_file(dir_ / "local-avatar.bin"), "");
    EXPECT_EQ(read_whole_file(dir_ / "native-status.txt"), "");
    EXPECT_EQ(read_whole_file("/dev/zero"), "");
    EXPECT_EQ(read_whole_file(dir_ / "plain"), "content");
}

TEST_F(RunFilesTest, ReadIsCappedExactlyAtTheLimit) {
    const auto at_cap = dir_ / "at-cap";
    const auto over_cap = dir_ / "over-cap";
    put(at_cap, std::string(kBridgeReadCap, 'x'));
    put(over_cap, std::string(kBridgeReadCap + 1, 'x'));
    EXPECT_EQ(read_whole_file(at_cap).size(), kBridgeReadCap);
    EXPECT_EQ(read_whole_file(over_cap), "");
    EXPECT_EQ(read_whole_file(dir_ / "absent"), "");
    EXPECT_EQ(read_whole_file(at_cap, 10), "");
}

}  // namespace
