#pragma once
// The animation sample of the local character: eight values of its animation instance, copied and
// range-checked, published as the visual-state extension (version 2) of the local pose line.

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/pose_line.hpp"

namespace tirramund::native {

inline constexpr std::uint32_t kAnimationExtensionVersion = 2;

// The values as the instance holds them.
struct RawAnimationSample {
    float float_a = 0;
    float float_b = 0;
    std::uint8_t state = 0;
    std::uint32_t count_c = 0;
    std::uint32_t count_d = 0;
    std::uint8_t flag_e = 0;
    std::uint8_t flag_f = 0;
    std::uint8_t flag_g = 0;
};

// The sample, or nothing when any value is out of its range (a float is refused when not finite).
std::optional<exchange::PoseExtension> accept_animation_sample(const RawAnimationSample& raw);

// Guarded reads of the instance's values; nothing when any is unreadable or refused.
std::optional<exchange::PoseExtension> read_animation_sample(std::uintptr_t instance);

// Four values a puppet's instance shows as they are (float A, state, flag E, float B), for its
// remote_animation_actual_ status line; "" when any is unreadable.
std::string animation_actual_text(std::uintptr_t instance);

}  // namespace tirramund::native
