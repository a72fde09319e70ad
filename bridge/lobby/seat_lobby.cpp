#include "bridge/lobby/seat_lobby.hpp"

#include <algorithm>
#include <utility>

#include "bridge/status/bridge_log.hpp"
#include "bridge/lobby/lobby_json.hpp"
#include "exchange/assigned_member.hpp"
#include "exchange/bots.hpp"
#include "exchange/clan_roster.hpp"
#include "exchange/file_names.hpp"
#include "exchange/native_status.hpp"
#include "exchange/run_files.hpp"
#include "exchange/text_fields.hpp"
#include "exchange/unicode.hpp"

namespace tirramund::bridge {
namespace {

namespace names = exchange::file_names;
using exchange::format_u64;
using exchange::parse_u32;
using exchange::parse_u8;
using exchange::split_whitespace;

constexpr std::string_view kJoinWord = "join";
constexpr std::string_view kReleaseWord = "release";
constexpr std::string_view kAssignedWord = "assigned";

bool playable_age(std::uint8_t age) { return age == 2 || age == 3; }

// Roster entries in the host's own terms: current_or_owner is 1 for the host's own member.
std::vector<LobbyRosterEntry> host_roster_from(const std::vector<exchange::ClanRecord>& records) {
    std::vector<LobbyRosterEntry> roster;
    roster.reserve(records.size());
    for (const auto& record : records) {
        roster.push_back({record.member, record.character, record.current ? 1u : 0u, record.age,
                          record.variant, record.available});
    }
    return roster;
}

// Two rosters differ for the other players when any field they can see differs.
bool same_roster(const std::vector<LobbyRosterEntry>& a, const std::vector<LobbyRosterEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LobbyRosterEntry& x, const LobbyRosterEntry& y) {
                          return x.member == y.member && (x.character != 0) == (y.character != 0) &&
                                 x.current_or_owner == y.current_or_owner && x.age == y.age &&
                                 x.variant == y.variant && x.available == y.available;
                      });
}

// A roster member a client may be given, judged by the roster alone.
bool seatable_by_roster(const LobbyRosterEntry& entry) {
    return entry.current_or_owner == 0 && entry.available && playable_age(entry.age);
}

std::string candidate_token(std::uint32_t member, std::uint8_t age, std::uint8_t variant) {
    return format_u64(member) + ',' + format_u64(age) + ',' + format_u64(variant);
}

const LobbyRosterEntry* find_entry(const std::vector<LobbyRosterEntry>& roster, std::uint32_t member) {
    const auto it = std::lower_bound(
        roster.begin(), roster.end(), member,
        [](const LobbyRosterEntry& entry, std::uint32_t id) { return entry.member < id; });
    return it != roster.end() && it->member == member ? &*it : nullptr;
}

std::string read_run_file(const std::filesystem::path& run_dir, std::string_view name) {
    return exchange::read_whole_file(run_dir / name);
}

// One "member" line of a snapshot: id, active, owner, age, variant.
std::optional<LobbyRosterEntry> parse_member_line(std::string_view fields) {
    const auto tokens = split_whitespace(fields);
    if (tokens.size() != 5) return std::nullopt;
    const auto member = parse_u32(tokens[0]);
    const auto active = parse_u32(tokens[1]);
    const auto owner = parse_u32(tokens[2]);
    const auto age = parse_u8(tokens[3]);
    const auto variant = parse_u8(tokens[4]);
    if (!member || *member == 0 || !active || *active > 1 || !owner || !age || !variant) {
        return std::nullopt;
    }
    return LobbyRosterEntry{*member, *active, *owner, *age, *variant, true};
}

}  // namespace

SeatLobby::SeatLobby(std::filesystem::path run_dir, bool enabled, bool host, BridgeLog* log)
    : run_dir_(std::move(run_dir)), enabled_(enabled), host_(host), log_(log) {}

bool SeatLobby::acceptable_name(std::string_view name) {
    if (name.empty() || name.size() > kLobbyNameMaxBytes) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return false;
    }
    return exchange::is_valid_utf8(name);
}

// ---- tick -------------------------------------------------------------------------------------

void SeatLobby::tick(PeerSender& sender, std::int64_t now_ns) {
    if (!enabled_) return;
    auto records = exchange::parse_clan_roster(read_run_file(run_dir_, names::kClanRoster));
    const auto world = read_run_file(run_dir_, names::kWorldBase);
    if (!world.empty()) local_world_ = world;
    if (records.empty() || local_world_.empty()) return;
    auto roster = host_roster_from(records);
    if (host_) {
        host_tick(std::move(roster));
    } else {
        client_tick(sender, now_ns, roster);
    }
}

void SeatLobby::host_tick(std::vector<LobbyRosterEntry> roster) {
    if (bound_world_ != local_world_) {
        if (!bound_world_.empty()) log("lobby_world_changed");
        seats_.clear();
        last_assignment_.clear();
        vanished_members_.clear();
        lost_members_.clear();
        changed_ = true;
        bound_world_ = local_world_;
    }
    if (!same_roster(roster, roster_)) changed_ = true;
    roster_ = std::move(roster);

    for (auto it = seats_.begin(); it != seats_.end();) {
        const auto* entry = find_entry(roster_, it->second);
        if (it->first != 1 && (entry == nullptr || !seatable_by_roster(*entry))) {
            log("seat_released player=" + format_u64(it->first) + " member=" + format_u64(it->second));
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

void SeatLobby::client_tick(PeerSender& sender, std::int64_t now_ns,
                            const std::vector<LobbyRosterEntry>& own_roster) {
    if (bound_world_.empty() || bound_world_ != local_world_) {
        // Also when a clearing failed before: the file may still name the member.
        if (assigned_member_ != 0 || written_assignment_) publish_assignment(0);
        phase_ = bound_world_.empty() ? kPhaseWaitingWorld : kPhaseWorldMismatch;
        assigned_member_ = 0;
        pending_command_ = 0;
        return;
    }
    if (pending_command_ != 0 && command_sent_within(now_ns, kLobbyAnswerWaitNs)) return;

    if (assigned_member_ != 0) {
        const auto lost = exchange::parse_seat_lost(read_run_file(run_dir_, names::kNativeStatus));
        if (lost && lost->member == assigned_member_) {
            phase_ = kPhaseWaitingReplacement;
            if (!sender.session_established()) return;
            const auto sequence = command_counter_ + 1;
            const std::string text = std::string(kReleaseWord) + '\t' + local_world_ + '\t' +
                                     format_u64(lost->member) + '\t' + format_u64(lost->missing);
            if (sender.send_command(sequence, lost->member, text)) {
                command_counter_ = sequence;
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
            if (owner_shown || command_sent_within(now_ns, kLobbyOwnerGraceNs)) {
                publish_assignment(assigned_member_);  // retries a write that failed
                return;
            }
        }
        assigned_member_ = 0;
    }
    publish_assignment(0);

    const bool join_due = !last_command_time_ns_ || now_ns - *last_command_time_ns_ > kLobbyJoinIntervalNs;
    if (!sender.session_established() || !join_due) return;
    std::string text = std::string(kJoinWord) + '\t' + local_world_ + '\t' + format_u64(preferred_member_);
    for (const auto& entry : own_roster) {
        if (!entry.available || !playable_age(entry.age) || entry.character == 0 ||
            entry.member == released_member_) {
            continue;
        }
        text += '\t';
        text += candidate_token(entry.member, entry.age, entry.variant);
    }
    const auto sequence = command_counter_ + 1;
    if (!sender.send_command(sequence, 0, text)) return;
    command_counter_ = sequence;
    pending_command_ = sequence;
    last_command_time_ns_ = now_ns;
    if (phase_ != kPhaseClanFull && phase_ != kPhaseWaitingMemberSync &&
        phase_ != kPhaseWaitingReplacement) {
        phase_ = kPhaseReserving;
    }
}

bool SeatLobby::command_sent_within(std::int64_t now_ns, std::int64_t interval_ns) const {
    return last_command_time_ns_ && now_ns - *last_command_time_ns_ < interval_ns;
}

// ---- host: commands ---------------------------------------------------------------------------

void SeatLobby::handle_command(PeerSender& sender, std::uint32_t player, std::uint64_t sequence,
                               std::uint64_t member, std::string_view text) {
    if (!enabled_ || !host_) return;
    const auto tokens = split_whitespace(text);
    std::string result(kPhaseWaitingWorld);
    if (!tokens.empty() && tokens[0] == kReleaseWord) {
        result = answer_release(player, member, tokens);
    } else if (!tokens.empty() && tokens[0] == kJoinWord) {
        result = answer_join(player, tokens);
    }
    sender.complete_command(player, sequence, result);
}

std::string SeatLobby::answer_release(std::uint32_t player, std::uint64_t frame_member,
                                      const std::vector<std::string_view>& tokens) {
    if (tokens.size() != 4 || bound_world_.empty() || tokens[1] != bound_world_ || player == 1) {
        return std::string(kPhaseWaitingWorld);
    }
    const auto member = parse_u32(tokens[2]);
    const auto missing = parse_u32(tokens[3]);
    if (!member || *member == 0 || *member != frame_member || !missing || *missing > 1) {
        return std::string(kPhaseWaitingWorld);
    }
    if (seat_of(player) == *member) {
        if (*missing == 1) remember_vanished(player, *member);
        last_assignment_.erase(player);
        unseat(player);
    }
    return std::string(kPhaseWaitingReplacement);
}

std::string SeatLobby::answer_join(std::uint32_t player, const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 3) return std::string(kPhaseWaitingWorld);
    const auto number = parse_u32(tokens[2]);
    if (!number) return std::string(kPhaseWaitingWorld);
    std::set<std::string_view> candidates;
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        if (tokens[i].size() > kLobbyCandidateTokenMax) return std::string(kPhaseWaitingWorld);
        if (!candidates.contains(tokens[i]) && candidates.size() == kLobbyCandidateLimit) {
            return std::string(kPhaseWaitingWorld);
        }
        candidates.insert(tokens[i]);
    }
    if (bound_world_.empty()) return std::string(kPhaseWaitingWorld);
    if (tokens[1] != bound_world_) return std::string(kPhaseWorldMismatch);

    std::uint32_t chosen = seat_of(player).value_or(0);
    if (chosen == 0) {
        const auto last = last_assignment_.find(player);
        const std::uint32_t preference = last != last_assignment_.end() ? last->second : *number;
        const auto bots = exchange::parse_bot_exclusions(read_run_file(run_dir_, names::kBots));
        bool eligible_seen = false;
        bool chosen_live = false;
        for (const auto& entry : roster_) {
            if (!eligible_for(player, entry, bots)) continue;
            eligible_seen = true;
            if (!candidates.contains(candidate_token(entry.member, entry.age, entry.variant))) continue;
            const bool live = entry.character != 0;
            if (chosen == 0 || entry.member == preference || (live && !chosen_live)) {
                chosen = entry.member;
                chosen_live = live;
            }
            if (entry.member == preference) break;
        }
        if (chosen == 0) {
            return std::string(eligible_seen ? kPhaseWaitingMemberSync : kPhaseClanFull);
        }
    }
    seat(player, chosen);
    if (last_assignment_.contains(player) || last_assignment_.size() < kLobbyRememberedPlayerLimit) {
        last_assignment_[player] = chosen;
    }
    changed_ = true;
    return std::string(kAssignedWord) + '\t' + bound_world_ + '\t' + format_u64(chosen);
}

void SeatLobby::remember_vanished(std::uint32_t player, std::uint32_t member) {
    const auto it = vanished_members_.find(player);
    if (it == vanished_members_.end()) {
        if (vanished_members_.size() < kLobbyRememberedPlayerLimit) vanished_members_[player] = {member};
    } else if (it->second.size() < exchange::kClanRosterLimit) {
        it->second.insert(member);
    }
}

bool SeatLobby::eligible_for(std::uint32_t player, const LobbyRosterEntry& entry,
                             const std::vector<std::uint32_t>& bots) const {
    if (!seatable_by_roster(entry) || lost_members_.contains(entry.member)) return false;
    for (const auto& [seated_player, seated_member] : seats_) {
        if (seated_member == entry.member && seated_player != player) return false;
    }
    const auto vanished = vanished_members_.find(player);
    if (vanished != vanished_members_.end() && vanished->second.contains(entry.member)) return false;
    return std::find(bots.begin(), bots.end(), entry.member) == bots.end();
}

// ---- client: results and snapshots ------------------------------------------------------------

void SeatLobby::handle_result(std::uint64_t sequence, std::string_view text) {
    if (!enabled_ || host_ || pending_command_ == 0 || sequence != pending_command_) return;
    pending_command_ = 0;
    const auto tokens = split_whitespace(text);
    if (!tokens.empty() && tokens[0] == kAssignedWord) {
        const auto member = tokens.size() == 3 ? parse_u32(tokens[2]) : std::nullopt;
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
    std::sort(roster.begin(), roster.end(),
              [](const LobbyRosterEntry& a, const LobbyRosterEntry& b) { return a.member < b.member; });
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
    command_counter_ = last_command_sequence;
    pending_command_ = 0;
    assigned_member_ = 0;
    released_member_ = 0;
    phase_ = kPhaseWaitingWorld;
    last_command_time_ns_.reset();
    if (enabled_) publish_assignment(0);
}

// ---- host: players ----------------------------------------------------------------------------

void SeatLobby::set_name(std::uint32_t player, std::string_view name) {
    store_name(player, name, kLobbyNameTableLimit);
    changed_ = true;
}

void SeatLobby::store_name(std::uint32_t player, std::string_view name, std::size_t limit) {
    if (!acceptable_name(name)) return;
    if (!names_.contains(player) && names_.size() >= limit) return;
    names_[player] = std::string(name);
}

void SeatLobby::remove_player(std::uint32_t player) {
    unseat(player);
    names_.erase(player);
    changed_ = true;
}

void SeatLobby::report_lost_member(std::uint32_t member) {
    if (member == 0 || lost_members_.contains(member)) return;
    if (lost_members_.size() < kLobbyLostMemberLimit) lost_members_.insert(member);
    std::erase_if(last_assignment_, [member](const auto& item) { return item.second == member; });
    for (auto it = seats_.begin(); it != seats_.end();) {
        if (it->first != 1 && it->second == member) {
            log("seat_released player=" + format_u64(it->first) + " member=" + format_u64(member));
            it = seats_.erase(it);
        } else {
            ++it;
        }
    }
    changed_ = true;
}

std::optional<std::uint32_t> SeatLobby::seat_of(std::uint32_t player) const {
    const auto it = seats_.find(player);
    if (it == seats_.end()) return std::nullopt;
    return it->second;
}

void SeatLobby::seat(std::uint32_t player, std::uint32_t member) {
    if (seat_of(player) == member) return;
    seats_[player] = member;
    log("seat_assigned player=" + format_u64(player) + " member=" + format_u64(member));
}

void SeatLobby::unseat(std::uint32_t player) {
    const auto it = seats_.find(player);
    if (it == seats_.end()) return;
    log("seat_released player=" + format_u64(player) + " member=" + format_u64(it->second));
    seats_.erase(it);
    changed_ = true;
}

std::uint32_t SeatLobby::owner_of(const LobbyRosterEntry& entry) const {
    if (!host_) return entry.current_or_owner;
    for (const auto& [player, member] : seats_) {
        if (member == entry.member) return player;
    }
    return 0;
}

// ---- publishing -------------------------------------------------------------------------------

void SeatLobby::write_snapshot(std::string& text) const {
    if (!enabled_ || !host_) return;
    text += "lobby\t";
    text += bound_world_;
    text += '\n';
    for (const auto& entry : roster_) {
        text += "member\t" + format_u64(entry.member) + (entry.character != 0 ? "\t1\t" : "\t0\t") +
                format_u64(owner_of(entry)) + '\t' + format_u64(entry.age) + '\t' +
                format_u64(entry.variant) + '\n';
    }
    for (const auto& [player, name] : names_) {
        if (!seats_.contains(player)) continue;
        text += "name\t" + format_u64(player) + '\t' + name + '\n';
    }
}

std::string SeatLobby::json_text() const {
    std::vector<LobbyJsonMember> members;
    members.reserve(roster_.size());
    for (const auto& entry : roster_) {
        members.push_back({entry.member, entry.age, entry.character != 0, owner_of(entry)});
    }
    return format_network_lobby_json(phase_, assigned_member_, members);
}

void SeatLobby::write_json() const {
    if (!enabled_) return;
    auto text = json_text();
    if (written_json_ == text) return;
    if (exchange::atomic_replace(run_dir_ / names::kNetworkLobby, text, exchange::kBridgeTempSuffix)) {
        written_json_ = std::move(text);
    }
}

void SeatLobby::publish_assignment(std::uint32_t member) const {
    auto text = exchange::format_assigned_member(member);
    if (written_assignment_ == text) return;
    if (exchange::atomic_replace(run_dir_ / names::kAssignedMember, text, exchange::kBridgeTempSuffix)) {
        written_assignment_ = std::move(text);
    }
}

void SeatLobby::write_empty_assignment() const {
    if (!enabled_ || host_) return;
    written_assignment_.reset();  // at stop the file is written whatever was written before
    publish_assignment(0);
}

// ---- checks and queries -----------------------------------------------------------------------

bool SeatLobby::seat_check(std::uint32_t player, std::uint64_t member) const {
    if (!enabled_) return true;
    if (host_) {
        const auto seated = seat_of(player);
        return seated && *seated == member;
    }
    return phase_ == kPhaseAssigned && assigned_member_ != 0 && member == assigned_member_;
}

bool SeatLobby::world_check() const {
    return enabled_ && !bound_world_.empty() && bound_world_ == local_world_;
}

bool SeatLobby::take_changed() {
    return std::exchange(changed_, false);
}

std::optional<std::string> SeatLobby::name_of(std::uint32_t player) const {
    const auto it = names_.find(player);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

std::vector<LobbyMemberOwner> SeatLobby::member_owners() const {
    std::vector<LobbyMemberOwner> owners;
    owners.reserve(roster_.size());
    for (const auto& entry : roster_) owners.push_back({entry.member, owner_of(entry)});
    return owners;
}

void SeatLobby::log(const std::string& line) const {
    if (log_ != nullptr) log_->write(line);
}

}  // namespace tirramund::bridge
