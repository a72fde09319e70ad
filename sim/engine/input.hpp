#pragma once
// Input keys: the engine's static key values (24-byte FKey) in the image, by the character each
// laboratory key stands for, and the two axis keys (RVAs); the key value's layout. The game takes a
// key by value: the callee gets the address of a copy and releases that copy's shared reference.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

inline constexpr std::size_t kKeyValueSize = 24;

struct StaticKey {
    char character;
    std::uint32_t rva;
};
inline constexpr StaticKey kStaticKeys[] = {
    {'A', 0x371DA48}, {'C', 0x371DA78}, {'D', 0x371DA90}, {'E', 0x371DAA8}, {'F', 0x371DAC0},
    {'H', 0x371DF70}, {'J', 0x371D850}, {'K', 0x371DFA0}, {'L', 0x371D748}, {'M', 0x371D778},
    {'Q', 0x371DBC8}, {'R', 0x371D760}, {'S', 0x371DBF8}, {'W', 0x371DC58}, {'X', 0x371DC70},
    {'Z', 0x371DCA0},
};
inline constexpr std::uint32_t kAxisKeys[] = {0x371D6D0, 0x371D6E8};

// FKey: the key's name, then a shared reference to the key's details (object, reference controller).
namespace key_value {
inline constexpr std::size_t kName = 0;               // u64 (FName), 0 for no key
inline constexpr std::size_t kDetails = 8;            // key details object*
inline constexpr std::size_t kReferenceController = 16;  // reference controller*, 0 without details
}  // namespace key_value
// The shared reference's controller: its count of shared references (the details die at 0).
namespace reference_controller {
inline constexpr std::size_t kSharedCount = 8;   // i32
inline constexpr std::size_t kWeakCount = 12;    // i32
}  // namespace reference_controller

// Input events of the key input function.
inline constexpr std::uint8_t kPressed = 0;
inline constexpr std::uint8_t kReleased = 1;

}  // namespace tirramund::sim::engine
