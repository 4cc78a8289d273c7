// Virtual-sphere trackball: a drag from the press point is lifted onto a
// sphere centred in the view and reported as a rotation (angle in degrees,
// unit axis x, y, z); rotations of that form are composed through
// quaternions. One drag at a time, on the thread that handles the pointer.
#pragma once

#include <cstdint>

namespace studio {

extern float gRadiusTrackball;
extern std::int32_t gXCenterTrackball;
extern std::int32_t gYCenterTrackball;
extern float gStartPtTrackball[3];
extern float gEndPtTrackball[3];

// Sets the sphere up for the view rectangle and records the press point.
void startTrackball(std::int32_t x, std::int32_t y, std::int32_t originX, std::int32_t originY,
                    std::int32_t width, std::int32_t height);
// Writes the rotation of the whole drag so far into rot; leaves rot as it was
// when the point has not moved or the drag defines no axis.
void rollToTrackball(std::int32_t x, std::int32_t y, float rot[4]);
// A = A followed by dA.
void addToRotationTrackball(const float dA[4], float A[4]);

} // namespace studio
