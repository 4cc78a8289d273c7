// The time rows of both waterfalls as a running window leaves them: a paused
// window keeps them at zero, so every time label reads the same and a layout
// test never sees the texts a running transport writes (each row's own clock
// time and age, of differing widths).
#pragma once

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace waterfalltest {

// The rows as a window opens (all 0).
inline void clearRunningTimes()
{
    {
        std::lock_guard lock(studio::NQ3DSpectrum::surfacesMutex());
        std::fill(std::begin(studio::timeRec), std::end(studio::timeRec), 0);
    }
    std::fill(std::begin(studio::timeRecZ), std::end(studio::timeRecZ), 0L);
}

// Shifts in, as each drawn frame does, the sample index of every frame of a
// run of `seconds` at one frame every `frameSeconds` (the transport at the
// device's rate): newest first, the rows older than the run still 0 as when
// the window opened. Call with the window paused so that its frames keep them.
inline void fillRunningTimes(double seconds, double frameSeconds)
{
    const double rate = std::max(1, studio::SampleSpeed.load());
    const int frames = std::max(1, static_cast<int>(seconds / frameSeconds));
    clearRunningTimes();
    for (int f = 1; f <= frames; ++f) {
        const long at = std::lround(f * frameSeconds * rate);
        studio::setupTimeNumber(at);
        studio::timeRecZ[0] = at;
        std::copy_backward(std::begin(studio::timeRecZ), std::end(studio::timeRecZ) - 1, std::end(studio::timeRecZ));
    }
}

} // namespace waterfalltest
