#include "exchange/run_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

TEST_F(RunFilesTest, LeftBehindTemporaryIsOverwrittenAndNeverRead) {
    const auto target = dir_ / "local-pose.tsv";
    put(dir_ / "local-pose.tsv.native-tmp", "stale half-written content that is longer");
    EXPECT_EQ(read_whole_file(target), "");
    ASSERT_TRUE(atomic_replace(target, "fresh", kNativeTempSuffix));
    EXPECT_EQ(read_whole_file(target), "fresh");
}

TEST_F(RunFilesTest, ReplaceFailsWhenTheFolderIsMissing) {
    EXPECT_FALSE(atomic_replace(dir_ / "missing" / "x.txt", "content", kBridgeTempSuffix));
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
