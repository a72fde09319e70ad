#pragma once
// The time cycle (time of day) reached from the clan (clan::kTimeCycle), and the game's own call of
// the sleep request.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace time_cycle {
inline constexpr std::size_t kClockValue = 168;     // u64; values up to 4294967295 are used
inline constexpr std::size_t kClockValid = 184;     // u8, non-zero while the clock is valid
inline constexpr std::size_t kRefreshNeeded = 409;  // u8
}  // namespace time_cycle

// Return address of the game's own call of the sleep request (the instruction after that call), RVA.
inline constexpr std::uint32_t kSleepRequestReturnRva = 0x512BAD;

}  // namespace tirramund::sim::engine
