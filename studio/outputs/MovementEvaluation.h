// The movement-command output's evaluation: on each worker tick the nine
// band peaks of CH1 and CH2 (normalised for the scene), then the switches
// BS0..BS8 of the current pair, whose rising (and, with the release option,
// falling) edges press movement commands.
#pragma once

#include "studio/outputs/MovementCommands.h"

#include <array>
#include <atomic>
#include <functional>

namespace studio {

inline constexpr int kPeakHistory = 65;

// Last state of switch n (BS2: 0, 1 or 2); entries 9..11 unused.
extern std::atomic<int> sendCharZZ[12];

// Whether condition code 0..10 holds for x against v (codes 6..10: the
// distance truncated to an integer is at most 0, 1, 2, 4, 9). 0 for any
// other code or a non-finite x.
int SLCondition(int code, double x, double v);

// Divides the nine values by the largest (all 0 when it is at most 1e-6),
// then holds each within 0.0001..1.
void normaliseBandPeaks(std::array<float, 9>& side);

// The stability history: one sample of the two beta peak frequencies (only
// 13 < f < 30 Hz is kept), completing a cycle after n + 1 samples (n held to
// 0..64); the test is true at most once per completed cycle.
void peakDetectM(int n, float frequencyL, float frequencyR);
bool peakDetectCondition(int n, int tolerance);

// Clears the edge states and the histories.
void resetMovementEvaluation();

// What one tick reads, for pair k.
struct MovementInputs {
    int pair = 0;                             // the pair read once per tick
    std::array<float, 9> bandsL{}, bandsR{};  // CH1, CH2 over the nine rhythm bands
    float betaL = 0, betaR = 0;               // 13-30 Hz peaks of sources 2k, 2k+1
    float lowL = 0, lowR = 0;                 // 1-8 Hz
    float deltaL = 0, deltaR = 0;             // 1-5 Hz
    float coherenceCount[2] = {};             // BS0's source, slots 0 and 1
    float fftCount[2] = {};                   // BS8: larger of slot 6, of slot 7
    float peakFrequencyL = 0, peakFrequencyR = 0;  // CH1's and CH2's first peaks
};

// The tick's reads (band peaks, evaluation requests, counts) for pair k.
// Pairs above 4 read only CH1 and CH2's bands; their measures stay 0.
MovementInputs readMovementInputs(int pair);

// Evaluates the switches of the inputs' pair, pressing
// through press(command, v).
using MovementPress = std::function<void(Movement, int)>;
void evaluateMovement(const MovementInputs& in, const MovementPress& press);

// One tick: nothing while the output is off; else read and evaluate,
// pressing through the shared commands.
void movementTick();

} // namespace studio
