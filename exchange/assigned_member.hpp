#pragma once
// assigned-member.txt: the member the seat lobby gave this player, in decimal without a line end;
// empty for none. Written by a client's bridge, read by the native module's file worker.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tirramund::exchange {

// The worker's read cap: one decimal number.
inline constexpr std::size_t kAssignedMemberReadCap = 64;

// The file content for a member; member 0 is the empty text.
std::string format_assigned_member(std::uint32_t member);

// Missing, empty or unparsable content reads as member 0.
std::uint32_t parse_assigned_member(std::string_view text);

}  // namespace tirramund::exchange
