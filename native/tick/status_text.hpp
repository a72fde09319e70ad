#pragma once
// The status text of the active phase (the adapter's multi-line key=value text), composed once per
// full cycle. The camera lines (camera_body_match, camera_distance) appear only when the camera's
// view target can be read; the module knows no field of it, so they are never written.

#include <cstdint>
#include <string>

#include "native/game/actor_pose.hpp"
#include "native/session/adapter_session.hpp"

namespace tirramund::native {

struct ActiveStatusInput {
    std::uint32_t local_member = 0;
    std::uintptr_t clan = 0;
    std::uintptr_t game_player = 0;
    std::uintptr_t local_actor = 0;
    ActorPose pose;
    std::string bot_lines;  // each beginning with a line feed; after the position line
};

std::string active_status_text(const AdapterSession& session, const ActiveStatusInput& input, std::int64_t now_ns);

// The spectator's active status text.
std::string spectator_status_text(const AdapterSession& session, std::uint32_t local_member, const ActorPose& pose);

}  // namespace tirramund::native
