// Each pass's pickup of the game's local files (world, meteor sites, clock, native activity,
// presentation, avatar, pose) and the own pose sent. The files are read through the run-file
// cache: a file that did not change is not opened again, and reads as it did.

#include "bridge/loop/main_loop.hpp"

#include <string>

#include "bridge/transport/session_transport.hpp"
#include "exchange/bone_snapshot.hpp"
#include "exchange/file_names.hpp"
#include "exchange/native_status.hpp"
#include "exchange/run_files.hpp"

namespace tirramund::bridge {
namespace names = exchange::file_names;

// The order matters: the lobby ticks first, so the world and seats read further down are those of
// this pass, and native activity is settled only after the meteor and clock files. The host's
// meteor sites and the clock are picked up only with the lobby enabled, while the avatar and pose
// are read either way.
void MainLoop::local_pickup(std::int64_t now_ns) {
    lobby_->tick(*transport_, now_ns);
    // host_world_ holds the last world announced, so the presentation hears of each change once, a
    // change to no world included.
    if (host_ && lobby_->bound_world() != host_world_) {
        host_world_ = lobby_->bound_world();
        presentation_->host_world_changed();
    }
    if (host_ && lobby_->enabled() && !lobby_->bound_world().empty() &&
        meteor_timer_.due(now_ns, kMeteorPickupIntervalNs)) {
        pick_up_meteor_sites(now_ns);
    }
    if (lobby_->enabled()) pick_up_clock(now_ns);
    pick_up_native_activity(now_ns);
    presentation_->send_pass(*transport_, *lobby_);
    pick_up_avatar();
    pick_up_pose(now_ns);
}

// Merges the file into meteor_sites_ instead of replacing it: a site that is missing from a later
// read stays held, and only a change of world empties the table.
void MainLoop::pick_up_meteor_sites(std::int64_t) {
    const std::string world = lobby_->bound_world();
    if (world != meteor_world_) {
        meteor_sites_.clear();
        meteor_world_ = world;
    }
    const exchange::MeteorSites read =
        exchange::parse_meteor_sites(run_files_.read(names::kLocalMeteorSites));
    for (const auto& [id, state] : read) {
        const auto held = meteor_sites_.find(id);
        if (held != meteor_sites_.end() && held->second == state) continue;
        // The cap turns away new ids only. A site already held still takes its new state when the
        // table is full.
        if (held == meteor_sites_.end() && meteor_sites_.size() >= exchange::kMeteorSitesMaxCount) continue;
        meteor_sites_[id] = state;
        changed_ = true;
    }
}

// Both roles take in the local clock line; what follows the role check is the client's sleep
// request to the host.
void MainLoop::pick_up_clock(std::int64_t now_ns) {
    if (host_) clock_sleep_.seats_seen(lobby_->seats());
    const std::string& raw = run_files_.read(names::kLocalClock);
    if (const std::optional<exchange::ClockLine> line = exchange::parse_clock_line(raw)) {
        if (clock_sleep_.take_local(*line, raw, host_, now_ns, last_snapshot_ns_)) changed_ = true;
    }
    if (host_ || !transport_->session_established()) return;
    const std::optional<StoredClock>& local = clock_sleep_.local();
    if (!local || !lobby_->seat_check(transport_->own_player(), local->line.member)) return;
    const std::optional<std::string> request = clock_sleep_.sleep_request_due(now_ns);
    if (!request) return;
    // The request is noted as sent only when the transport took it, so a refused send is not
    // mistaken for a made one.
    if (transport_->send_command(lobby_->next_command_sequence(), local->line.member, *request)) {
        clock_sleep_.sleep_request_sent(now_ns);
    }
}

// Text that is still in the cache counts as seen on every pass. An empty read keeps the previous
// answer until kNativeQuietNs has passed since the last non-empty one, so a short gap in the file
// does not switch activity off; if no status was ever seen, the answer is inactive at once.
void MainLoop::pick_up_native_activity(std::int64_t now_ns) {
    const std::string& status = run_files_.read(names::kNativeStatus);
    if (!status.empty()) {
        native_seen_ns_ = now_ns;
        native_active_ = exchange::native_status_is_active(status);
    } else if (!native_seen_ns_ || now_ns - *native_seen_ns_ > kNativeQuietNs) {
        native_active_ = false;
    }
    presentation_->set_native_active(native_active_);
}

void MainLoop::pick_up_avatar() {
    // The offset is fixed at the first send, so nothing is tried before the welcome gave its values.
    if (!transport_->session_established()) return;
    const std::string& raw = run_files_.read(names::kLocalAvatar);
    if (raw.empty()) return;
    // The span looks straight into the cache's string without a copy, so the avatar file must not
    // be read again before the send below is done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    const std::optional<exchange::BoneSnapshot> blob = exchange::decode_bone_snapshot(bytes);
    // Sequences are compared in the file's own numbering. The cache gives the same text on each
    // pass, and this is what keeps one avatar from being sent again and again.
    if (!blob || blob->sequence <= last_sent_avatar_sequence_) return;
    if (!lobby_->seat_check(transport_->own_player(), blob->member)) return;
    const std::uint64_t shifted = avatar_offset_.shift(blob->sequence);
    const exchange::Bytes resequenced = exchange::resequence_bone_snapshot(bytes, shifted);
    if (resequenced.empty()) return;
    if (transport_->send_avatar(shifted, blob->member, resequenced, transport_->own_player(),
                                pickup_timer_.slot_ns())) {
        // Stores the unshifted sequence, and only after a successful send; a refused avatar is
        // therefore tried again on the next pass.
        last_sent_avatar_sequence_ = blob->sequence;
    }
}

// The same text may come back on many passes. LocalPoseState::take refuses a sequence it already
// holds, so an idle sample is counted once and not once per pass.
void MainLoop::pick_up_pose(std::int64_t now_ns) {
    const std::optional<exchange::PoseLine> pose =
        exchange::parse_pose_line(run_files_.read(names::kLocalPose));
    if (!pose) return;
    bool idle = false;
    if (local_pose_.take(*pose, now_ns, idle) && idle) ++counters_.idle_samples_suppressed;
}

void MainLoop::send_own_pose(std::int64_t now_ns) {
    if (!transport_->session_established()) return;
    const std::optional<exchange::PoseLine>& latest = local_pose_.latest();
    if (!latest || !lobby_->seat_check(transport_->own_player(), latest->member)) return;
    if (!local_pose_.send_due(now_ns)) return;
    // The offset goes on a copy because the held sample must keep the file's numbering, which take
    // and send_due compare. With an offset of 100, sample 12 travels as 112 while the last sent
    // sequence becomes 12.
    exchange::PoseLine copy = *latest;
    copy.sequence += movement_offset_;
    const std::string payload = exchange::format_pose_line(copy, exchange::kBridgePoseDigits);
    if (payload.empty()) return;
    // Gated on the pickup's slot: the gate then keeps the pickup's cadence instead of refusing a
    // pose picked up on time after one picked up a few milliseconds late.
    if (!transport_->send_movement(copy.sequence, copy.member, payload, transport_->own_player(), true,
                                   pickup_timer_.slot_ns())) {
        // Leaving before mark_sent keeps the sample due, so the next pass tries it again, or a
        // newer one if it has arrived.
        return;
    }
    local_pose_.mark_sent(now_ns);
    ++counters_.sent;
    // The host keeps its own pose in the table as player 1, with the sequence that was sent. It is
    // not marked for forwarding, since it has just gone out.
    if (host_) remote_poses_[1] = RemotePoseEntry{copy, false};
}

}  // namespace tirramund::bridge
