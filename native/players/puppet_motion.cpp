/*
 * Works out where a puppet stands between two poses and moves its actor there.
 * run_interpolated_move passes the pose interpolated_pose gives for now_ns to the game; neither
 * changes the Interpolation.
 */
#include "native/players/puppet_motion.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tirramund::native {

ActorPose interpolated_pose(const Interpolation& motion, std::int64_t now_ns) {
    const double elapsed = static_cast<double>(now_ns - motion.start_ns) / 1e9;
    // 25 ms after the start f is 0.25; a clock reading before the start gives 0, so the source
    // pose holds.
    const double f = std::clamp(elapsed / kInterpolationSeconds, 0.0, 1.0);
    ActorPose pose;
    for (std::size_t i = 0; i < 3; ++i) {
        const double from = motion.source.location[i];
        const double to = motion.target.location[i];
        pose.location[i] = static_cast<float>(from + (to - from) * f);
        const double angle_from = motion.source.rotation[i];
        // remainder picks the shorter turn: from 350 to 10 it gives +20, not -340. Halfway the
        // angle is 360; it is not wrapped back to 0.
        const double turn = std::remainder(static_cast<double>(motion.target.rotation[i]) - angle_from, 360.0);
        pose.rotation[i] = static_cast<float>(angle_from + turn * f);
    }
    return pose;
}

void run_interpolated_move(const GameCalls& game, std::uintptr_t actor, const Interpolation& motion,
                           std::int64_t now_ns, std::uint64_t& applied) {
    if (!motion.has_target) return;
    const ActorPose pose = interpolated_pose(motion, now_ns);
    bool moved = false;
    if (!game.move_actor(actor, pose.location, pose.rotation, moved)) {
        throw std::runtime_error("ERROR: interpolated remote transform access fault");
    }
    if (moved) applied += 1;
}

}  // namespace tirramund::native
