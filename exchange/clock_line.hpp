#pragma once
// Clock line: the content of `local-clock.tsv`, and the text after "clock\t" in a snapshot
// and after "sleep\t" in a sleep request. Five tab-separated fields and a line feed; the
// fifth (sleep active) may be missing and then reads as 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirramund::exchange {

struct ClockLine {
    std::uint64_t sequence = 0;     // nonzero; grows by one with each published line
    std::uint32_t member = 0;       // nonzero: the local player's member
    std::uint32_t clock_value = 0;  // the game's clock reading, opaque
    bool sleep_requested = false;
    bool sleep_active = false;

    bool operator==(const ClockLine&) const = default;
};

// Splits on white space; accepts 4 or 5 fields and nothing after them.
std::optional<ClockLine> parse_clock_line(std::string_view text);

// The five fields separated by tabs, ended by a line feed. A line with sequence or member
// 0 has no text (empty result).
std::string format_clock_line(const ClockLine& line);

}  // namespace tirramund::exchange
