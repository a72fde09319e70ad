/*
 * Parsing is all or nothing: one bad token discards the whole list, so a caller never gets a
 * partial set.
 */
#include "exchange/remote_owners.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::string format_remote_owners(std::span<const std::uint32_t> members) {
    std::string text(kRemoteOwnersHeader);
    text += '\n';
    for (std::uint32_t member : members) {
        text += format_u64(member);
        text += '\n';
    }
    return text;
}

std::optional<std::vector<std::uint32_t>> parse_remote_owners(std::string_view content) {
    if (content.size() > kRemoteOwnersReadCap) return std::nullopt;
    const std::size_t end = content.find('\n');
    // Without a line feed, end is npos and this takes the whole content.
    const std::string_view header = content.substr(0, end);
    if (header != kRemoteOwnersHeader) return std::nullopt;
    std::vector<std::uint32_t> members;
    // A bare header is a valid empty set. Going on would wrap npos + 1 to 0 and parse the header
    // as a number.
    if (end == std::string_view::npos) return members;
    for (std::string_view token : split_whitespace(content.substr(end + 1))) {
        auto member = parse_u32(token);
        if (!member) return std::nullopt;
        members.push_back(*member);
    }
    return members;
}

}  // namespace tirramund::exchange
