/*
 * Parses the clan roster text into records sorted by member id, and formats single records as
 * lines. Each line that is not blank is split into tokens and converted by parse_line, and one
 * failure empties the whole roster. An empty result can therefore mean no members or a refused
 * text.
 */
#include "exchange/clan_roster.hpp"

#include <algorithm>
#include <optional>

#include "exchange/text_fields.hpp"

namespace tirramund::exchange {
namespace {

// An empty optional means a bad token. A valid "0" is a filled optional that holds false, so
// callers test the optional first and read the value afterwards.
std::optional<bool> parse_flag(std::string_view token) {
    if (token == "0") return false;
    if (token == "1") return true;
    return std::nullopt;
}

std::optional<ClanRecord> parse_line(const std::vector<std::string_view>& tokens) {
    if (tokens.size() != 5 && tokens.size() != 6) return std::nullopt;
    ClanRecord record;
    const auto member = parse_u32(tokens[0]);
    const auto character = parse_u64(tokens[1]);
    const auto current = parse_flag(tokens[2]);
    const auto age = parse_u8(tokens[3]);
    const auto variant = parse_u8(tokens[4]);
    // Here !current asks whether the flag was parsed, not whether it is false. Member 0 is
    // refused, but character 0 is accepted because it marks a member that is not spawned.
    if (!member || *member == 0 || !character || !current || !age || !variant) return std::nullopt;
    record.member = *member;
    record.character = *character;
    record.current = *current;
    record.age = *age;
    record.variant = *variant;
    // With five tokens, available keeps its default of true.
    if (tokens.size() == 6) {
        const auto available = parse_flag(tokens[5]);
        if (!available) return std::nullopt;
        record.available = *available;
    }
    return record;
}

}  // namespace

std::vector<ClanRecord> parse_clan_roster(std::string_view text) {
    std::vector<ClanRecord> roster;
    for (const auto line : split_lines(text)) {
        const auto tokens = split_whitespace(line);
        if (tokens.empty()) continue;
        const auto record = parse_line(tokens);
        if (!record || roster.size() == kClanRosterLimit) return {};
        roster.push_back(*record);
    }
    std::sort(roster.begin(), roster.end(),
              [](const ClanRecord& a, const ClanRecord& b) { return a.member < b.member; });
    // adjacent_find compares neighbours only, so it relies on the sort above: ids 3, 1, 3 become
    // 1, 3, 3 and the repeat is found.
    const auto repeated = std::adjacent_find(
        roster.begin(), roster.end(),
        [](const ClanRecord& a, const ClanRecord& b) { return a.member == b.member; });
    if (repeated != roster.end()) return {};
    return roster;
}

std::string format_clan_record(const ClanRecord& record) {
    std::string line = format_u64(record.member);
    line += '\t';
    line += format_u64(record.character);
    line += record.current ? "\t1\t" : "\t0\t";
    line += format_u64(record.age);
    line += '\t';
    line += format_u64(record.variant);
    line += record.available ? "\t1\n" : "\t0\n";
    return line;
}

}  // namespace tirramund::exchange
