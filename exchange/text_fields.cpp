#include "exchange/text_fields.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tirramund::exchange {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

template <typename Number>
std::optional<Number> parse_whole(std::string_view token) {
    if (token.empty()) return std::nullopt;
    Number value{};
    const char* first = token.data();
    const char* last = token.data() + token.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<std::uint64_t> parse_u64(std::string_view token) {
    // from_chars takes no sign for unsigned types, so only digits pass.
    return parse_whole<std::uint64_t>(token);
}

std::optional<std::uint32_t> parse_u32(std::string_view token) {
    return parse_whole<std::uint32_t>(token);
}

std::optional<std::uint8_t> parse_u8(std::string_view token) {
    return parse_whole<std::uint8_t>(token);
}

std::optional<std::int64_t> parse_i64(std::string_view token) {
    return parse_whole<std::int64_t>(token);
}

std::optional<double> parse_real(std::string_view token) {
    // General format: no leading plus sign, no hexadecimal form.
    auto value = parse_whole<double>(token);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string format_real(double value, int significant_digits) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                      significant_digits);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

std::string format_u64(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace tirramund::exchange
