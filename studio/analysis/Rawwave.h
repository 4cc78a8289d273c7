// Raw-wave display arrays: the last fftp samples of each channel as integers
// for the raw-wave window, the round overlay and the BS mix waterfall, with a
// peak-to-peak figure. Filled on the drawing code's demand.
#pragma once

#include "engine/EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace studio {

// Display arrays of CH1..CH4; entries 0..fftp-1 are written. Guarded by
// rawwaveMutex(): fill and read them with it held.
extern int32_t datarawA[engine::kMaxFFTPoints];
extern int32_t datarawB[engine::kMaxFFTPoints];
extern int32_t datarawD[engine::kMaxFFTPoints];
extern int32_t datarawE[engine::kMaxFFTPoints];
extern std::atomic<double> ARawwavePP, BRawwavePP, DRawwavePP, ERawwavePP;

// Display-pane switches: window the wave while a port is open (0), scale the
// wave to a fixed height (0).
extern std::atomic<int> rawwaveWindowing;
extern std::atomic<int> autoGainRawData;

std::mutex& rawwaveMutex();

// Fill one channel's array from the samples before index (callers pass ploop).
void getARawwave(long index);
void getBRawwave(long index);
void getDRawwave(long index);
void getERawwave(long index);

} // namespace studio
