#pragma once
// The game's item registry: an entry per registered item names its container (weak reference) and
// its instance handle; a container has a 128-bit identifier and a list of entries. The registry
// singleton and its lookup function are not documented: to be taken from the real build.

#include <cstddef>

namespace tirramund::sim::engine {

namespace item_container {
inline constexpr std::size_t kIdentifier = 316;     // 16 bytes, four u32 parts
inline constexpr std::size_t kEntries = 400;        // begin, end pointers
inline constexpr std::size_t kEntriesEnd = 408;
inline constexpr std::size_t kMaxEntriesBytes = 16384;
}  // namespace item_container

namespace item_container_entry {
inline constexpr std::size_t kSize = 16;
inline constexpr std::size_t kInstanceHandle = 0;   // 8 bytes
}  // namespace item_container_entry

}  // namespace tirramund::sim::engine
