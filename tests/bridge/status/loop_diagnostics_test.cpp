/*
 * Checks how faults on a player's machine become short texts, wait for delivery to the host and
 * end up in its error log. ClientDiagnostics compares each set of status texts with the previous
 * ones and queues a report when something new is wrong. The queue then hands out one text at a
 * time through due, sent and answered. The same character filter guards both the queue and the log
 * file. Time is passed in as a number, so stalls and retry delays are tested without waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/status/client_errors_log.hpp"
#include "bridge/status/diagnostics_client.hpp"
#include "bridge/status/diagnostics_text.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge {
namespace {

// Times are in nanoseconds, so this is one second, and kSecond / 10 is a tenth.
constexpr std::int64_t kSecond = 1'000'000'000;

TEST(DiagnosticText, FilterAcceptsOnlyTheSafeAlphabet) {
    EXPECT_TRUE(is_diagnostic_text("game_exited code 0x00000005"));
    EXPECT_TRUE(is_diagnostic_text("ERROR: a-b.c;d_e:f"));
    // 240 characters is the longest text accepted; 241 is refused below.
    EXPECT_TRUE(is_diagnostic_text(std::string(240, 'x')));
    EXPECT_FALSE(is_diagnostic_text(""));
    EXPECT_FALSE(is_diagnostic_text(std::string(241, 'x')));
    EXPECT_FALSE(is_diagnostic_text("a,b"));
    EXPECT_FALSE(is_diagnostic_text("a=b"));
    EXPECT_FALSE(is_diagnostic_text("line\nbreak"));
    EXPECT_FALSE(is_diagnostic_text("tab\there"));
    // Every byte here is above 0x7F, so text outside ASCII fails however short it is.
    EXPECT_FALSE(is_diagnostic_text("\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0"));
}

// The refused text must not use up a slot, since all 32 texts after it still have to fit.
TEST(ClientDiagnostics, QueueRefusesCommasAndHoldsAtMostThirtyTwo) {
    ClientDiagnostics diagnostics;
    EXPECT_FALSE(diagnostics.queue("has,comma"));
    EXPECT_TRUE(diagnostics.queued().empty());
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(diagnostics.queue("text" + std::to_string(i)));
    EXPECT_FALSE(diagnostics.queue("one_too_many"));
    EXPECT_EQ(diagnostics.queued().size(), 32u);
}

// The same error twice gives one report. The active status in between clears it, so its return
// counts as new. The last error differs from the one before it and is reported without any
// recovery.
TEST(ClientDiagnostics, NativeErrorInRussianIsFilteredAndReportedAgainAfterRecovery) {
    ClientDiagnostics diagnostics;
    // Its first line fails the filter, so a fixed word is queued in its place and the host still
    // learns that an error occurred. The second line takes no part in the report.
    const std::string russian = "ERROR: \xd0\xbe\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0\nmore\n";
    diagnostics.check({russian, "", ""}, 0);
    diagnostics.check({russian, "", ""}, kSecond / 10);
    diagnostics.check({"active\nx=1\n", "", ""}, 2 * kSecond / 10);
    diagnostics.check({russian, "", ""}, 3 * kSecond / 10);
    diagnostics.check({"ERROR: plain words\n", "", ""}, 4 * kSecond / 10);
    ASSERT_EQ(diagnostics.queued().size(), 3u);
    EXPECT_EQ(diagnostics.queued()[0], "native_error_filtered");
    EXPECT_EQ(diagnostics.queued()[1], "native_error_filtered");
    EXPECT_EQ(diagnostics.queued()[2], "ERROR: plain words");
}

TEST(ClientDiagnostics, PresentationFaultsAreJoinedWithDetailAndMadeFilterSafe) {
    ClientDiagnostics diagnostics;
    diagnostics.check({"active\npresentation_faults=0\n", "", ""}, 0);
    EXPECT_TRUE(diagnostics.queued().empty());
    // The filter refuses "=" and line ends, so the report writes ":" instead, drops the carriage
    // return and joins both lines with a space. A count of 0, as in the first check, is not a
    // fault.
    const std::string faulty = "active\npresentation_faults=2\r\npresentation_detail=sound_missing\n";
    diagnostics.check({faulty, "", ""}, kSecond);
    diagnostics.check({faulty, "", ""}, 2 * kSecond);
    ASSERT_EQ(diagnostics.queued().size(), 1u);
    EXPECT_EQ(diagnostics.queued()[0], "presentation_faults:2 presentation_detail:sound_missing");
}

TEST(ClientDiagnostics, UnchangedActiveStatusReportsOneStallUntilItChanges) {
    ClientDiagnostics diagnostics;
    const std::string active = "active\nphase=running\n";
    std::int64_t now = 0;
    // Steps of a tenth of a second from 0 to 11.0. The first check more than ten seconds after the
    // start is at 10.1, which reports; the nine after it must stay silent.
    for (; now <= 11 * kSecond; now += kSecond / 10) diagnostics.check({active, "", ""}, now);
    ASSERT_EQ(diagnostics.queued().size(), 1u);
    EXPECT_EQ(diagnostics.queued()[0], "game_tick_stalled collect_engine_report");
    // Runs on to 21.0 seconds, more than ten after the report at 10.1, so a detector that merely
    // restarted its timer would report again here.
    for (int i = 0; i < 100; ++i, now += kSecond / 10) diagnostics.check({active, "", ""}, now);
    EXPECT_EQ(diagnostics.queued().size(), 1u);
    // A change clears the latch; the next ten quiet seconds stall again.
    diagnostics.check({"active\nphase=other\n", "", ""}, now);
    // The first pass has the same time as the change above. Pass 100 is exactly 10.0 seconds later
    // and pass 101 is 10.1, the first one over the limit.
    for (int i = 0; i <= 101; ++i, now += kSecond / 10) diagnostics.check({"active\nphase=other\n", "", ""}, now);
    EXPECT_EQ(diagnostics.queued().size(), 2u);
}

TEST(ClientDiagnostics, StallNeedsMoreThanTenSecondsAndTheActivePrefix) {
    ClientDiagnostics diagnostics;
    diagnostics.check({"active\n", "", ""}, 0);
    // Exactly ten seconds is not yet a stall.
    diagnostics.check({"active\n", "", ""}, 10 * kSecond);
    EXPECT_TRUE(diagnostics.queued().empty());
    // A fresh object, so the earlier status cannot affect the timing. Thirty unchanged seconds
    // outside the active state are no stall.
    ClientDiagnostics waiting;
    waiting.check({"waiting_world\n", "", ""}, 0);
    waiting.check({"waiting_world\n", "", ""}, 30 * kSecond);
    EXPECT_TRUE(waiting.queued().empty());
}

TEST(ClientDiagnostics, BootstrapAndLauncherReportOncePerChange) {
    ClientDiagnostics diagnostics;
    const std::string failed = "{\"state\":\"x\",\"detail\":\"no python\"}";
    diagnostics.check({"", failed, "cannot start"}, 0);
    diagnostics.check({"", failed, "cannot start"}, kSecond);
    // The bootstrap recovers while the launcher text stays the same, so nothing is queued. The
    // next check brings the bootstrap failure back and changes the launcher text, which adds one
    // report for each.
    diagnostics.check({"", "{\"state\":\"ok\"}", "cannot start"}, 2 * kSecond);
    diagnostics.check({"", failed, "cannot start again"}, 3 * kSecond);
    ASSERT_EQ(diagnostics.queued().size(), 4u);
    EXPECT_EQ(diagnostics.queued()[0], "bootstrap_failed");
    EXPECT_EQ(diagnostics.queued()[1], "launcher_operation_failed");
    EXPECT_EQ(diagnostics.queued()[2], "bootstrap_failed");
    EXPECT_EQ(diagnostics.queued()[3], "launcher_operation_failed");
}

// due does not remove the text it returns. The text stays first in line through a retry answer, an
// expiry and a failed send, and leaves when the host answers diagnostic_ok.
TEST(ClientDiagnostics, OneTextAtATimeUntilTheHostConfirms) {
    ClientDiagnostics diagnostics;
    ASSERT_TRUE(diagnostics.queue("first"));
    ASSERT_TRUE(diagnostics.queue("second"));
    ASSERT_EQ(diagnostics.due(0), "first");
    diagnostics.sent(7, true, 0);
    EXPECT_FALSE(diagnostics.due(0));
    // An answer counts only if its number matches the message sent last.
    EXPECT_FALSE(diagnostics.answers(6));
    ASSERT_TRUE(diagnostics.answers(7));
    // A retry answer at 1 second holds the text back: not due at 1.5, due again at 3.
    diagnostics.answered("diagnostic_retry", kSecond);
    EXPECT_FALSE(diagnostics.due(kSecond + kSecond / 2));
    ASSERT_EQ(diagnostics.due(3 * kSecond), "first");
    diagnostics.sent(8, true, 3 * kSecond);
    diagnostics.expired(3 * kSecond);
    EXPECT_FALSE(diagnostics.due(4 * kSecond));
    diagnostics.sent(9, false, 5 * kSecond);  // a failed send waits too
    EXPECT_FALSE(diagnostics.due(6 * kSecond));
    ASSERT_EQ(diagnostics.due(7 * kSecond), "first");
    diagnostics.sent(10, true, 7 * kSecond);
    diagnostics.answered("diagnostic_ok", 7 * kSecond);
    // Success brings no delay, so the next text is due at the same moment.
    EXPECT_EQ(diagnostics.due(7 * kSecond), "second");
}

TEST(ClientErrorsLog, AppendsLinesAndRefusesUnfilteredText) {
    testing::TempRunDir run("diag");
    EXPECT_TRUE(append_client_error(run.path(), 1700000000, 2, "game_exited code 0x00000005"));
    EXPECT_TRUE(append_client_error(run.path(), 1700000001, 3, "bootstrap_failed"));
    // Refused text writes nothing, as the comparison below finds just the two accepted lines.
    EXPECT_FALSE(append_client_error(run.path(), 1700000002, 3, "with,comma"));
    EXPECT_EQ(run.read("client-errors.log"),
              "1700000000 player=2 game_exited code 0x00000005\n1700000001 player=3 bootstrap_failed\n");
}

TEST(ClientErrorsLog, LogAboveOneMebibyteMovesAsideBeforeTheNextLine) {
    testing::TempRunDir run("diag");
    // An older set-aside log is replaced, so at most one previous file is kept.
    run.write("client-errors.previous.log", "older\n");
    run.write("client-errors.log", std::string(2'000'000, 'x'));
    EXPECT_TRUE(append_client_error(run.path(), 5, 2, "next"));
    EXPECT_EQ(run.read("client-errors.log"), "5 player=2 next\n");
    EXPECT_EQ(run.read("client-errors.previous.log").size(), 2'000'000u);
    // Exactly the limit stays in place.
    run.write("client-errors.log", std::string(1'048'576, 'y'));
    // The size is checked before the line is added, so a log of exactly 1048576 bytes stays and
    // grows by 13 to 1048589, above the limit. The move is left to a later line.
    EXPECT_TRUE(append_client_error(run.path(), 6, 2, "a"));
    EXPECT_EQ(run.read("client-errors.log").size(), 1'048'576u + std::string("6 player=2 a\n").size());
    EXPECT_EQ(run.read("client-errors.previous.log").size(), 2'000'000u);
}

}  // namespace
}  // namespace tirramund::bridge
