#pragma once
// The local capture state: the body the adapter last read as the one the player plays (0 when
// forgotten), and what the capture detours compare with: its mesh, the mesh's animation instance and
// the local member, recorded every full cycle. Nameplates draw only while the body is known. Every
// loss of the local body forgets all of it at once (assign a fresh LocalCapture).

#include <cstdint>
#include <optional>

#include "exchange/pose_line.hpp"

namespace tirramund::native {

struct LocalCapture {
    std::uintptr_t body = 0;
    std::uintptr_t mesh = 0;
    std::uintptr_t animation_instance = 0;
    std::uint32_t member = 0;
    // The latest accepted animation sample; published as the pose line's visual-state extension.
    std::optional<exchange::PoseExtension> animation_sample;
    // Adapter clock; bone capture waits until then.
    std::int64_t next_bone_capture_ns = 0;
};

}  // namespace tirramund::native
