// The host side of the seat lobby: its roster each tick, and the join and release commands of
// the clients, answered from the seat table.

#include "bridge/lobby/seat_lobby.hpp"

#include <algorithm>
#include <utility>

#include "bridge/lobby/roster_rules.hpp"
#include "exchange/bots.hpp"
#include "exchange/clan_roster.hpp"
#include "exchange/file_names.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;
using exchange::format_u64;
using exchange::parse_u32;
using exchange::split_whitespace;
using namespace lobby_rules;

namespace {

// Two rosters differ for the other players when any field they can see differs.
bool same_roster(const std::vector<LobbyRosterEntry>& a, const std::vector<LobbyRosterEntry>& b) {
    // Character numbers count just as zero or not, so a member whose character gets another number
    // does not mark a change. Rosters of different length are unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LobbyRosterEntry& x, const LobbyRosterEntry& y) {
                          return x.member == y.member && (x.character != 0) == (y.character != 0) &&
                                 x.current_or_owner == y.current_or_owner && x.age == y.age &&
                                 x.variant == y.variant && x.available == y.available;
                      });
}

}  // namespace

void SeatLobby::host_tick(std::vector<LobbyRosterEntry> roster) {
    if (bound_world_ != local_world_) {
        if (!bound_world_.empty()) log("lobby_world_changed");
        // Members and seats of the old world mean nothing in the new one. This must come before
        // the new roster is judged, or old seats could live on where a member number happens to
        // recur. Names belong to players and stay.
        seats_.clear();
        last_assignment_.clear();
        vanished_members_.clear();
        lost_members_.clear();
        changed_ = true;
        bound_world_ = local_world_;
    }
    if (!same_roster(roster, roster_)) changed_ = true;
    roster_ = std::move(roster);

    // Must run before the host's own seat is set. If the host's player switches to member 17 while
    // player 3 holds it, 17 now counts as current, player 3 loses the seat here, and player 1 gets
    // it below.
    for (auto it = seats_.begin(); it != seats_.end();) {
        const auto* entry = find_entry(roster_, it->second);
        if (it->first != 1 && (entry == nullptr || !seatable_by_roster(*entry))) {
            log("seat_released player=" + format_u64(it->first) + " member=" + format_u64(it->second));
            // The last assignment stays, so the player gets this member back on a later join if it
            // can be seated again.
            it = seats_.erase(it);
            changed_ = true;
        } else {
            ++it;
        }
    }

    const auto current = std::find_if(roster_.begin(), roster_.end(),
                                      [](const LobbyRosterEntry& e) { return e.current_or_owner != 0; });
    const auto own_seat = seat_of(1);
    if (current == roster_.end()) {
        if (own_seat) {
            seats_.erase(1);
            changed_ = true;
        }
    } else if (own_seat != current->member) {
        seats_[1] = current->member;
        changed_ = true;
    }
    phase_ = kPhaseActive;
}

// ---- host: commands ---------------------------------------------------------------------------

void SeatLobby::handle_command(PeerSender& sender, std::uint32_t player, std::uint64_t sequence,
                               std::uint64_t member, std::string_view text) {
    if (!enabled_ || !host_) return;
    const auto tokens = split_whitespace(text);
    // The answer for empty text or an unknown command word.
    std::string result(kPhaseWaitingWorld);
    if (!tokens.empty() && tokens[0] == kReleaseWord) {
        result = answer_release(player, member, tokens);
    } else if (!tokens.empty() && tokens[0] == kJoinWord) {
        result = answer_join(player, tokens);
    }
    // Refused commands are completed too; a client without an answer would hold its command as
    // pending and send again after the wait.
    sender.complete_command(player, sequence, result);
}

std::string SeatLobby::answer_release(std::uint32_t player, std::uint64_t frame_member,
                                      const std::vector<std::string_view>& tokens) {
    if (tokens.size() != 4 || bound_world_.empty() || tokens[1] != bound_world_ || player == 1) {
        return std::string(kPhaseWaitingWorld);
    }
    const auto member = parse_u32(tokens[2]);
    const auto missing = parse_u32(tokens[3]);
    // The member is named both in the frame and in the text, and the two must agree. The missing
    // flag must be 0 or 1.
    if (!member || *member == 0 || *member != frame_member || !missing || *missing > 1) {
        return std::string(kPhaseWaitingWorld);
    }
    // A repeated release finds no such seat and changes nothing, but gets the same answer as the
    // first.
    if (seat_of(player) == *member) {
        // With the flag at 1 the member is barred for this player's later joins; with 0 the host
        // would still give it.
        if (*missing == 1) remember_vanished(player, *member);
        // Left in place, it would make the released member the player's preference again, ahead of
        // the number sent with the join.
        last_assignment_.erase(player);
        unseat(player);
    }
    return std::string(kPhaseWaitingReplacement);
}

std::string SeatLobby::answer_join(std::uint32_t player, const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 3) return std::string(kPhaseWaitingWorld);
    const auto number = parse_u32(tokens[2]);
    if (!number) return std::string(kPhaseWaitingWorld);
    // The views point into the command's text, so the set must not outlive this call.
    std::set<std::string_view> candidates;
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        // The longest token a member can produce, "4294967295,255,255", has exactly 18 characters.
        if (tokens[i].size() > kLobbyCandidateTokenMax) return std::string(kPhaseWaitingWorld);
        // Repeats do not count: 256 distinct candidates may be followed by copies of them, but a
        // 257th distinct one refuses the whole join.
        if (!candidates.contains(tokens[i]) && candidates.size() == kLobbyCandidateLimit) {
            return std::string(kPhaseWaitingWorld);
        }
        candidates.insert(tokens[i]);
    }
    if (bound_world_.empty()) return std::string(kPhaseWaitingWorld);
    if (tokens[1] != bound_world_) return std::string(kPhaseWorldMismatch);

    // A seated player gets the same member again whatever the candidates say, so a join sent twice
    // cannot take two seats.
    std::uint32_t chosen = seat_of(player).value_or(0);
    if (chosen == 0) {
        const auto last = last_assignment_.find(player);
        // The host's own memory of the player goes before the number the client sent.
        const std::uint32_t preference = last != last_assignment_.end() ? last->second : *number;
        const auto bots = exchange::parse_bot_exclusions(read_input(names::kBots));
        bool eligible_seen = false;
        bool chosen_live = false;
        for (const auto& entry : roster_) {
            if (!eligible_for(player, entry, bots)) continue;
            eligible_seen = true;
            if (!candidates.contains(candidate_token(entry.member, entry.age, entry.variant))) continue;
            const bool live = entry.character != 0;
            // The preferred member wins even without a character, then the first live one, then
            // the first of all. With candidates 11 (no character), 14 and 17 (both live) and
            // preference 20, the choice goes from 11 to 14 and 17 does not replace it. If 20 is a
            // candidate too, it replaces 14 and ends the search.
            if (chosen == 0 || entry.member == preference || (live && !chosen_live)) {
                chosen = entry.member;
                chosen_live = live;
            }
            if (entry.member == preference) break;
        }
        if (chosen == 0) {
            // Waiting for sync means members are free but the client listed none of them; a full
            // clan means none is free for this player.
            return std::string(eligible_seen ? kPhaseWaitingMemberSync : kPhaseClanFull);
        }
    }
    seat(player, chosen);
    // At the limit new players are not remembered, while known ones are still updated.
    if (last_assignment_.contains(player) || last_assignment_.size() < kLobbyRememberedPlayerLimit) {
        last_assignment_[player] = chosen;
    }
    changed_ = true;
    return std::string(kAssignedWord) + '\t' + bound_world_ + '\t' + format_u64(chosen);
}

void SeatLobby::remember_vanished(std::uint32_t player, std::uint32_t member) {
    const auto it = vanished_members_.find(player);
    if (it == vanished_members_.end()) {
        // With the table full, a new player's vanished member is not kept and may be offered
        // again.
        if (vanished_members_.size() < kLobbyRememberedPlayerLimit) vanished_members_[player] = {member};
    } else if (it->second.size() < exchange::kClanRosterLimit) {
        it->second.insert(member);
    }
}

bool SeatLobby::eligible_for(std::uint32_t player, const LobbyRosterEntry& entry,
                             const std::vector<std::uint32_t>& bots) const {
    // Lost members are barred for all players, the vanished ones below for this player alone.
    if (!seatable_by_roster(entry) || lost_members_.contains(entry.member)) return false;
    for (const auto& [seated_player, seated_member] : seats_) {
        // A seat held by the asking player does not stand in the way.
        if (seated_member == entry.member && seated_player != player) return false;
    }
    const auto vanished = vanished_members_.find(player);
    if (vanished != vanished_members_.end() && vanished->second.contains(entry.member)) return false;
    return std::find(bots.begin(), bots.end(), entry.member) == bots.end();
}

}  // namespace tirramund::bridge
