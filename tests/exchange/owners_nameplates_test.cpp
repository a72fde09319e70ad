/*
 * Checks the two files about remote players, the owner list and the name list, and the UTF-8
 * handling that names rely on. The owner list is accepted or refused whole, while bad name lines
 * are skipped one by one. Names arrive as UTF-8 and are shown as UTF-16, which is why both byte
 * limits and unit limits appear.
 */
#include "exchange/remote_nameplates.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tirramund::exchange;

TEST(RemoteOwners, HeaderIsWrittenEvenWithoutMembers) {
    EXPECT_EQ(format_remote_owners({}), "owners-v1\n");
    const std::vector<std::uint32_t> members{7, 4294967295u};
    EXPECT_EQ(format_remote_owners(members), "owners-v1\n7\n4294967295\n");
    EXPECT_EQ(parse_remote_owners(format_remote_owners(members)), members);
}

// A header with no members is a valid empty set, which differs from a refused file: it clears the
// set instead of leaving the old one.
TEST(RemoteOwners, ValidFilesReplaceTheSet) {
    struct Case {
        const char* content;
        std::vector<std::uint32_t> members;
    };
    for (const auto& [content, members] : {Case{"owners-v1\n", {}}, Case{"owners-v1", {}}, Case{"owners-v1\n\n7 9\n", {7, 9}},
                                            Case{"owners-v1\n7\n9", {7, 9}}}) {
        auto parsed = parse_remote_owners(content);
        ASSERT_TRUE(parsed) << content;
        EXPECT_EQ(*parsed, members) << content;
    }
}

TEST(RemoteOwners, InvalidFilesLeaveThePreviousSet) {
    // The header has to be exact and come first; even a carriage return after it or a space before
    // it refuses the file. One bad member does the same.
    for (const char* content : {"", "owners-v1\r\n7\n", "owners-v2\n7\n", "owners-v1\n7\nword\n", "owners-v1\n-7\n",
                                "owners-v1\n4294967296\n", " owners-v1\n", "7\nowners-v1\n"})
        EXPECT_FALSE(parse_remote_owners(content)) << content;
}

TEST(Unicode, RejectsMalformedUtf8) {
    // In order: two overlong forms, the surrogate U+D800, a value above U+10FFFF, a lone
    // continuation byte, a sequence cut short, and a byte that UTF-8 never uses.
    for (const char* text : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82", "\xFF"})
        EXPECT_FALSE(is_valid_utf8(text)) << text;
    // One character each of one, two, three and four bytes; the last becomes a surrogate pair.
    EXPECT_EQ(utf8_to_utf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u16string(u"a\u00e9\u20ac\U0001F600"));
}

TEST(RemoteNameplates, FortyCharacterNameShowsThirtyOneAndAnEllipsis) {
    const std::string name(40, 'N');
    const auto plates = parse_remote_nameplates("7\t" + name + "\n");
    ASSERT_EQ(plates.size(), 1u);
    EXPECT_EQ(plates.at(7), std::u16string(31, u'N') + kEllipsis);
}

TEST(RemoteNameplates, CutNeverSplitsASurrogatePair) {
    // 30 units, then an emoji whose high surrogate would be unit 31.
    const std::u16string name = std::u16string(30, u'a') + u"\U0001F600" + u"bb";
    // Keeping 31 units would leave half of the emoji, so the cut moves back to 30.
    EXPECT_EQ(nameplate_display_name(name), std::u16string(30, u'a') + kEllipsis);
    EXPECT_EQ(nameplate_display_name(std::u16string(32, u'a')), std::u16string(32, u'a'));
}

TEST(RemoteNameplates, ReaderTakesThreeLinesAndSkipsBadOnes) {
    // The limit counts lines read, not names accepted: lines one and three are bad, yet the fourth
    // is not tried in their place.
    const auto plates = parse_remote_nameplates("0\tZero\n5\t\xC3\xA9mile\tx\n9\t\xFF\n11\tLate\n");
    ASSERT_EQ(plates.size(), 1u);
    EXPECT_EQ(plates.at(5), std::u16string(u"\u00e9mile\tx"));  // the rest of the line is the name
    // A name over the byte limit drops its line; it is not shortened.
    EXPECT_TRUE(parse_remote_nameplates("5\t" + std::string(kNameplateNameMaxBytes + 1, 'a')).empty());
    EXPECT_EQ(parse_remote_nameplates("5\t" + std::string(kNameplateNameMaxBytes, 'a')).size(), 1u);
}

TEST(RemoteNameplates, EmptyOrAbove1200BytesReadsAsNoNames) {
    EXPECT_TRUE(parse_remote_nameplates("").empty());
    std::string content = "5\tAda\n";
    content.append(kNameplatesReadCap - content.size(), 'x');
    EXPECT_EQ(parse_remote_nameplates(content).size(), 1u);  // the padding line has no tab
    EXPECT_TRUE(parse_remote_nameplates(content + "x").empty());
}

TEST(RemoteNameplates, WriterLeavesOutNamesTheReaderWouldRefuse) {
    // Left out in turn: a zero member, an empty name, a line end that would start a new line, and
    // invalid UTF-8.
    const std::vector<Nameplate> entries{{3, "Ada"}, {0, "Zero"}, {4, ""}, {5, "two\nlines"}, {6, "\xFF"}, {8, "Bo"}};
    EXPECT_EQ(format_remote_nameplates(entries), "3\tAda\n8\tBo\n");
}
