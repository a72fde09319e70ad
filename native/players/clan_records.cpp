/*
 * Builds the member table by joining the roster read from clan memory with the body the game
 * reports for each member. The current member's demographics come from the clan object, the
 * others' from their process objects. A failure at any step throws, so the caller gets the whole
 * table or nothing.
 */
#include "native/players/clan_records.hpp"

#include <stdexcept>

#include "native/players/clan_roster.hpp"
#include "native/layout/game_layout_clan.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

struct Demographic {
    std::uint8_t life_stage = 0;
    std::uint8_t variant = 0;
    std::uint8_t availability = 0;
};

bool read_demographic(std::uintptr_t record, Demographic& out) {
    return read_field(record, offsets::kDemographicsLifeStage, out.life_stage) &&
           read_field(record, offsets::kDemographicsVariant, out.variant) &&
           read_field(record, offsets::kDemographicsAvailability, out.availability);
}

void append_line(std::string& text, const GameCalls& game, std::uintptr_t clan, std::uint32_t member,
                 std::uintptr_t record, bool current) {
    std::uintptr_t body = 0;
    if (!game.member_character(clan, member, body)) throw std::runtime_error("ERROR: GetMemberCharacter access fault");
    Demographic data;
    if (!read_demographic(record, data)) throw std::runtime_error("ERROR: clan member demographics required");
    // The current member counts as available whatever its stored byte says.
    const bool available = current || data.availability == offsets::kAvailable;
    // The bytes go through to_string to print as digits. Member 7, not spawned, not current, life
    // stage 2, variant 1, available, gives 7, 0, 0, 2, 1, 1 separated by tabs.
    text += std::to_string(member) + '\t' + std::to_string(body) + '\t' + (current ? "1" : "0") + '\t' +
            std::to_string(data.life_stage) + '\t' + std::to_string(data.variant) + '\t' + (available ? "1" : "0") +
            '\n';
}

}  // namespace

std::string clan_records_text(const GameCalls& game, std::uintptr_t clan) {
    const std::vector<RosterMember> roster = read_clan_roster(clan);
    std::uint32_t current = 0;
    if (!read_current_member(clan, current)) throw std::runtime_error("ERROR: current member ID required");
    std::string text;
    // An ID of 0 means no current member, and the table then starts with the roster.
    if (current != 0) append_line(text, game, clan, current, clan + offsets::kClanCurrentDemographics, true);
    for (const RosterMember& member : roster) {
        // Tested before the ID is compared, since an unusable entry may carry ID 0.
        if (!member.usable) throw std::runtime_error(std::string(kLiveMemberProcessRequired));
        if (member.id == current) continue;
        append_line(text, game, clan, member.id, member.process + offsets::kProcessDemographics, false);
    }
    return text;
}

}  // namespace tirramund::native
