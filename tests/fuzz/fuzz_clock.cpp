// Clock line and clock-control: exact round trips.
#include "exchange/clock_control.hpp"
#include "exchange/clock_line.hpp"
#include "fuzz_check.hpp"

using namespace tirramund::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text(data, size);
    if (auto line = parse_clock_line(text)) {
        // Both sides compare as optionals, so a formatted line that no longer reads fails here
        // too.
        FUZZ_CHECK(parse_clock_line(format_clock_line(*line)) == line);
    }
    // Unlike the clock line, this yields a value for any text, so the round trip is checked
    // unconditionally.
    const ClockControl control = parse_clock_control(text);
    FUZZ_CHECK(parse_clock_control(format_clock_control(control)) == control);
    return 0;
}
