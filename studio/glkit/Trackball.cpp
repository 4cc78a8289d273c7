#include "studio/glkit/Trackball.h"

#include "studio/glkit/GlkitQuat.h"
#include "studio/glkit/GlkitVec.h"

#include <algorithm>
#include <cmath>

namespace studio {

float gRadiusTrackball = 0.0f;
std::int32_t gXCenterTrackball = 0;
std::int32_t gYCenterTrackball = 0;
float gStartPtTrackball[3] = {0.0f, 0.0f, 0.0f};
float gEndPtTrackball[3] = {0.0f, 0.0f, 0.0f};

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// The height of (p x, p y) on the sphere; 0 on and beyond the rim.
void lift(float p[3])
{
    const float r2 = gRadiusTrackball * gRadiusTrackball;
    const float d2 = p[0] * p[0] + p[1] * p[1];
    p[2] = d2 <= r2 ? std::sqrt(r2 - d2) : 0.0f;
}

Quat rotation2Quat(const float A[4])
{
    const float half = A[0] * kRadiansPerDegree * 0.5f;
    const float s = std::sin(half);
    return Quat(std::cos(half), s * A[1], s * A[2], s * A[3]);
}

} // namespace

void startTrackball(std::int32_t x, std::int32_t y, std::int32_t originX, std::int32_t originY,
                    std::int32_t width, std::int32_t height)
{
    gRadiusTrackball = width <= height ? width * 0.5f : height * 0.5f;
    gXCenterTrackball = static_cast<std::int32_t>(originX + width * 0.5f);
    gYCenterTrackball = static_cast<std::int32_t>(originY + height * 0.5f);
    gStartPtTrackball[0] = static_cast<float>(x - gXCenterTrackball);
    gStartPtTrackball[1] = static_cast<float>(y - gYCenterTrackball);
    lift(gStartPtTrackball);
}

void rollToTrackball(std::int32_t x, std::int32_t y, float rot[4])
{
    float* const s = gStartPtTrackball;
    float* const e = gEndPtTrackball;
    e[0] = static_cast<float>(x - gXCenterTrackball);
    e[1] = static_cast<float>(y - gYCenterTrackball);
    if (std::fabs(e[0] - s[0]) < 0.001f && std::fabs(e[1] - s[1]) < 0.001f)
        return;
    lift(e);
    float axis[3];
    cross(axis, s, e);
    const float crossLen = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Both points on one ray from the centre (or a sphere of radius 0): no
    // axis to turn about, so the drag counts as no motion.
    if (crossLen == 0.0f)
        return;
    scalDiv(axis, crossLen);
    const float lengths = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) *
                          std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const float dot = s[0] * e[0] + s[1] * e[1] + s[2] * e[2];
    const float angle = static_cast<float>(std::atan2(static_cast<double>(crossLen / lengths),
                                                      static_cast<double>(dot / lengths)));
    rot[0] = angle * kDegreesPerRadian;
    rot[1] = axis[0];
    rot[2] = axis[1];
    rot[3] = axis[2];
}

void addToRotationTrackball(const float dA[4], float A[4])
{
    const Quat q = hamiltonProduct(rotation2Quat(dA), rotation2Quat(A));
    const double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
    // w near 1 is no rotation and w near -1 a full turn; both leave sin(theta)
    // too close to 0 to divide by.
    if (std::fabs(w - 1.0) < 1e-7 || std::fabs(w + 1.0) < 1e-7) {
        A[0] = 0.0f;
        A[1] = 1.0f;
        A[2] = 0.0f;
        A[3] = 0.0f;
        return;
    }
    const double theta = std::acos(w);
    const float inv = static_cast<float>(1.0 / std::sin(theta));
    A[0] = static_cast<float>(theta) * 2.0f * kDegreesPerRadian;
    A[1] = q.x * inv;
    A[2] = q.y * inv;
    A[3] = q.z * inv;
}

} // namespace studio
