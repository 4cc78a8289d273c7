#include "studio/glkit/GlkitVec.h"

#include <cmath>

namespace studio {

void scalDiv(float v[3], double d)
{
    const float f = static_cast<float>(d);
    if (f == 0.0f)
        return;
    v[0] /= f;
    v[1] /= f;
    v[2] /= f;
}

void norm(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    scalDiv(v, len);
}

} // namespace studio
