#pragma once
// Key calls of the laboratory: the game's static key values by test key character, a copy of a key
// value for a call (the game takes the key by value and releases its copy, so the copy takes its own
// shared reference to the key's metadata first), and the key input function on a controller.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "native/layout/game_layout_laboratory.hpp"
#include "native/identity/image_identity.hpp"
#include "native/laboratory/laboratory_state.hpp"

namespace tirramund::native {

inline constexpr std::string_view kKeyOwnerRetain = "FKey owner retain";
inline constexpr std::string_view kKeyMetadata = "FKey metadata";
inline constexpr std::string_view kInputKeyAccessFault = "InputKey access fault";

using KeyValue = std::array<std::uint8_t, layout::kKeyValueSize>;

enum class KeyCopy { ok, metadata_dead, unreadable };

// The image offset of the key of a test key character; none for a character without a key.
std::optional<std::uint32_t> test_key_rva(char character);

// Copies the key value at image offset rva and, when it refers to shared metadata, takes one more
// reference for the copy. unreadable for an unreadable or empty key, metadata_dead when its metadata
// has no shared reference left (nothing is taken then).
KeyCopy copy_key_value(const GameImage& image, std::uint32_t rva, KeyValue& copy);

// Presses or releases the key of character on controller through the game's key input function.
// Sets the input status (empty when the call worked) and, for a press, whether the game handled it.
bool key_call(const GameImage& image, LaboratoryState& laboratory, std::uintptr_t controller, char character,
              bool pressed);

}  // namespace tirramund::native
