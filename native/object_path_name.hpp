#pragma once
// An object's path name as the game's path-name function gives it (an engine string the module frees
// with the game's allocator), read under the fault guards.

#include <cstddef>
#include <cstdint>
#include <string>

#include "native/game_calls.hpp"

namespace tirramund::native {

// The path name's units without the terminator; empty when the game gave none, faulted, or the
// name is longer than max_characters.
std::u16string object_path_name(const GameCalls& game, std::uintptr_t object, std::size_t max_characters);

// Path names longer than this are not used.
inline constexpr std::size_t kMaxAsciiPathCharacters = 2047;

// The path name as printable ASCII (32 to 126); empty when it is longer than 2047 characters or
// holds any other character.
std::string object_ascii_path_name(const GameCalls& game, std::uintptr_t object);

}  // namespace tirramund::native
