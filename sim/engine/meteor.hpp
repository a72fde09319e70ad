#pragma once
// Meteor actors (of the class the meteor static class getter gives, or derived from it).

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace meteor {
inline constexpr std::size_t kState = 864;   // u8, 0..2
inline constexpr std::uint8_t kMaxState = 2;
}  // namespace meteor

}  // namespace tirramund::sim::engine
