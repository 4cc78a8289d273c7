// The underwater scene's pictures, resources of velmstudio: 32 frames of
// caustics ("bw", one channel) and the sphere map ("rgb").
#pragma once

#include <string>
#include <vector>

namespace studio {

inline constexpr int kCausticFrames = 32;

// ":/velmstudio/caust00.bw" .. ":/velmstudio/caust31.bw".
std::string causticPicturePath(int frame);
// ":/velmstudio/spheremap.rgb".
std::string sphereMapPath();

} // namespace studio
