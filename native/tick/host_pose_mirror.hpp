#pragma once
// The spectator mirror: a spectator plays the host's member, and its own body follows the host's
// poses with a puppet's interpolation but without leases.

#include <cstdint>
#include <vector>

#include "exchange/remote_poses.hpp"
#include "native/game/actor_pose.hpp"
#include "native/session/adapter_session.hpp"

namespace tirramund::native {

// The mirror follows the host's poses only while they keep coming (3 s).
inline constexpr std::int64_t kSpectatorPoseFreshNs = 3'000'000'000;

// Full cycle: takes the newest host poses of the local member.
void spectator_pose_step(AdapterSession& session, std::uint32_t local_member, std::uintptr_t body,
                         const ActorPose& body_pose, const std::vector<exchange::RemotePose>& records,
                         std::int64_t now_ns);
// Every frame: moves the body while host poses are fresh and the player still plays that body.
void spectator_mirror_upkeep(AdapterSession& session, std::int64_t now_ns);

}  // namespace tirramund::native
