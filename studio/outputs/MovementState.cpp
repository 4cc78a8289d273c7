/*
 * Defines the atomics through which the movement output hands its state to the scene without a
 * lock.
 */
#include "studio/outputs/MovementState.h"

namespace studio {

std::atomic<int> FrontState{0}, BackState{0}, LeftState{0}, RightState{0}, FlyState{0}, StopSate{0};
std::atomic<int> moveModeSelect{5};
std::atomic<int> ButtonON{0};
std::atomic<float> bandPeaksL[kMovementBands], bandPeaksR[kMovementBands];
std::atomic<float> NumberOut[kMovementNumbers];
std::atomic<float> NumberOutLR1{0.0f}, NumberOutLR2{0.0f};

void countDownButtonON()
{
    int v = ButtonON.load();
    // A failed exchange reloads v, so a button's new 10 is counted down to 9 and not overwritten.
    while (v > 0 && !ButtonON.compare_exchange_weak(v, v - 1)) {
    }
}

} // namespace studio
