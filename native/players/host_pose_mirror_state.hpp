#pragma once
// What the spectator mirror keeps: the body it moves, and its interpolation toward the host's newest
// pose (the host pose sequence itself is a counter of the status text).

#include <cstdint>

#include "native/players/remote_entry.hpp"

namespace tirramund::native {

struct SpectatorMirror {
    std::uintptr_t body = 0;
    std::uintptr_t mesh = 0;
    bool has_host_pose = false;
    std::int64_t last_host_pose_ns = 0;
    Interpolation motion;
};

}  // namespace tirramund::native
