#pragma once
// The presentation event channel's bookkeeping: event sequences, the bounded outgoing queue the file
// worker writes to local-presentation.bin, the presentation log queue, and the table of sequences
// already applied per (member, kind).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exchange/byte_io.hpp"
#include "exchange/presentation_event.hpp"
#include "exchange/record_stream.hpp"

namespace tirramund::native {

// Outgoing queue bounds: events, and bytes counted as each record plus its stream length prefix.
inline constexpr std::size_t kOutgoingEventLimit = 64;
inline constexpr std::size_t kOutgoingByteLimit = 48000;
inline constexpr std::size_t kRecordLengthPrefixBytes = 4;
// Lines waiting for presentation.log; a line offered beyond this is dropped.
inline constexpr std::size_t kPresentationLogQueueLimit = 256;
// The received list holds at most one file's worth.
inline constexpr std::size_t kReceivedEventLimit = exchange::kRemotePresentationMaxRecords;

// One published event as it waits for the bridge's acknowledgement: its sequence, member and record.
struct QueuedEvent {
    std::uint64_t sequence = 0;
    std::uint32_t member = 0;
    exchange::Bytes record;

    bool operator==(const QueuedEvent&) const = default;
};

// The module-wide last sequence: zero at load, never reset, so one sender's sequences grow strictly
// across stops and starts.
struct EventSequence {
    std::uint64_t last = 0;
};

// max(now in microseconds since 1970, last + 1); becomes the last sequence.
std::uint64_t next_event_sequence(EventSequence& sequence, std::uint64_t now_us);

// Appends the event after dropping the oldest ones while the queue holds 64 or more, or while the
// bytes with the new one would exceed 48000. Returns how many were dropped.
std::uint64_t enqueue_bounded(std::deque<QueuedEvent>& queue, QueuedEvent event);

// Appends a complete line unless 256 are waiting (the line is then dropped). True when queued.
bool offer_log_line(std::vector<std::string>& queue, std::string line);

// Highest sequence applied per (member, kind); absent means 0.
using AppliedSequences = std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint64_t>;

// True when the sequence is above what was applied for its member and kind.
bool is_unapplied(const AppliedSequences& applied, const exchange::PresentationEvent& event);
void record_applied(AppliedSequences& applied, const exchange::PresentationEvent& event);

}  // namespace tirramund::native
