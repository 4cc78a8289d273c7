/*
 * Turns the time between successive calls into a smoothed frame rate, keeping the last time, input
 * and output between calls.
 */
#include "studio/glkit/FrameRateMeter.h"

#include <chrono>

namespace studio {

double FrameRateMeter::monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double FrameRateMeter::measure()
{
    constexpr double k1 = 0.9;
    constexpr double k2 = 0.05;
    t1_ = t2_;
    const double now = clock_();
    t2_ = now;
    // On the first call t1_ is 0, so the interval is the whole clock reading.
    const double interval = now - t1_;
    t_ = interval;
    if (interval > 0.0001)
        t_ = 1.0 / interval;
    const double x = t_;
    const double y = k1 * yPrev_ + k2 * (x + xPrev_);
    xPrev_ = x;
    yPrev_ = y;
    return y;
}

} // namespace studio
