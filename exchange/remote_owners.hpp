#pragma once
// `remote-owners.tsv`: the clan members that remote players control. The header line
// "owners-v1", then one decimal member id per line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

inline constexpr std::string_view kRemoteOwnersHeader = "owners-v1";
// The module stops using a file not rewritten for this long.
inline constexpr std::chrono::milliseconds kRemoteOwnersMaxAge{10000};
inline constexpr std::size_t kRemoteOwnersReadCap = 65536;

// "owners-v1\n", then each member and a line feed; written even with no members.
std::string format_remote_owners(std::span<const std::uint32_t> members);

// The members when the first line is exactly "owners-v1" (a carriage return makes it
// invalid) and every following token, to the end, is an unsigned 32-bit number; otherwise
// nothing, and the caller keeps its previous set.
std::optional<std::vector<std::uint32_t>> parse_remote_owners(std::string_view content);

}  // namespace tirramund::exchange
