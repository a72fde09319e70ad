#pragma once
// An object's path name as the game's path-name function gives it (an engine string the module frees
// with the game's allocator), read under the fault guards.

#include <cstddef>
#include <cstdint>
#include <string>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

// The path name's units without the terminator; empty when the game gave none, faulted, or the
// name is longer than max_characters.
std::u16string object_path_name(const GameCalls& game, std::uintptr_t object, std::size_t max_characters);

}  // namespace tirramund::native
