/*
 * Splits a sample index into whole seconds and leftover samples for the clock.
 */
#include "studio/shell/ClockText.h"

#include <cstdio>

namespace studio {

const char* clockText(long samples, int rate, char* buf, int size)
{
    if (size <= 0)
        return buf;
    const long r = rate > 0 ? rate : 1;
    const long s = samples / r;
    // At rate 512, 1300 samples leave 276 after 2 seconds: 539 ms.
    long ms = ((samples - s * r) * 1000) / r;
    if (ms < 0)
        ms = 0;
    std::snprintf(buf, static_cast<size_t>(size), "%02ld:%02ld:%02ld.%03ld", s / 3600, (s % 3600) / 60, s % 60, ms);
    return buf;
}

} // namespace studio
