// The display gain a reading is divided by: a gain that is zero, negative or
// not a finite number would divide into nonsense, so it counts as 1.
#pragma once

#include <cmath>

namespace studio {

inline double usableGain(float g)
{
    return (std::isfinite(g) && g > 0.0f) ? static_cast<double>(g) : 1.0;
}

} // namespace studio
