/*
 * Picks single facts out of the module's status text by prefix or key search. The functions that
 * return a string view point into the caller's text, which must outlive the result; the fault
 * report and the lost seat are copies.
 */
#include "exchange/native_status.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {
namespace {

// Without a line end, find_first_of gives npos and substr keeps the whole text.
std::string_view up_to_line_end(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

bool native_status_is_active(std::string_view status) { return status.starts_with(kNativeActivePrefix); }

std::string_view native_status_first_line(std::string_view status) { return up_to_line_end(status); }

std::string_view native_status_error_line(std::string_view status) {
    const std::string_view first = up_to_line_end(status);
    return first.starts_with(kNativeErrorPrefix) ? first : std::string_view();
}

std::optional<std::string_view> native_status_key_line(std::string_view status, std::string_view key) {
    // The key may stand anywhere, not just at a line start, and text before it on its line is left
    // out.
    const std::size_t at = status.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    return up_to_line_end(status.substr(at));
}

std::optional<PresentationFaultReport> presentation_fault_report(std::string_view status) {
    const auto faults = native_status_key_line(status, kPresentationFaultsKey);
    if (!faults) return std::nullopt;
    // Only report is altered below. "presentation_faults=2" with "presentation_detail=a=b" gives
    // the report "presentation_faults:2 presentation_detail:a:b", while faults_line keeps its '='.
    PresentationFaultReport result{std::string(*faults), std::string(*faults)};
    if (const auto detail = native_status_key_line(status, kPresentationDetailKey)) {
        result.report += ' ';
        result.report += *detail;
    }
    for (char& c : result.report)
        if (c == '=') c = ':';
    return result;
}

std::optional<SeatLost> parse_seat_lost(std::string_view status) {
    const auto tokens = split_whitespace(status);
    // Tokens after the third are ignored: "seat_lost 12 1" gives member 12, missing 1, with or
    // without more text.
    if (tokens.size() < 3 || tokens[0] != kSeatLostWord) return std::nullopt;
    auto member = parse_u32(tokens[1]);
    auto missing = parse_u32(tokens[2]);
    if (!member || !missing || *missing > 1) return std::nullopt;
    return SeatLost{*member, *missing};
}

}  // namespace tirramund::exchange
