#pragma once
// The title screen widget W and its owner O: the fields that tell the title screen taking input.

#include <cstddef>

namespace tirramund::sim::engine {

namespace title_widget {
inline constexpr std::size_t kHidden = 64;         // u8, 0 while shown
inline constexpr std::size_t kOwner = 80;          // O*
inline constexpr std::size_t kInputHandler = 240;  // pointer, non-null while it takes input
}  // namespace title_widget

namespace title_owner {
inline constexpr std::size_t kActiveWidget = 660;  // weak reference to the widget taking input
inline constexpr std::size_t kInputActive = 728;   // u8, 1 while title input is active
}  // namespace title_owner

}  // namespace tirramund::sim::engine
