/*
 * Computes the in-between skeleton pose for a puppet and checks component transforms, without
 * touching the game. blend_alpha turns the time since a snapshot arrived into a weight, which
 * blend_component and blend_bones then take as their alpha. Alpha 0 keeps the previous pose and 1
 * reaches the latest.
 */
#include "native/presentation/bone_blend.hpp"

#include <algorithm>
#include <cmath>

namespace tirramund::native {
namespace {

float lerp(float from, float to, float alpha) { return from + (to - from) * alpha; }

float turn(float from, float to, float alpha) {
    // From 170 to -170 the difference of -340 reduces to +20, so halfway gives 180 instead of
    // swinging back through 0.
    return from + std::remainder(to - from, 360.0f) * alpha;
}

template <class Check>
bool every_value(const exchange::ComponentTransform& component, Check check) {
    for (const auto* part : {&component.location, &component.rotation, &component.scale}) {
        for (const float value : *part) {
            if (!check(value)) return false;
        }
    }
    return true;
}

}  // namespace

float blend_alpha(std::int64_t now_ns, std::int64_t arrival_ns) {
    // 25 ms after arrival gives 0.25; a time before arrival is clamped to 0.
    const double alpha = static_cast<double>(now_ns - arrival_ns) / static_cast<double>(kBoneBlendNs);
    return static_cast<float>(std::clamp(alpha, 0.0, 1.0));
}

exchange::ComponentTransform blend_component(const exchange::ComponentTransform& previous,
                                             const exchange::ComponentTransform& latest, float alpha) {
    exchange::ComponentTransform out;
    for (std::size_t i = 0; i < 3; ++i) {
        out.location[i] = lerp(previous.location[i], latest.location[i], alpha);
        out.rotation[i] = turn(previous.rotation[i], latest.rotation[i], alpha);
        out.scale[i] = lerp(previous.scale[i], latest.scale[i], alpha);
    }
    return out;
}

void blend_bones(std::span<const exchange::Bone> previous, std::span<const exchange::Bone> latest, float alpha,
                 std::vector<exchange::Bone>& out) {
    // out starts as the latest bones, which serves the count mismatch below and lets the loop
    // blend in place. Neither input may view out's own storage, since it is overwritten here
    // before previous is read.
    out.assign(latest.begin(), latest.end());
    if (previous.size() != latest.size()) return;
    for (std::size_t b = 0; b < latest.size(); ++b) {
        const exchange::Bone& from = previous[b];
        exchange::Bone& bone = out[b];
        float dot = 0;
        for (std::size_t i = 0; i < 4; ++i) dot += from.rotation[i] * bone.rotation[i];
        // A quaternion and its negation are the same rotation. When the dot product is negative
        // the latest one is negated, so the blend takes the shorter arc; at alpha 1 the result can
        // therefore be the negated latest quaternion.
        const float sign = dot < 0 ? -1.0f : 1.0f;
        float length_squared = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            bone.rotation[i] = lerp(from.rotation[i], sign * bone.rotation[i], alpha);
            length_squared += bone.rotation[i] * bone.rotation[i];
        }
        const float length = std::sqrt(length_squared);
        // Unit quaternions with a dot product of 0 or more blend to a length of at least about
        // 0.707, so a tiny length means degenerate input. All zeros, for instance, would become
        // NaN if divided.
        if (length > kNormaliseAboveLength) {
            for (float& value : bone.rotation) value /= length;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            bone.translation[i] = lerp(from.translation[i], bone.translation[i], alpha);
            bone.scale[i] = lerp(from.scale[i], bone.scale[i], alpha);
        }
    }
}

bool component_is_publishable(const exchange::ComponentTransform& component) {
    return every_value(component, [](float value) {
        return std::isfinite(value) && std::fabs(value) <= exchange::kComponentTransformMaxMagnitude;
    });
}

bool component_is_finite(const exchange::ComponentTransform& component) {
    return every_value(component, [](float value) { return std::isfinite(value); });
}

}  // namespace tirramund::native
