#pragma once
// Nameplates: the HUD detour draws each remote player's name above its puppet, with a shadow, when the
// puppet is near, fresh and wholly on screen.

#include <cstdint>

namespace tirramund::native {

// Beyond this squared distance from the local body no name is drawn (3000 units).
inline constexpr float kNameplateSquaredRange = 9'000'000.0f;
// A puppet without an update for this long gets no name.
inline constexpr std::int64_t kNameplateSilenceNs = 3'000'000'000;
// Bounds whose half height lies outside this range are not a standing character.
inline constexpr float kNameplateMinExtentZ = 10.0f;
inline constexpr float kNameplateMaxExtentZ = 400.0f;
// The name sits this far above the top of the bounds.
inline constexpr float kNameplateLift = 18.0f;
inline constexpr float kNameplateScale = 1.1f;

// Draws the nameplates of one frame with the given HUD (called by the HUD detour after the game's draw).
// Never throws.
void draw_nameplates(std::uintptr_t hud) noexcept;

}  // namespace tirramund::native
