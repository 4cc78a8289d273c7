// Shared set-up of the analysis tests: load-time settings and a store holding
// known signals.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"

#include <cmath>
#include <functional>
#include <mutex>

namespace studio::testkit {

inline constexpr long kStoreSamples = 20000;
inline constexpr long kIndex = 12000; // analysis position: the samples before it are read

// Gains, scales, cuts, averaging and peak mode as the process starts.
inline void resetAnalysisSettings()
{
    fftp512Band = 0;
    setGain1Number = setGain2Number = setGain3Number = setGain4Number = 5;
    scalerX = 1.575;
    scalerY = 0.390625;
    LOGpowerONed = 0;
    DCcutONed = 1;
    setDCNumber = 0;
    ACcutONed = 0;
    setACNumber = 1;
    calculationSelectX = 0;
    AverageTime = 1;
    AutoGain = 0;
    calculatePeakSelectX = 1;
}

// Settings as the process starts, 256 points at 120 samples per second.
inline void resetAnalysis(int points = 256, char window = 'n', int rate = 120)
{
    SampleSpeed = rate;
    fftp = points;
    int bits = 0;
    while ((1 << bits) < points) ++bits;
    fftpX = bits;
    windSape = window;
    resetAnalysisSettings();
    for (int c = 0; c < 4; ++c) {
        UsePeakModeX[c] = 0;
        LowFX[c] = 0.0f;
        HighFX[c] = 0.0f;
    }
    maxBScount = 64;
    coherenceSWoffset = 5.0f;
    openPort = openPort2 = openPort3 = openPort4 = 0;
    NQFFT::sharedNQFFT();
    NQFFT::fftinit(bits, window);
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (PeakPair* list : {peakFFTA, peakFFTB, peakFFTD, peakFFTE})
            for (int i = 0; i < 3; ++i) list[i] = {0.0f, 0.0f};
    }
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    if (store.bufferEntries(1) < kStoreSamples + 2000) store.initMalloc(kStoreSamples);
    ploop = kIndex;
}

// Writes f(i) into record buffer 1..4 for every sample index.
inline void fillChannel(int buffer, const std::function<double(long)>& f)
{
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    for (long i = 0; i <= kStoreSamples; ++i)
        store.putIntToBuffer(buffer, i, static_cast<int32_t>(f(i)));
}

// A sine of `hz` at the current sample rate.
inline std::function<double(long)> sine(double hz, double amplitude, double phase = 0.0)
{
    const double rate = SampleSpeed.load();
    return [=](long i) { return amplitude * std::sin(2.0 * M_PI * hz * i / rate + phase); };
}

inline std::function<double(long)> sum(std::function<double(long)> a, std::function<double(long)> b)
{
    return [=](long i) { return a(i) + b(i); };
}

inline double binWidth() { return static_cast<double>(SampleSpeed.load()) / fftp.load(); }

inline ComplexBin bin(int buffer, long k) { return NQFFT::sharedNQFFT().getcomplexDoubleFromBuffer(buffer, k); }

} // namespace studio::testkit
