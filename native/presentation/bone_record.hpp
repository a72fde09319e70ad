#pragma once
// What the bone replay keeps for one mesh: a puppet's (in its remote entry) or, in spectator mode,
// the local body's while it mirrors the host. The latest snapshot is blended in from the pose the mesh
// showed when it arrived.

#include <cstdint>
#include <vector>

#include "exchange/bone_snapshot.hpp"

namespace tirramund::native {

struct BoneRecord {
    std::uintptr_t mesh = 0;
    // The latest snapshot (its sequence is its capture time), empty bones until one arrived.
    exchange::BoneSnapshot latest;
    std::int64_t arrival_ns = 0;  // adapter clock
    // What the mesh showed when the latest snapshot arrived.
    std::vector<exchange::Bone> previous_bones;
    exchange::ComponentTransform previous_component;
    // Spectator record: the body, and the component transform to give back when mirroring pauses.
    std::uintptr_t body = 0;
    bool saved = false;
    exchange::ComponentTransform saved_component;
    // Replay results: the bones last written, and what reading them back found.
    std::vector<exchange::Bone> written;
    std::uint64_t applications = 0;
    std::uint64_t refusals = 0;
    float largest_difference = 0;  // translation, after the last application
};

}  // namespace tirramund::native
