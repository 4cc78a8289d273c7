/*
 * Does componentwise arithmetic on float triples owned by the caller; norm measures the length and
 * leaves the division to scalDiv.
 */
#include "studio/glkit/GlkitVec.h"

#include <cmath>

namespace studio {

void copy(float dst[3], const float src[3])
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

void sub(float out[3], const float a[3], const float b[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void add(float out[3], const float a[3], const float b[3])
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

void cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void set(float v[3], float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void scalDiv(float v[3], double d)
{
    // The test follows the narrowing, so a double too small for a float becomes 0 and also leaves
    // v alone.
    const float f = static_cast<float>(d);
    if (f == 0.0f)
        return;
    v[0] /= f;
    v[1] /= f;
    v[2] /= f;
}

void norm(float v[3])
{
    // (3, 4, 0) has len 5 and becomes (0.6, 0.8, 0).
    const float len = std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
    scalDiv(v, len);
}

} // namespace studio
