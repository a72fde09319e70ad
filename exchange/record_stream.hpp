#pragma once
// Record stream: the container of `local-presentation.bin`, `remote-presentation.bin`,
// `remote-animal-states.bin` and `retired-items.bin`. Pairs of a u32 little-endian length
// and one TRG3 record, to the end of the file; no header, count or padding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "exchange/byte_io.hpp"
#include "exchange/presentation_event.hpp"

namespace tirramund::exchange {

inline constexpr std::size_t kRecordStreamMaxRecordBytes = kPresentationMaxBytes;  // one TRG3 record

// Per-reader caps: file size (a larger file is ignored) and maximum record count.
inline constexpr std::size_t kLocalPresentationMaxRecords = 256;     // bridge
inline constexpr std::size_t kRemotePresentationReadCap = 65536;     // module
inline constexpr std::size_t kRemotePresentationMaxRecords = 256;
inline constexpr std::size_t kRemoteAnimalStatesReadCap = 196608;    // module
inline constexpr std::size_t kRemoteAnimalStatesMaxRecords = 256;
inline constexpr std::size_t kRetiredItemsReadCap = 8388608;         // module
inline constexpr std::size_t kRetiredItemsMaxRecords = 4096;

// A record that decoded, with its bytes as they stood in the stream.
struct StreamRecord {
    PresentationEvent event;
    Bytes bytes;
};

// Reads records in order and stops at the first element whose length exceeds 8192, whose
// record runs past the end, or whose record does not decode, and after max_records; the
// records before the stop are kept.
std::vector<StreamRecord> read_record_stream(std::span<const std::uint8_t> stream, std::size_t max_records);

// The decoded events only.
std::vector<PresentationEvent> read_presentation_events(std::span<const std::uint8_t> stream,
                                                        std::size_t max_records);

// Appends one length-prefixed record. False (nothing appended) for an empty record or one
// above 8192 bytes.
bool append_record(Bytes& stream, std::span<const std::uint8_t> record);

// Encodes every event in order; an event without encoding is left out.
Bytes write_record_stream(std::span<const PresentationEvent> events);

}  // namespace tirramund::exchange
