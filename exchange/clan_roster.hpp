#pragma once
// clan-roster.tsv: the clan records text the native module writes for the seat lobby.
// One line per clan member, tab-separated: member id, body (nonzero when spawned), current (0/1),
// life stage, variant byte, and optionally availability (0/1, default 1).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tirramund::exchange {

// A clan the lobby accepts holds at most this many members; a longer roster reads as empty.
inline constexpr std::size_t kClanRosterLimit = 256;

struct ClanRecord {
    std::uint32_t member = 0;
    std::uint64_t character = 0;
    bool current = false;
    std::uint8_t age = 0;
    std::uint8_t variant = 0;
    bool available = true;

    bool operator==(const ClanRecord&) const = default;
};

// Tokens split at any white space; empty lines skipped. A malformed line, a repeated member id or
// more than kClanRosterLimit members make the whole roster empty. The result is sorted by member id.
std::vector<ClanRecord> parse_clan_roster(std::string_view text);

// One line of the clan records text, ending in a line feed (availability always written).
std::string format_clan_record(const ClanRecord& record);

}  // namespace tirramund::exchange
