// What the media browser chose last: the path of a single file and the paths
// of a multi-file choice (row i for image i). Written by the browser and the
// other choosers of the media players; read by the sprite kit's loaders.
#pragma once

#include <array>
#include <string>

namespace studio {

inline constexpr int kOutCHARMRows = 256;

extern std::string outCHAR;
extern std::array<std::string, kOutCHARMRows> outCHARM;

} // namespace studio
