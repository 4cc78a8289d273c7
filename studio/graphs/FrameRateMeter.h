// A view's frame-rate meter: the reciprocal of the time between two calls,
// smoothed as y = 0.9 y' + 0.05 (x + x'). Each view keeps its own.
#pragma once

namespace studio {

class FrameRateMeter {
public:
    // Measures the interval since the previous call; returns frames per second.
    double tick();
    // The same with a clock reading in seconds (tests).
    double tickAt(double now);

private:
    double t2_ = 0.0, xPrev_ = 0.0, yPrev_ = 0.0;
};

} // namespace studio
