/*
 * Checks the parsers and formatters of the small text files in the exchange folder, and the age
 * test that decides whether a control file still counts. The parsers differ in how they treat bad
 * input: some drop the whole content, one keeps what came before the fault, and one falls back to
 * zero. Where a formatter exists, its output is usually fed back to its parser.
 */
#include "exchange/bot_resources.hpp"
#include "exchange/bots.hpp"
#include "exchange/clock_control.hpp"
#include "exchange/file_age.hpp"
#include "exchange/file_names.hpp"
#include "exchange/presentation_ack.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/run_files.hpp"
#include "exchange/test_command.hpp"
#include "tests/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace tirramund::exchange;
using namespace std::chrono_literals;

// One fault discards the numbers before it too: "7 x" gives an empty list, not 7. Space, tab and
// newline all separate. Eight members pass and nine do not, and a duplicate, zero, a sign or 2^32
// is a fault.
TEST(Bots, ModuleReaderIsStrictToTheEnd) {
    EXPECT_EQ(parse_bot_members("4294967295\n7 9\t3\n"), (std::vector<std::uint32_t>{4294967295u, 7, 9, 3}));
    EXPECT_EQ(parse_bot_members("1 2 3 4 5 6 7 8").size(), kBotsMaxMembers);
    for (const char* content : {"1 2 3 4 5 6 7 8 9", "7 7", "0", "4294967296", "7 x", "7 -1", "+7"})
        EXPECT_TRUE(parse_bot_members(content).empty()) << content;
    EXPECT_TRUE(parse_bot_members("").empty());
}

// Here a bad token only ends the list, so 7 and 9 survive "word" and 11 is not reached. Repeats,
// zero and more than eight numbers are kept, which the strict reader above would refuse.
TEST(Bots, LobbyReaderTakesNumbersUpToTheFirstOtherToken) {
    EXPECT_EQ(parse_bot_exclusions("7 9 word 11"), (std::vector<std::uint32_t>{7, 9}));
    EXPECT_EQ(parse_bot_exclusions("7 7 0 1 2 3 4 5 6 8").size(), 10u);
    const std::vector<std::uint32_t> members{3, 8};
    EXPECT_EQ(parse_bot_members(format_bot_members(members)), members);
}

// Blank lines, tabs and spaces around the fields are tolerated, and the numbers go beyond 32 bits:
// 140737488355328 is 2^47.
TEST(BotResources, GoodListReadsInOrder) {
    const auto list = parse_bot_resources("\nBerry_Bush\t140737488355328 94000000000001\n\n  rock2 1 2  \n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (BotResource{"Berry_Bush", 140737488355328u, 94000000000001u}));
    EXPECT_EQ(parse_bot_resources(format_bot_resources(list)), list);
}

// The good first line must vanish along with the bad one, so a caller gets the complete list or
// nothing. The last bad number is 2^64, one more than 64 unsigned bits can hold.
TEST(BotResources, OneBadLineEmptiesTheWholeList) {
    for (const char* bad : {"berry-bush 1 2", "berry 0 2", "berry 1 0", "berry 1", "berry 1 2 3", "berry 1 -2",
                            "berry 1 18446744073709551616"})
        EXPECT_TRUE(parse_bot_resources(std::string("good 1 2\n") + bad + "\n").empty()) << bad;
    EXPECT_EQ(parse_bot_resources(std::string(kBotResourceNameMaxLength, 'n') + " 1 2").size(), 1u);
    EXPECT_TRUE(parse_bot_resources(std::string(kBotResourceNameMaxLength + 1, 'n') + " 1 2").empty());
}

// One entry too many empties the list; it is not cut back to the first 256.
TEST(BotResources, The257thEntryEmptiesTheList) {
    std::string content;
    for (int i = 0; i < 256; ++i) content += "r" + std::to_string(i) + " 1 2\n";
    EXPECT_EQ(parse_bot_resources(content).size(), kBotResourcesMaxEntries);
    EXPECT_TRUE(parse_bot_resources(content + "extra 1 2\n").empty());
}

struct CommandCase {
    const char* name;
    const char* content;
    bool accepted;
    // Its name, not its bytes, in test names and failure messages.
    friend void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }
};

class TestCommandFile : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TestCommandFile, Parses) {
    EXPECT_EQ(parse_test_command(GetParam().content).has_value(), GetParam().accepted) << GetParam().content;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TestCommandFile,
    ::testing::Values(CommandCase{"key", "5\tkey\t0.5\tW\n", true}, CommandCase{"key_lower", "5 key 0.5 w", false},
                      CommandCase{"key_not_in_table", "5 key 0.5 B", false},
                      CommandCase{"key_two_chars", "5 key 0.5 WW", false},
                      CommandCase{"key_extra", "5 key 0.5 W W", false}, CommandCase{"id_zero", "0 key 1 W", false},
                      CommandCase{"id_negative", "-3 key 1 W", false},
                      CommandCase{"id_max", "9223372036854775807 key 1 W", true},
                      CommandCase{"duration_zero", "5 key 0 W", false}, CommandCase{"duration_3", "5 key 3 W", true},
                      CommandCase{"duration_past", "5 key 3.0001 W", false},
                      CommandCase{"move", "6 move 1.5 0 1 0 0.5", true},
                      CommandCase{"move_zero_direction", "6 move 1.5 0 0 0 1", false},
                      CommandCase{"move_tiny_direction", "6 move 1.5 0.001 0 0 1", true},
                      CommandCase{"move_too_long", "6 move 1.5 1 0.1 0 1", false},
                      CommandCase{"move_length_near_max", "6 move 1.5 1.0004 0 0 1", true},
                      CommandCase{"move_length_past_max", "6 move 1.5 1.0005 0 0 1", false},
                      CommandCase{"move_scale_zero", "6 move 1.5 0 1 0 0", false},
                      CommandCase{"move_scale_past", "6 move 1.5 0 1 0 1.01", false},
                      CommandCase{"move_missing", "6 move 1.5 0 1 0", false},
                      CommandCase{"move_extra", "6 move 1.5 0 1 0 1 1", false},
                      CommandCase{"unknown_verb", "6 jump 1.5 W", false}, CommandCase{"empty", "", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(TestCommand, FieldsAndRoundTrip) {
    auto move = parse_test_command("6 move 1.5 -0.6 0.8 0 0.25");
    ASSERT_TRUE(move);
    EXPECT_EQ(move->verb, TestVerb::move);
    EXPECT_EQ(move->direction, (std::array<double, 3>{-0.6, 0.8, 0}));
    // The doubles are compared exactly, so the formatter has to print enough digits for -0.6 to
    // come back as the same value.
    EXPECT_EQ(parse_test_command(format_test_command(*move)), move);
    auto key = parse_test_command("7 key 2 Z");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key, 'Z');
    EXPECT_EQ(parse_test_command(format_test_command(*key)), key);
}

// Zero doubles as "no acknowledgement", so a reader needs no separate error path. A trailing
// newline is accepted, a second number is not.
TEST(PresentationAck, MissingOrUnparsableReadsAsZero) {
    EXPECT_EQ(format_presentation_ack(1767139200000000u), "1767139200000000");
    EXPECT_EQ(parse_presentation_ack("1767139200000000"), 1767139200000000u);
    EXPECT_EQ(parse_presentation_ack("42\n"), 42u);
    for (const char* content : {"", "x", "-1", "4 2", "18446744073709551616"})
        EXPECT_EQ(parse_presentation_ack(content), 0u) << content;
}

TEST(FileNames, RemoteAvatarCarriesTheMemberInDecimal) {
    EXPECT_EQ(file_names::remote_avatar(4294967295u), "remote-avatar-4294967295.bin");
}

TEST(FileAge, ControlFilesGoStaleWhenNotRewritten) {
    const ScratchDirectory dir("exchange");
    const auto owners = dir / file_names::kRemoteOwners;
    EXPECT_FALSE(written_within(owners, kRemoteOwnersMaxAge));  // missing
    ASSERT_TRUE(atomic_replace(owners, format_remote_owners({}), kBridgeTempSuffix));
    // Takes the file's own time as the base and passes "now" explicitly, so the test needs no
    // sleeping and the limit can be hit exactly: 9 s is fresh, 10 s is already stale.
    const auto written = file_write_time(owners);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written_within(owners, kRemoteOwnersMaxAge, *written + 9s));
    EXPECT_FALSE(written_within(owners, kRemoteOwnersMaxAge, *written + 10s));
    // Still valid content, but a stopped bridge's file is no longer followed.
    EXPECT_TRUE(parse_remote_owners(read_whole_file(owners, kRemoteOwnersReadCap)));

    const auto control = dir / file_names::kClockControl;
    ASSERT_TRUE(atomic_replace(control, format_clock_control({}), kBridgeTempSuffix));
    EXPECT_FALSE(written_within(control, kClockControlMaxAge, *file_write_time(control) + 5s));
}

TEST(FileAge, AgesBeyondTheNanosecondRangeAreStillCompared) {
    // Four centuries between the write and now do not fit a difference in nanoseconds.
    const ScratchDirectory dir("exchange");
    const auto control = dir / file_names::kClockControl;
    ASSERT_TRUE(atomic_replace(control, format_clock_control({}), kBridgeTempSuffix));
    const auto written = file_write_time(control);
    // 200 years of 365 days are about 6.3e18 ns, which fits in a signed 64-bit count (about
    // 9.2e18); twice that does not.
    ASSERT_TRUE(written);
    // Added in two steps: four centuries as one duration overflow the nanoseconds themselves.
    const auto two_centuries = std::chrono::hours(24 * 365 * 200);
    // A difference that wrapped around would come out negative and look like a file from the
    // future, which the next line shows counts as fresh.
    EXPECT_FALSE(written_within(control, kClockControlMaxAge, *written + two_centuries + two_centuries));
    EXPECT_TRUE(written_within(control, kClockControlMaxAge, *written - 1s));  // written "in the future"
}
