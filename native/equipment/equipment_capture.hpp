#pragma once
// Capturing what a character holds: its three hand slots with the data to recreate each item, and
// the member IDs of the children in its two carrying slots; and the hands and carrying texts of the
// status text.

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/presentation_event.hpp"
#include "native/equipment/equipment_game.hpp"

namespace tirramund::native {

inline constexpr std::string_view kCaptureError = "capture_error";

// Fills the slots and children. False when the component, a slot or an item cannot be read, or a
// slot breaks an encoding rule (for one, an item path over 1024 characters).
bool capture_equipment(EquipmentGame& game, std::uintptr_t character, exchange::EquipmentState& out);
// Only the children (carrying slots 3 and 4; 0 for an empty slot).
bool capture_children(EquipmentGame& game, std::uintptr_t component, std::uint32_t& back, std::uint32_t& front);

// "definition:key:fraction" for slots 0, 1, 2 joined by "|".
std::string format_hands(const exchange::EquipmentState& state);
// The same of the character's capture; "capture_error" when the capture failed.
std::string hands_text(EquipmentGame& game, std::uintptr_t character);
// "back,front"; "capture_error" when the children cannot be read.
std::string carrying_text(EquipmentGame& game, std::uintptr_t character);

}  // namespace tirramund::native
