#pragma once
// Build 5495393 of the game executable: what its CodeView record says about it, the engine globals
// at their offsets (RVAs) in the image, and the smallest image that holds them. Transcribed from the
// build as the game's own headers describe it; nothing here comes from the mod.

#include <array>
#include <cstdint>
#include <string_view>

namespace tirramund::sim::engine {

inline constexpr std::string_view kBuildNumber = "5495393";

// CodeView record (type 2 debug entry): "RSDS", the PDB GUID, the PDB age.
inline constexpr std::uint32_t kRsdsSignature = 0x53445352;  // "RSDS" read as a little-endian u32
// GUID 37585D76-E3F0-4158-B7DC-3A7734DCB0D8 as the record stores it: Data1 (u32), Data2 and Data3
// (u16) little-endian, then the eight Data4 bytes.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::array<std::uint8_t, 8> data4;
};
inline constexpr Guid kBuildGuid = {0x37585D76, 0xE3F0, 0x4158, {0xB7, 0xDC, 0x3A, 0x77, 0x34, 0xDC, 0xB0, 0xD8}};
inline constexpr std::uint32_t kBuildAge = 1;

// The 16 bytes of a GUID as they lie in the record.
constexpr std::array<std::uint8_t, 16> guid_bytes(const Guid& guid) {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(guid.data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(guid.data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.data4[i];
    return bytes;
}

// Engine globals (RVAs).
namespace globals {
inline constexpr std::uint32_t kGameThreadId = 0x3612094;             // u32: the engine's game thread
inline constexpr std::uint32_t kGameThreadIdInitialised = 0x36120B4;  // u8: non-zero once recorded
inline constexpr std::uint32_t kCurrentWorld = 0x381C278;             // UWorld*: GWorld
}  // namespace globals

// The executable's SizeOfImage is above this (the last byte of the highest global checked lies inside).
inline constexpr std::uint32_t kImageSizeAbove = 56697013;  // 0x36120B5
static_assert(kImageSizeAbove == globals::kGameThreadIdInitialised + 1);

}  // namespace tirramund::sim::engine
