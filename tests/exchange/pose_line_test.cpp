/*
 * Checks the text form of a pose, from single tokens to whole lines, and then the list that puts a
 * player number before each pose. Most tests start from v2_tokens() or sample_pose(), which
 * describe the same pose as text and as a struct, and change one part. The list has a writer and
 * two readers that differ in strictness: read_remote_poses skips bad lines and accepts a space
 * after the player, while parse_remote_pose_line demands a tab.
 */
#include "exchange/pose_line.hpp"
#include "exchange/remote_poses.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tirramund::exchange;

namespace {

// A valid version 2 pose line as the native module writes it, token by token.
std::vector<std::string> v2_tokens() {
    return {"41", "7", "-1250.5", "3.25e4", "0", "0", "179.899994", "-0.5", "0",
            "2", "312.5", "3", "16", "0", "1", "16", "1", "0"};
}

// The default count is the largest size_t, so all tokens are joined; a smaller count cuts the line
// after that many.
std::string join(const std::vector<std::string>& tokens, std::size_t count = ~std::size_t{0}) {
    std::string line;
    for (std::size_t i = 0; i < tokens.size() && i < count; ++i) {
        if (i) line += '\t';
        line += tokens[i];
    }
    return line;
}

// Has to stay equal to what v2_tokens() parses to. The token 3.25e4 appears here as 32500, so
// exponent notation is covered too.
PoseLine sample_pose() {
    PoseLine pose;
    pose.sequence = 41;
    pose.member = 7;
    pose.location = {-1250.5, 32500, 0};
    pose.rotation = {0, 179.899994, -0.5};
    pose.extension = PoseExtension{2, 312.5, 3, 16, 0, 1, 16, 1, 0};
    return pose;
}

}  // namespace

TEST(PoseLine, NativeLineParsesIntoEveryField) {
    auto pose = parse_pose_line(join(v2_tokens()) + "\n");
    ASSERT_TRUE(pose);
    EXPECT_EQ(*pose, sample_pose());
}

// Nine tokens carry no extension. Sixteen carry a version 1 extension, which ends before the two
// flags, so flag_f reads as 0.
TEST(PoseLine, BaseAndVersion1LinesParse) {
    auto base = parse_pose_line(join(v2_tokens(), 9));
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->extension);

    auto tokens = v2_tokens();
    tokens[9] = "1";
    auto v1 = parse_pose_line(join(tokens, 16));
    ASSERT_TRUE(v1 && v1->extension);
    EXPECT_EQ(v1->extension->version, 1u);
    EXPECT_EQ(v1->extension->flag_f, 0u);
}

// One replaced token and whether the line should still parse.
struct TokenCase {
    const char* name;
    std::size_t index;
    const char* value;
    bool accepted;
    // Its name, not its bytes, in test names and failure messages.
    friend void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }
};

class PoseTokenRule : public ::testing::TestWithParam<TokenCase> {};

// The other 17 tokens stay valid, so the result depends on the replaced one. The token count stays
// at 18, which is why changing the version to 1 is refused.
TEST_P(PoseTokenRule, SingleTokenDecidesTheWholeLine) {
    auto tokens = v2_tokens();
    tokens[GetParam().index] = GetParam().value;
    EXPECT_EQ(parse_pose_line(join(tokens)).has_value(), GetParam().accepted) << join(tokens);
}

// Limits come in pairs where possible, such as 100000 accepted and 100000.01 refused. Location and
// rotation values may reach 1e9 in size, and signs with "+", hex, nan and inf are refused. A
// member of 4294967296 passes here, since the 32-bit bound belongs to read_remote_poses. Names
// become test names, so they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PoseTokenRule,
    ::testing::Values(TokenCase{"sequence_zero", 0, "0", false}, TokenCase{"sequence_plus", 0, "+41", false},
                      TokenCase{"sequence_minus", 0, "-41", false}, TokenCase{"sequence_trailing", 0, "41x", false},
                      TokenCase{"sequence_max", 0, "18446744073709551615", true},
                      TokenCase{"sequence_overflow", 0, "18446744073709551616", false},
                      TokenCase{"member_zero", 1, "0", false}, TokenCase{"member_above_32_bits", 1, "4294967296", true},
                      TokenCase{"x_at_limit", 2, "1e9", true}, TokenCase{"x_past_limit", 2, "1.000001e9", false},
                      TokenCase{"x_negative_limit", 2, "-1e9", true}, TokenCase{"x_plus", 2, "+1", false},
                      TokenCase{"x_nan", 2, "nan", false}, TokenCase{"x_inf", 2, "inf", false},
                      TokenCase{"x_hex", 2, "0x10", false}, TokenCase{"roll_past_limit", 7, "-2e9", false},
                      TokenCase{"reserved_max", 8, "255", true}, TokenCase{"reserved_past", 8, "256", false},
                      TokenCase{"version_3", 9, "3", false}, TokenCase{"version_1_with_18", 9, "1", false},
                      TokenCase{"float_a_max", 10, "100000", true}, TokenCase{"float_a_past", 10, "100000.01", false},
                      TokenCase{"float_a_negative", 10, "-0.01", false}, TokenCase{"state_max", 11, "4", true},
                      TokenCase{"state_past", 11, "5", false}, TokenCase{"count_c_past", 12, "17", false},
                      TokenCase{"count_d_max", 13, "16", true}, TokenCase{"flag_e_past", 14, "2", false},
                      TokenCase{"float_b_max", 15, "16", true}, TokenCase{"float_b_past", 15, "16.001", false},
                      TokenCase{"flag_f_past", 16, "2", false}, TokenCase{"flag_g_max", 17, "1", true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Counts between the valid ones mean a line cut short, and 19 tokens mean something extra; both
// are refused. Sixteen tokens are enough for version 1 but not for version 2.
TEST(PoseLine, OnlyNineSixteenOrEighteenTokens) {
    const auto tokens = v2_tokens();
    for (std::size_t count : {0u, 1u, 8u, 10u, 15u, 17u}) EXPECT_FALSE(parse_pose_line(join(tokens, count))) << count;
    EXPECT_FALSE(parse_pose_line(join(tokens) + "\t0"));
    // Version 2 needs its two flags.
    EXPECT_FALSE(parse_pose_line(join(tokens, 16)));
}

TEST(PoseLine, SizeCapIsExactly1024Bytes) {
    std::string line = join(v2_tokens());
    // Trailing spaces add length but no tokens, so the size alone decides between 1024 and 1025
    // bytes.
    line.append(kPoseLineMaxBytes - line.size(), ' ');
    EXPECT_TRUE(parse_pose_line(line));
    EXPECT_FALSE(parse_pose_line(line + " "));
}

// The digits are significant digits: the bridge writes 1234.56789012 with 12 of them and the
// native side 1234.56789 with 9.
TEST(PoseLine, FormatsWithTheRequestedDigitsAndReadsBack) {
    PoseLine pose = sample_pose();
    pose.location[0] = 1234.56789012345678;
    const std::string bridge = format_pose_line(pose, kBridgePoseDigits);
    const std::string native = format_pose_line(pose, kNativePoseDigits);
    EXPECT_EQ(bridge, "41\t7\t1234.56789012\t32500\t0\t0\t179.899994\t-0.5\t0\t2\t312.5\t3\t16\t0\t1\t16\t1\t0");
    EXPECT_TRUE(native.starts_with("41\t7\t1234.56789\t"));
    auto back = parse_pose_line(bridge);
    ASSERT_TRUE(back);
    // Compares text, not structs, because the location lost digits when it was written. Writing
    // the parsed pose again must change nothing more.
    EXPECT_EQ(format_pose_line(*back, kBridgePoseDigits), bridge);
}

TEST(PoseLine, ExtensionWrittenOnlyAsPresentAndFlagsOnlyForVersion2) {
    PoseLine pose = sample_pose();
    pose.extension->version = 1;
    // Version 1 has no room for the flags, so a set flag has to be cleared first or the pose gets
    // no text at all.
    pose.extension->flag_f = 0;
    auto v1 = parse_pose_line(format_pose_line(pose, kBridgePoseDigits));
    ASSERT_TRUE(v1);
    EXPECT_EQ(*v1, pose);

    pose.extension.reset();
    EXPECT_EQ(format_pose_line(pose, kBridgePoseDigits), "41\t7\t-1250.5\t32500\t0\t0\t179.899994\t-0.5\t0");
}

// The writer returns empty text for a pose it cannot write faithfully, so a set flag is never
// dropped silently.
TEST(PoseLine, InvalidPoseHasNoText) {
    PoseLine pose = sample_pose();
    pose.sequence = 0;
    EXPECT_EQ(format_pose_line(pose, kBridgePoseDigits), "");
    pose = sample_pose();
    pose.extension->version = 1;  // flag F is set and cannot be written in version 1
    EXPECT_EQ(format_pose_line(pose, kBridgePoseDigits), "");
}

// Player 0 and the pose with member 0 lose their own entries; players 2 and 4 keep their order.
TEST(RemotePoses, BridgeWritesPlayerLinesInGivenOrderSkippingBadEntries) {
    PoseLine bad = sample_pose();
    bad.member = 0;
    const std::vector<RemotePose> poses{{2, sample_pose()}, {0, sample_pose()}, {3, bad}, {4, sample_pose()}};
    const std::string text = format_remote_poses(poses);
    const std::string line = format_pose_line(sample_pose(), kBridgePoseDigits);
    EXPECT_EQ(text, "2\t" + line + "\n4\t" + line + "\n");
}

// Bad lines do not use up the limit of three, unlike in the nameplate reader. Players 0 and 3 are
// skipped along with the garbage and the blank line, 2, 4 and 5 are taken, and 6 is left out
// although its line is valid.
TEST(RemotePoses, ModuleSkipsBadLinesAndKeepsThreeThatPass) {
    const std::string line = join(v2_tokens());
    auto tokens = v2_tokens();
    tokens[1] = "4294967296";  // the bridge would take it; the module's member bound does not
    const std::string wide_member = join(tokens);
    const std::string content = "2\t" + line + "\n" + "0\t" + line + "\n" + "3\t" + wide_member + "\n" +
                                "garbage\n\n" + "4\t" + line + "\n" + "5 " + line + "\n" + "6\t" + line + "\n";
    const auto poses = read_remote_poses(content);
    ASSERT_EQ(poses.size(), kRemotePosesMaxEntries);
    EXPECT_EQ(poses[0].player, 2u);
    EXPECT_EQ(poses[1].player, 4u);
    EXPECT_EQ(poses[2].player, 5u);
    EXPECT_EQ(poses[0].pose, sample_pose());
}

// Blank lines fill the content to exactly 8192 bytes. One byte more drops everything, including
// the valid first line.
TEST(RemotePoses, ModuleReadCapIs8192Bytes) {
    std::string content = "2\t" + join(v2_tokens()) + "\n";
    content.append(kRemotePosesReadCap - content.size(), '\n');
    EXPECT_EQ(read_remote_poses(content).size(), 1u);
    EXPECT_TRUE(read_remote_poses(content + "\n").empty());
}

// The pose part keeps the token count rule, so 17 tokens are refused here as well.
TEST(RemotePoses, SnapshotLineNeedsAPlayerTabAndStrictPose) {
    const std::string line = join(v2_tokens());
    auto entry = parse_remote_pose_line("3\t" + line);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->player, 3u);
    EXPECT_FALSE(parse_remote_pose_line("0\t" + line));
    EXPECT_FALSE(parse_remote_pose_line("3 " + line));
    EXPECT_FALSE(parse_remote_pose_line("3\t" + join(v2_tokens(), 17)));
}
