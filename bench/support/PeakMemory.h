// The process's peak resident size, and setting it back to the present one,
// so that what a step reports is its own peak.
#pragma once

#include <fstream>
#include <string>

namespace velm4bench {

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

} // namespace velm4bench
