/*
 * Checks the meteor site list, a text with one id and one state per line, from single tokens up to
 * whole contents. A bad line costs that line alone, but content over the size cap costs every
 * site.
 */
#include "exchange/meteor_sites.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tirramund::exchange;

TEST(MeteorSites, SiteIdsAreOneToSixteenLowerHexDigits) {
    struct Case {
        const char* id;
        bool valid;
    };
    for (auto [id, valid] : {Case{"0", true}, Case{"0123456789abcdef", true}, Case{"0123456789abcdef0", false},
                             Case{"", false}, Case{"ABC", false}, Case{"g1", false}, Case{"-1", false}})
        EXPECT_EQ(meteor_site_id_is_valid(id), valid) << id;
}

// The state has to be 1 or 2, with nothing after it.
TEST(MeteorSites, LinesNeedTwoValidTokens) {
    EXPECT_EQ(parse_meteor_site_line("ab\t2"), (std::pair<std::string, std::uint8_t>{"ab", 2}));
    for (const char* line : {"ab\t0", "ab\t3", "ab", "ab\t1\t1", "AB\t1", "ab\t+1"})
        EXPECT_FALSE(parse_meteor_site_line(line)) << line;
}

TEST(MeteorSites, ReaderSkipsBadLinesAndKeepsTheLastStateOfARepeatedId) {
    // Four characters plus 97 spaces make 101 bytes. Apart from its length the line is valid, so
    // its absence from the result comes from the length rule.
    const std::string long_line = "ff\t1" + std::string(kMeteorSiteLineMaxBytes - 3, ' ');
    const auto sites = parse_meteor_sites("c0\t1\nbad line here\nab\t1\t9\n" + long_line + "\nc0\t2\n01\t1\n");
    EXPECT_EQ(sites, (MeteorSites{{"01", 1}, {"c0", 2}}));
}

TEST(MeteorSites, ALineOfExactly100BytesIsRead) {
    const std::string line = "ff\t1" + std::string(kMeteorSiteLineMaxBytes - 4, ' ');
    EXPECT_EQ(parse_meteor_sites(line + "\n").size(), 1u);
}

// The ids 100 to 169 are decimal digits, which are valid hex too. The first 64 are kept, so 163 is
// the last one in.
TEST(MeteorSites, ReaderStopsAt64Sites) {
    std::string content;
    for (int i = 0; i < 70; ++i) content += std::to_string(100 + i) + "\t1\n";
    const auto sites = parse_meteor_sites(content);
    EXPECT_EQ(sites.size(), kMeteorSitesMaxCount);
    EXPECT_TRUE(sites.contains("163"));
    EXPECT_FALSE(sites.contains("164"));
}

// Content over the cap is dropped, not cut: a reader that took the first 4096 bytes would still
// find "ab".
TEST(MeteorSites, ContentAbove4096BytesReadsAsNoSites) {
    std::string content = "ab\t1\n";
    content.append(kMeteorSitesReadCap - content.size(), '\n');
    EXPECT_EQ(parse_meteor_sites(content).size(), 1u);
    EXPECT_TRUE(parse_meteor_sites(content + "\n").empty());
}

// XYZ fails the id rule and 10 has state 0, so neither is written and the text reads back without
// loss.
TEST(MeteorSites, WrittenInIdOrderWithoutInvalidEntries) {
    const MeteorSites sites{{"ff", 2}, {"0a", 1}, {"XYZ", 1}, {"10", 0}};
    EXPECT_EQ(format_meteor_sites(sites), "0a\t1\nff\t2\n");
    EXPECT_EQ(parse_meteor_sites(format_meteor_sites(sites)), (MeteorSites{{"0a", 1}, {"ff", 2}}));
}
