/*
 * Copies values out of an animation instance with guarded reads and makes either a pose line
 * extension or a status text from them. read_animation_sample fills a RawAnimationSample and
 * leaves the decision to accept_animation_sample, so a sample is complete or absent.
 * animation_actual_text skips that range check and shows the values as read.
 */
#include "native/presentation/animation_sample.hpp"

#include <cmath>
#include <sstream>

#include "native/game/game_calls.hpp"
#include "native/layout/game_layout_presentation.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

// Both ends are allowed. The isfinite test is what refuses positive infinity should max ever be
// infinite; NaN would fail the comparisons too.
bool within(float value, double max) { return std::isfinite(value) && value >= 0 && value <= max; }

}  // namespace

std::optional<exchange::PoseExtension> accept_animation_sample(const RawAnimationSample& raw) {
    // The flags are raw bytes, not bools: a byte of 2 refuses the whole sample instead of passing
    // as true.
    if (!within(raw.float_a, exchange::kPoseMaxFloatA) || !within(raw.float_b, exchange::kPoseMaxFloatB) ||
        raw.state > exchange::kPoseMaxState || raw.count_c > exchange::kPoseMaxCount ||
        raw.count_d > exchange::kPoseMaxCount || raw.flag_e > 1 || raw.flag_f > 1 || raw.flag_g > 1) {
        return std::nullopt;
    }
    exchange::PoseExtension sample;
    sample.version = kAnimationExtensionVersion;
    sample.float_a = raw.float_a;
    sample.float_b = raw.float_b;
    sample.state = raw.state;
    sample.count_c = raw.count_c;
    sample.count_d = raw.count_d;
    sample.flag_e = raw.flag_e;
    sample.flag_f = raw.flag_f;
    sample.flag_g = raw.flag_g;
    return sample;
}

std::optional<exchange::PoseExtension> read_animation_sample(std::uintptr_t instance) {
    RawAnimationSample raw;
    if (!read_field(instance, offsets::kAnimationFloatA, raw.float_a) ||
        !read_field(instance, offsets::kAnimationFloatB, raw.float_b) ||
        !read_field(instance, offsets::kAnimationInstanceState, raw.state) ||
        !read_field(instance, offsets::kAnimationCountC, raw.count_c) ||
        !read_field(instance, offsets::kAnimationCountD, raw.count_d) ||
        !read_field(instance, offsets::kAnimationFlagE, raw.flag_e) ||
        !read_field(instance, offsets::kAnimationFlagF, raw.flag_f) ||
        !read_field(instance, offsets::kAnimationFlagG, raw.flag_g)) {
        // The first failed read ends the chain; the partly filled raw values are dropped, never
        // published with defaults in the gaps.
        return std::nullopt;
    }
    return accept_animation_sample(raw);
}

std::string animation_actual_text(std::uintptr_t instance) {
    RawAnimationSample raw;
    if (instance == 0 || !read_field(instance, offsets::kAnimationFloatA, raw.float_a) ||
        !read_field(instance, offsets::kAnimationInstanceState, raw.state) ||
        !read_field(instance, offsets::kAnimationFlagE, raw.flag_e) ||
        !read_field(instance, offsets::kAnimationFloatB, raw.float_b)) {
        return {};
    }
    std::ostringstream out;
    // unsigned{} makes the bytes print as numbers; streamed as std::uint8_t they would come out as
    // characters. Values 1.5, 3, 1 and 0.25 give "1.5,3,1,0.25".
    out << raw.float_a << ',' << unsigned{raw.state} << ',' << unsigned{raw.flag_e} << ',' << raw.float_b;
    return out.str();
}

}  // namespace tirramund::native
