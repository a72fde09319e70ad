#pragma once
// Token and number rules shared by every text exchange format: one place for how
// integers and reals are read and written, so all formats agree byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

// Splits on any run of white space (space, tab, line feed, carriage return, vertical tab,
// form feed); empty tokens are never produced.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Splits at each line feed. A final line feed does not start another line; a carriage
// return stays part of its line.
std::vector<std::string_view> split_lines(std::string_view text);

// Plain decimal digits filling the whole token: no sign, no white space, no base prefix.
std::optional<std::uint64_t> parse_u64(std::string_view token);
std::optional<std::uint32_t> parse_u32(std::string_view token);
std::optional<std::uint8_t> parse_u8(std::string_view token);
// An optional leading minus sign, then plain decimal digits filling the whole token.
std::optional<std::int64_t> parse_i64(std::string_view token);

// A real in general notation filling the whole token: digits with an optional point and
// exponent; a leading minus sign is accepted, a leading plus sign is not. Infinity and
// not-a-number are refused.
std::optional<double> parse_real(std::string_view token);

// The general notation of a text stream at the given significant digits (like "%.*g"),
// independent of the process locale.
std::string format_real(double value, int significant_digits);

// Decimal without sign, leading zeros or separators.
std::string format_u64(std::uint64_t value);

}  // namespace tirramund::exchange
