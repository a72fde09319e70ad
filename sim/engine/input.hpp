#pragma once
// Input keys: the engine's static key values (24-byte FKey) in the image, by the character each
// laboratory key stands for, and the two axis keys. RVAs.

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

}  // namespace tirramund::sim::engine
