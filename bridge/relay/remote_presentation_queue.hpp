#pragma once
// The events waiting for this player's own game in remote-presentation.bin, in arrival order.
// An equipment, agreed-equipment or recruitment event replaces the queued one about the same
// subject; sound cues and combat events only append. The file is trimmed to its bounds before
// each write, oldest first.

#include <cstddef>
#include <deque>

#include "exchange/byte_io.hpp"
#include "exchange/presentation_event.hpp"

namespace tirramund::bridge {

inline constexpr std::size_t kRemotePresentationQueueEvents = 128;
inline constexpr std::size_t kRemotePresentationQueueBytes = 48000;  // sum of (record + 4)
// Between writes the queue may grow past the file's bounds (trimming happens at the write), but
// never past this, so a run directory that keeps refusing writes cannot grow it without end.
inline constexpr std::size_t kRemotePresentationQueueHoldLimit = 4096;

class RemotePresentationQueue {
public:
    // Appends the event (after removing what it replaces). False when it has no encoding.
    bool append(const exchange::PresentationEvent& event);
    // Removes every queued sound cue; true when one was removed.
    bool remove_sound_cues();
    // Drops the oldest events until the bounds hold, then returns the record stream.
    exchange::Bytes trimmed_stream();

    std::size_t size() const { return events_.size(); }
    const exchange::PresentationEvent& at(std::size_t index) const { return events_[index].event; }

private:
    struct Entry {
        exchange::PresentationEvent event;
        exchange::Bytes bytes;
    };
    std::deque<Entry> events_;
};

}  // namespace tirramund::bridge
