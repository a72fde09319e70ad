/*
 * Reads and writes the clock line under the same nonzero rule for sequence and member, so a line
 * that is written reads back.
 */
#include "exchange/clock_line.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::optional<ClockLine> parse_clock_line(std::string_view text) {
    const auto tokens = split_whitespace(text);
    if (tokens.size() != 4 && tokens.size() != 5) return std::nullopt;
    auto sequence = parse_u64(tokens[0]);
    auto member = parse_u32(tokens[1]);
    auto clock_value = parse_u32(tokens[2]);
    auto requested = parse_u32(tokens[3]);
    // Each optional is tested before it is dereferenced. A clock value of 0 is accepted, so only
    // its parse is checked.
    if (!sequence || *sequence == 0 || !member || *member == 0 || !clock_value || !requested || *requested > 1)
        return std::nullopt;
    ClockLine line{*sequence, *member, *clock_value, *requested == 1, false};
    // With four fields the false set above stays, which is how a missing fifth reads as 0.
    if (tokens.size() == 5) {
        auto active = parse_u32(tokens[4]);
        if (!active || *active > 1) return std::nullopt;
        line.sleep_active = *active == 1;
    }
    return line;
}

std::string format_clock_line(const ClockLine& line) {
    if (line.sequence == 0 || line.member == 0) return {};
    return format_u64(line.sequence) + '\t' + format_u64(line.member) + '\t' + format_u64(line.clock_value) + '\t' +
           (line.sleep_requested ? "1" : "0") + '\t' + (line.sleep_active ? "1" : "0") + '\n';
}

}  // namespace tirramund::exchange
