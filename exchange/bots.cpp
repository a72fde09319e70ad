/*
 * Reads bot member ids under two rules: one reader takes the list whole or not at all, the other
 * keeps what precedes the first bad token. The writer checks nothing, so it can produce text that
 * the strict reader refuses, such as a repeated id.
 */
#include "exchange/bots.hpp"

#include <algorithm>

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

std::vector<std::uint32_t> parse_bot_members(std::string_view content) {
    std::vector<std::uint32_t> members;
    for (std::string_view token : split_whitespace(content)) {
        auto member = parse_u32(token);
        if (!member || *member == 0 || members.size() >= kBotsMaxMembers ||
            std::find(members.begin(), members.end(), *member) != members.end())
            return {};
        members.push_back(*member);
    }
    return members;
}

std::vector<std::uint32_t> parse_bot_exclusions(std::string_view content) {
    std::vector<std::uint32_t> members;
    for (std::string_view token : split_whitespace(content)) {
        auto member = parse_u32(token);
        // "5 0 5 x 7" gives 5, 0 and 5: zeros and repeats are kept.
        if (!member) break;
        members.push_back(*member);
    }
    return members;
}

std::string format_bot_members(std::span<const std::uint32_t> members) {
    std::string text;
    for (std::uint32_t member : members) {
        text += format_u64(member);
        text += '\n';
    }
    return text;
}

}  // namespace tirramund::exchange
