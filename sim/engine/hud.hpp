#pragma once
// The HUD and its canvas of the frame.

#include <cstddef>

namespace tirramund::sim::engine {

namespace hud {
inline constexpr std::size_t kOwner = 816;   // owning player controller*
inline constexpr std::size_t kCanvas = 896;  // canvas* of this frame
}  // namespace hud

namespace canvas {
inline constexpr std::size_t kWidth = 48;    // f32
inline constexpr std::size_t kHeight = 52;   // f32
}  // namespace canvas

}  // namespace tirramund::sim::engine
