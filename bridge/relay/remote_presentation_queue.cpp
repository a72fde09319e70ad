/*
 * Each event is encoded once, when it arrives, and its bytes stay beside it, so building the
 * stream only joins stored records. Appending thins the queue by kind and subject, while trimming
 * removes events for good, so what one write drops does not come back at the next.
 */
#include "bridge/relay/remote_presentation_queue.hpp"

#include <algorithm>

#include "exchange/record_stream.hpp"

namespace tirramund::bridge {
namespace {

using exchange::PresentationEvent;
using exchange::PresentationKind;

constexpr std::size_t kRecordLengthBytes = 4;

// item_consumed only appends as well. A kind not named here replaces, so a new kind whose events
// must all arrive has to be added.
bool replaces_by_subject(PresentationKind kind) {
    return kind != PresentationKind::sound_cue && kind != PresentationKind::combat_event &&
           kind != PresentationKind::item_consumed;
}

// Recruitment events are about their recruit; everything else about the sender's member.
bool same_subject(const PresentationEvent& a, const PresentationEvent& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == PresentationKind::recruitment_report ||
        a.kind == PresentationKind::recruitment_confirmation) {
        return a.recruitment.recruit == b.recruitment.recruit;
    }
    return a.member == b.member;
}

}  // namespace

bool RemotePresentationQueue::append(const PresentationEvent& event) {
    auto bytes = exchange::encode_presentation_event(event);
    // Checked before anything is removed, so an event without an encoding leaves its queued
    // predecessor in place.
    if (bytes.empty()) return false;
    if (replaces_by_subject(event.kind)) {
        std::erase_if(events_, [&](const Entry& queued) { return same_subject(queued.event, event); });
    }
    // Equality is enough because each call adds at most one entry; a replacement has already made
    // room.
    if (events_.size() == kRemotePresentationQueueHoldLimit) events_.pop_front();
    events_.push_back({event, std::move(bytes)});
    return true;
}

bool RemotePresentationQueue::remove_sound_cues() {
    return std::erase_if(events_, [](const Entry& queued) {
               return queued.event.kind == PresentationKind::sound_cue;
           }) != 0;
}

exchange::Bytes RemotePresentationQueue::trimmed_stream() {
    std::size_t total = 0;
    for (const auto& queued : events_) total += queued.bytes.size() + kRecordLengthBytes;
    // With 130 records of 20 bytes the total is 3120, well under the byte bound, yet the two
    // oldest go to reach 128.
    while (!events_.empty() &&
           (events_.size() > kRemotePresentationQueueEvents || total > kRemotePresentationQueueBytes)) {
        total -= events_.front().bytes.size() + kRecordLengthBytes;
        events_.pop_front();
    }
    exchange::Bytes stream;
    stream.reserve(total);
    for (const auto& queued : events_) exchange::append_record(stream, queued.bytes);
    return stream;
}

}  // namespace tirramund::bridge
