// SeatLobby's shared frame: construction, the tick that reads the roster and hands it to the
// host or client side (seat_lobby_host.cpp, seat_lobby_client.cpp), the host's players and seats,
// and the checks and queries the loop asks.

#include "bridge/lobby/seat_lobby.hpp"

#include <utility>

#include "bridge/lobby/roster_rules.hpp"
#include "bridge/status/bridge_log.hpp"
#include "exchange/assigned_member.hpp"
#include "exchange/clan_roster.hpp"
#include "exchange/file_names.hpp"
#include "exchange/text_fields.hpp"
#include "exchange/unicode.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;
using exchange::format_u64;
using namespace lobby_rules;

namespace {

// Roster entries in the host's own terms: current_or_owner is 1 for the host's own member.
std::vector<LobbyRosterEntry> host_roster_from(const std::vector<exchange::ClanRecord>& records) {
    // Keeps the order of the records. find_entry searches the host's roster by halves, so that
    // order must be ascending by member.
    std::vector<LobbyRosterEntry> roster;
    roster.reserve(records.size());
    for (const auto& record : records) {
        roster.push_back({record.member, record.character, record.current ? 1u : 0u, record.age,
                          record.variant, record.available});
    }
    return roster;
}

}  // namespace

SeatLobby::SeatLobby(std::filesystem::path run_dir, bool enabled, bool host, BridgeLog* log,
                     WriteFailureReporter* write_failures)
    : run_dir_(std::move(run_dir)), enabled_(enabled), host_(host), log_(log), write_failures_(write_failures) {}

bool SeatLobby::acceptable_name(std::string_view name) {
    if (name.empty() || name.size() > kLobbyNameMaxBytes) return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below 32,
        // which would refuse every name with a non-ASCII letter.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return false;
    }
    return exchange::is_valid_utf8(name);
}

// ---- tick -------------------------------------------------------------------------------------

std::string SeatLobby::read_input(std::string_view name) const {
    return run_files_ != nullptr ? run_files_->read(name) : read_run_file(run_dir_, name);
}

void SeatLobby::tick(PeerSender& sender, std::int64_t now_ns) {
    if (!enabled_) return;
    auto records = exchange::parse_clan_roster(read_input(names::kClanRoster));
    const auto world = read_input(names::kWorldBase);
    // An empty read keeps the last world text, so the tick goes on and world_check still has
    // something to compare.
    if (!world.empty()) local_world_ = world;
    // With an empty roster nothing is ticked, so the host's seats stay as they are instead of
    // being released for want of their members.
    if (records.empty() || local_world_.empty()) return;
    auto roster = host_roster_from(records);
    if (host_) {
        host_tick(std::move(roster));
    } else {
        client_tick(sender, now_ns, roster);
    }
}

// ---- host: players ----------------------------------------------------------------------------

void SeatLobby::set_name(std::uint32_t player, std::string_view name) {
    store_name(player, name, kLobbyNameTableLimit);
    changed_ = true;
}

// A refused name leaves an earlier one in place. The limit counts new players alone, so a player
// already listed can be renamed in a full table.
void SeatLobby::store_name(std::uint32_t player, std::string_view name, std::size_t limit) {
    if (!acceptable_name(name)) return;
    if (!names_.contains(player) && names_.size() >= limit) return;
    names_[player] = std::string(name);
}

void SeatLobby::remove_player(std::uint32_t player) {
    // The last assignment and the vanished members stay remembered, so a player who joins again
    // under the same number is still steered by them.
    unseat(player);
    names_.erase(player);
    changed_ = true;
}

void SeatLobby::report_lost_member(std::uint32_t member) {
    if (member == 0 || lost_members_.contains(member)) return;
    // At the limit the member is not remembered, yet its seats are still released below. A later
    // report of it then runs through here again.
    if (lost_members_.size() < kLobbyLostMemberLimit) lost_members_.insert(member);
    // Otherwise the lost member would stay these players' preference and hide the number they send
    // with their next join.
    std::erase_if(last_assignment_, [member](const auto& item) { return item.second == member; });
    for (auto it = seats_.begin(); it != seats_.end();) {
        // Player 1 is the host's own player, whose seat follows the roster in host_tick.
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
    // A player without a seat compares unequal to any member. Whether another player holds the
    // member is not checked here; answer_join settles that through eligible_for.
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
    // The host's roster marks its own member with 1 and the rest with 0, so other owners are found
    // in the seat table. A client already has the owner from the snapshot.
    if (!host_) return entry.current_or_owner;
    for (const auto& [player, member] : seats_) {
        if (member == entry.member) return player;
    }
    return 0;
}

// ---- checks and queries -----------------------------------------------------------------------

bool SeatLobby::seat_check(std::uint32_t player, std::uint64_t member) const {
    // A disabled lobby lets every member pass here, while world_check answers false for it.
    if (!enabled_) return true;
    if (host_) {
        const auto seated = seat_of(player);
        // The seat is widened to 64 bits and the given member is not cut down: 4294967313 does not
        // pass for 17, though their low 32 bits are equal.
        return seated && *seated == member;
    }
    return phase_ == kPhaseAssigned && assigned_member_ != 0 && member == assigned_member_;
}

bool SeatLobby::world_check() const {
    // Both worlds start out empty, so equality alone would pass before any world is bound.
    return enabled_ && !bound_world_.empty() && bound_world_ == local_world_;
}

bool SeatLobby::take_changed() {
    // Reading clears the flag, so a second caller would miss the change.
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
