#pragma once
// UWorld, its levels and their actors, and the world's save manager.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace world {
inline constexpr std::size_t kLevels = 352;         // level** data, then i32 count
inline constexpr std::size_t kLevelCount = 360;
inline constexpr std::size_t kSaveManager = 400;    // save manager*
inline constexpr std::size_t kTimeSeconds = 1936;   // f32
inline constexpr std::uint32_t kMaxLevels = 2048;
}  // namespace world

namespace level {
inline constexpr std::size_t kActors = 160;         // actor** data, i32 count, i32 capacity
inline constexpr std::size_t kActorCount = 168;
inline constexpr std::size_t kActorCapacity = 172;
inline constexpr std::uint32_t kMaxActors = 100000;
}  // namespace level

namespace save_manager {
inline constexpr std::size_t kClan = 176;           // the clan it saves
inline constexpr std::uint8_t kCheckpointKind = 7;  // save kind of a checkpoint
}  // namespace save_manager

}  // namespace tirramund::sim::engine
