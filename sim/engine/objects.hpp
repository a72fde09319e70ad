#pragma once
// UObject and UClass as every game object begins: the virtual table (inside the image for a live
// object), its class and its outer; a class's super class. Weak object references are resolved by
// the game's resolver (functions.hpp) given the reference's address.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace object {
inline constexpr std::size_t kVirtualTable = 0;  // pointer into the game image while the object lives
inline constexpr std::size_t kClass = 16;        // UClass*
inline constexpr std::size_t kOuter = 32;        // UObject*
}  // namespace object

namespace class_object {
inline constexpr std::size_t kSuperClass = 48;     // UClass*, null at the root
// The class's default object. The offset is the stand-in's choice until taken from the real build.
inline constexpr std::size_t kDefaultObject = 280;  // UObject*, null when the class has none
}  // namespace class_object

// Class-lookup outer that matches every package.
inline constexpr std::uintptr_t kAnyPackage = ~std::uintptr_t{0};

}  // namespace tirramund::sim::engine
