#pragma once
// Publishing the local player's presentation events and logging every event the channel handles.

#include <string_view>

#include "exchange/presentation_event.hpp"
#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// Gives the event the next sequence and the local member, logs it as sent and queues it for the file
// worker. An event without encoding (for one, while the local member is not known) counts a
// presentation fault and is neither logged nor queued. False then.
bool publish_event(AdapterSession& session, exchange::PresentationEvent event);

// Offers the event's presentation log line with the status words.
void log_event(const exchange::PresentationEvent& event, std::string_view status);

}  // namespace tirramund::native
