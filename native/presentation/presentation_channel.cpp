/*
 * Numbers and bounds the outgoing events, where old ones make room for new ones, and tells for
 * incoming events whether their member and kind already got past that sequence.
 */
#include "native/presentation/presentation_channel.hpp"

#include <algorithm>

namespace tirramund::native {
namespace {

std::size_t share_of(const QueuedEvent& event) { return event.record.size() + kRecordLengthPrefixBytes; }

std::pair<std::uint32_t, std::uint8_t> key_of(const exchange::PresentationEvent& event) {
    return {event.member, static_cast<std::uint8_t>(event.kind)};
}

}  // namespace

std::uint64_t next_event_sequence(EventSequence& sequence, std::uint64_t now_us) {
    // A clock that stands still or goes back still gives a higher number: last 1000 with now 990
    // yields 1001, with now 5000 yields 5000.
    sequence.last = std::max(now_us, sequence.last + 1);
    return sequence.last;
}

std::uint64_t enqueue_bounded(std::deque<QueuedEvent>& queue, QueuedEvent event) {
    std::size_t total = share_of(event);
    for (const QueuedEvent& queued : queue) total += share_of(queued);
    std::uint64_t dropped = 0;
    // The total already counts the new event: 47000 queued bytes and a 1996-byte record (2000 with
    // its prefix) make 49000, so the oldest go.
    while (!queue.empty() && (queue.size() >= kOutgoingEventLimit || total > kOutgoingByteLimit)) {
        total -= share_of(queue.front());
        queue.pop_front();
        ++dropped;
    }
    queue.push_back(std::move(event));
    return dropped;
}

bool offer_log_line(std::vector<std::string>& queue, std::string line) {
    if (queue.size() >= kPresentationLogQueueLimit) return false;
    queue.push_back(std::move(line));
    return true;
}

bool is_unapplied(const AppliedSequences& applied, const exchange::PresentationEvent& event) {
    const auto found = applied.find(key_of(event));
    return event.sequence > (found == applied.end() ? 0 : found->second);
}

void record_applied(AppliedSequences& applied, const exchange::PresentationEvent& event) {
    // Overwrites without comparing, so is_unapplied has to be asked first: storing a lower
    // sequence would let applied events through again.
    applied[key_of(event)] = event.sequence;
}

}  // namespace tirramund::native
