/*
 * Builds what the loop tells its own game about remote players, and writes a file only when its
 * text changed. The three builders work from a RemoteView and change nothing in it, leaving out
 * the own player throughout. With the lobby enabled, the host goes by its seats, while a client
 * needs the host's world before it names owners or nameplates.
 */
#include "bridge/loop/remote_files.hpp"

#include "exchange/remote_poses.hpp"
#include "exchange/run_files.hpp"

namespace tirramund::bridge {

ChangedFile::Result ChangedFile::write_if_changed(std::string_view content) {
    if (last_written_ && *last_written_ == content) return Result::unchanged;
    const bool written = exchange::atomic_replace(path_, content, exchange::kBridgeTempSuffix, last_error_);
    if (failures_ != nullptr) failures_->note(path_.filename().string(), written ? platform::FileError::none : last_error_);
    if (!written) return Result::failed;
    // Remembered only after success, so the same text is tried again after a failure instead of
    // passing as unchanged.
    last_written_ = std::string(content);
    return Result::written;
}

std::string remote_poses_text(const RemoteView& view) {
    std::vector<exchange::RemotePose> shown;
    const bool lobby_client = !view.host && view.lobby->enabled();
    const bool assigned = lobby_client && view.lobby->phase() == "assigned";
    const bool host_visible = lobby_client && view.established && view.lobby->world_check();
    for (const auto& [player, entry] : *view.poses) {
        if (player == view.own_player) continue;
        // For example, client 3 without an assigned seat holds poses of players 1 and 2: player 1
        // is shown if host_visible is true, player 2 is left out. A host, or a client without the
        // lobby, skips this test.
        if (lobby_client && !assigned && !(player == 1 && host_visible)) continue;
        shown.push_back({player, entry.pose});
    }
    return exchange::format_remote_poses(shown);
}

std::vector<std::uint32_t> remote_owner_members(const RemoteView& view) {
    std::vector<std::uint32_t> members;
    if (!view.established) return members;
    if (view.lobby->enabled()) {
        if (view.host) {
            for (const auto& [player, member] : view.lobby->seats()) {
                if (player != view.own_player) members.push_back(member);
            }
        } else if (view.lobby->world_check()) {
            for (const LobbyMemberOwner& entry : view.lobby->member_owners()) {
                // Owner 0 stands for no player here, so such a member is not reported as remotely
                // controlled.
                if (entry.owner != 0 && entry.owner != view.own_player) members.push_back(entry.member);
            }
        }
        return members;
    }
    for (const auto& [player, entry] : *view.poses) {
        // Without the lobby, the poses themselves tell who controls what. The bound keeps the
        // narrowing from turning one member into another: 4294967297 would become 1.
        if (player != view.own_player && entry.pose.member <= UINT32_MAX) {
            members.push_back(static_cast<std::uint32_t>(entry.pose.member));
        }
    }
    return members;
}

std::vector<exchange::Nameplate> remote_nameplate_entries(const RemoteView& view) {
    std::vector<exchange::Nameplate> entries;
    if (!view.established || !view.lobby->enabled()) return entries;
    if (view.host) {
        for (const auto& [player, member] : view.lobby->seats()) {
            if (player == view.own_player) continue;
            // A player whose name is not known gets no entry at all, rather than an empty
            // nameplate.
            if (auto name = view.lobby->name_of(player)) entries.push_back({member, std::move(*name)});
        }
    } else if (view.lobby->world_check()) {
        for (const LobbyMemberOwner& entry : view.lobby->member_owners()) {
            if (entry.owner == 0 || entry.owner == view.own_player) continue;
            if (auto name = view.lobby->name_of(entry.owner)) entries.push_back({entry.member, std::move(*name)});
        }
    }
    return entries;
}

}  // namespace tirramund::bridge
