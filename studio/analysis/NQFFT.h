// velmstudio's analysis engine: every 10 ms it transforms the last fftp
// samples of CH1..CH4 before ploop and leaves spectra, complex spectra, peaks,
// peak markers and DC offsets for every consumer; it also answers coherence,
// band power / peak queries and fills the raw-wave display arrays.
//
// Threads: the analysis tick runs on the thread that first created the engine
// (its QTimer lives there). Consumers on other threads (output loops, MIDI,
// the host) read the results; so
//  - shared scalars are std::atomic;
//  - the tick computes in private scratch and publishes each channel's
//    results under resultsMutex(); the result arrays below that say
//    "guarded" must be read with that mutex held, or through the copying
//    accessors of NQFFT, which take it themselves;
//  - the window table is the engine's atomically swapped table; a step uses
//    it only when it was built for the step's fftp.
#pragma once

#include "engine/ChannelAnalysis.h"
#include "engine/EngineTypes.h"
#include "engine/FFTCore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

class QTimer;

namespace studio {

using engine::ComplexBin;
using engine::PeakMarker;
using engine::PeakPair;

inline constexpr int kFFTBins = engine::kMaxFFTPoints; // entries of every analysis buffer
inline constexpr int kAnalysisBufferCount = 14;
inline constexpr int kAverageRows = engine::kAverageRows;
inline constexpr int kPeakSetups = 128;

// ---- analysis settings (written by the FFT pane and the settings loaders) ----
extern std::atomic<int> fftp;          // FFT points, 128..8192 (256)
extern std::atomic<int> fftpX;         // log2(fftp) (8)
extern std::atomic<char> windSape;     // window letter b m n r t ('n')
extern std::atomic<int> fftp512Band;   // 512-band display mode (0)
extern std::atomic<int> setGain1Number, setGain2Number, setGain3Number, setGain4Number; // (5)
extern std::atomic<double> scalerX;    // spectra and peaks (1.575)
extern std::atomic<double> scalerY;    // band power (0.390625)
extern std::atomic<int> LOGpowerONed;  // (0)
extern std::atomic<int> DCcutONed;     // (1)
extern std::atomic<int> setDCNumber;   // 0..10 cut, 11+ none (0)
extern std::atomic<int> ACcutONed;     // (0)
extern std::atomic<int> setACNumber;   // 0..6 band, 7+ none (1)
extern std::atomic<int> calculationSelectX;   // 0 none, 1 averaging, 2 automatic gain (0)
extern std::atomic<int> AverageTime;          // frames averaged (1)
extern std::atomic<int> AutoGain;             // peaks averaged for the gain (0)
extern std::atomic<int> calculatePeakSelectX; // 0 none, 1 descending, 2 ascending (1)
extern std::atomic<float> displayGainX[4];    // display gains, read by displays (1.0)
// Peak-search mode and band per MIDI setup; entries 0..3 are CH1..CH4.
extern std::atomic<int> UsePeakModeX[kPeakSetups];
extern std::atomic<float> LowFX[kPeakSetups];
extern std::atomic<float> HighFX[kPeakSetups];
// Brain-switch history length (64) and the coherence band offset (5.0).
extern std::atomic<int> maxBScount;
extern std::atomic<float> coherenceSWoffset;

// ---- results ----------------------------------------------------------------
// Guarded by NQFFT::resultsMutex(): the three peaks of CH1..CH4 (entry 0 the highest).
extern PeakPair peakFFTA[3], peakFFTB[3], peakFFTD[3], peakFFTE[3];
// Guarded: peak markers; the tick writes row 0 of blocks 0..3 (CH1..CH4).
extern PeakMarker PeakfftPower[8][128][3];
extern PeakMarker PeakfftPowerFV[8][64][3];
// Bin 0 of the channel spectrum after the transform, before the cuts.
extern std::atomic<double> DCoffsetA, DCoffsetB, DCoffsetD, DCoffsetE;
// Frequency of the peak found by the last band query.
extern std::atomic<float> peakFrequencyX;

// Averaging rows, best-peak histories and their counters are the engine's
// (velmstudio runs no engine channel step, so they are the analysis's own):
// engine::fftinit resets the counters, and a step resets avCount / avPeakCount
// of its channel when AverageTime / AutoGain differ from its last step's. Tick-thread state: hold
// NQFFT::tickMutex() to touch it from another thread.
using engine::avCount;
using engine::avPeakCount;
using engine::complexDataAav;
using engine::complexDataBav;
using engine::complexDataDav;
using engine::complexDataEav;
using engine::peakFFTAav;
using engine::peakFFTBav;
using engine::peakFFTDav;
using engine::peakFFTEav;

// Band-query inputs of CH1..CH4; each guarded by NQFFT::queryMutex(channel).
extern ComplexBin complexData0[kFFTBins], complexData1[kFFTBins], complexData2[kFFTBins],
    complexData3[kFFTBins];

// Input gain index of channel 0..3 (5 for another channel).
int gainIndexOfChannel(int channel);
// The window table when it was built for `points` points, else null.
engine::TableHandle windowFor(int points);
// Samples start..start+count-1 of record buffer 0..4 into out, each index
// clamped to the store as getIntFromBuffer does (one lock when the block lies
// inside the store).
void readStoreSamples(int buffer, long start, int count, int32_t* out);
// Loads the `points` samples of record buffer channel+1 before index (from 0
// when index < points), windowed and gain-scaled, as (x, 0). False (nothing
// written) for a bad channel or when no window table of that size exists.
bool loadWindowedInput(int channel, long index, int points, ComplexBin* out);
// Coherence percent of bin a against bin b with scale D: 100 cos of the phase
// difference when it lies in -90..0 degrees and |a||b|/D^2 > 0.01, else 0.
double coherencePercent(ComplexBin a, ComplexBin b, double D);
// True for the FFT sizes the analysis runs: powers of two 128..8192.
bool isAnalysisSize(int points);
// The frequency of the last band query.
float peakFFTbandF();

class NQFFT {
public:
    static NQFFT& sharedNQFFT();

    // The first call in the process made on a thread with an event loop
    // starts the 10 ms timer there; later calls do nothing.
    void init();
    // One analysis tick: CH1, CH2, CH3, CH4 at the current ploop, then the
    // tick listeners.
    void timerUpdate();
    // Called on the tick's thread at the end of every tick, once its results
    // are published, so an output sends what the tick computed without a
    // timer of its own in between. A listener must not add or remove one.
    static int addTickListener(std::function<void()> listener);
    // After it returns the listener runs no more.
    static void removeTickListener(int id);
    // The sample index (ploop) the last tick computed from.
    long lastTickIndex() const { return tickIndex_.load(); }
    // Stops the timer (bundle unload); must run on the timer's thread.
    void stopTimer();

    // Channel steps of CH1..CH4 at a sample index.
    void getAndfftA(long index, int CO, int BS);
    void getAndfftB(long index, int CO, int BS);
    void getAndfftD(long index, int CO, int BS);
    void getAndfftE(long index, int CO, int BS);
    // Loads channel 0..3's windowed input into its spectrum and X buffers.
    void getDataToBuffer(int channel, long index, int unused);

    // Transform of caller-owned arrays S (spectrum) and Z (complex spectrum)
    // of the current fftp; with CO non-zero S and Z may be the same array.
    void dofftJon(ComplexBin* S, ComplexBin* Z, int CO, int channel);
    // DC and mains cuts over bins below fft/2 of both arrays (Z may be S).
    static void ACDCfilter(ComplexBin* S, ComplexBin* Z, int dcOn, int dcNumber, int acOn,
                           int acNumber, int sampleSpeed, int fft);

    // Bin of buffer 0..13 (negative bin reads bin 0; (0, 0) outside).
    ComplexBin getcomplexDoubleFromBuffer(int buffer, long bin) const;
    // x = value, y = 0 at a bin of buffer 0..13 (negative bin writes bin 0).
    void putcomplexDoubleToBuffer(int buffer, long bin, double value);
    // Copies count bins from first of buffer 0..13 under one lock; false for a
    // bad buffer or range.
    bool copyBuffer(int buffer, long first, long count, ComplexBin* out) const;
    // The three peaks of channel 0..3 (zeros for another channel).
    std::array<PeakPair, 3> peaks(int channel) const;

    // ---- coherence of the six pairs (percent 0..100 at bin k, scale D) ----
    double CoherenceM(double D, long k) const;  // CH1-CH2
    double CoherenceM2(double D, long k) const; // CH3-CH4
    double CoherenceM3(double D, long k) const; // CH1-CH3
    double CoherenceM4(double D, long k) const; // CH2-CH4
    double CoherenceM5(double D, long k) const; // CH2-CH3
    double CoherenceM6(double D, long k) const; // CH1-CH4
    // Band value of data source 4..9: mode 1 mean coherence, mode 0 the
    // coherence-switch percentage; 0 for other sources or modes.
    float peakAVCoherenceBand(int source, float lowF, float highF, int mode) const;
    // Transforms channel 0..3's X buffer in place into its complex spectrum.
    void doCoherence(int channel);
    // The BS0 coherence counter of the brain-switch evaluator; set by it.
    using CoherenceCounter = double (*)(long bin, int mSet, int channel, int grid);
    static void setCoherenceCounter(CoherenceCounter counter);

    // ---- band queries ----
    // A band query's value with the frequency of its peak, both from the same call.
    struct BandResult {
        float value;
        float frequency; // Hz
    };
    // Band power (mode 0) or band peak (mode 1) of data source 0..9. Each call
    // works in scratch of its own thread, so queries from several threads never
    // mix; {0, 0} for another source or mode.
    BandResult peakFFTbandResult(int source, float lowF, float highF, int mode);
    // The value of peakFFTbandResult; also sets peakFrequencyX and leaves the
    // (mean-free) input of sources 0..3 in complexData0..3.
    float peakFFTband(int source, float lowF, float highF, int mode);
    // peakFFTbandResult of several bands of one source, from one load and one
    // transform of its input: out[i] for the band from lowF[i] to highF[i].
    // Leaves peakFrequencyX and complexData0..3 as the last band's call does.
    void peakFFTbands(int source, int mode, std::span<const float> lowF, std::span<const float> highF,
                      std::span<BandResult> out);
    // Loads channel 0..3's input into its query buffer (caller holds queryMutex).
    void getDataToBufferX(int channel, long index);
    void SpectrumPeak(ComplexBin* buffer, int n, double lowF, double highF, double& peakF,
                      double& peakV) const;
    void Power(ComplexBin* buffer, int n, double lowF, double highF, double& bandP,
               double& percentP, double& totalP) const;

    // ---- tables ----
    // Rebuilds the engine tables (window, sine, bit reversal) for 2^bits
    // points between two ticks; resets the averaging counters. Safe from any
    // thread, unlike a bare engine::fftinit, which must run on the tick's thread.
    static void fftinit(int bits, char letter);

    static std::mutex& resultsMutex();
    static std::mutex& tickMutex();
    static std::mutex& queryMutex(int channel);

    NQFFT(const NQFFT&) = delete;
    NQFFT& operator=(const NQFFT&) = delete;

private:
    NQFFT();
    void bandResults(int source, int mode, std::span<const float> lowF, std::span<const float> highF,
                     std::span<BandResult> out);

    // One consistent read of the settings per step.
    struct Settings {
        int points, sampleSpeed;
        double scalerX;
        int logPower, dcOn, dcNumber, acOn, acNumber;
        int calculation, averageTime, autoGain, peakSelect, band512;
        static Settings read();
    };
    void channelStep(int channel, long index, int CO, int BS);
    struct PeakResult;
    void transform(const Settings& s, ComplexBin* S, ComplexBin* Z, int CO, int channel, double* work);
    void publish(int channel, int sCount, const ComplexBin* S, int zCount, const ComplexBin* Z,
                 const PeakResult* peaks);
    void storeBins(int buffer, int count, const ComplexBin* from); // holds resultsMutex
    ComplexBin* bufferPtr(int n);
    const ComplexBin* bufferPtr(int n) const;
    double coherenceOf(int a, int b, double D, long k) const;

    QTimer* timer_ = nullptr;
    std::atomic<long> tickIndex_{0};
    // Published buffers 0..13 (guarded by resultsMutex).
    ComplexBin buffers_[kAnalysisBufferCount][kFFTBins]{};
    int dirtyBins_[kAnalysisBufferCount]{}; // bins written so far, to clear stale tails
    // Tick scratch (guarded by tickMutex).
    ComplexBin workS_[kFFTBins]{};
    alignas(64) ComplexBin workZ_[kFFTBins]{}; // the transform works in it
    alignas(16) double workReal_[kFFTBins + 2]{};
    // The averaging and gain lengths of each channel's last step (tick state).
    int lastAverageTime_[4] = {1, 1, 1, 1};
    int lastAutoGain_[4] = {0, 0, 0, 0};
};

} // namespace studio
