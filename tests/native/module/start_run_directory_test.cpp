// The run directory a start takes from TIRRAMUND_COOP_RUN, and the combat laboratory request in it.

#include "native/module/run_directory.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using tirramund::native::combat_laboratory_requested;
using tirramund::native::kRunDirectoryRequired;
using tirramund::native::require_run_directory;

// The message a call throws, or nothing when it returns.
template <class Call>
std::optional<std::string> thrown(Call call) {
    // Only std::runtime_error is turned into text; an exception of another type leaves this helper
    // and fails the test. A raw std::filesystem::filesystem_error derives from std::runtime_error
    // and is caught here as well, so a caller has to compare the text to tell which failure it
    // got.
    try {
        call();
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

class RunDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because a later setenv may invalidate the pointer
        // getenv returned. An unset variable leaves previous_ empty, which TearDown tells apart
        // from one set to an empty string.
        const char* previous = getenv("TIRRAMUND_COOP_RUN");
        if (previous != nullptr) previous_ = previous;
    }
    void TearDown() override {
        if (previous_) {
            setenv("TIRRAMUND_COOP_RUN", previous_->c_str(), 1);
        } else {
            unsetenv("TIRRAMUND_COOP_RUN");
        }
    }
    void point_at(const fs::path& path) { setenv("TIRRAMUND_COOP_RUN", path.c_str(), 1); }

    const ScratchDirectory scratch_{"start"};
    // Initialised from scratch_, so it has to stay declared after it.
    const fs::path temp_ = scratch_.path();
    std::optional<std::string> previous_;
};

TEST_F(RunDirectoryTest, MustNameAnExistingDirectory) {
    unsetenv("TIRRAMUND_COOP_RUN");
    EXPECT_EQ(thrown(require_run_directory), std::string(kRunDirectoryRequired)) << "unset";
    // This sets the variable to an empty string, which getenv reports differently from an unset
    // one.
    point_at("");
    EXPECT_EQ(thrown(require_run_directory), std::string(kRunDirectoryRequired)) << "empty";
    point_at(temp_ / "missing");
    EXPECT_EQ(thrown(require_run_directory), std::string(kRunDirectoryRequired)) << "missing";
    std::ofstream(temp_ / "file") << "x";
    point_at(temp_ / "file");
    EXPECT_EQ(thrown(require_run_directory), std::string(kRunDirectoryRequired)) << "a file";

    fs::create_directory(temp_ / "run");
    fs::create_directory_symlink(temp_ / "run", temp_ / "link");
    point_at(temp_ / "link");
    // Path equality compares the spelling, so the result has to be the link's own path and not its
    // target "run".
    EXPECT_EQ(require_run_directory(), temp_ / "link") << "a link to a directory is followed";
}

TEST_F(RunDirectoryTest, OtherFileSystemFailuresAreStatusErrors) {
    // The two links point at each other, so resolving either fails with a link loop and not with
    // "not found".
    fs::create_symlink(temp_ / "b", temp_ / "a");
    fs::create_symlink(temp_ / "a", temp_ / "b");
    point_at(temp_ / "a");
    const std::optional<std::string> message = thrown(require_run_directory);
    ASSERT_TRUE(message.has_value());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message->rfind("status", 0), 0u) << *message;
}

TEST_F(RunDirectoryTest, CombatLaboratoryFollowsTheRequestFile) {
    EXPECT_FALSE(combat_laboratory_requested(temp_));
    // Opening the stream creates the file with no content; its existence alone is the request.
    std::ofstream(temp_ / "combat-lab.request") << "";
    EXPECT_TRUE(combat_laboratory_requested(temp_));

    // A link to itself makes the lookup of a name beneath it fail, and that must throw instead of
    // reading as "no request".
    fs::create_symlink(temp_ / "loop", temp_ / "loop");
    const std::optional<std::string> message = thrown([&] { combat_laboratory_requested(temp_ / "loop"); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->rfind("exists", 0), 0u) << *message;
}

}  // namespace
