#pragma once
// A remote entry: one clan member that a remote player plays, taken from the game's control with
// three leases (clan update, AI controller tick, autonomous movement: logic, actor and movement tick)
// and moved along that player's poses. The saved game states are what restoring gives back.

#include <cstdint>
#include <map>
#include <optional>

#include "exchange/pose_line.hpp"
#include "native/game/actor_pose.hpp"
#include "native/presentation/bone_record.hpp"

namespace tirramund::native {

// The game states a lease took, saved for restoration.
struct SavedGameStates {
    bool clan_update_enabled = false;
    bool actor_tick_enabled = false;
    bool movement_tick_enabled = false;
    bool controller_tick_enabled = false;
    bool logic_enabled = false;
    bool mesh_update_saved = false;
    std::uint8_t mesh_update = 0;
    std::uintptr_t roster_flag_object = 0;  // 0 when no roster flag was saved
    std::uint8_t roster_flag = 0;
};

struct Interpolation {
    bool has_target = false;
    ActorPose source;
    ActorPose target;
    std::int64_t start_ns = 0;
};

struct RemoteEntry {
    std::uint32_t member = 0;
    std::uint64_t player = 0;
    std::uintptr_t actor = 0;
    std::uintptr_t process = 0;
    std::uintptr_t controller = 0;  // at lease time; may be 0
    std::uintptr_t movement = 0;    // at lease time; may be 0
    std::uintptr_t mesh = 0;
    std::uintptr_t animation_instance = 0;
    std::uint8_t animation_reset = 0;  // set to 2 when the animation instance changed
    std::uint64_t animation_updates = 0;  // the game's updates of the puppet's animation instance
    std::optional<exchange::PoseExtension> visual;
    std::uintptr_t audio = 0;  // the puppet's audio component, resolved by the presentation step
    BoneRecord bones;          // the puppet's bone replay (its mesh is the entry's)
    SavedGameStates saved;
    std::uint64_t last_applied_sequence = 0;
    std::int64_t last_update_ns = 0;
    Interpolation motion;
};

// Ordered by member ID (the order of lease upkeep, restoration and the status lines).
using RemoteEntries = std::map<std::uint32_t, RemoteEntry>;

struct RemotePlayers {
    RemoteEntries entries;
    // Highest sequence applied per player number.
    std::map<std::uint64_t, std::uint64_t> last_applied_by_player;
};

}  // namespace tirramund::native
