#pragma once
// Path names of stand-in game objects and the engine's string memory: the game's path-name function
// (object to an engine string it allocates) and its memory-free function, at their offsets.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/image/game_image.hpp"

namespace tirramund::sim {

// Longest path name the stand-in stores (longer than the module accepts, so its bound can be tested).
inline constexpr std::size_t kMaxPathNameLength = 4096;
// Path name of an object that has none, as the engine spells it.
inline constexpr char16_t kNoPathName[] = u"None";

// Names object (replacing an earlier name); throws std::length_error above kMaxPathNameLength.
void set_path_name(std::uintptr_t object, const std::u16string& path);
std::u16string path_name(std::uintptr_t object);

// Engine strings the path-name function handed out and the free function has not taken back yet.
std::size_t live_engine_strings();

// Installs the path-name and memory-free bodies.
void install_object_name_functions(GameImage& image);

}  // namespace tirramund::sim
