#pragma once
// The local pose line the tick publishes for local-pose.tsv.

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/pose_line.hpp"

#include "native/game/actor_pose.hpp"

namespace tirramund::native {

// The pose line: sequence, member, location, rotation, reserved 0, the animation sample as its
// visual-state extension when there is one, with 9 significant digits, then a line feed. Empty when
// the pose cannot be written as a valid line.
std::string local_pose_text(std::uint64_t sequence, std::uint32_t member, const ActorPose& pose,
                            const std::optional<exchange::PoseExtension>& animation_sample);

}  // namespace tirramund::native
