#pragma once
// `presentation-ack.txt`: the sequence (in the module's own numbering) of the last local
// presentation event the bridge handed to the transport, in decimal, no line end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tirramund::exchange {

inline constexpr std::size_t kPresentationAckReadCap = 64;

std::string format_presentation_ack(std::uint64_t sequence);

// Surrounding white space is ignored; a missing or unparsable number reads as 0.
std::uint64_t parse_presentation_ack(std::string_view content);

}  // namespace tirramund::exchange
