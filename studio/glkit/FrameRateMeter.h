// Smoothed frames per second of one view: each call measures the time since
// the previous call and feeds its reciprocal through a unit-gain filter
// y = 0.9 y' + 0.05 (x + x'). Each measuring view owns its own meter.
#pragma once

namespace studio {

class FrameRateMeter {
public:
    // Seconds on a clock that never goes back.
    using Clock = double (*)();
    static double monotonicSeconds();

    explicit FrameRateMeter(Clock clock = &FrameRateMeter::monotonicSeconds) : clock_(clock) {}

    // One frame: returns the smoothed rate. An interval of 0.0001 s or less is
    // taken as it is instead of its reciprocal.
    double measure();

    // The filter input of the last call (1 / interval, or the interval).
    double lastInput() const { return t_; }

private:
    Clock clock_;
    double t1_ = 0.0;
    double t2_ = 0.0;
    double t_ = 0.0;
    double yPrev_ = 0.0;
    double xPrev_ = 0.0;
};

} // namespace studio
