// Animations the waterfall windows share: the window transparency swinging
// between two bounds, and the colour gain and offset running up (and back).
#pragma once

#include <atomic>

class QWidget;

namespace studio {

// One step of transparency animation `mode` (1: 1.0 .. 0.0, 2: 1.0 .. 0.2,
// 3: 0.8 .. 0.4; others nothing): the window shows `alpha`, then alpha moves
// by `delta`, which turns once alpha has passed a bound.
void stepAlphaAnimation(int mode, QWidget* window, std::atomic<float>& alpha, float& delta);

// One step of a colour animation. mode 1, 2: += runStep up to runTop1 /
// runTop2, then back to `floor`; 3, 4: back and forth between `low` and
// top1 / top2 by bounceStep, `up` holding the direction. Others: nothing.
struct ColorAnimation {
    float runStep, bounceStep, floor, low, top1, top2;
};
void stepColorAnimation(const ColorAnimation& a, int mode, float& v, std::atomic<int>& up);

// The gain (0.2 .. 2 or 5 by 0.2) and offset animations of the windows.
constexpr ColorAnimation kColorGainAnimation{0.2f, 0.2f, 0.2f, 0.2f, 2.0f, 5.0f};

// Posts the transport's speed change: "setMovieSpeedNotification" while a
// movie follows the transport, "setTimeSliderNowNotification" always.
void postMovieSpeed();

// The 512-band grid on (FFT size choice 2) or off (choice 1).
void setLargeGridBand(int v);

} // namespace studio
