#pragma once
// `bot-resources.tsv` (written by the mod's scripts): the resources bots may gather. Lines
// of three white-space separated tokens: a name, the resource object id and its class id.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

inline constexpr std::size_t kBotResourcesMaxEntries = 256;
inline constexpr std::size_t kBotResourceNameMaxLength = 128;
inline constexpr std::size_t kBotResourcesReadCap = 65536;

struct BotResource {
    std::string name;             // 1 to 128 ASCII letters, digits or underscores
    std::uint64_t object_id = 0;  // nonzero
    std::uint64_t class_id = 0;   // nonzero

    bool operator==(const BotResource&) const = default;
};

bool bot_resource_name_is_valid(std::string_view name);

// Empty lines are skipped; a bad token, a fourth token or a 257th entry empties the list.
std::vector<BotResource> parse_bot_resources(std::string_view content);

// Tab-separated lines; an empty result when any entry is invalid or there are too many,
// so what is written always reads back.
std::string format_bot_resources(std::span<const BotResource> resources);

}  // namespace tirramund::exchange
