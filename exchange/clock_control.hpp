#pragma once
// `clock-control.tsv`: the bridge's orders for the world clock and shared sleep, one line
// of seven tab-separated fields and a line feed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tirramund::exchange {

// The module ignores a `clock-control.tsv` not rewritten for this long (all fields 0 then).
inline constexpr std::chrono::milliseconds kClockControlMaxAge{4000};
// Read cap of the module; the line is far shorter.
inline constexpr std::size_t kClockControlReadCap = 1024;

enum class ClockMode : std::uint32_t { none = 0, host = 1, client = 2 };

struct ClockControl {
    ClockMode mode = ClockMode::none;      // field 1: at most 2
    bool sleep_sharing = false;            // field 2
    bool all_consent = false;              // field 3 (host)
    bool host_clock_fresh = false;         // field 4 (client)
    std::uint32_t host_clock_value = 0;    // field 5 (client)
    bool host_sleeping = false;            // field 6
    std::uint64_t control_sequence = 0;    // field 7 (client)

    bool operator==(const ClockControl&) const = default;
};

// The seven fields separated by tabs, ended by a line feed.
std::string format_clock_control(const ClockControl& control);

// The module's reader: 5, 6 or 7 fields (6 and 7 read as 0 when absent); any failed
// check or an eighth token reads as all fields 0.
ClockControl parse_clock_control(std::string_view text);

}  // namespace tirramund::exchange
