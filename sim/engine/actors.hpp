#pragma once
// Actors, pawns and characters (the clan's bodies and the animals), and controllers: the fields
// the mod reads at fixed offsets, and the scene component's world transform.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace actor {
inline constexpr std::size_t kCreationTime = 196;    // f32, world seconds when spawned
inline constexpr std::size_t kRootComponent = 344;   // scene component*
}  // namespace actor

namespace pawn {
inline constexpr std::size_t kControlFlags = 824;    // u8
inline constexpr std::uint8_t kControlled = 0x10;    // set while its controller drives it
inline constexpr std::size_t kController = 872;      // controller*
}  // namespace pawn

// The game's characters (clan members' bodies and animals).
namespace character {
inline constexpr std::size_t kMemberId = 832;          // u32: the clan member this body belongs to, 0 for animals
inline constexpr std::size_t kMesh = 912;              // skeletal mesh component*
inline constexpr std::size_t kMovement = 920;          // movement component*
inline constexpr std::size_t kServices = 1904;         // service container* (combat.hpp)
inline constexpr std::size_t kFlags = 2120;            // u32
inline constexpr std::uint32_t kLogicEnabled = 0x8;    // bit 3 of kFlags: its logic runs
inline constexpr std::size_t kAudioComponent = 2352;   // weak reference to its audio component
inline constexpr std::size_t kCustomAnimation = 2704;  // custom animation holder* (animation.hpp)
inline constexpr std::size_t kEquipment = 2716;        // weak reference to its equipment component (hands holder)
}  // namespace character

namespace controller {
inline constexpr std::size_t kIgnoreInput = 936;       // u8, non-zero while input is ignored
}  // namespace controller

// Scene component: world transform as the engine keeps it (32-bit floats).
namespace scene_component {
inline constexpr std::size_t kWorldRotation = 384;     // quaternion x, y, z, w
inline constexpr std::size_t kWorldLocation = 400;     // x, y, z
}  // namespace scene_component

// Teleport kind of the move-actor call: teleport physics state along with the actor.
inline constexpr std::uint8_t kTeleportPhysics = 1;

// Class names the mod tells characters apart by (through the class chain).
inline constexpr char kHumanCharacterClass[] = "GCHumanCharacter";
inline constexpr char kGameCharacterClass[] = "GameCharacter";

}  // namespace tirramund::sim::engine
