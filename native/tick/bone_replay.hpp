#pragma once
// Bone capture and replay. The FinalizeBoneTransform detour writes a received pose into a puppet's
// (or, in spectator mode, the local body's) editable bone array before the game finalises it, and
// after the game ran captures the local character's pose every 50 ms for local-avatar.bin. The
// full cycle's steps hand the detour the received snapshots.

#include <cstdint>

#include "native/session/adapter_session.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kBoneCapturePeriodNs = 50'000'000;
// The spectator's body mirrors the host's bones while both its pose and bones are this fresh.
inline constexpr std::int64_t kHostBonesFreshNs = 3'000'000'000;

// The received snapshots newer than a puppet's latest become its latest, blended in from what the
// puppet shows now.
void remote_bone_step(AdapterSession& session, std::int64_t now_ns);

// Spectator mode: the host's view of the local member's bones for the local body.
void spectator_bone_step(AdapterSession& session, std::uint32_t member, std::uintptr_t body, std::int64_t now_ns);

// Gives the spectator's body back the component transform it had when mirroring began.
void undo_spectator_bone_override(AdapterSession& session);

// The remote_bones_ status value: bone count, applications, refusals, largest difference.
std::string remote_bones_text(const BoneRecord& record);

}  // namespace tirramund::native
