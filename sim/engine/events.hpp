#pragma once
// Game event objects the mod creates by class name and fills: the character switch, carrying a
// child and a wound request.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace switch_character_event {
inline constexpr char16_t kClassName[] = u"SwitchCharacterEvent";
inline constexpr std::size_t kActive = 40;     // u8
inline constexpr std::size_t kProcess = 48;    // member process object*
inline constexpr std::size_t kReference = 56;  // member reference*, holding one reference
inline constexpr std::size_t kMode = 76;       // u8
inline constexpr std::uint8_t kActiveValue = 1;
inline constexpr std::uint8_t kModeValue = 2;
}  // namespace switch_character_event

namespace carry_baby_event {
inline constexpr char16_t kClassName[] = u"CarryBabyEvent";
inline constexpr std::size_t kCarrier = 40;    // weak reference to the carrying character
inline constexpr std::size_t kChild = 48;      // weak reference to the child's character
}  // namespace carry_baby_event

namespace wound_request_event {
inline constexpr char16_t kClassName[] = u"WoundRequestEvent";
inline constexpr std::size_t kValue = 40;      // u32 wound value
}  // namespace wound_request_event

}  // namespace tirramund::sim::engine
