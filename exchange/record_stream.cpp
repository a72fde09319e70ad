/*
 * Both readers share one walker, which cuts the stream into length-prefixed records, decodes each
 * and passes it to a lambda, so on the same input they stop at the same record and differ only in
 * what they keep. A record's start is known only from the lengths before it, so the walk ends at a
 * bad record instead of skipping it.
 */
#include "exchange/record_stream.hpp"

namespace tirramund::exchange {
namespace {

// Hands each record that decodes to take(event, bytes), in order, until a stop rule or
// max_records.
template <typename Take>
void walk_records(std::span<const std::uint8_t> stream, std::size_t max_records, Take take) {
    ByteReader in(stream);
    for (std::size_t count = 0; count < max_records && !in.at_end(); ++count) {
        auto length = in.u32();
        if (!length || *length > kRecordStreamMaxRecordBytes) break;
        auto record = in.take(*length);
        if (!record) break;
        auto event = decode_presentation_event(*record);
        if (!event) break;
        // The event is moved out, but the bytes still view the caller's stream, so a callback that
        // keeps them must copy them.
        take(std::move(*event), *record);
    }
}

}  // namespace

std::vector<StreamRecord> read_record_stream(std::span<const std::uint8_t> stream, std::size_t max_records) {
    std::vector<StreamRecord> records;
    walk_records(stream, max_records, [&records](PresentationEvent&& event, std::span<const std::uint8_t> bytes) {
        records.push_back(StreamRecord{std::move(event), Bytes(bytes.begin(), bytes.end())});
    });
    return records;
}

std::vector<PresentationEvent> read_presentation_events(std::span<const std::uint8_t> stream,
                                                        std::size_t max_records) {
    std::vector<PresentationEvent> events;
    walk_records(stream, max_records, [&events](PresentationEvent&& event, std::span<const std::uint8_t>) {
        events.push_back(std::move(event));
    });
    return events;
}

bool append_record(Bytes& stream, std::span<const std::uint8_t> record) {
    // Checked before anything is written, so a refusal leaves the stream untouched and the
    // narrowing to 32 bits loses nothing. A 20-byte record adds 24 bytes.
    if (record.empty() || record.size() > kRecordStreamMaxRecordBytes) return false;
    ByteWriter length;
    length.u32(static_cast<std::uint32_t>(record.size()));
    stream.insert(stream.end(), length.bytes().begin(), length.bytes().end());
    stream.insert(stream.end(), record.begin(), record.end());
    return true;
}

Bytes write_record_stream(std::span<const PresentationEvent> events) {
    Bytes stream;
    for (const PresentationEvent& event : events) {
        const Bytes record = encode_presentation_event(event);
        if (!record.empty()) append_record(stream, record);
    }
    return stream;
}

}  // namespace tirramund::exchange
