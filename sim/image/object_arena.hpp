#pragma once
// Game objects of the stand-in: zeroed blocks of real memory at stable addresses, their first word a
// virtual table inside the game image (what the module's live-object check looks at). Fields are
// written and read at the byte offsets the module uses.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sim/image/game_image.hpp"

namespace tirramund::sim {

// Writes and reads of object fields; unaligned, in host byte order (little-endian like the game).
template <class T>
void put(std::uintptr_t address, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}
template <class T>
T get(std::uintptr_t address) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

class ObjectArena {
public:
    // Largest single block.
    static constexpr std::size_t kMaxBlockSize = 1 << 24;

    explicit ObjectArena(GameImage& image) : image_(image) {}

    // A zeroed object of size bytes (at least 8) of the named class.
    std::uintptr_t create(std::string_view class_name, std::size_t size);
    // Zeroed memory without a virtual table (arrays, texts).
    std::uintptr_t allocate(std::size_t size);
    // Makes an object look destroyed: its virtual table pointer no longer points into the image.
    void retire(std::uintptr_t object);

    GameImage& image() { return image_; }

private:
    GameImage& image_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
};

}  // namespace tirramund::sim
