/*
 * Checks the stream format that packs encoded presentation events one after another, each behind a
 * 32-bit length. Streams are built from small sound events, extended with hand-made bad elements,
 * and read back. The rule under test is that reading ends at the first bad element and keeps what
 * came before it. The last test takes the same bytes through a file.
 */
#include "exchange/record_stream.hpp"
#include "exchange/run_files.hpp"
#include "tests/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tirramund::exchange;

namespace {

// An event with an n-character name encodes to 17 + 2 + n bytes, so "a" gives 20 and "bc" gives
// 21. Sequence 0 makes an event the encoder refuses.
PresentationEvent sound(std::uint64_t sequence, std::string name) {
    PresentationEvent e;
    e.sequence = sequence;
    e.member = 3;
    e.kind = PresentationKind::sound_cue;
    e.sound_name = std::move(name);
    return e;
}

Bytes stream_of(std::initializer_list<PresentationEvent> events) {
    const std::vector<PresentationEvent> list(events);
    return write_record_stream(list);
}

// Writes a length without its record, which allows lengths that append_record() refuses, such as 0
// or 9000.
void append_raw_length(Bytes& stream, std::uint32_t length) {
    ByteWriter w;
    w.u32(length);
    stream.insert(stream.end(), w.bytes().begin(), w.bytes().end());
}

}  // namespace

TEST(RecordStream, LengthPrefixedRecordsBackToBack) {
    const Bytes stream = stream_of({sound(1, "a"), sound(2, "bc")});
    // 4-byte length 20, record of 20 bytes, 4-byte length 21, record of 21 bytes.
    ASSERT_EQ(stream.size(), 4u + 20 + 4 + 21);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), (Bytes{20, 0, 0, 0}));
    EXPECT_EQ(Bytes(stream.begin() + 24, stream.begin() + 28), (Bytes{21, 0, 0, 0}));
    const auto records = read_record_stream(stream, 256);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].event, sound(2, "bc"));
    EXPECT_EQ(records[1].bytes, encode_presentation_event(sound(2, "bc")));
    EXPECT_TRUE(read_record_stream({}, 256).empty());
}

TEST(RecordStream, ThirdElementAnnouncing9000BytesYieldsTheFirstTwo) {
    Bytes stream = stream_of({sound(1, "a"), sound(2, "b")});
    append_raw_length(stream, 9000);
    // The announced 9000 bytes are really there, so the size is the fault and not a short stream.
    // The good third record behind them must stay unread, which shows that the reader stops and
    // does not skip ahead.
    stream.resize(stream.size() + 9000, 0);
    const Bytes tail = stream_of({sound(3, "c")});
    stream.insert(stream.end(), tail.begin(), tail.end());
    EXPECT_EQ(read_presentation_events(stream, 256), (std::vector{sound(1, "a"), sound(2, "b")}));
}

TEST(RecordStream, StopRules) {
    const Bytes two = stream_of({sound(1, "a"), sound(2, "b")});
    struct Case {
        const char* name;
        Bytes tail;
    };
    Bytes at_cap;  // an element of exactly 8192 bytes is read (and then fails to decode)
    append_raw_length(at_cap, 8192);
    at_cap.resize(at_cap.size() + 8192, 'x');
    Bytes runs_past;
    append_raw_length(runs_past, 30);
    runs_past.resize(runs_past.size() + 29, 0);
    Bytes undecodable = stream_of({sound(3, "c")});
    // Skips the 4-byte length, then the 16 header bytes before the kind.
    undecodable[4 + 16] = 9;  // kind 9
    Bytes zero_length;
    append_raw_length(zero_length, 0);
    for (const Case& c : {Case{"three_stray_bytes", {1, 2, 3}}, Case{"at_cap_undecodable", at_cap},
                          Case{"runs_past_end", runs_past}, Case{"undecodable", undecodable},
                          Case{"zero_length", zero_length}}) {
        Bytes stream = two;
        stream.insert(stream.end(), c.tail.begin(), c.tail.end());
        // A good record follows the bad element. In the zero_length case a reader that merely
        // skipped the element would return three records instead of two.
        const Bytes after = stream_of({sound(9, "z")});
        stream.insert(stream.end(), after.begin(), after.end());
        EXPECT_EQ(read_record_stream(stream, 256).size(), 2u) << c.name;
    }
}

// The cap keeps the oldest records: with a maximum of 3 the last one returned has sequence 3, not
// 300. The retired-items cap is large enough for the full 300.
TEST(RecordStream, EachReaderStopsAtItsMaximumCount) {
    std::vector<PresentationEvent> events;
    for (std::uint64_t i = 1; i <= 300; ++i) events.push_back(sound(i, "s"));
    const Bytes stream = write_record_stream(events);
    EXPECT_EQ(read_record_stream(stream, kRemotePresentationMaxRecords).size(), 256u);
    EXPECT_EQ(read_record_stream(stream, 3).back().event.sequence, 3u);
    EXPECT_EQ(read_record_stream(stream, kRetiredItemsMaxRecords).size(), 300u);
}

TEST(RecordStream, WriterLeavesOutEventsWithoutEncodingAndAppendRefusesBadRecords) {
    EXPECT_EQ(read_presentation_events(stream_of({sound(1, "a"), sound(0, "bad"), sound(2, "b")}), 256),
              (std::vector{sound(1, "a"), sound(2, "b")}));
    Bytes stream;
    EXPECT_FALSE(append_record(stream, {}));
    EXPECT_FALSE(append_record(stream, Bytes(kRecordStreamMaxRecordBytes + 1, 0)));
    EXPECT_TRUE(stream.empty());
}

TEST(RecordStream, ThroughARealFileWithTheModuleCap) {
    const ScratchDirectory dir("exchange");
    const auto path = dir / "remote-presentation.bin";
    const Bytes stream = stream_of({sound(1, "a"), sound(2, "b")});
    // The iterator pair keeps the zero bytes that each length prefix contains; a C string would
    // end at the first one.
    ASSERT_TRUE(atomic_replace(path, std::string(stream.begin(), stream.end()), kBridgeTempSuffix));
    // The span below only points into this string, so it needs a name that outlives the call.
    const std::string content = read_whole_file(path, kRemotePresentationReadCap);
    const auto events = read_presentation_events(
        std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), kRemotePresentationMaxRecords);
    EXPECT_EQ(events.size(), 2u);
}
