#pragma once
// The local body (what the local capture knows the player plays) and the local pose line the tick
// publishes for local-pose.tsv.

#include <cstdint>
#include <string>

#include "native/actor_pose.hpp"

namespace tirramund::native {

// The body the adapter last read as the local one; 0 when forgotten. Nameplates need it.
std::uintptr_t local_body();
void remember_local_body(std::uintptr_t body);
// Forgets the local body and its capture state (Part of every loss of the local body).
void forget_local_body();

// The pose line: sequence, member, location, rotation, reserved 0, with 9 significant digits, then
// a line feed. Empty when the pose cannot be written as a valid line.
std::string local_pose_text(std::uint64_t sequence, std::uint32_t member, const ActorPose& pose);

}  // namespace tirramund::native
