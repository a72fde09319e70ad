/*
 * Checks the readers of the status text, which look for a leading state line, an error line,
 * key=value lines or a lost seat. The tests show which of them insist on an exact line end and
 * which accept a carriage return.
 */
#include "exchange/native_status.hpp"

#include <gtest/gtest.h>

using namespace tirramund::exchange;

// The match is on "active" plus a newline at the very start, so a half-written word, a carriage
// return or a later line does not count.
TEST(NativeStatus, ActiveOnlyWhenTheTextBeginsWithTheActiveLine) {
    EXPECT_TRUE(native_status_is_active("active\nmember=7\n"));
    EXPECT_FALSE(native_status_is_active("active"));
    EXPECT_FALSE(native_status_is_active("active\r\n"));
    EXPECT_FALSE(native_status_is_active("selecting\nactive\n"));
}

// The first line may end in a newline, a carriage return and newline, or the end of the text; none
// of these is part of the result.
TEST(NativeStatus, ErrorLineIsTheFirstLineWhenItBeginsWithError) {
    EXPECT_EQ(native_status_error_line("ERROR: code identity required\r\nx=1\n"), "ERROR: code identity required");
    EXPECT_EQ(native_status_error_line("ERROR: no line end"), "ERROR: no line end");
    EXPECT_EQ(native_status_error_line("active\nERROR: later\n"), "");
    EXPECT_EQ(native_status_error_line("ERROR:missing space\n"), "");
    EXPECT_EQ(native_status_first_line(""), "");
}

// The fault line may stand anywhere and is required, while the detail is optional. faults_line
// keeps the text as found, and report replaces "=" with ":". A count of 0 still gives a report.
TEST(NativeStatus, FaultReportJoinsFaultsAndDetailWithColons) {
    auto report = presentation_fault_report("active\nticks=4\npresentation_faults=2\npresentation_detail=resolve_slot_1\n");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->faults_line, "presentation_faults=2");
    EXPECT_EQ(report->report, "presentation_faults:2 presentation_detail:resolve_slot_1");

    auto no_detail = presentation_fault_report("presentation_faults=0\r\nother=1");
    ASSERT_TRUE(no_detail);
    EXPECT_EQ(no_detail->faults_line, "presentation_faults=0");
    EXPECT_EQ(no_detail->report, "presentation_faults:0");

    EXPECT_FALSE(presentation_fault_report("active\nticks=4\n"));
}

// The second line needs a member and a 0 or 1; lines after it are ignored.
TEST(NativeStatus, SeatLostNamesTheMemberAndWhetherItIsMissing) {
    auto lost = parse_seat_lost("seat_lost\n42\t1\nunconfirmed_member=9\n");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->member, 42u);
    EXPECT_EQ(lost->missing, 1u);
    for (const char* text : {"seat_lost\n42\t2\n", "seat_lost\n42\n", "selecting\n42\t1\n", "seat_lost\n-1\t0\n", ""})
        EXPECT_FALSE(parse_seat_lost(text)) << text;
}
