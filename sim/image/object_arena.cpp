/*
 * Blocks go into a list that only grows, so an address stays valid until the arena is destroyed.
 * create builds on allocate and fills the first word with a table address, which retire later
 * zeroes without freeing the memory.
 */
#include "sim/image/object_arena.hpp"

#include <stdexcept>

namespace tirramund::sim {

std::uintptr_t ObjectArena::allocate(std::size_t size) {
    if (size == 0 || size > kMaxBlockSize) throw std::length_error("stand-in object size out of range");
    auto block = std::make_unique<std::byte[]>(size);  // value-initialised: all zero
    const auto address = reinterpret_cast<std::uintptr_t>(block.get());
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
    return address;
}

std::uintptr_t ObjectArena::create(std::string_view class_name, std::size_t size) {
    // A smaller size is raised to 8 so the table pointer fits.
    const std::uintptr_t object = allocate(size < 8 ? 8 : size);
    put<std::uintptr_t>(object, image_.class_vtable(class_name));
    return object;
}

void ObjectArena::retire(std::uintptr_t object) { put<std::uintptr_t>(object, 0); }

}  // namespace tirramund::sim
