#pragma once
// The game's item registry: an entry per registered item names its container (weak reference) and
// its instance handle; a container has a 128-bit identifier and a list of entries. The registry
// singleton's offset and its lookup function (functions.hpp) are not documented: the values here are
// the stand-in's, to be taken from the real build, as is the layout of a registry entry.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace globals {
inline constexpr std::uint32_t kItemRegistry = 0x3800000;  // registry*
inline constexpr std::uint32_t kSecondObjectRegistry = 0x3800010;  // the second object registry*
}  // namespace globals

// What the lookup returns for a registered object.
namespace item_registry_entry {
inline constexpr std::size_t kContainer = 0;       // weak reference to the item's container
inline constexpr std::size_t kInstanceHandle = 8;  // 8 bytes, as the container's entries hold it
inline constexpr std::size_t kDefinitionName = 16; // engine string: the item definition's name
inline constexpr std::size_t kSize = 32;
}  // namespace item_registry_entry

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
