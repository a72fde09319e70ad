#pragma once
// The stand-in's title screen: a title widget whose owner holds the active-input state, and the
// game's title login function, which logs the player in from that widget.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim {

// Title widget W and its owner O, at the offsets the module reads.
inline constexpr std::size_t kTitleWidgetSize = 1024;
inline constexpr std::size_t kTitleOwnerSize = 1024;
inline constexpr std::size_t kTitleWidgetOwner = 80;          // pointer to O
inline constexpr std::size_t kTitleWidgetInputHandler = 240;  // pointer, non-null while it takes input
inline constexpr std::size_t kTitleWidgetHidden = 64;         // byte, 0 while shown
inline constexpr std::size_t kTitleOwnerInputActive = 728;    // byte, 1 while title input is active
inline constexpr std::size_t kTitleOwnerActiveWidget = 660;   // weak reference to the active widget
// Stand-in only: how often the title login function ran for the widget, and what it last got.
inline constexpr std::size_t kTitleWidgetLoginCount = 900;     // u32
inline constexpr std::size_t kTitleWidgetLoginArgument = 904;  // u64

}  // namespace tirramund::sim
