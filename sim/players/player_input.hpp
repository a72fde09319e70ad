#pragma once
// Input of the stand-in: the engine's static key values in the image, each with key details behind
// a shared reference; the player controller's key input and input axis functions; and the pawn's
// add-movement-input. Each frame the player controller turns its held W, S, A and D into movement
// input on its pawn (through the function's thunk), and the pawn walks by the input it was given.

#include <cstdint>
#include <string>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

// Stand-in-only fields.
inline constexpr std::size_t kControllerHeldKeys = 3928;    // u32: one bit per static key (input.hpp order)
inline constexpr std::size_t kControllerAxisValues = 3932;  // two floats: the last value of each axis
inline constexpr std::size_t kPawnMovementInput = 3960;     // three floats: input gathered this frame

// Units per second a pawn walks at full input.
inline constexpr float kInputWalkSpeed = 300.0f;
// Keys the player controller has a binding for (its key input reports them handled).
inline constexpr char kBoundKeys[] = "WASDJH";

// Lays out every static key value with its details (one shared reference each, the image's).
void create_static_keys(GameImage& image, ObjectArena& objects);
// The key details of a character's static key (or of axis key 0 or 1 for '0' and '1') go away: their
// shared count becomes 0. False for a character without a key.
bool drop_key_details(GameImage& image, char character);
// The shared count of a character's static key details (-1 when it has none).
std::int32_t key_shared_count(GameImage& image, char character);

// The characters of the keys the controller holds, in static key order.
std::string held_keys(std::uintptr_t controller);

// Held movement keys become movement input of the controller's pawn, and the pawn walks by its input.
void drive_pawn_by_input(GameImage& image, std::uintptr_t player_controller, float delta_seconds);

// Installs key input, input axis and add movement input.
void install_input_functions(GameImage& image);

}  // namespace tirramund::sim
