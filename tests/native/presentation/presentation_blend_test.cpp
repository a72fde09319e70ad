// The pure rules of the presentation capture and replay: blending a puppet's skeleton, the animation
// sample's ranges and the sound name's conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "native/presentation/animation_sample.hpp"
#include "native/presentation/bone_blend.hpp"
#include "native/presentation/sound_name.hpp"

namespace {

namespace native = tirramund::native;
namespace exchange = tirramund::exchange;
// Times here are in nanoseconds. The 64-bit type matters, since 9000 * kMs is 9,000,000,000 and
// does not fit in 32 bits.
constexpr std::int64_t kMs = 1'000'000;

TEST(BoneBlend, AlphaRunsFromArrivalOverOneHundredMilliseconds) {
    // The first argument is the current time and the second the arrival: 5050 ms against 5000 ms
    // is 50 of 100 ms, so 0.5.
    EXPECT_FLOAT_EQ(native::blend_alpha(5000 * kMs, 5000 * kMs), 0.0f);
    EXPECT_FLOAT_EQ(native::blend_alpha(5050 * kMs, 5000 * kMs), 0.5f);
    EXPECT_FLOAT_EQ(native::blend_alpha(5100 * kMs, 5000 * kMs), 1.0f);
    // Both ends are clamped. 4000 ms after arrival stays at 1 instead of growing to 40, and a time
    // before arrival gives 0 instead of a negative weight.
    EXPECT_FLOAT_EQ(native::blend_alpha(9000 * kMs, 5000 * kMs), 1.0f);
    EXPECT_FLOAT_EQ(native::blend_alpha(4000 * kMs, 5000 * kMs), 0.0f);
}

TEST(BoneBlend, ComponentRotationTakesTheShorterWay) {
    exchange::ComponentTransform previous;
    exchange::ComponentTransform latest;
    // The second and third angles cross the half turn. From 179 to -179 the plain difference is
    // -358 but the short way is +2, so half of it ends at 180. From -170 to 170 the short way is
    // -20, so half of it ends at -180.
    previous.rotation = {10, 179, -170};
    latest.rotation = {20, -179, 170};
    previous.location = {0, 0, 0};
    latest.location = {100, -50, 8};
    latest.scale = {2, 1, 1};
    const exchange::ComponentTransform half = native::blend_component(previous, latest, 0.5f);
    EXPECT_FLOAT_EQ(half.rotation[0], 15.0f);
    EXPECT_FLOAT_EQ(half.rotation[1], 180.0f) << "179 to -179 passes 180, not 0";
    // 180 and -180 are the same direction, but the comparison is numeric: the blend continues from
    // the previous angle and does not wrap the result.
    EXPECT_FLOAT_EQ(half.rotation[2], -180.0f);
    EXPECT_FLOAT_EQ(half.location[0], 50.0f);
    EXPECT_FLOAT_EQ(half.location[1], -25.0f);
    // The previous scale was left at its default of 1, so halfway to 2 is 1.5.
    EXPECT_FLOAT_EQ(half.scale[0], 1.5f);
    EXPECT_EQ(native::blend_component(previous, latest, 0.0f), previous);
}

TEST(BoneBlend, QuaternionsBlendOnTheNearHemisphereAndStayUnitLength) {
    exchange::Bone from;
    from.rotation = {0, 0, 0, 1};
    from.translation = {0, 0, 0, 0};
    exchange::Bone to;
    // The same turn of 90 degrees about z, given as its negative.
    const float h = std::sqrt(0.5f);
    // A quaternion and its negative are the same rotation, but the dot product with the identity
    // is negative here. Mixed without a sign flip, the result would be about (0, 0, -0.354,
    // 0.146), which normalises to a w near 0.38 and fails the check against 0.9.
    to.rotation = {0, 0, -h, -h};
    to.translation = {10, 20, 30, 0};
    to.scale = {3, 1, 1, 0};
    std::vector<exchange::Bone> out;
    native::blend_bones(std::vector{from}, std::vector{to}, 0.5f, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& q = out[0].rotation;
    // A plain average of the two, even with the sign flipped, has a squared length of about 0.854,
    // so the blend has to bring the result back to unit length.
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6);
    EXPECT_GT(q[3], 0.9f) << "halfway to +45 degrees, not through the long way";
    // A quaternion holds the sine of half its angle: 45 degrees gives 22.5 degrees, which is
    // 0.3926991 radians.
    EXPECT_NEAR(q[2], std::sin(0.3926991f), 1e-5);
    EXPECT_FLOAT_EQ(out[0].translation[1], 10.0f);
    EXPECT_FLOAT_EQ(out[0].scale[0], 2.0f);

    // Two previous bones cannot be paired with one latest bone. The same output vector is passed
    // again, so its earlier content must be replaced and not appended to. The rotation comes back
    // with its negative signs, since no blend touches it.
    native::blend_bones(std::vector<exchange::Bone>{from, from}, std::vector{to}, 0.5f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], to) << "another bone count takes the latest bones as they are";
}

TEST(BoneBlend, PublishableComponentValues) {
    exchange::ComponentTransform component;
    EXPECT_TRUE(native::component_is_publishable(component));
    component.location[2] = 10000.0f;
    // The bound is inclusive: 10000 still passes and 10001 does not.
    EXPECT_TRUE(native::component_is_publishable(component));
    component.location[2] = 10001.0f;
    EXPECT_FALSE(native::component_is_publishable(component));
    // Finiteness is a separate, weaker check: a location too large to publish is still finite,
    // while a NaN in a single rotation angle is enough to fail it.
    EXPECT_TRUE(native::component_is_finite(component));
    component.rotation[1] = NAN;
    EXPECT_FALSE(native::component_is_finite(component));
}

TEST(AnimationSample, EveryValueWithinItsRange) {
    // The accepted state of 4 is the top of its range, as the case with state 5 shows. Each case
    // below spoils one field of this sample, so a rejection can be blamed on that field alone.
    native::RawAnimationSample good{5000.0f, 16.0f, 4, 16, 0, 1, 0, 1};
    const auto sample = native::accept_animation_sample(good);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->version, 2u);
    EXPECT_DOUBLE_EQ(sample->float_a, 5000.0);
    EXPECT_EQ(sample->state, 4u);
    EXPECT_EQ(sample->flag_g, 1u);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(native::RawAnimationSample&);
    };
    const Case cases[] = {
        {"float A above 100000", [](native::RawAnimationSample& r) { r.float_a = 100000.5f; }},
        {"float A negative", [](native::RawAnimationSample& r) { r.float_a = -1.0f; }},
        {"float B infinite", [](native::RawAnimationSample& r) { r.float_b = INFINITY; }},
        {"float B not a number", [](native::RawAnimationSample& r) { r.float_b = NAN; }},
        {"state 5", [](native::RawAnimationSample& r) { r.state = 5; }},
        {"count C 17", [](native::RawAnimationSample& r) { r.count_c = 17; }},
        {"count D huge", [](native::RawAnimationSample& r) { r.count_d = 0xFFFFFFFF; }},
        {"flag E 2", [](native::RawAnimationSample& r) { r.flag_e = 2; }},
        {"flag F 2", [](native::RawAnimationSample& r) { r.flag_f = 2; }},
        {"flag G 255", [](native::RawAnimationSample& r) { r.flag_g = 255; }},
    };
    for (const Case& item : cases) {
        // A fresh copy for each case keeps one spoiled field from carrying over into the next.
        native::RawAnimationSample raw = good;
        item.spoil(raw);
        EXPECT_FALSE(native::accept_animation_sample(raw)) << item.what;
    }
}

TEST(SoundName, OnlyPrintableNamesWithinTheirLength) {
    struct Case {
        const char* what;
        std::u16string units;
        std::int32_t length;  // -1: units plus terminator
        std::int32_t capacity;  // -1: the length
        std::string name;
    };
    const Case cases[] = {
        {"plain", u"Play_Step", -1, -1, "Play_Step"},
        {"empty", u"", -1, -1, ""},
        {"tab inside", u"Play\tStep", -1, -1, ""},
        {"DEL inside", u"Play\x7F", -1, -1, ""},
        {"non-ASCII", u"Pläy", -1, -1, ""},
        {"capacity below length", u"Play", -1, 3, ""},
        {"zero length", u"Play", 0, 0, ""},
        {"255 characters", std::u16string(255, u'a'), -1, -1, std::string(255, 'a')},
        {"256 characters", std::u16string(256, u'a'), -1, -1, ""},
    };
    for (const Case& item : cases) {
        // The engine string only points at these units, so the copy must outlive it. The copy is
        // also what lets the terminator become a counted element.
        std::u16string units = item.units;
        units.push_back(u'\0');
        // The length counts the terminator: "Play" gives 5, and the longest accepted name of 255
        // characters gives 256. An explicit 0 is not negative, so it is passed on as it is.
        const std::int32_t length = item.length < 0 ? static_cast<std::int32_t>(units.size()) : item.length;
        // Falls back to the length worked out just above, so the two lines cannot be swapped.
        const std::int32_t capacity = item.capacity < 0 ? length : item.capacity;
        const tirramund::native::layout::EngineString string{units.data(), length, capacity};
        // A rejected name and a truly empty one both come back as an empty string; the caller gets
        // no separate error.
        EXPECT_EQ(native::narrow_sound_name(&string), item.name) << item.what;
    }
    EXPECT_EQ(native::narrow_sound_name(nullptr), "");
    const native::EngineText text("Play_Step");
    // Nine characters plus the terminator make 10, the same counting narrow_sound_name expects, so
    // the text survives the round trip below.
    EXPECT_EQ(text.get()->length, 10);
    EXPECT_EQ(text.get()->capacity, 10);
    EXPECT_EQ(text.get()->data[9], u'\0');
    EXPECT_EQ(native::narrow_sound_name(text.get()), "Play_Step");
}

}  // namespace
