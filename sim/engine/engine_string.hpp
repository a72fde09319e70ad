#pragma once
// FString: UTF-16 data, its length in units with the terminator (0 when empty), its capacity.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

struct EngineString {
    char16_t* data;
    std::int32_t length;
    std::int32_t capacity;
};

namespace engine_string {
inline constexpr std::size_t kData = 0;
inline constexpr std::size_t kLength = 8;     // i32
inline constexpr std::size_t kCapacity = 12;  // i32
inline constexpr std::size_t kSize = 16;
}  // namespace engine_string

static_assert(offsetof(EngineString, data) == engine_string::kData);
static_assert(offsetof(EngineString, length) == engine_string::kLength);
static_assert(offsetof(EngineString, capacity) == engine_string::kCapacity);
static_assert(sizeof(EngineString) == engine_string::kSize);

}  // namespace tirramund::sim::engine
