#pragma once
// What the lobby's host side and client side both go by: the words of its commands and results,
// which roster members may be seated, and how a candidate is written.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/lobby/seat_lobby.hpp"
#include "exchange/run_files.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge::lobby_rules {

inline constexpr std::string_view kJoinWord = "join";
inline constexpr std::string_view kReleaseWord = "release";
inline constexpr std::string_view kAssignedWord = "assigned";

inline bool playable_age(std::uint8_t age) { return age == 2 || age == 3; }

// A roster member a client may be given, judged by the roster alone.
inline bool seatable_by_roster(const LobbyRosterEntry& entry) {
    return entry.current_or_owner == 0 && entry.available && playable_age(entry.age);
}

inline std::string candidate_token(std::uint32_t member, std::uint8_t age, std::uint8_t variant) {
    using exchange::format_u64;
    return format_u64(member) + ',' + format_u64(age) + ',' + format_u64(variant);
}

inline const LobbyRosterEntry* find_entry(const std::vector<LobbyRosterEntry>& roster, std::uint32_t member) {
    const auto it = std::lower_bound(
        roster.begin(), roster.end(), member,
        [](const LobbyRosterEntry& entry, std::uint32_t id) { return entry.member < id; });
    return it != roster.end() && it->member == member ? &*it : nullptr;
}

inline std::string read_run_file(const std::filesystem::path& run_dir, std::string_view name) {
    return exchange::read_whole_file(run_dir / name);
}

}  // namespace tirramund::bridge::lobby_rules
