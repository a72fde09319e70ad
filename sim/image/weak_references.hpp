#pragma once
// The stand-in's weak object references: 8 bytes inside a game object, an object index and a
// serial number, resolved through the game's resolver function (at its offset) to the object, or to
// null once the object was retired or the reference names no object.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim {

// Objects the registry can name; index 0 is never used, so a zeroed reference resolves to null.
inline constexpr std::size_t kMaxWeakObjects = 1 << 16;

// Writes a reference to object at address (registering the object on first use).
void put_weak_reference(std::uintptr_t address, std::uintptr_t object);

// What the game's resolver returns for the reference stored at address.
std::uintptr_t resolve_weak_reference(std::uintptr_t address);

}  // namespace tirramund::sim
