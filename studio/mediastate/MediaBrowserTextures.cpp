/*
 * Defines the browser's load target and image counts as atomics, readable across threads.
 */
#include "studio/mediastate/MediaBrowserTextures.h"

namespace studio {

std::atomic<int> LoadTextuerF{0};
std::atomic<int> MaxTextureDN{1};
std::atomic<int> maxImageN{1};
std::atomic<int> maxImageNX{1};

int getMaxOpen() { return maxImageN.load(); }

} // namespace studio
