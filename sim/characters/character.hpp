#pragma once
// Characters of the stand-in: an actor with a root (scene) component, a skeletal mesh component with
// its mesh asset, a movement component and a custom-animation holder, laid out at the offsets the
// module reads; plus the game functions that move them, switch their tick and logic, convert their
// rotation and report their bounds. Moving an actor moves its root component; the location and
// rotation the module reads are the root component's world transform.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/image/object_arena.hpp"
#include "sim/world/rotation.hpp"

namespace tirramund::sim {

// Every stand-in actor (characters and controllers) is this large; stand-in-only fields lie above
// every offset the module reads.
inline constexpr std::size_t kActorObjectSize = 4096;
inline constexpr std::size_t kActorTickEnabled = 3840;        // u8: the actor's primary tick runs
inline constexpr std::size_t kCharacterBoundsExtent = 3848;   // three floats: half size of its bounds
inline constexpr std::size_t kCharacterOwnController = 3864;  // pointer: its AI controller
inline constexpr std::size_t kCharacterWander = 3872;         // two floats: AI walking velocity (units/s)
// Components.
inline constexpr std::size_t kComponentObjectSize = 2048;
inline constexpr std::size_t kComponentTickEnabled = 2000;    // u8
// Custom animation holder and its state.
inline constexpr std::size_t kCustomAnimationHolderSize = 5664;
inline constexpr std::size_t kCustomAnimationStateSize = 256;
inline constexpr std::size_t kMeshAssetSize = 64;

// Half size of a standing character's bounds (a capsule of radius 34 and half height 88).
inline constexpr Vec3 kDefaultBoundsExtent{34.0f, 34.0f, 88.0f};

struct Character {
    std::uintptr_t actor = 0;
    std::uintptr_t root = 0;
    std::uintptr_t mesh = 0;
    std::uintptr_t mesh_asset = 0;
    std::uintptr_t movement = 0;
    std::uintptr_t animation_instance = 0;
    std::uintptr_t custom_animation = 0;        // holder
    std::uintptr_t custom_animation_state = 0;
};

// A character of a member, standing at location with the given rotation, everything ticking and
// its logic enabled. mesh_asset is shared by the member's bodies (its path name is the mesh identity);
// 0 creates a new asset named mesh_path.
Character create_character(ObjectArena& objects, std::uint32_t member_id, const Vec3& location,
                           const Rotator& rotation, std::uintptr_t mesh_asset, const std::u16string& mesh_path);

// Direct state of an actor, as the game's functions change it.
Vec3 actor_location(std::uintptr_t actor);
Rotator actor_rotation(std::uintptr_t actor);
void place_actor(std::uintptr_t actor, const Vec3& location, const Rotator& rotation);
void place_actor(std::uintptr_t actor, const Vec3& location);  // keeps the rotation
bool actor_tick_enabled(std::uintptr_t actor);
bool component_tick_enabled(std::uintptr_t component);
bool logic_enabled(std::uintptr_t character);
void set_custom_animation_playing(const Character& character, bool playing);
bool custom_animation_playing(std::uintptr_t actor);

// Installs the bodies of move, teleport, actor and component tick setters and getters, logic enable,
// quaternion to rotator, finish custom animation and actor bounds.
void install_character_functions(GameImage& image);

}  // namespace tirramund::sim
