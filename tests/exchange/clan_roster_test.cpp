// clan-roster.tsv as the seat lobby reads it, and assigned-member.txt.

#include <gtest/gtest.h>

#include <string>

#include "exchange/assigned_member.hpp"
#include "exchange/clan_roster.hpp"

namespace tirramund::exchange {
namespace {

// Fields may be split by tabs or spaces, blank lines are skipped and a carriage return counts as
// white space. The lines arrive as 30, 10, 20 and come out in member order.
TEST(ClanRoster, ReadsLinesInAnyWhiteSpaceAndSortsByMember) {
    const auto roster = parse_clan_roster("\n30 0 0 3 2\n10\t7001\t1\t2\t0\t1\r\n\n20\t18446744073709551615\t0\t255\t255\t0\n");
    ASSERT_EQ(roster.size(), 3u);
    EXPECT_EQ(roster[0], (ClanRecord{10, 7001, true, 2, 0, true}));
    EXPECT_EQ(roster[1], (ClanRecord{20, 18446744073709551615ull, false, 255, 255, false}));
    EXPECT_EQ(roster[2], (ClanRecord{30, 0, false, 3, 2, true}));  // availability defaults to 1
}

// A roster is taken whole or not at all, so a damaged file never yields a partial clan. Each bad
// line follows a good one, and the result must still be empty. The last case is well formed by
// itself and fails because member 10 is already taken.
TEST(ClanRoster, OneBadLineEmptiesTheWholeRoster) {
    const std::string good = "10\t1\t1\t2\t0\n";
    for (const char* bad : {"0\t1\t0\t2\t0\n", "11\t1\t2\t2\t0\n", "11\t1\t0\t256\t0\n", "11\t1\t0\t2\t0\t2\n",
                            "11\t1\t0\t2\n", "11\t1\t0\t2\t0\t1\tx\n", "+11\t1\t0\t2\t0\n", "11\t-1\t0\t2\t0\n",
                            "4294967296\t1\t0\t2\t0\n", "10\t2\t0\t2\t0\n"}) {
        EXPECT_TRUE(parse_clan_roster(good + bad).empty()) << bad;
    }
}

TEST(ClanRoster, HoldsAtMost256Members) {
    std::string text;
    for (std::uint32_t member = 1; member <= kClanRosterLimit; ++member) {
        text += format_clan_record({member, member, member == 1, 2, 0, true});
    }
    EXPECT_EQ(parse_clan_roster(text).size(), kClanRosterLimit);
    // Member 999 is new, so the repeated-member rule does not apply: the 257th record alone
    // empties the result, with no cut to the first 256.
    text += format_clan_record({999, 1, false, 2, 0, true});
    EXPECT_TRUE(parse_clan_roster(text).empty());
}

TEST(ClanRoster, FormattedRecordsReadBack) {
    const ClanRecord record{17, 123456789012, false, 3, 1, false};
    EXPECT_EQ(format_clan_record(record), "17\t123456789012\t0\t3\t1\t0\n");
    EXPECT_EQ(parse_clan_roster(format_clan_record(record)), std::vector<ClanRecord>{record});
}

TEST(AssignedMember, EmptyMeansNoneAndAnythingUnparsableReadsAsNone) {
    EXPECT_EQ(format_assigned_member(0), "");
    EXPECT_EQ(format_assigned_member(17), "17");
    EXPECT_EQ(parse_assigned_member("17"), 17u);
    EXPECT_EQ(parse_assigned_member(""), 0u);
    // The whole text has to be the number. A trailing line end makes it read as none, which is why
    // the writer adds no line end after 17.
    EXPECT_EQ(parse_assigned_member("17\n"), 0u);
    EXPECT_EQ(parse_assigned_member("4294967296"), 0u);
}

}  // namespace
}  // namespace tirramund::exchange
