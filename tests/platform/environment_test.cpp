/*
 * Checks how a path is taken from an environment variable and how a path is classified as a
 * directory, using real variables and a scratch directory with files and links. An unusable
 * variable reads as no value, while a directory check separates "not there or something else" from
 * a real file system error, so that a caller can treat the two differently.
 */
#include "platform/environment.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::platform::check_directory;
using tirramund::platform::DirectoryCheck;
using tirramund::platform::environment_path;

TEST(EnvironmentPath, UnsetEmptyAndOverlongReadAsNothing) {
    // The process id keeps the name apart from variables the test run may have inherited.
    const std::string name = "TIRRAMUND_ENV_TEST_" + std::to_string(getpid());
    unsetenv(name.c_str());
    EXPECT_FALSE(environment_path(name.c_str()).has_value());
    setenv(name.c_str(), "", 1);
    EXPECT_FALSE(environment_path(name.c_str()).has_value());
    // One character over the limit. The value is dropped whole; a shortened path could name a
    // different place.
    setenv(name.c_str(), std::string(tirramund::platform::kEnvironmentValueLimit + 1, 'a').c_str(), 1);
    EXPECT_FALSE(environment_path(name.c_str()).has_value());
    // The space checks that the value is taken as it stands, without splitting or quoting.
    setenv(name.c_str(), "/some dir/run", 1);
    ASSERT_TRUE(environment_path(name.c_str()).has_value());
    EXPECT_EQ(*environment_path(name.c_str()), fs::path("/some dir/run"));
    unsetenv(name.c_str());
}

TEST(CheckDirectory, FollowsLinksAndTellsMissingFromDirectory) {
    const ScratchDirectory temp("env");
    const fs::path directory = temp.path() / "run";
    fs::create_directory(directory);
    std::ofstream(temp.path() / "file") << "x";
    fs::create_directory_symlink(directory, temp.path() / "link-to-dir");
    fs::create_symlink(temp.path() / "file", temp.path() / "link-to-file");
    // The link itself exists but its target does not. Because links are followed, the answer is
    // about the target, so this counts as missing.
    fs::create_symlink(temp.path() / "gone", temp.path() / "dangling");

    struct Case {
        fs::path path;
        DirectoryCheck expected;
    };
    // The last path goes on below a regular file, for which the system reports "not a directory"
    // and not "no such file". That is still an ordinary missing path here, not an error.
    const Case cases[] = {
        {directory, DirectoryCheck::directory},
        {temp.path() / "link-to-dir", DirectoryCheck::directory},
        {temp.path() / "file", DirectoryCheck::missing_or_other},
        {temp.path() / "link-to-file", DirectoryCheck::missing_or_other},
        {temp.path() / "dangling", DirectoryCheck::missing_or_other},
        {temp.path() / "missing", DirectoryCheck::missing_or_other},
        {temp.path() / "file" / "below-a-file", DirectoryCheck::missing_or_other},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(check_directory(item.path).kind, item.expected) << item.path;
    }
}

TEST(CheckDirectory, ALinkLoopIsAFileSystemError) {
    const ScratchDirectory temp("env");
    // A link may be created before its target exists, so the two can point at each other.
    // Following a leads to b and back until the system gives up, which says nothing about whether
    // a directory is there; hence an error with a detail text.
    fs::create_symlink(temp.path() / "b", temp.path() / "a");
    fs::create_symlink(temp.path() / "a", temp.path() / "b");
    const auto result = check_directory(temp.path() / "a");
    EXPECT_EQ(result.kind, DirectoryCheck::error);
    EXPECT_FALSE(result.detail.empty());
}

}  // namespace
