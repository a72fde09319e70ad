// Host: forwarding clients' poses and avatars to the others, and publishing the snapshot.

#include "bridge/loop/main_loop.hpp"

#include <string>

#include "bridge/loop/loop_snapshot.hpp"
#include "bridge/transport/session_transport.hpp"

namespace tirramund::bridge {

// Seats are checked again here because they may have changed since the event was received. Poses
// are pruned before they are forwarded and before the snapshot is built, so neither carries a
// player who lost the seat.
void MainLoop::host_relay(std::int64_t now_ns) {
    for (auto it = pending_avatars_.begin(); it != pending_avatars_.end();) {
        const TransportEvent& avatar = it->second;
        if (!lobby_->seat_check(it->first, avatar.member)) {
            it = pending_avatars_.erase(it);
            continue;
        }
        // Due on the sender's cadence, like the own avatar on the pickup's slots.
        const std::optional<std::int64_t> due = relay_cadences_[it->first].avatar.take(now_ns);
        // An avatar that is not due or not accepted stays queued, and network_busy keeps the waits
        // short meanwhile.
        if (due && transport_->send_avatar(avatar.sequence, avatar.member, avatar.payload, it->first, *due)) {
            ++counters_.avatar_forwarded;
            it = pending_avatars_.erase(it);
        } else {
            ++it;
        }
    }
    if (lobby_->enabled()) {
        std::erase_if(remote_poses_, [&](const auto& entry) {
            return !lobby_->seat_check(entry.first, entry.second.pose.member);
        });
        presentation_->prune_by_seat_check(*lobby_);
        if (lobby_->take_changed()) changed_ = true;
    }
    // Must precede publish_snapshot, which sends this count and skips a session of one.
    participants_ = transport_->participants();
    for (auto& [player, entry] : remote_poses_) {
        if (player == 1 || !entry.forward) continue;
        const std::optional<std::int64_t> due = relay_cadences_[player].movement.take(now_ns);
        if (!due) continue;
        const std::string payload = exchange::format_pose_line(entry.pose, exchange::kBridgePoseDigits);
        if (transport_->send_movement(entry.pose.sequence, entry.pose.member, payload, player, false, *due)) {
            // Cleared only after an accepted send, so a refused pose is tried again at a later
            // slot.
            entry.forward = false;
            ++counters_.movement_forwarded;
        }
    }
    publish_snapshot(now_ns);
}

void MainLoop::publish_snapshot(std::int64_t now_ns) {
    const bool clock_fresh = lobby_->enabled() && clock_sleep_.local_fresh(now_ns);
    const std::int64_t interval = clock_fresh ? kSnapshotClockIntervalNs : kSnapshotIntervalNs;
    // With a fresh clock, a snapshot at 10.0 s is followed by one at 11.0 s, otherwise at 15.0 s;
    // a change skips the wait.
    if (!changed_ && now_ns - last_snapshot_ns_ < interval) return;
    // Nobody to tell: the next joiner sets the changed flag and gets a fresh one at once.
    if (participants_ <= 1) return;
    std::string lobby_lines;
    if (lobby_->enabled()) lobby_->write_snapshot(lobby_lines);
    SnapshotParts parts;
    parts.participants = participants_;
    parts.poses = &remote_poses_;
    parts.lobby_lines = lobby_lines;
    parts.sites = &meteor_sites_;
    // The parts only point at the loop's own data, so the text is built before anything can change
    // it.
    if (clock_fresh) parts.clock = &clock_sleep_.local()->line;
    if (transport_->send_snapshot(++snapshot_sequence_, build_snapshot_text(parts), 0)) {
        ++counters_.snapshots_published;
    }
    // Set after a refused send too: the next attempt waits for the interval or a change.
    last_snapshot_ns_ = now_ns;
}

}  // namespace tirramund::bridge
