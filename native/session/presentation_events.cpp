#include "native/session/presentation_events.hpp"

#include <mutex>
#include <utility>

#include "native/session/native_state.hpp"
#include "native/presentation/presentation_log.hpp"
#include "platform/clock.hpp"

namespace tirramund::native {

bool publish_event(AdapterSession& session, exchange::PresentationEvent event) {
    event.sequence = next_event_sequence(module_state().event_sequence,
                                         static_cast<std::uint64_t>(platform::unix_microseconds()));
    event.member = session.local.member;
    exchange::Bytes record = exchange::encode_presentation_event(event);
    if (record.empty()) {
        session.counters.presentation_faults += 1;
        return false;
    }
    std::string line = presentation_log_line(event, presentation_words::kSent);
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    offer_log_line(shared.presentation_log_queue, std::move(line));
    // Events of a member this player played before can never pass the bridge's seat check, and the
    // bridge sends in order: left queued they would hold back every later event.
    std::erase_if(shared.outgoing_events, [&](const QueuedEvent& queued) { return queued.member != event.member; });
    session.counters.presentation_overflows +=
        enqueue_bounded(shared.outgoing_events, QueuedEvent{event.sequence, event.member, std::move(record)});
    return true;
}

void log_event(const exchange::PresentationEvent& event, std::string_view status) {
    std::string line = presentation_log_line(event, status);
    SharedState& shared = shared_state();
    std::lock_guard lock(shared.mutex);
    offer_log_line(shared.presentation_log_queue, std::move(line));
}

}  // namespace tirramund::native
