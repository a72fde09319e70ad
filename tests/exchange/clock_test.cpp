/*
 * Checks two tab-separated clock formats, each with a parser and a formatter that must agree. They
 * report failure differently: parse_clock_line returns an empty optional, while
 * parse_clock_control returns an all-zero ClockControl, so its caller cannot tell a broken text
 * from a real all-zero one.
 */
#include "exchange/clock_control.hpp"
#include "exchange/clock_line.hpp"

#include <gtest/gtest.h>

using namespace tirramund::exchange;

TEST(ClockLine, ReadsFiveFieldsAndAMissingFifthAsZero) {
    auto line = parse_clock_line("12\t7\t4294967295\t1\t1\n");
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, (ClockLine{12, 7, 4294967295u, true, true}));
    auto four = parse_clock_line("12\t7\t0\t0");
    ASSERT_TRUE(four);
    EXPECT_FALSE(four->sleep_active);
}

// The first two fields must not be zero, the second and third must fit in 32 bits, and the last
// two are 0 or 1. Fewer than four fields or more than five are refused.
TEST(ClockLine, RefusesEveryBrokenField) {
    for (const char* text : {"0\t7\t1\t0\t0\n", "12\t0\t1\t0\t0\n", "12\t4294967296\t1\t0\t0\n", "12\t7\t4294967296\t0\t0\n",
                             "12\t7\t1\t2\t0\n", "12\t7\t1\t0\t2\n", "12\t7\t1\t0\t0\textra\n", "12\t7\t1\n", "",
                             "-12\t7\t1\t0\t0\n", "12\t7\t1.5\t0\t0\n"})
        EXPECT_FALSE(parse_clock_line(text)) << text;
}

TEST(ClockLine, FormatsFiveFieldsAndReadsBack) {
    const ClockLine line{99, 3, 86400, true, false};
    EXPECT_EQ(format_clock_line(line), "99\t3\t86400\t1\t0\n");
    EXPECT_EQ(parse_clock_line(format_clock_line(line)), line);
    // A line the parser would refuse, here with a zero first field, is formatted as empty text.
    EXPECT_EQ(format_clock_line(ClockLine{0, 3, 1, false, false}), "");
}

TEST(ClockControl, FormatsSevenFields) {
    const ClockControl control{ClockMode::client, true, false, true, 123456, true, 77};
    EXPECT_EQ(format_clock_control(control), "2\t1\t0\t1\t123456\t1\t77\n");
    EXPECT_EQ(parse_clock_control(format_clock_control(control)), control);
}

TEST(ClockControl, FiveOrSixFieldsReadTheRestAsZero) {
    EXPECT_EQ(parse_clock_control("1\t1\t1\t0\t5\n"), (ClockControl{ClockMode::host, true, true, false, 5, false, 0}));
    EXPECT_EQ(parse_clock_control("2\t0\t0\t1\t5\t1\n"), (ClockControl{ClockMode::client, false, false, true, 5, true, 0}));
}

// One bad field discards the good ones too: "2 1 1 1 5 2" does not keep its client mode. Modes
// above 2, four fields and eight fields fail the same way.
TEST(ClockControl, AnyBrokenFieldReadsAsAllZero) {
    const ClockControl zero{};
    for (const char* text : {"3\t1\t1\t1\t5\t1\t7\n", "2\t2\t0\t0\t5\n", "2\t0\t2\t0\t5\n", "2\t0\t0\t2\t5\n",
                             "2\t1\t1\t1\t4294967296\n", "2\t1\t1\t1\t5\t2\n", "2\t1\t1\t1\t5\t1\t-1\n",
                             "2\t1\t1\t1\t5\t1\t7\t0\n", "2\t1\t1\t1\n", ""})
        EXPECT_EQ(parse_clock_control(text), zero) << text;
}
