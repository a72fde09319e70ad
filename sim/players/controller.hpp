#pragma once
// Controllers of the stand-in: AI controllers driving each member's body and the local player's
// controller with its HUD and camera. Controllers are actors (their tick is an actor tick). The game
// functions here take a body from its controller and give it back, and project a world location to
// the player's screen through the controller's camera.

#include <cstddef>
#include <cstdint>

#include "sim/characters/character.hpp"

namespace tirramund::sim {

// Stand-in-only controller fields (controllers are kActorObjectSize actors).
inline constexpr std::size_t kControllerPawn = 3888;             // pointer: the body it drives
inline constexpr std::size_t kControllerHud = 3896;              // pointer: HUD (player controllers)
inline constexpr std::size_t kControllerCameraLocation = 3904;   // three floats
inline constexpr std::size_t kControllerCameraYaw = 3916;        // float, degrees
inline constexpr std::size_t kControllerIsPlayer = 3920;         // u8

// The player's camera: behind the played body by this distance, raised by this height, looking along
// the body's yaw (level), with this horizontal field of view.
inline constexpr float kCameraDistance = 400.0f;
inline constexpr float kCameraHeight = 150.0f;
inline constexpr float kCameraFieldOfViewDegrees = 90.0f;

// An AI controller driving pawn (which gets it as controller and as its own controller).
std::uintptr_t create_ai_controller(ObjectArena& objects, std::uintptr_t pawn);
std::uintptr_t create_player_controller(ObjectArena& objects);

// Makes controller drive pawn: the pawn's controller, the controller's pawn, the pawn's control flag.
void possess(std::uintptr_t controller, std::uintptr_t pawn);
// Puts the player's camera behind its pawn (each frame).
void follow_pawn_with_camera(std::uintptr_t player_controller);

// Installs take body, give back body and project to screen.
void install_controller_functions(GameImage& image);

}  // namespace tirramund::sim
