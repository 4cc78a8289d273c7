// What the media browser shares with the scenes whose textures it loads: the
// target of its next image load, which count its count field sets, and the
// number of images it loaded last.
#pragma once

#include <atomic>

namespace studio {

// 0: the next image load goes to the cubic tunnel; not 0: to the BS mix
// window. The browser sets it back to 0 after each load.
extern std::atomic<int> LoadTextuerF;
// Not 0: the count field sets maxImageN; 0: the tunnel's maxImageNX.
extern std::atomic<int> MaxTextureDN;
// Images the browser loaded as textures last (1 before any load), and the
// tunnel's own count.
extern std::atomic<int> maxImageN;
extern std::atomic<int> maxImageNX;

// The browser's getMaxOpen: maxImageN.
int getMaxOpen();

} // namespace studio
