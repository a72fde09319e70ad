#pragma once
// The laboratory's view of build 5495393: the engine's static key values (24-byte FKey) that the test
// keys and axes use, the key value's shared metadata reference, the input events, and the signatures
// of the input functions. The stand-in keeps its own record of the keys (sim/engine/input.hpp).

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/game_call.hpp"

namespace tirramund::native::layout {

struct TestKeyValue {
    char character;
    std::uint32_t rva;  // the static key value in the image
};

// Every laboratory key character; any other character has no key.
inline constexpr std::array<TestKeyValue, 16> kTestKeyValues = {{
    {'A', 0x371DA48}, {'C', 0x371DA78}, {'D', 0x371DA90}, {'E', 0x371DAA8}, {'F', 0x371DAC0},
    {'H', 0x371DF70}, {'J', 0x371D850}, {'K', 0x371DFA0}, {'L', 0x371D748}, {'M', 0x371D778},
    {'Q', 0x371DBC8}, {'R', 0x371D760}, {'S', 0x371DBF8}, {'W', 0x371DC58}, {'X', 0x371DC70},
    {'Z', 0x371DCA0},
}};
// The two axis keys of the axis test, axis 0 and axis 1.
inline constexpr std::array<std::uint32_t, 2> kTestAxisKeyRvas = {0x371D6D0, 0x371D6E8};

// The modifier keys of the modifier test: modifier 0 and modifier 1.
inline constexpr std::array<char, 2> kTestModifierKeys = {'J', 'H'};

// FKey: the key's name, then a shared reference to its metadata (object, reference controller).
inline constexpr std::size_t kKeyValueSize = 24;
inline constexpr std::size_t kKeyMetadataObject = 8;      // pointer
inline constexpr std::size_t kKeyMetadataController = 16;  // pointer: the shared reference's controller
// Reference controller: the count of shared references (0 once the metadata is gone).
inline constexpr std::size_t kReferenceSharedCount = 8;   // i32

// Input events of the key input function.
inline constexpr std::uint8_t kInputPressed = 0;
inline constexpr std::uint8_t kInputReleased = 1;

namespace offsets {
// A class's default object (UClass). The real build must confirm this offset; it is the stand-in's.
inline constexpr std::size_t kClassDefaultObject = 280;  // pointer
// The wounds service's current wound record and the record's kind (1 or 2). Both offsets are the
// stand-in's, to be taken from the real build.
inline constexpr std::size_t kWoundsCurrentRecord = 200;  // pointer, 0 without a wound
inline constexpr std::size_t kWoundRecordKind = 0;        // u8
}  // namespace offsets

namespace signatures {
using platform::GameFunction;
// (player controller, key value passed by value: the address of a copy the game releases, event,
//  amount depressed, gamepad) -> handled
using InputKey = GameFunction<bool, std::uintptr_t, const void*, std::uint8_t, float, bool>;
// (player controller, key value as above, delta, delta seconds, samples, gamepad) -> handled
using InputAxis = GameFunction<bool, std::uintptr_t, const void*, float, float, std::int32_t, bool>;
// (pawn, world direction, scale, force)
using AddMovementInput = GameFunction<void, std::uintptr_t, const float*, float, bool>;
// (actor, location, rotation) -> placed
using Placement = GameFunction<bool, std::uintptr_t, const float*, const float*>;
// (combat service): the fight ends lethally
using LethalOutcome = GameFunction<void, std::uintptr_t>;
}  // namespace signatures

}  // namespace tirramund::native::layout
