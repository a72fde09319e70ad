#pragma once
// The stand-in's title screen: a title widget whose owner holds the active-input state, and the
// game's title login function, which logs the player in from that widget.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim {

// Title widget W and its owner O (their fields: engine/title.hpp).
inline constexpr std::size_t kTitleWidgetSize = 1024;
inline constexpr std::size_t kTitleOwnerSize = 1024;
// Stand-in only: how often the title login function ran for the widget, and what it last got.
inline constexpr std::size_t kTitleWidgetLoginCount = 900;     // u32
inline constexpr std::size_t kTitleWidgetLoginArgument = 904;  // u64

}  // namespace tirramund::sim
