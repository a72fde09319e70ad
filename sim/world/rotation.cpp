#include "sim/world/rotation.hpp"

#include <cmath>

namespace tirramund::sim {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;
// Beyond this the quaternion points straight up or down and yaw and roll share one axis.
constexpr float kSingularityThreshold = 0.4999995f;

float normalize_axis(float angle) {
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

}  // namespace

Quat to_quat(const Rotator& rotator) {
    const float half = kDegreesToRadians / 2.0f;
    const float sp = std::sin(rotator.pitch * half), cp = std::cos(rotator.pitch * half);
    const float sy = std::sin(rotator.yaw * half), cy = std::cos(rotator.yaw * half);
    const float sr = std::sin(rotator.roll * half), cr = std::cos(rotator.roll * half);
    return Quat{cr * sp * sy - sr * cp * cy, -cr * sp * cy - sr * cp * sy, cr * cp * sy - sr * sp * cy,
                cr * cp * cy + sr * sp * sy};
}

Rotator to_rotator(const Quat& q) {
    const float singularity = q.z * q.x - q.w * q.y;
    const float yaw_y = 2.0f * (q.w * q.z + q.x * q.y);
    const float yaw_x = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    Rotator r;
    r.yaw = std::atan2(yaw_y, yaw_x) * kRadiansToDegrees;
    if (singularity < -kSingularityThreshold) {
        r.pitch = -90.0f;
        r.roll = normalize_axis(-r.yaw - 2.0f * std::atan2(q.x, q.w) * kRadiansToDegrees);
    } else if (singularity > kSingularityThreshold) {
        r.pitch = 90.0f;
        r.roll = normalize_axis(r.yaw - 2.0f * std::atan2(q.x, q.w) * kRadiansToDegrees);
    } else {
        r.pitch = std::asin(2.0f * singularity) * kRadiansToDegrees;
        r.roll = std::atan2(-2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) *
                 kRadiansToDegrees;
    }
    return r;
}

float distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace tirramund::sim
