/*
 * Reads and writes the list of bot resources under the same name, id and count rules. In both
 * directions one bad entry discards the whole list, so the result is complete or empty. Repeated
 * entries are not looked for and stay in the list.
 */
#include "exchange/bot_resources.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {

bool bot_resource_name_is_valid(std::string_view name) {
    if (name.empty() || name.size() > kBotResourceNameMaxLength) return false;
    for (char c : name) {
        // Explicit ranges do not depend on the locale. They also keep tabs and spaces out of
        // names, which would otherwise split into extra tokens when read back.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<BotResource> parse_bot_resources(std::string_view content) {
    std::vector<BotResource> resources;
    for (std::string_view line : split_lines(content)) {
        const auto tokens = split_whitespace(line);
        if (tokens.empty()) continue;
        if (tokens.size() != 3 || !bot_resource_name_is_valid(tokens[0])) return {};
        auto object_id = parse_u64(tokens[1]);
        auto class_id = parse_u64(tokens[2]);
        if (!object_id || *object_id == 0 || !class_id || *class_id == 0) return {};
        if (resources.size() >= kBotResourcesMaxEntries) return {};
        resources.push_back(BotResource{std::string(tokens[0]), *object_id, *class_id});
    }
    return resources;
}

std::string format_bot_resources(std::span<const BotResource> resources) {
    // Empty text is therefore the result for a refused list as well as for one without entries.
    if (resources.size() > kBotResourcesMaxEntries) return {};
    std::string text;
    for (const BotResource& r : resources) {
        if (!bot_resource_name_is_valid(r.name) || r.object_id == 0 || r.class_id == 0) return {};
        text += r.name + '\t' + format_u64(r.object_id) + '\t' + format_u64(r.class_id) + '\n';
    }
    return text;
}

}  // namespace tirramund::exchange
