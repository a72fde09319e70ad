// The client side of the seat lobby: asking the host for a member, its results, the lobby lines
// of a snapshot and the welcome.

#include "bridge/lobby/seat_lobby.hpp"

#include <algorithm>
#include <utility>

#include "bridge/lobby/roster_rules.hpp"
#include "exchange/assigned_member.hpp"
#include "exchange/clan_roster.hpp"
#include "exchange/file_names.hpp"
#include "exchange/native_status.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;
using exchange::format_u64;
using exchange::parse_u32;
using exchange::parse_u8;
using exchange::split_whitespace;
using namespace lobby_rules;

namespace {

// One "member" line of a snapshot: id, active, owner, age, variant.
std::optional<LobbyRosterEntry> parse_member_line(std::string_view fields) {
    // A snapshot line has no availability field, so the entry counts as available, and its active
    // flag of 0 or 1 stands in for the character. "17 1 2 2 0" gives member 17, active, owned by
    // player 2, age 2, variant 0.
    const auto tokens = split_whitespace(fields);
    if (tokens.size() != 5) return std::nullopt;
    const auto member = parse_u32(tokens[0]);
    const auto active = parse_u32(tokens[1]);
    const auto owner = parse_u32(tokens[2]);
    const auto age = parse_u8(tokens[3]);
    const auto variant = parse_u8(tokens[4]);
    // Owner 0 is accepted, since it marks a member without a player.
    if (!member || *member == 0 || !active || *active > 1 || !owner || !age || !variant) {
        return std::nullopt;
    }
    return LobbyRosterEntry{*member, *active, *owner, *age, *variant, true};
}

}  // namespace

void SeatLobby::client_tick(PeerSender& sender, std::int64_t now_ns,
                            const std::vector<LobbyRosterEntry>& own_roster) {
    // The steps below run in order and the first that applies ends the tick: wrong world, command
    // awaiting its answer, lost seat, assignment still good, and last a new join.
    if (bound_world_.empty() || bound_world_ != local_world_) {
        // Also when a clearing failed before: the file may still name the member.
        if (assigned_member_ != 0 || written_assignment_) publish_assignment(0);
        phase_ = bound_world_.empty() ? kPhaseWaitingWorld : kPhaseWorldMismatch;
        assigned_member_ = 0;
        pending_command_ = 0;
        return;
    }
    // For a command sent at 10 s, a tick at 13 s waits and one at 14 s goes on. The new command
    // gets a new sequence, so handle_result then drops a late answer to the old one.
    if (pending_command_ != 0 && command_sent_within(now_ns, kLobbyAnswerWaitNs)) return;

    if (assigned_member_ != 0) {
        const auto lost = exchange::parse_seat_lost(read_input(names::kNativeStatus));
        // The status may still name an earlier member; such a report must not release the present
        // one.
        if (lost && lost->member == assigned_member_) {
            phase_ = kPhaseWaitingReplacement;
            // The assignment is kept while there is no session, so a later tick finds the loss
            // again and sends the release then.
            if (!sender.session_established()) return;
            // The counter moves on after a successful send, so a failed one leaves no gap and the
            // next try uses the same number.
            const auto sequence = command_counter_ + 1;
            // answer_release wants exactly four tokens split at whitespace, so the world text must
            // be a single token.
            const std::string text = std::string(kReleaseWord) + '\t' + local_world_ + '\t' +
                                     format_u64(lost->member) + '\t' + format_u64(lost->missing);
            if (sender.send_command(sequence, lost->member, text)) {
                command_counter_ = sequence;
                // Keeps this member out of the candidates of later joins until the bound world
                // changes or a new welcome arrives.
                released_member_ = lost->member;
                preferred_member_ = 0;
                pending_command_ = sequence;
                last_command_time_ns_ = now_ns;
            }
            return;
        }
        if (phase_ == kPhaseAssigned) {
            const auto* entry = find_entry(roster_, assigned_member_);
            const bool owner_shown = entry != nullptr && sender.own_player() != 0 &&
                                     entry->current_or_owner == sender.own_player();
            // The result can arrive before a snapshot shows the new owner. With the join sent at
            // 10 s, a roster without this owner is tolerated until 13 s; after that the assignment
            // is dropped and a join follows.
            if (owner_shown || command_sent_within(now_ns, kLobbyOwnerGraceNs)) {
                publish_assignment(assigned_member_);  // retries a write that failed
                return;
            }
        }
        assigned_member_ = 0;
    }
    // Comes before the session check, so the assignment is withdrawn even when no join can be
    // sent.
    publish_assignment(0);

    // This also paces retries after a refusal: following a command at 10 s, a join is due just
    // after 12 s. With no command sent yet it is due at once.
    const bool join_due = !last_command_time_ns_ || now_ns - *last_command_time_ns_ > kLobbyJoinIntervalNs;
    if (!sender.session_established() || !join_due) return;
    std::string text = std::string(kJoinWord) + '\t' + local_world_ + '\t' + format_u64(preferred_member_);
    for (const auto& entry : own_roster) {
        // Candidates come from this game's own roster, not the host's, and need a live character
        // here.
        if (!entry.available || !playable_age(entry.age) || entry.character == 0 ||
            entry.member == released_member_) {
            continue;
        }
        text += '\t';
        // The host compares the whole token, so "17,2,0" does not match its member 17 if age or
        // variant differ there.
        text += candidate_token(entry.member, entry.age, entry.variant);
    }
    const auto sequence = command_counter_ + 1;
    if (!sender.send_command(sequence, 0, text)) return;
    command_counter_ = sequence;
    pending_command_ = sequence;
    last_command_time_ns_ = now_ns;
    // These phases tell why the player is waiting; a retry must not hide them behind "reserving".
    if (phase_ != kPhaseClanFull && phase_ != kPhaseWaitingMemberSync &&
        phase_ != kPhaseWaitingReplacement) {
        phase_ = kPhaseReserving;
    }
}

bool SeatLobby::command_sent_within(std::int64_t now_ns, std::int64_t interval_ns) const {
    return last_command_time_ns_ && now_ns - *last_command_time_ns_ < interval_ns;
}

// ---- client: results and snapshots ------------------------------------------------------------

void SeatLobby::handle_result(std::uint64_t sequence, std::string_view text) {
    // Answers to replaced commands, and repeats of one already handled, end here and cannot undo a
    // newer state.
    if (!enabled_ || host_ || pending_command_ == 0 || sequence != pending_command_) return;
    pending_command_ = 0;
    const auto tokens = split_whitespace(text);
    if (!tokens.empty() && tokens[0] == kAssignedWord) {
        const auto member = tokens.size() == 3 ? parse_u32(tokens[2]) : std::nullopt;
        // Both worlds must match, since the local one may have changed after the join was sent.
        if (member && *member != 0 && tokens[1] == bound_world_ && tokens[1] == local_world_) {
            assigned_member_ = *member;
            preferred_member_ = *member;
            phase_ = kPhaseAssigned;
            publish_assignment(*member);
            return;
        }
        // An assignment for another world (or a broken one) is no assignment: never show the
        // "assigned" phase without a member.
        phase_ = kPhaseWaitingWorld;
    } else {
        phase_ = tokens.empty() ? std::string(kPhaseWaitingWorld) : std::string(tokens[0]);
    }
    assigned_member_ = 0;
    publish_assignment(0);
}

void SeatLobby::apply_snapshot(std::string_view text) {
    if (!enabled_ || host_) return;
    // Each snapshot carries the full set of names, so a player missing from it loses the name
    // here.
    names_.clear();
    std::string received_world;
    std::vector<LobbyRosterEntry> roster;
    constexpr std::string_view kLobbyPrefix = "lobby\t";
    constexpr std::string_view kMemberPrefix = "member\t";
    constexpr std::string_view kNamePrefix = "name\t";
    for (const auto line : exchange::split_lines(text)) {
        if (line.starts_with(kLobbyPrefix)) {
            received_world = std::string(line.substr(kLobbyPrefix.size()));
        } else if (line.starts_with(kMemberPrefix)) {
            const auto entry = parse_member_line(line.substr(kMemberPrefix.size()));
            if (!entry || roster.size() == exchange::kClanRosterLimit) continue;
            // The first line for a member wins; find_entry expects one entry per member.
            const bool repeated = std::any_of(roster.begin(), roster.end(), [&](const LobbyRosterEntry& e) {
                return e.member == entry->member;
            });
            if (!repeated) roster.push_back(*entry);
        } else if (line.starts_with(kNamePrefix)) {
            const auto rest = line.substr(kNamePrefix.size());
            const auto tab = rest.find('\t');
            if (tab == std::string_view::npos) continue;
            const auto player = parse_u32(rest.substr(0, tab));
            if (!player || *player == 0) continue;
            store_name(*player, rest.substr(tab + 1), kLobbySnapshotNameLimit);
        }
    }
    // find_entry's binary search needs ascending members, whatever order the lines came in.
    std::sort(roster.begin(), roster.end(),
              [](const LobbyRosterEntry& a, const LobbyRosterEntry& b) { return a.member < b.member; });
    // A snapshot without a lobby line counts as a change to an empty world. The assigned member is
    // left for client_tick, which drops it because the phase is no longer "assigned". Clearing the
    // time makes a join due at once.
    if (received_world != bound_world_) {
        pending_command_ = 0;
        released_member_ = 0;
        phase_ = kPhaseWaitingWorld;
        last_command_time_ns_.reset();
    }
    bound_world_ = std::move(received_world);
    roster_ = std::move(roster);
}

void SeatLobby::apply_welcome(std::uint64_t last_command_sequence) {
    // Numbering goes on from the welcome: after 41 the next command is 42. The preferred member is
    // kept, so the next join asks for the member held before.
    command_counter_ = last_command_sequence;
    pending_command_ = 0;
    assigned_member_ = 0;
    released_member_ = 0;
    phase_ = kPhaseWaitingWorld;
    last_command_time_ns_.reset();
    if (enabled_) publish_assignment(0);
}

}  // namespace tirramund::bridge
