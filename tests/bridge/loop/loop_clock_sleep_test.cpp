/*
 * Drives ClockSleep directly, with every time passed in as nanoseconds, so no test waits and
 * limits can be checked to the millisecond. Local clock lines feed two paths: a host decides when
 * to publish, and a client decides when to send its sleep request. The host stores requests per
 * seat and combines them with its own line into the consent of all. Either role then turns its
 * state into a control line, and a separate rule limits how often that is written.
 */
#include <gtest/gtest.h>

#include "bridge/loop/loop_clock_sleep.hpp"
#include "exchange/clock_control.hpp"

namespace tirramund::bridge {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// The clock value is always 777, which makes it easy to find again in the formatted lines below.
exchange::ClockLine line(std::uint64_t sequence, std::uint32_t member, bool requested, bool active = false) {
    return {sequence, member, 777, requested, active};
}

TEST(ClockSleep, HostPublishesWhenSleepStartsOrStopsAndEvery250MsWhileAsleep) {
    ClockSleep clock;
    EXPECT_FALSE(clock.take_local(line(1, 10, false), "", true, 0, 0));
    EXPECT_FALSE(clock.take_local(line(1, 10, false, true), "", true, 10 * kMs, 0));  // same sequence: ignored
    EXPECT_TRUE(clock.take_local(line(2, 10, false, true), "", true, 20 * kMs, 0));   // sleep began
    EXPECT_FALSE(clock.take_local(line(3, 10, false, true), "", true, 100 * kMs, 0));
    // The last argument is the time of the latest snapshot: 300 - 0 ms reaches the 250 ms limit,
    // while 100 - 0 above did not.
    EXPECT_TRUE(clock.take_local(line(4, 10, false, true), "", true, 300 * kMs, 0));  // 250 ms since the snapshot
    EXPECT_TRUE(clock.take_local(line(5, 10, false, false), "", true, 310 * kMs, 300 * kMs));  // sleep ended
    EXPECT_TRUE(clock.local_fresh(310 * kMs + 1999 * kMs));
    // Freshness runs from the last accepted line, at 310 ms, and ends at exactly 2000 ms.
    EXPECT_FALSE(clock.local_fresh(310 * kMs + 2000 * kMs));
}

TEST(ClockSleep, ClientRequestsEverySecondAndAtOnceWhenTheRequestChanges) {
    ClockSleep clock;
    clock.take_local(line(1, 11, false), "1\t11\t777\t0\n", false, 0, 0);
    ASSERT_EQ(clock.sleep_request_due(0), "sleep\t1\t11\t777\t0\n");
    clock.sleep_request_sent(0);
    clock.take_local(line(2, 11, false), "2\t11\t777\t0\n", false, 500 * kMs, 0);
    EXPECT_FALSE(clock.sleep_request_due(500 * kMs));
    // The newest text goes out, not the one that was held back when it came.
    EXPECT_EQ(clock.sleep_request_due(1000 * kMs), "sleep\t2\t11\t777\t0\n");
    // The request flips from 0 to 1, so it is due at 600 ms although the last send at 0 is less
    // than a second old.
    clock.take_local(line(3, 11, true), "3\t11\t777\t1\n", false, 600 * kMs, 0);
    EXPECT_EQ(clock.sleep_request_due(600 * kMs), "sleep\t3\t11\t777\t1\n");
    // A stale own line sends nothing.
    EXPECT_FALSE(clock.sleep_request_due(2600 * kMs));
}

TEST(ClockSleep, AllConsentNeedsEverySeatedClientsFreshRequestForItsSeat) {
    ClockSleep clock;
    const SeatTable seats{{1, 10}, {2, 11}, {3, 12}};
    clock.seats_seen(seats);
    clock.take_local(line(1, 10, true), "", true, 0, 0);
    bool rose = false;
    EXPECT_FALSE(clock.all_consent(true, seats, 0, rose));
    EXPECT_EQ(clock.handle_sleep_request(2, 11, "4\t11\t5\t1\t0", true, 0), kSleepStored);
    EXPECT_EQ(clock.handle_sleep_request(3, 11, "4\t12\t5\t1\t0", true, 0), kSleepWaiting);  // member differs
    EXPECT_EQ(clock.handle_sleep_request(3, 12, "4\t12\t5\t1\t0", false, 0), kSleepWaiting); // seat check failed
    EXPECT_EQ(clock.handle_sleep_request(3, 12, "not a clock line", true, 0), kSleepWaiting);
    EXPECT_FALSE(clock.all_consent(true, seats, 0, rose));
    // A request line without the fifth field is accepted too.
    EXPECT_EQ(clock.handle_sleep_request(3, 12, "4\t12\t5\t1", true, 100 * kMs), kSleepStored);
    EXPECT_TRUE(clock.all_consent(true, seats, 100 * kMs, rose));
    EXPECT_TRUE(rose);
    EXPECT_TRUE(clock.all_consent(true, seats, 200 * kMs, rose));
    EXPECT_FALSE(rose);  // reported once per rise
    EXPECT_FALSE(clock.all_consent(false, seats, 200 * kMs, rose));
    // Player 2's request grows stale while the host's own line is kept fresh.
    clock.take_local(line(2, 10, true), "", true, 1900 * kMs, 0);
    // Player 2's request dates from 0 and is 2000 ms old, while player 3's, from 100 ms, would
    // still count; one stale request is enough to end consent.
    EXPECT_FALSE(clock.all_consent(true, seats, 2000 * kMs, rose));
    // A changed seat table forgets every request.
    clock.handle_sleep_request(2, 11, "5\t11\t5\t1", true, 2000 * kMs);
    clock.handle_sleep_request(3, 12, "5\t12\t5\t1", true, 2000 * kMs);
    EXPECT_TRUE(clock.all_consent(true, seats, 2000 * kMs, rose));
    const SeatTable reseated{{1, 10}, {2, 13}, {3, 12}};
    clock.seats_seen(reseated);
    EXPECT_FALSE(clock.all_consent(true, reseated, 2000 * kMs, rose));
}

TEST(ClockSleep, ControlLinesOfBothRoles) {
    ClockSleep host;
    EXPECT_EQ(exchange::format_clock_control(host.host_control(true, {{1, 10}}, false)), "1\t0\t0\t0\t0\t0\t0\n");
    // The second field turns to 1 once a client is seated besides the host, the third once
    // everyone consents.
    EXPECT_EQ(exchange::format_clock_control(host.host_control(true, {{1, 10}, {2, 11}}, true)),
              "1\t1\t1\t0\t0\t0\t0\n");

    ClockSleep client;
    EXPECT_EQ(exchange::format_clock_control(client.client_control(true, false, false, 0)), "0\t0\t0\t0\t0\t0\t0\n");
    client.take_host_clock(line(9, 10, false, true), 0);
    // The host's line stays fresh for 4 s here, twice as long as a local line, and its sequence 9
    // fills the last field.
    EXPECT_EQ(exchange::format_clock_control(client.client_control(true, true, true, 3999 * kMs)),
              "2\t1\t0\t1\t777\t1\t9\n");
    // The host's line is 4 s old: no longer fresh, so not sleeping either.
    EXPECT_EQ(exchange::format_clock_control(client.client_control(true, true, true, 4000 * kMs)),
              "2\t1\t0\t0\t777\t0\t9\n");
}

TEST(ClockSleep, ControlFileIsRewrittenWhenChangedOrEverySecond) {
    ClockSleep clock;
    EXPECT_TRUE(clock.write_due("a", 0));
    clock.written("a", 0);
    EXPECT_FALSE(clock.write_due("a", 999 * kMs));
    EXPECT_TRUE(clock.write_due("b", 100 * kMs));
    // Asking about "b" recorded nothing, so "a" is still the last written text and is due only
    // because a full second has passed.
    EXPECT_TRUE(clock.write_due("a", 1000 * kMs));
}

}  // namespace
}  // namespace tirramund::bridge
