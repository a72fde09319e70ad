/*
 * Makes the spectator's body follow the host's poses. The full cycle turns each newer pose record
 * into a motion with a source, a target and a start time, and the per-frame upkeep moves the body
 * along it. Both work on session.mirror.
 */
#include "native/tick/host_pose_mirror.hpp"

#include "native/layout/game_layout_clan.hpp"
#include "native/players/puppet_motion.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// The host is player 1.
constexpr std::uint64_t kHostPlayer = 1;

}  // namespace

void spectator_pose_step(AdapterSession& session, std::uint32_t local_member, std::uintptr_t body,
                         const ActorPose& body_pose, const std::vector<exchange::RemotePose>& records,
                         std::int64_t now_ns) {
    SpectatorMirror& m = session.mirror;
    std::uintptr_t mesh = 0;
    read_field(body, offsets::kCharacterMesh, mesh);
    // A new body or mesh drops the old motion, so the next accepted pose snaps. The sequence
    // counter lies outside the mirror and survives this.
    if (body != m.body || mesh != m.mesh) {
        m = SpectatorMirror{};
        m.body = body;
        m.mesh = mesh;
    }
    AdapterCounters& counters = session.counters;
    for (const exchange::RemotePose& record : records) {
        // Only rising sequences pass: with the counter at 7, records 7, 9, 8 leave 9 as the
        // target.
        if (record.player != kHostPlayer || record.pose.member != local_member ||
            record.pose.sequence <= counters.host_pose_sequence) {
            continue;
        }
        ActorPose target;
        for (std::size_t i = 0; i < 3; ++i) {
            target.location[i] = static_cast<float>(record.pose.location[i]);
            target.rotation[i] = static_cast<float>(record.pose.rotation[i]);
        }
        const bool snap =
            !m.has_host_pose || squared_distance(target.location, body_pose.location) > kSnapSquaredDistance;
        // With source equal to target there is no distance to interpolate, so the body jumps.
        m.motion.source = snap ? target : body_pose;
        m.motion.target = target;
        m.motion.start_ns = now_ns;
        m.motion.has_target = true;
        m.has_host_pose = true;
        counters.host_pose_sequence = record.pose.sequence;
        m.last_host_pose_ns = now_ns;
    }
}

void spectator_mirror_upkeep(AdapterSession& session, std::int64_t now_ns) {
    const SpectatorMirror& m = session.mirror;
    std::uintptr_t pawn = 0;
    // An age of exactly 3 s already counts as stale. The pawn is read again each frame because the
    // player may have changed bodies since the last full cycle.
    if (!m.has_host_pose || now_ns - m.last_host_pose_ns >= kSpectatorPoseFreshNs ||
        !read_field(session.start.game_player, offsets::kGamePlayerPawn, pawn) || pawn != m.body || pawn == 0) {
        return;
    }
    run_interpolated_move(session.game, pawn, m.motion, now_ns, session.counters.applied);
}

}  // namespace tirramund::native
