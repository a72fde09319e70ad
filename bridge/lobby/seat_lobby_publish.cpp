// What the lobby publishes: its snapshot lines, network-lobby.json and assigned-member.txt.

#include "bridge/lobby/seat_lobby.hpp"

#include <utility>

#include "bridge/lobby/lobby_json.hpp"
#include "bridge/status/write_failure_reporter.hpp"
#include "exchange/assigned_member.hpp"
#include "exchange/file_names.hpp"
#include "exchange/run_files.hpp"
#include "exchange/text_fields.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;
using exchange::format_u64;

// ---- publishing -------------------------------------------------------------------------------

void SeatLobby::write_snapshot(std::string& text) const {
    // Appends nothing on a client, so lobby lines enter a snapshot only on the host.
    if (!enabled_ || !host_) return;
    text += "lobby\t";
    text += bound_world_;
    text += '\n';
    for (const auto& entry : roster_) {
        // A member 7 with a character, played by player 2, age 30, variant 1 becomes "member 7 1 2
        // 30 1" with tabs between the fields. The character itself is reduced to that 1 or 0.
        text += "member\t" + format_u64(entry.member) + (entry.character != 0 ? "\t1\t" : "\t0\t") +
                format_u64(owner_of(entry)) + '\t' + format_u64(entry.age) + '\t' +
                format_u64(entry.variant) + '\n';
    }
    for (const auto& [player, name] : names_) {
        // A name can be held for a player without a seat; it stays in names_ but is left out of
        // the snapshot.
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
    // Compares with the last text that reached the file, so calling this repeatedly costs no disk
    // write while nothing changes.
    if (written_json_ == text) return;
    // The text is remembered only after a successful replace; after a failure the next call still
    // sees a difference and tries again.
    if (replace_run_file(write_failures_, run_dir_ / names::kNetworkLobby, text)) {
        written_json_ = std::move(text);
    }
}

void SeatLobby::publish_assignment(std::uint32_t member) const {
    auto text = exchange::format_assigned_member(member);
    if (written_assignment_ == text) return;
    if (replace_run_file(write_failures_, run_dir_ / names::kAssignedMember, text)) {
        written_assignment_ = std::move(text);
    }
}

void SeatLobby::write_empty_assignment() const {
    if (!enabled_ || host_) return;
    written_assignment_.reset();  // at stop the file is written whatever was written before
    publish_assignment(0);
}

}  // namespace tirramund::bridge
