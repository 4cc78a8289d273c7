/*
 * Runs the analysis step of one channel: samples are loaded and transformed, then the spectrum is
 * optionally averaged over past steps, searched for peaks and scaled by a gain, all in place. The
 * order matters: peaks come from the averaged spectrum, and the gain divides by the peak values
 * just stored. Averaging rows, peak histories and their counters are globals that live on between
 * steps, separately for each channel. The raw-wave fillers take another path, straight from the
 * recorded samples to integer arrays.
 */
#include "engine/ChannelAnalysis.h"

#include "engine/Band512.h"
#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

int calculationSelectX = 0;
int AverageTime = 1;
int AutoGain = 0;
int calculatePeakSelectX = 1;
int UsePeakModeX[128] = {};
float LowFX[128] = {};
float HighFX[128] = {};
int fftp512Band = 0;

int avCount[4] = {};
int avPeakCount[4] = {};
double complexDataAav[kAverageRows][kMaxFFTPoints];
double complexDataBav[kAverageRows][kMaxFFTPoints];
double complexDataDav[kAverageRows][kMaxFFTPoints];
double complexDataEav[kAverageRows][kMaxFFTPoints];
double peakFFTAav[kAverageRows];
double peakFFTBav[kAverageRows];
double peakFFTDav[kAverageRows];
double peakFFTEav[kAverageRows];

PeakPair peakFFTA[3];
PeakPair peakFFTB[3];
PeakPair peakFFTD[3];
PeakPair peakFFTE[3];
PeakMarker PeakfftPower[8][128][3];

int datarawA[kMaxFFTPoints];
int datarawB[kMaxFFTPoints];
int datarawD[kMaxFFTPoints];
int datarawE[kMaxFFTPoints];
double ARawwavePP = 0, BRawwavePP = 0, DRawwavePP = 0, ERawwavePP = 0;
int rawwaveWindowing = 0;
int autoGainRawData = 0;

namespace {
// Rows never written are still zero: clearing them would only commit 16 MB of
// untouched pages in processes that never average.
bool averagingRowsWritten = false;
} // namespace

void noteAveragingRowsWritten()
{
    averagingRowsWritten = true;
}

// Resets only the rows: avCount and the peak histories stay as they are, so averaging goes on at
// the current row with the others at zero.
void clearAveragingRows()
{
    if (!averagingRowsWritten)
        return;
    averagingRowsWritten = false;
    std::memset(complexDataAav, 0, sizeof complexDataAav);
    std::memset(complexDataBav, 0, sizeof complexDataBav);
    std::memset(complexDataDav, 0, sizeof complexDataDav);
    std::memset(complexDataEav, 0, sizeof complexDataEav);
}

namespace {

// Pointers into one channel's global arrays, so the step can be written once for all four. It owns
// nothing and is cheap to return by value.
struct ChannelSet {
    ComplexBin* spectrum;
    ComplexBin* coherence;
    double (*average)[kMaxFFTPoints];
    PeakPair* peaks;
    double* history;
};

// Any number other than 0..2 selects the fourth channel, so the caller has to reject bad numbers
// first.
ChannelSet channelSet(int c)
{
    switch (c) {
    case 0: return {complexDataA, complexDataAX, complexDataAav, peakFFTA, peakFFTAav};
    case 1: return {complexDataB, complexDataBX, complexDataBav, peakFFTB, peakFFTBav};
    case 2: return {complexDataD, complexDataDX, complexDataDav, peakFFTD, peakFFTDav};
    default: return {complexDataE, complexDataEX, complexDataEav, peakFFTE, peakFFTEav};
    }
}

// Hz to a bin in float arithmetic, limited to 0..limit (NaN counts as 0).
int binOf(float hz, float binWidth, int limit)
{
    // With 512 samples per second and 1024 points a bin is 0.5 Hz wide, so 10 Hz gives bin 20. The
    // limit is tested before the cast because converting a float too large for an int is
    // undefined.
    const float q = hz / binWidth;
    if (!(q > 0.0f))
        return 0;
    if (q >= static_cast<float>(limit))
        return limit;
    return static_cast<int>(q);
}

} // namespace

void searchPeaks(const ComplexBin* spectrum, int lo, int hi, int selector, float value[3], int bin[3])
{
    for (int i = 0; i < 3; ++i) {
        value[i] = 0.0f;
        bin[i] = 0;
    }
    lo = std::max(lo, 0);
    hi = std::min(hi, kMaxFFTPoints);
    // A new largest value overwrites slot 0 without moving the old one down, so the scan direction
    // affects slots 1 and 2. For the values 3, 5, 4, an upward scan yields 5, 4, 0 and a downward
    // one 5, 3, 0.
    auto visit = [&](int k) {
        const double v = spectrum[k].x;
        if (v > value[0]) {
            value[0] = static_cast<float>(v);
            bin[0] = k;
        } else if (v > value[1]) {
            value[1] = static_cast<float>(v);
            bin[1] = k;
        } else if (v > value[2]) {
            value[2] = static_cast<float>(v);
            bin[2] = k;
        }
    };
    if (selector == 1) {
        for (int k = hi - 1; k >= lo; --k)
            visit(k);
    } else if (selector == 2) {
        for (int k = lo; k < hi; ++k)
            visit(k);
    }
}

void getAndfftChannel(int c, int index, int coherence)
{
    if (c < 0 || c > 3)
        return;
    const ChannelSet s = channelSet(c);
    getDataToBuffer(c, index);
    // Coherence runs stop here, so they never advance the averaging row or disturb the stored
    // peaks.
    if (coherence) {
        dofftJon(s.coherence, coherence, c);
        return;
    }
    dofftJon(s.spectrum, 0, c);
    const int half = fftp / 2;

    // A new averaging or gain length starts its rows and slots from the first.
    static int lastAverageTime[4] = {1, 1, 1, 1};
    // The last seen lengths are kept per channel, so each channel restarts at its own next step
    // after a setting changes. The starting values match the defaults of AverageTime and AutoGain.
    static int lastAutoGain[4] = {0, 0, 0, 0};
    if (AverageTime != lastAverageTime[c]) {
        lastAverageTime[c] = AverageTime;
        avCount[c] = 0;
    }
    if (AutoGain != lastAutoGain[c]) {
        lastAutoGain[c] = AutoGain;
        avPeakCount[c] = 0;
    }

    // Averaging and gain are alternatives, since both are chosen by calculationSelectX.
    if (calculationSelectX == 1 && AverageTime > 0) {
        const int rows = std::min(AverageTime, kAverageRows);
        int r = avCount[c];
        // avCount is a global, so a value outside the current length is brought back to row 0
        // before it is used as an index.
        if (r < 0 || r >= rows)
            r = 0;
        averagingRowsWritten = true;
        for (int k = 0; k < half; ++k)
            s.average[r][k] = s.spectrum[k].x;
        avCount[c] = (r + 1 < rows) ? r + 1 : 0;
        for (int k = 0; k < half; ++k) {
            double sum = 0.0;
            for (int row = 0; row < rows; ++row)
                sum += s.average[row][k];
            // The divisor is the full row count even while some rows are still zero: with 4 rows
            // just cleared, a bin of 8 comes out as 2 on the first step.
            s.spectrum[k].x = sum / rows;
        }
    }

    if (calculatePeakSelectX == 1 || calculatePeakSelectX == 2) {
        const float b = static_cast<float>(SampleSpeed) / static_cast<float>(fftp);
        // An unknown mode leaves the range empty, and the search then reports zero values at bin
        // 0.
        int lo = 0, hi = 0;
        const int mode = UsePeakModeX[c];
        if (mode == 0 || mode == 2 || mode == 3) {
            hi = half;
        } else if (mode == 1) {
            // A range above the Nyquist frequency is clamped to the spectrum.
            lo = binOf(LowFX[c], b, half);
            hi = binOf(HighFX[c], b, half);
        }
        float value[3];
        int bin[3];
        searchPeaks(s.spectrum, lo, hi, calculatePeakSelectX, value, bin);
        for (int i = 0; i < 3; ++i) {
            const float f = static_cast<float>(bin[i]) * b;
            s.peaks[i] = {value[i], f};
            PeakfftPower[c][0][i] = {value[i], f, fftp512Band ? covFFT512BandFtoN(f) : bin[i], 0, value[i]};
        }
        int slot = avPeakCount[c];
        if (slot < 0 || slot >= kAverageRows)
            slot = avPeakCount[c] = 0;
        // The slot moves on only in gain mode below; otherwise each step overwrites the same
        // entry.
        s.history[slot] = value[0];
    }

    if (calculationSelectX == 2 && AutoGain > 0) {
        const int a = std::min(AutoGain, kAverageRows);
        double m = 0.0;
        for (int i = 0; i < a; ++i)
            m += s.history[i];
        m /= a;
        // A silent history would divide by zero; 0.01 stands in for the mean.
        if (m == 0.0)
            m = 0.01;
        // Brings the average best peak to 10: with a mean of 20, a bin of 20 becomes 10. The peaks
        // stored above keep their values from before this scaling.
        for (int k = 0; k < half; ++k)
            s.spectrum[k].x = s.spectrum[k].x * 10.0 / m;
        const int next = avPeakCount[c] + 1;
        avPeakCount[c] = (next < a) ? next : 0;
    }
}

void getAndfftA(int index, int coherence) { getAndfftChannel(0, index, coherence); }
void getAndfftB(int index, int coherence) { getAndfftChannel(1, index, coherence); }
void getAndfftD(int index, int coherence) { getAndfftChannel(2, index, coherence); }
void getAndfftE(int index, int coherence) { getAndfftChannel(3, index, coherence); }

namespace {

// Fills out with the fftp samples that end at index and sets peakToPeak. With an unusable fftp
// both keep their previous contents.
void fillRawwave(int c, int index, int* out, double& peakToPeak, double dcOffset, bool portOpen)
{
    if (!(fftp > 0 && fftp <= kMaxFFTPoints))
        return;
    const int gainIndex = c == 0 ? setGain1Number : c == 1 ? setGain2Number : c == 2 ? setGain3Number : setGain4Number;
    const double g = gainFactor(gainIndex) * 0.25;
    // The handle is taken once, so the size test and the loop use the same table. A table shorter
    // than fftp + 1 entries means no windowing.
    const TableHandle w = wind.load();
    const bool windowed = rawwaveWindowing && portOpen && w && static_cast<int>(w->size()) >= fftp + 1;
    const int32_t* samples = recBuffer(c + 1);
    // Near the start of the store the block stays at entries 0..fftp-1; the next line keeps its
    // end inside the store.
    int start = std::max(0, index - fftp);
    start = std::min(start, kStoreEntries - fftp);
    int largest = 0;
    double low = 0.0, high = 0.0;
    for (int j = 0; j < fftp; ++j) {
        const double sv = samples[start + j];
        const int v = windowed ? static_cast<int>(sv * (*w)[j] * (1.0 / 32768.0) * g) : static_cast<int>(g * sv);
        out[j] = v;
        largest = std::max(largest, v);
        // Both limits start at 0, so the range includes zero, and they ignore gain and window.
        // Samples between 400 and 800 give low 0 and high 200, hence 200 / 2.55, about 78.4.
        low = std::min(low, sv * 0.25);
        high = std::max(high, sv * 0.25);
    }
    peakToPeak = (high - low) / 2.55;
    if (DCcutONed) {
        const double half = dcOffset / 2;
        for (int j = 0; j < fftp; ++j)
            out[j] = static_cast<int>(peakToPeak != 0.0 ? out[j] - half : out[j] + half);
    }
    // With no positive entry there is nothing to scale against.
    if (autoGainRawData && largest > 0) {
        // Without a DC shift, a largest entry of 200 becomes 50 and an entry of 100 becomes 25.
        // The largest value was taken before that shift.
        for (int j = 0; j < fftp; ++j)
            out[j] = static_cast<int>(out[j] * 50.0 / largest);
    }
}

} // namespace

void getARawwave(int index) { fillRawwave(0, index, datarawA, ARawwavePP, DCoffsetA, openPort); }
// For channels 2 to 4 either the first port or the channel's own port being open permits
// windowing.
void getBRawwave(int index) { fillRawwave(1, index, datarawB, BRawwavePP, DCoffsetB, openPort || openPort2); }
void getDRawwave(int index) { fillRawwave(2, index, datarawD, DRawwavePP, DCoffsetD, openPort || openPort3); }
void getERawwave(int index) { fillRawwave(3, index, datarawE, ERawwavePP, DCoffsetE, openPort || openPort4); }

// Truncation is toward zero: -1 and -2 average to -1. Null or empty input gives 0.
int AverageA(const double* values, int n)
{
    if (!values || n <= 0)
        return 0;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    return static_cast<int>(sum / static_cast<float>(n));
}

// For 3 and 4 the mean square is 12.5 and its root 3.53, returned as 3.
int RMS(const double* values, int n)
{
    if (!values || n <= 0)
        return 0;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += values[i] * values[i];
    return static_cast<int>(std::sqrt(sum / static_cast<float>(n)));
}

} // namespace engine
