/*
 * Turns the latest stretch of a channel's stored samples into integers ready to draw. The four
 * public fill functions differ only in the channel, array, figure, port flag and DC offset they
 * hand to one shared routine, which reads the store, applies gain and an optional window, then
 * optionally shifts and rescales. That routine takes the array mutex itself, and the mutex is not
 * recursive, so callers must not already hold it.
 */
#include "studio/analysis/Rawwave.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace studio {

int32_t datarawA[engine::kMaxFFTPoints]{};
int32_t datarawB[engine::kMaxFFTPoints]{};
int32_t datarawD[engine::kMaxFFTPoints]{};
int32_t datarawE[engine::kMaxFFTPoints]{};
std::atomic<double> ARawwavePP{0.0}, BRawwavePP{0.0}, DRawwavePP{0.0}, ERawwavePP{0.0};
std::atomic<int> rawwaveWindowing{0};
std::atomic<int> autoGainRawData{0};

std::mutex& rawwaveMutex()
{
    static std::mutex m;
    return m;
}

namespace {

// trunc toward zero, limited to the int32 range (a large gain cannot overflow).
int32_t truncToInt(double v)
{
    // NaN is the one value unequal to itself. Casting it, or a double outside the int32 range,
    // would be undefined, so both are settled before the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void fillRawwave(int channel, long index, int32_t* display, std::atomic<double>& peakToPeak,
                 std::atomic<int>& ownPort, const std::atomic<double>& dcOffset)
{
    const int points = std::clamp(fftp.load(), 0, engine::kMaxFFTPoints);
    const double g = engine::gainFactor(gainIndexOfChannel(channel)) * 0.25;
    long start = index - points;
    if (start < 0) start = 0;
    // Playback with no port open shows the bare wave.
    const bool portOpen = openPort.load() != 0 || (channel > 0 && ownPort.load() != 0);
    engine::TableHandle window;
    if (rawwaveWindowing.load() != 0 && portOpen) window = windowFor(points);

    int32_t samples[engine::kMaxFFTPoints];
    readStoreSamples(channel + 1, start, points, samples);
    // Locked only after the store has been read, so readers of the arrays do not wait for that.
    std::lock_guard lock(rawwaveMutex());
    double top = 0.0, hi = 0.0, lo = 0.0;
    for (int k = 0; k < points; ++k) {
        const double v = samples[k];
        // A window entry of 32768 leaves the sample unchanged.
        const double u = window ? v * (*window)[k] * (1.0 / 32768.0) : v;
        display[k] = truncToInt(g * u);
        top = std::max(top, static_cast<double>(display[k]));
        hi = std::max(hi, v * 0.25);
        lo = std::min(lo, v * 0.25);
    }
    // Taken from the quartered samples before gain and window: extremes of 1020 and -1020 give 255
    // and -255, so 510 / 2.55 = 200.
    peakToPeak.store((hi - lo) / 2.55);
    if (DCcutONed.load() != 0) {
        const double shift = 0.5 * dcOffset.load();
        for (int k = 0; k < points; ++k)
            display[k] = truncToInt(hi - lo > 0 ? display[k] - shift : display[k] + shift);
    }
    // With no positive value there is no height to scale to: leave the wave as is.
    if (autoGainRawData.load() != 0 && top > 0.0)
        for (int k = 0; k < points; ++k) display[k] = truncToInt(display[k] * 50.0 / top);
}

} // namespace

void getARawwave(long index) { fillRawwave(0, index, datarawA, ARawwavePP, openPort, DCoffsetA); }
void getBRawwave(long index) { fillRawwave(1, index, datarawB, BRawwavePP, openPort2, DCoffsetB); }
void getDRawwave(long index) { fillRawwave(2, index, datarawD, DRawwavePP, openPort3, DCoffsetD); }
void getERawwave(long index) { fillRawwave(3, index, datarawE, ERawwavePP, openPort4, DCoffsetE); }

} // namespace studio
