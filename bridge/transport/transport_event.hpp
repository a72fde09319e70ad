#pragma once
// What the transport hands the main loop: one entry per thing that happened, in arrival order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/transport/message_catalogue.hpp"

namespace tirramund::bridge {

enum class TransportEventType : int {
    joined = 0,            // host: a client was admitted; text = its player name
    left = 1,              // host: an admitted client's connection closed; text = reason
    welcomed = 2,          // client: admitted; welcome_sequences filled
    rejected = 3,          // client: refused; text = reject word
    disconnected = 4,      // client: the connection to the host closed; text = reason
    command = 5,           // host: a new command from a client
    command_result = 6,    // client: the answer to one of its commands
    command_expired = 7,   // client: the host no longer holds that command
    movement = 8,          // a pose line
    snapshot = 9,          // client: the host's players-and-lobby text
    protocol_error = 10,   // a frame broke the protocol; text = the word
    avatar = 11,           // a whole TRB1 blob (reassembled from chunks)
    presentation = 12,     // one TRG3 record
    connections_dropped = 13,  // host: connections never admitted were dropped; text = "<reason> count=<n>"
};

struct TransportEvent {
    TransportEventType type = TransportEventType::joined;
    std::uint32_t player = 0;
    std::uint64_t session = 0;
    std::uint64_t sequence = 0;
    std::uint64_t member = 0;
    std::string text;
    std::vector<std::uint8_t> payload;
    WelcomeSequences welcome_sequences;  // `welcomed` and `joined`
    // `joined`: the streams of the record restarted from 0 at this admission ("movement",
    // "command", "avatar", "presentation", comma-separated), empty when none.
    std::string sequences_restarted;
};

// Bound of the event queue; a full queue drops new events ("event_queue_capacity").
inline constexpr std::size_t kEventQueueCapacity = 4096;
// A new command is refused ("command_backpressure") while the queue holds this many events.
inline constexpr std::size_t kCommandBackpressureQueueDepth = 4000;

}  // namespace tirramund::bridge
