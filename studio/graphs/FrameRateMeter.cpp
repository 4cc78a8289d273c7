/*
 * Turns wall-clock gaps between calls into a smoothed frame rate.
 */
#include "studio/graphs/FrameRateMeter.h"

#include <sys/time.h>

namespace studio {

double FrameRateMeter::tick()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tickAt(tv.tv_sec + tv.tv_usec * 1e-6);
}

double FrameRateMeter::tickAt(double now)
{
    const double t1 = t2_;
    t2_ = now;
    double t = now - t1;
    if (t > 0.0001)
        t = 1.0 / t;
    // The weights add up to 1, so a steady 60 settles at 60.
    const double y = 0.9 * yPrev_ + 0.05 * (t + xPrev_);
    xPrev_ = t;
    yPrev_ = y;
    return y;
}

} // namespace studio
