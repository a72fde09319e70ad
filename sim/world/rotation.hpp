#pragma once
// Locations, rotators and quaternions as the game stores them (32-bit floats), and the game's own
// conversions between rotators (pitch, yaw, roll in degrees) and quaternions (x, y, z, w).

namespace tirramund::sim {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Rotator {
    float pitch = 0, yaw = 0, roll = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

Quat to_quat(const Rotator& rotator);
Rotator to_rotator(const Quat& quat);

float distance(const Vec3& a, const Vec3& b);

}  // namespace tirramund::sim
