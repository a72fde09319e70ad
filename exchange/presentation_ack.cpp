/*
 * Turns the acknowledged sequence into decimal text and back, with oversized, empty or multi-token
 * content giving the same 0 as a failed parse.
 */
#include "exchange/presentation_ack.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::string format_presentation_ack(std::uint64_t sequence) { return format_u64(sequence); }

std::uint64_t parse_presentation_ack(std::string_view content) {
    if (content.size() > kPresentationAckReadCap) return 0;
    const auto tokens = split_whitespace(content);
    if (tokens.size() != 1) return 0;
    return parse_u64(tokens[0]).value_or(0);
}

}  // namespace tirramund::exchange
