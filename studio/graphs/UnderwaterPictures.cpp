/*
 * Builds the resource paths of the underwater pictures; frame numbers are zero-padded to two
 * digits, so 7 gives caust07.bw.
 */
#include "studio/graphs/UnderwaterPictures.h"

#include <cstdio>

namespace studio {

std::string causticPicturePath(int frame)
{
    char path[48];
    std::snprintf(path, sizeof path, ":/velmstudio/caust%02d.bw", frame);
    return path;
}

std::string sphereMapPath() { return ":/velmstudio/spheremap.rgb"; }

} // namespace studio
