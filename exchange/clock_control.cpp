/*
 * Converts the clock control record to and from one line of tab-separated numbers. Parsing fills
 * the record only after the five required fields pass, then takes up to two optional ones. A
 * failure at any point returns a default ClockControl, never a partly filled one.
 */
#include "exchange/clock_control.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {
namespace {

std::optional<bool> flag(std::string_view token) {
    auto value = parse_u32(token);
    if (!value || *value > 1) return std::nullopt;
    return *value == 1;
}

}  // namespace

std::string format_clock_control(const ClockControl& c) {
    auto bit = [](bool value) { return value ? std::string("1") : std::string("0"); };
    // The parser finds fields by position, so this order has to match its token indexes.
    return format_u64(static_cast<std::uint32_t>(c.mode)) + '\t' + bit(c.sleep_sharing) + '\t' + bit(c.all_consent) +
           '\t' + bit(c.host_clock_fresh) + '\t' + format_u64(c.host_clock_value) + '\t' + bit(c.host_sleeping) + '\t' +
           format_u64(c.control_sequence) + '\n';
}

ClockControl parse_clock_control(std::string_view text) {
    const auto tokens = split_whitespace(text);
    // The formatter writes seven tokens. The last two may be absent, but a sequence cannot come
    // without the sleeping flag before it.
    if (tokens.size() < 5 || tokens.size() > 7) return {};
    auto mode = parse_u32(tokens[0]);
    auto sharing = flag(tokens[1]);
    auto consent = flag(tokens[2]);
    auto fresh = flag(tokens[3]);
    auto value = parse_u32(tokens[4]);
    // Limiting mode to 2 comes before the cast to ClockMode, which would itself let larger numbers
    // through.
    if (!mode || *mode > 2 || !sharing || !consent || !fresh || !value) return {};
    ClockControl control;
    control.mode = static_cast<ClockMode>(*mode);
    control.sleep_sharing = *sharing;
    control.all_consent = *consent;
    control.host_clock_fresh = *fresh;
    control.host_clock_value = *value;
    if (tokens.size() >= 6) {
        auto sleeping = flag(tokens[5]);
        if (!sleeping) return {};
        control.host_sleeping = *sleeping;
    }
    if (tokens.size() == 7) {
        auto sequence = parse_u64(tokens[6]);
        if (!sequence) return {};
        control.control_sequence = *sequence;
    }
    return control;
}

}  // namespace tirramund::exchange
