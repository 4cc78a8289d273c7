/*
 * Holds the media browser's last choices and fills the table of paths for a multi-file load.
 */
#include "studio/mediastate/MediaBrowserPaths.h"

namespace studio {

char outCHAR[kOutCharSize];
std::array<std::string, kOutCHARMRows> outCHARM;
int selectDirectory = 0;

int fillOutCHARM(const std::string* paths, std::size_t count)
{
    int rows = 0;
    for (std::size_t i = 0; i < count && rows < kOutCHARMRows; ++i) {
        // A path of 1000 bytes would leave no room for a terminating zero, and an embedded zero
        // would cut it short for C string readers.
        if (paths[i].size() >= kOutCHARMRowSize || paths[i].find('\0') != std::string::npos)
            continue;
        outCHARM[rows++] = paths[i];
    }
    for (int r = rows; r < kOutCHARMRows; ++r)
        outCHARM[r].clear();
    return rows;
}

} // namespace studio
