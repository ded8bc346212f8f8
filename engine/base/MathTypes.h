#pragma once
// Vectors, quaternions and the engine's rotation conventions. Space is left-handed, y up,
// +z forward, +x right. Euler angles are in degrees and apply z, then x, then y, so a
// positive yaw turns +z toward +x.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colour with components in [0, 1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// The smallest positive float: a magnitude below it is treated as zero.
inline constexpr float kFloatEpsilon = std::numeric_limits<float>::denorm_min();

Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);
// Rotation that turns +z toward the direction (and +y toward up, as far as possible).
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

} // namespace engine
