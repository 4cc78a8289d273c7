// What the movement-command output shows in the underwater window: the
// direction states, the current direction, the button countdown, the nine
// band peaks of CH1 and CH2 and the two numbers of each direction. The
// movement output writes them (its worker thread and its buttons); the
// underwater scene reads them on the main thread.
#pragma once

#include <atomic>

namespace studio {

extern std::atomic<int> FrontState, BackState, LeftState, RightState, FlyState, StopSate;
// 0 Fly, 1 Left, 2 Front, 3 Right, 4 Back, 5 none (5 at load).
extern std::atomic<int> moveModeSelect;
// Set to the buttons' count when a direction goes on; the scene counts it
// down by one a frame, never below 0.
extern std::atomic<int> ButtonON;

// eyePeakL .. acPeakL and eyePeakR .. acPeakR, in band order eye, delta,
// theta, alpha, low beta, mid beta, high beta, gamma, AC.
inline constexpr int kMovementBands = 9;
extern std::atomic<float> bandPeaksL[kMovementBands], bandPeaksR[kMovementBands];
// NumberOutFly1, NumberOutFly2, NumberOutL1, NumberOutL2, NumberOutFront1,
// NumberOutFront2, NumberOutR1, NumberOutR2, NumberOutBack1, NumberOutBack2,
// NumberOutStop1, NumberOutStop2, in this order.
inline constexpr int kMovementNumbers = 12;
extern std::atomic<float> NumberOut[kMovementNumbers];
// NumberOutLR1, NumberOutLR2: the balance switch's left and right values.
extern std::atomic<float> NumberOutLR1, NumberOutLR2;

// Lowers ButtonON by one unless it is 0 already; atomic against the
// buttons setting it.
void countDownButtonON();

} // namespace studio
