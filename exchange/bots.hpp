#pragma once
// `bots.tsv` (written by the mod's scripts): member ids separated by white space, the
// clan members nobody plays. Two readers with different strictness.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

inline constexpr std::size_t kBotsMaxMembers = 8;  // the module's bound
inline constexpr std::size_t kBotsReadCap = 65536;

// The module's reader: ids 1 to 4294967295, at most 8, no repeats, valid to the end of
// the content; anything else reads as no bots. File order is kept.
std::vector<std::uint32_t> parse_bot_members(std::string_view content);

// The host lobby's reader: unsigned 32-bit numbers up to the first token that is not one;
// those members are never given out.
std::vector<std::uint32_t> parse_bot_exclusions(std::string_view content);

// One id per line, for tools and tests that stand in for the mod's scripts.
std::string format_bot_members(std::span<const std::uint32_t> members);

}  // namespace tirramund::exchange
