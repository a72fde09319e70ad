/*
 * Checks the exact text the bridge writes for others to read: the JSON status record, running or
 * stopped, and the stamped lines of its log. Records are compared as whole strings or fixed
 * endings, so key order and number format are part of what is kept. The log tests write through
 * BridgeLog and read the file back, covering repeated opens, control characters and a file that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include "bridge/status/bridge_log.hpp"
#include "bridge/status/status_record.hpp"
#include "tests/bridge/support/loop_test_support.hpp"

namespace tirramund::bridge {
namespace {

// Each counter gets a different number, so two swapped fields show up in the text. The port
// mapping is left unset, and the record then has no port_mapping keys at all.
TEST(StatusRecord, RunningRecordHasEveryKeyInOrder) {
    RunningStatus status;
    status.role = "client";
    status.phase = "connecting";
    status.counters.sent = 1;
    status.counters.received = 2;
    status.counters.movement_forwarded = 3;
    status.counters.snapshots_published = 4;
    status.counters.avatar_received = 5;
    status.counters.avatar_forwarded = 6;
    status.counters.presentation_sent = 7;
    status.counters.presentation_received = 8;
    status.counters.equipment_conflicts = 9;
    status.counters.idle_samples_suppressed = 10;
    status.counters.remote_file_writes = 11;
    status.counters.file_write_retries = 12;
    // Filled by position, so reordering the fields of this struct would change what each number
    // means. The record prints the two rates between 18 and 19.
    status.transport = {13, 14, 15, 16, 17, 18, 19, 20, 32};
    // Rates are printed with six significant digits, so 1234.5678 becomes 1234.57 and 0.0 becomes
    // a plain 0.
    status.tx_bytes_per_second = 1234.5678;
    status.rx_bytes_per_second = 0.0;
    EXPECT_EQ(format_running_status(status),
              "{\"role\":\"client\",\"phase\":\"connecting\",\"connected\":false,\"session\":\"0\","
              "\"player\":0,\"participants\":0,\"transport\":\"ENet-1.3.18\",\"sent\":1,\"received\":2,"
              "\"movement_forwarded\":3,\"snapshots_published\":4,\"avatar_received\":5,"
              "\"avatar_forwarded\":6,\"presentation_sent\":7,\"presentation_received\":8,"
              "\"equipment_conflicts\":9,\"idle_samples_suppressed\":10,\"remote_file_writes\":11,"
              "\"tx_messages\":13,\"rx_messages\":14,\"tx_udp_bytes\":15,\"rx_udp_bytes\":16,"
              "\"tx_datagrams\":17,\"rx_datagrams\":18,\"tx_bytes_per_second\":1234.57,"
              "\"rx_bytes_per_second\":0,\"max_poll_gap_ms\":19,\"waiting_data_bytes\":20,"
              "\"minimum_packet_throttle\":32,\"file_write_retries\":12}\n");
}

// Comparing just the ending is enough here, as the keys before it are covered by the full record
// above.
TEST(StatusRecord, HostEndsWithItsRouterMappingAfterTheRetries) {
    RunningStatus status;
    status.role = "host";
    status.phase = "connected";
    status.counters.file_write_retries = 3;
    MappingReport mapped;
    mapped.state = MappingState::mapped;
    mapped.protocol = "natpmp";
    mapped.external_address = "100.64.0.9";
    mapped.external_port = 27821;
    mapped.lease_seconds = 3600;
    mapped.external_private = true;
    status.port_mapping = mapped;
    EXPECT_TRUE(format_running_status(status).ends_with(
        "\"file_write_retries\":3,\"port_mapping\":\"mapped\",\"port_mapping_protocol\":\"natpmp\","
        "\"port_mapping_external\":\"100.64.0.9:27821\",\"port_mapping_lease\":3600,"
        "\"port_mapping_external_private\":true,\"port_mapping_reason\":\"\"}\n"))
        << format_running_status(status);

    // Without a mapping the keys all remain, with empty strings, 0 and false, and the external
    // value is empty rather than ":0". A reader can rely on the same keys in either state.
    MappingReport none;
    none.state = MappingState::none;
    none.reason = "no_router";
    status.port_mapping = none;
    EXPECT_TRUE(format_running_status(status).ends_with(
        "\"file_write_retries\":3,\"port_mapping\":\"none\",\"port_mapping_protocol\":\"\","
        "\"port_mapping_external\":\"\",\"port_mapping_lease\":0,\"port_mapping_external_private\":false,"
        "\"port_mapping_reason\":\"no_router\"}\n"))
        << format_running_status(status);
}

TEST(StatusRecord, SessionIsAStringOfTheFullUnsignedValue) {
    RunningStatus status;
    status.role = "host";
    status.phase = "connected";
    status.connected = true;
    // The largest 64-bit value. Many JSON readers keep numbers as doubles, which are exact for
    // whole numbers up to 2^53, so the session is written in quotes to keep every digit.
    status.session = 18446744073709551615ull;
    status.player = 1;
    status.participants = 3;
    const std::string text = format_running_status(status);
    EXPECT_NE(text.find("\"connected\":true,\"session\":\"18446744073709551615\",\"player\":1,"
                        "\"participants\":3,"),
              std::string::npos);
}

TEST(StatusRecord, StoppedRecordCarriesTheExitCodeOnlyWhenKnown) {
    // The fields are role, reason and exit code. An empty exit code leaves its key out instead of
    // writing an empty value.
    EXPECT_EQ(format_stopped_status({"host", "requested", ""}),
              "{\"role\":\"host\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"requested\"}\n");
    EXPECT_EQ(format_stopped_status({"client", "game_exited", "0xC0000005"}),
              "{\"role\":\"client\",\"phase\":\"stopped\",\"connected\":false,\"participants\":0,"
              "\"reason\":\"game_exited\",\"game_exit_code\":\"0xC0000005\"}\n");
}

TEST(StatusRecord, RatesDivideGrowthByElapsedSeconds) {
    // Arguments are the new total, the old total and the elapsed nanoseconds: (3000 - 1000) bytes
    // over 2 seconds is 1000 per second.
    EXPECT_DOUBLE_EQ(bytes_per_second(3000, 1000, 2'000'000'000), 1000.0);
    EXPECT_DOUBLE_EQ(bytes_per_second(500, 0, 500'000'000), 1000.0);
    // No elapsed time gives 0 instead of a division by zero, whose infinity could not be written
    // as a JSON number.
    EXPECT_DOUBLE_EQ(bytes_per_second(500, 0, 0), 0.0);
}

TEST(BridgeLog, AppendsStampedLinesAcrossOpens) {
    testing::TempRunDir run("log");
    {
        BridgeLog log = BridgeLog::open(run / "bridge.log");
        ASSERT_TRUE(log.is_open());
        // The stamp is in whole milliseconds with the rest cut off: 12345678900 ns becomes 12345.
        log.write_at(12'345'678'900, "bridge_started role=host");
        // Flushed per line: visible before the log closes.
        EXPECT_EQ(run.read("bridge.log"), "12345 bridge_started role=host\n");
    }
    // The first log has closed at the end of its block. Opening the same file again must add to
    // it, not empty it.
    BridgeLog again = BridgeLog::open(run / "bridge.log");
    again.write_at(13'000'000'000, "bridge_stopped reason=requested");
    EXPECT_EQ(run.read("bridge.log"),
              "12345 bridge_started role=host\n13000 bridge_stopped reason=requested\n");
}

TEST(BridgeLog, ControlBytesCannotForgeALine) {
    testing::TempRunDir run("log");
    BridgeLog log = BridgeLog::open(run / "bridge.log");
    // Each control character becomes one question mark, so the words after the line break stay
    // inside the first record instead of looking like a separate stop entry.
    log.write_at(1'000'000, "rejected reason=word\n2 bridge_stopped reason=requested\r\t");
    EXPECT_EQ(run.read("bridge.log"), "1 rejected reason=word?2 bridge_stopped reason=requested??\n");
}

TEST(BridgeLog, UnopenableLogSwallowsLines) {
    testing::TempRunDir run("log");
    // The parent directory does not exist and opening does not create it, so the log stays closed.
    BridgeLog log = BridgeLog::open(run / "missing-dir" / "bridge.log");
    EXPECT_FALSE(log.is_open());
    // Nothing is checked afterwards: the test passes if writing to a closed log simply returns,
    // which lets a caller log without asking is_open first.
    log.write("lost");
}

}  // namespace
}  // namespace tirramund::bridge
