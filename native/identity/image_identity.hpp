#pragma once
// Image identity: the game's main executable must be a PE64 image of build 5495393 (its CodeView
// record) and large enough to hold the engine globals. Yields the game image record.

#include <cstdint>
#include <string_view>

namespace tirramund::native {

inline constexpr std::string_view kPe64ImageRequired = "ERROR: Tirramund PE64 image required";
inline constexpr std::string_view kBuildIdentityRequired =
    "ERROR: Tirramund build 5495393 RSDS identity required";
inline constexpr std::string_view kFullImageRequired = "ERROR: full Tirramund image required";

// Base and SizeOfImage of the game executable in memory; every game address is base + RVA.
struct GameImage {
    std::uintptr_t base = 0;
    std::uint32_t size = 0;

    std::uintptr_t address(std::uint32_t rva) const { return base + rva; }
    bool contains(std::uintptr_t address) const { return address >= base && address - base < size; }
};

// Checks the image mapped at base (all reads guarded); throws std::runtime_error with one of the
// messages above.
GameImage check_image_identity(std::uintptr_t base);

// The check on the process's main game module (cheap; run afresh by every game-touching export).
GameImage image_identity();

}  // namespace tirramund::native
