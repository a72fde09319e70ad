#pragma once
// The stand-in's save manager: the object at world+400 that manages the local clan (its pointer at
// +176), and the game's save-request function, which records each request it is given.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim {

inline constexpr std::size_t kSaveManagerSize = 512;
// Stand-in only, inside the save manager: requests made for its clan and the last save kind.
inline constexpr std::size_t kSaveManagerRequestCount = 300;  // u32
inline constexpr std::size_t kSaveManagerLastKind = 304;      // u8

}  // namespace tirramund::sim
