/*
 * Defines the shared path globals, which all start out empty.
 */
#include "NQDrawerSound/MediaBrowserPaths.h"

namespace studio {

std::string outCHAR;
std::array<std::string, kOutCHARMRows> outCHARM;

} // namespace studio
