#include "studio/analysis/NQFFT.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/ThreadPriority.h"
#include "engine/FFTCore.h"
#include "engine/VectorLevel.h"
#include "studio/analysis/FrequencyConversions.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimer>

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace studio {

// ---- settings ------------------------------------------------------------------
std::atomic<int> fftp{256};
std::atomic<int> fftpX{8};
std::atomic<char> windSape{'n'};
std::atomic<int> fftp512Band{0};
std::atomic<int> setGain1Number{5}, setGain2Number{5}, setGain3Number{5}, setGain4Number{5};
std::atomic<double> scalerX{1.575};
std::atomic<double> scalerY{0.390625};
std::atomic<int> LOGpowerONed{0};
std::atomic<int> DCcutONed{1};
std::atomic<int> setDCNumber{0};
std::atomic<int> ACcutONed{0};
std::atomic<int> setACNumber{1};
std::atomic<int> calculationSelectX{0};
std::atomic<int> AverageTime{1};
std::atomic<int> AutoGain{0};
std::atomic<int> calculatePeakSelectX{1};
std::atomic<float> displayGainX[4] = {1.0f, 1.0f, 1.0f, 1.0f};
std::atomic<int> UsePeakModeX[kPeakSetups]{};
std::atomic<float> LowFX[kPeakSetups]{};
std::atomic<float> HighFX[kPeakSetups]{};
std::atomic<int> maxBScount{64};
std::atomic<float> coherenceSWoffset{5.0f};

// ---- results -------------------------------------------------------------------
PeakPair peakFFTA[3]{}, peakFFTB[3]{}, peakFFTD[3]{}, peakFFTE[3]{};
PeakMarker PeakfftPower[8][128][3]{};
PeakMarker PeakfftPowerFV[8][64][3]{};
std::atomic<double> DCoffsetA{0.0}, DCoffsetB{0.0}, DCoffsetD{0.0}, DCoffsetE{0.0};
std::atomic<float> peakFrequencyX{0.0f};
ComplexBin complexData0[kFFTBins]{}, complexData1[kFFTBins]{}, complexData2[kFFTBins]{},
    complexData3[kFFTBins]{};

namespace {

std::atomic<int> firstTimeRunFFT{1};

constexpr int kSpectrumBuffer[4] = {0, 1, 3, 4};
constexpr int kComplexBuffer[4] = {10, 11, 12, 13};

PeakPair* peakList(int channel)
{
    static PeakPair* const lists[4] = {peakFFTA, peakFFTB, peakFFTD, peakFFTE};
    return (channel >= 0 && channel < 4) ? lists[channel] : nullptr;
}

double* peakStore(int channel)
{
    static double* const stores[4] = {peakFFTAav, peakFFTBav, peakFFTDav, peakFFTEav};
    return stores[channel];
}

double (*averageRows(int channel))[kFFTBins]
{
    static double (*const rows[4])[kFFTBins] = {complexDataAav, complexDataBav, complexDataDav,
                                                complexDataEav};
    return rows[channel];
}

std::atomic<double>& dcOffset(int channel)
{
    static std::atomic<double>* const offsets[4] = {&DCoffsetA, &DCoffsetB, &DCoffsetD, &DCoffsetE};
    return *offsets[channel];
}

// trunc(v) limited to lo..hi; NaN gives lo. Settings can hold any float, so a
// bin index is never taken from an unchecked conversion.
int truncClamp(double v, int lo, int hi)
{
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

} // namespace

int gainIndexOfChannel(int channel)
{
    switch (channel) {
    case 0: return setGain1Number.load();
    case 1: return setGain2Number.load();
    case 2: return setGain3Number.load();
    case 3: return setGain4Number.load();
    default: return 5;
    }
}

bool isAnalysisSize(int points)
{
    return points >= 128 && points <= kFFTBins && (points & (points - 1)) == 0;
}

engine::TableHandle windowFor(int points)
{
    engine::TableHandle w = engine::wind.load();
    if (!w || w->size() != static_cast<size_t>(points) + 1) return nullptr;
    return w;
}

void readStoreSamples(int buffer, long start, int count, int32_t* out)
{
    const NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    // One lock for the whole block when it lies inside the store; otherwise
    // sample by sample, which clamps each index to the store.
    if (count > 0 && store.readSamples(buffer, start, count, out)) return;
    for (int k = 0; k < count; ++k) out[k] = store.getIntFromBuffer(buffer, start + k);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight samples at a time, the same operations as the loop below; returns
// the first sample left to do.
__attribute__((target("avx512f"))) static int windowSamplesAVX512(const int32_t* samples, const int32_t* w,
                                                                  double g, int points, ComplexBin* out)
{
    const __m512i lowHalf = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i highHalf = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    const __m512d vg = _mm512_set1_pd(g), scale = _mm512_set1_pd(1.0 / 32768.0), zero = _mm512_setzero_pd();
    double* o = &out[0].x;
    int k = 0;
    for (; k + 8 <= points; k += 8) {
        const __m512d v = _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + k)));
        const __m512d wk = _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k)));
        const __m512d r = _mm512_mul_pd(vg, _mm512_mul_pd(_mm512_mul_pd(v, wk), scale));
        _mm512_storeu_pd(o + 2 * k, _mm512_permutex2var_pd(r, lowHalf, zero));
        _mm512_storeu_pd(o + 2 * k + 8, _mm512_permutex2var_pd(r, highHalf, zero));
    }
    return k;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// windowSamples four samples at a time.
__attribute__((target("avx2"))) static int windowSamplesAVX2(const int32_t* samples, const int32_t* w, double g,
                                                             int points, ComplexBin* out)
{
    const __m256d vg = _mm256_set1_pd(g), scale = _mm256_set1_pd(1.0 / 32768.0), zero = _mm256_setzero_pd();
    double* o = &out[0].x;
    int k = 0;
    for (; k + 4 <= points; k += 4) {
        const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + k)));
        const __m256d wk = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k)));
        // (r0, r2, r1, r3), so the unpacks below pair each value with its zero in order.
        const __m256d r = _mm256_permute4x64_pd(_mm256_mul_pd(vg, _mm256_mul_pd(_mm256_mul_pd(v, wk), scale)), 0xD8);
        _mm256_storeu_pd(o + 2 * k, _mm256_unpacklo_pd(r, zero));
        _mm256_storeu_pd(o + 2 * k + 4, _mm256_unpackhi_pd(r, zero));
    }
    return k;
}

// scaledReal four values at a time.
__attribute__((target("avx2"))) static int scaledRealAVX2(const ComplexBin* in, double scale, int n, double* out)
{
    const __m256d vs = _mm256_set1_pd(scale);
    const double* p = &in[0].x;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d x = _mm256_unpacklo_pd(_mm256_loadu_pd(p + 2 * k), _mm256_loadu_pd(p + 2 * k + 4));
        _mm256_storeu_pd(out + k, _mm256_mul_pd(vs, _mm256_permute4x64_pd(x, 0xD8)));
    }
    return k;
}

// scaledReal eight values at a time; returns the first value left to do.
__attribute__((target("avx512f"))) static int scaledRealAVX512(const ComplexBin* in, double scale, int n, double* out)
{
    const __m512i evens = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512d vs = _mm512_set1_pd(scale);
    const double* p = &in[0].x;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m512d x = _mm512_permutex2var_pd(_mm512_loadu_pd(p + 2 * k), evens, _mm512_loadu_pd(p + 2 * k + 8));
        _mm512_storeu_pd(out + k, _mm512_mul_pd(vs, x));
    }
    return k;
}
#endif

// Whether float(in[k].x) > t for any of k = 0..7 (false for NaN, as in the
// peak search's comparisons).
static bool anyAbove(const ComplexBin* in, float t)
{
#if defined(__SSE2__)
    const double* p = &in[0].x;
    const __m128 vt = _mm_set1_ps(t);
    __m128 any = _mm_setzero_ps();
    for (int i = 0; i < 8; i += 4) {
        const __m128d x01 = _mm_unpacklo_pd(_mm_loadu_pd(p + 2 * i), _mm_loadu_pd(p + 2 * i + 2));
        const __m128d x23 = _mm_unpacklo_pd(_mm_loadu_pd(p + 2 * i + 4), _mm_loadu_pd(p + 2 * i + 6));
        const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(x01), _mm_cvtpd_ps(x23));
        any = _mm_or_ps(any, _mm_cmpgt_ps(v, vt));
    }
    return _mm_movemask_ps(any) != 0;
#else
    for (int i = 0; i < 8; ++i)
        if (static_cast<float>(in[i].x) > t) return true;
    return false;
#endif
}

// out[k] = scale * in[k].x, the transform's real input.
static void scaledReal(const ComplexBin* in, double scale, int n, double* out)
{
    int k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    const engine::VectorLevel level = engine::vectorLevel();
    if (level >= engine::VectorLevel::AVX512)
        k = scaledRealAVX512(in, scale, n, out);
    else if (level >= engine::VectorLevel::AVX2)
        k = scaledRealAVX2(in, scale, n, out);
#endif
    for (; k < n; ++k) out[k] = scale * in[k].x;
}

// Windowed, gain-scaled samples as complex input.
static void windowSamples(const int32_t* samples, const int32_t* w, double g, int points, ComplexBin* out)
{
    static_assert(sizeof(ComplexBin) == 2 * sizeof(double));
    int k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    const engine::VectorLevel level = engine::vectorLevel();
    if (level >= engine::VectorLevel::AVX512)
        k = windowSamplesAVX512(samples, w, g, points, out);
    else if (level >= engine::VectorLevel::AVX2)
        k = windowSamplesAVX2(samples, w, g, points, out);
#endif
    for (; k < points; ++k) {
        const double v = samples[k];
        out[k] = {g * ((v * w[k]) * (1.0 / 32768.0)), 0.0};
    }
}

bool loadWindowedInput(int channel, long index, int points, ComplexBin* out)
{
    if (channel < 0 || channel > 3 || !isAnalysisSize(points)) return false;
    const engine::TableHandle window = windowFor(points);
    if (!window) return false;
    const double g = engine::gainFactor(gainIndexOfChannel(channel)) * 0.25;
    long start = index - points;
    if (start < 0) start = 0;
    int32_t samples[kFFTBins];
    readStoreSamples(channel + 1, start, points, samples);
    windowSamples(samples, window->data(), g, points, out);
    return true;
}

float peakFFTbandF()
{
    return peakFrequencyX.load();
}

NQFFT::Settings NQFFT::Settings::read()
{
    return {fftp.load(),         SampleSpeed.load(),  studio::scalerX.load(),
            LOGpowerONed.load(), DCcutONed.load(),    setDCNumber.load(),
            ACcutONed.load(),    setACNumber.load(),  calculationSelectX.load(),
            AverageTime.load(),  AutoGain.load(),     calculatePeakSelectX.load(),
            fftp512Band.load()};
}

struct NQFFT::PeakResult {
    float value[3];
    float frequency[3];
    int column[3];
    bool markPower; // also the 3D waterfall's table
};

NQFFT::NQFFT() = default;

namespace {

// Outside the engine: the outputs subscribe when the bundle loads, before the
// engine exists. Never freed: a tick may run during exit.
struct TickListeners {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void()>>> list;
    int lastId = 0;
};

TickListeners& tickListeners()
{
    static auto* listeners = new TickListeners;
    return *listeners;
}

} // namespace

NQFFT& NQFFT::sharedNQFFT()
{
    // Never freed: the timer and the consumers live for the process.
    static NQFFT* const instance = [] {
        auto* engine = new NQFFT;
        // The tables must fit the analysis size before the first step.
        if (!windowFor(fftp.load())) fftinit(fftpX.load(), windSape.load());
        engine->init();
        return engine;
    }();
    return *instance;
}

void NQFFT::init()
{
    // The timer belongs on a thread that runs an event loop (the patch's). A
    // first use from a thread without one (a worker, a test) starts nothing,
    // so the start-up sequence's own init still starts the timer; such
    // callers drive timerUpdate() themselves.
    if (firstTimeRunFFT.load() == 0 || !QAbstractEventDispatcher::instance()) return;
    if (firstTimeRunFFT.exchange(0) != 1) return;
    // The tick's thread (the patch's main thread) sends the outputs' results.
    requestRaisedPriority();
    timer_ = new QTimer;
    timer_->setInterval(10);
    // A coarse timer may fire 5% off: the outputs woken by the tick would wait.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { timerUpdate(); });
    timer_->start();
    std::printf("init FFT\n");
    std::fflush(stdout);
}

void NQFFT::stopTimer()
{
    if (timer_) timer_->stop();
}

std::mutex& NQFFT::resultsMutex()
{
    static std::mutex m;
    return m;
}

std::mutex& NQFFT::tickMutex()
{
    static std::mutex m;
    return m;
}

std::mutex& NQFFT::queryMutex(int channel)
{
    static std::mutex m[4];
    return m[std::clamp(channel, 0, 3)];
}

void NQFFT::fftinit(int bits, char letter)
{
    std::lock_guard tick(tickMutex());
    engine::fftinit(bits, letter);
}

void NQFFT::timerUpdate()
{
    const long index = ploop.load();
    tickIndex_ = index;
    getAndfftA(index, 0, 0);
    getAndfftB(index, 0, 0);
    getAndfftD(index, 0, 0);
    getAndfftE(index, 0, 0);
    auto& l = tickListeners();
    std::lock_guard lock(l.mutex);
    for (const auto& listener : l.list)
        listener.second();
}

int NQFFT::addTickListener(std::function<void()> listener)
{
    auto& l = tickListeners();
    std::lock_guard lock(l.mutex);
    l.list.emplace_back(++l.lastId, std::move(listener));
    return l.lastId;
}

void NQFFT::removeTickListener(int id)
{
    auto& l = tickListeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [id](const auto& e) { return e.first == id; });
}

void NQFFT::getAndfftA(long index, int CO, int BS) { channelStep(0, index, CO, BS); }
void NQFFT::getAndfftB(long index, int CO, int BS) { channelStep(1, index, CO, BS); }
void NQFFT::getAndfftD(long index, int CO, int BS) { channelStep(2, index, CO, BS); }
void NQFFT::getAndfftE(long index, int CO, int BS) { channelStep(3, index, CO, BS); }

void NQFFT::getDataToBuffer(int channel, long index, int)
{
    std::lock_guard tick(tickMutex());
    const int points = fftp.load();
    if (!loadWindowedInput(channel, index, points, workS_)) return;
    publish(channel, points, workS_, points, workS_, nullptr);
}

ComplexBin* NQFFT::bufferPtr(int n)
{
    return (n >= 0 && n < kAnalysisBufferCount) ? buffers_[n] : nullptr;
}

const ComplexBin* NQFFT::bufferPtr(int n) const
{
    return (n >= 0 && n < kAnalysisBufferCount) ? buffers_[n] : nullptr;
}

void NQFFT::ACDCfilter(ComplexBin* S, ComplexBin* Z, int dcOn, int dcNumber, int acOn,
                       int acNumber, int sampleSpeed, int fft)
{
    if (!S || !Z || sampleSpeed <= 0 || fft <= 0) return;
    const double w = static_cast<double>(sampleSpeed) / fft;
    const int limit = std::min(fft / 2, kFFTBins); // cuts stay inside the spectrum
    auto clear = [&](int from, int to) {             // bins from..to-1
        for (int k = std::max(from, 0); k < std::min(to, limit); ++k) {
            S[k] = {0.0, 0.0};
            Z[k] = {0.0, 0.0};
        }
    };
    static constexpr double kDCcut[10] = {0.1, 0.5, 1, 2, 3, 4, 8, 16, 32, 64};
    if (dcOn != 0 && dcNumber >= 0 && dcNumber <= 10) {
        if (dcNumber == 0)
            clear(0, 1);
        else
            clear(0, truncClamp(kDCcut[dcNumber - 1] / w, 0, limit));
    }
    static constexpr double kMains[7][2] = {{49, 51}, {59, 61}, {45, 65}, {48, 52},
                                            {45, 55}, {58, 62}, {55, 65}};
    if (acOn != 0 && acNumber >= 0 && acNumber <= 6) {
        const int lo = truncClamp(kMains[acNumber][0] / w, 0, limit);
        const int hi = truncClamp(kMains[acNumber][1] / w, 0, limit);
        clear(lo, hi + 1);
    }
}

void NQFFT::transform(const Settings& s, ComplexBin* S, ComplexBin* Z, int CO, int channel,
                      double* work)
{
    const int n = s.points;
    const int half = n / 2;
    static_assert(sizeof(ComplexBin) == 2 * sizeof(double));
    // With its own input S, Z takes the packed complex spectrum in place
    // (its first half holds n doubles); otherwise it comes by way of work.
    double* spectrum = (S != Z) ? &Z[0].x : work;
    scaledReal(S, s.scalerX, n, spectrum);
    engine::RealFFT(spectrum, half, 1);
    if (CO == 0 && S != Z) {
        engine::packedMagnitudes(spectrum, &S[0].x, half);
        if (s.logPower != 0)
            for (int k = 0; k < half; ++k)
                S[k].x = S[k].x >= 0.1 ? (std::log10(S[k].x) + 1.0) * 10.0 : 0.0;
    }
    if (spectrum == work) std::memcpy(static_cast<void*>(Z), work, sizeof(ComplexBin) * half);
    // The upper half is no part of the spectrum: give it a defined value.
    std::fill(Z + half, Z + n, ComplexBin{0.0, 0.0});
    if (CO == 0) {
        std::fill(S + half, S + n, ComplexBin{0.0, 0.0});
        if (channel >= 0 && channel < 4) dcOffset(channel).store(S[0].x);
    }
    ACDCfilter(S, Z, s.dcOn, s.dcNumber, s.acOn, s.acNumber, s.sampleSpeed, n);
}

void NQFFT::dofftJon(ComplexBin* S, ComplexBin* Z, int CO, int channel)
{
    const Settings s = Settings::read();
    if (!S || !Z || !isAnalysisSize(s.points)) return;
    std::vector<double> work(static_cast<size_t>(s.points) + 2);
    transform(s, S, Z, CO, channel, work.data());
}

void NQFFT::channelStep(int c, long index, int CO, int BS)
{
    if (c < 0 || c > 3) return;
    std::lock_guard tick(tickMutex());
    const Settings s = Settings::read();
    const int n = s.points;
    if (!loadWindowedInput(c, index, n, workS_)) return;

    if (CO != 0) {
        std::copy(workS_, workS_ + n, workZ_);
        // The spectrum buffer keeps the loaded input; the X buffer gets the
        // complex spectrum.
        transform(s, workZ_, workZ_, CO, c, workReal_);
        publish(c, n, workS_, n, workZ_, nullptr);
        return;
    }
    transform(s, workS_, workZ_, 0, c, workReal_);
    const int half = n / 2;

    // A new averaging or gain length starts its rows and slots from the first.
    if (s.averageTime != lastAverageTime_[c]) {
        lastAverageTime_[c] = s.averageTime;
        avCount[c] = 0;
    }
    if (s.autoGain != lastAutoGain_[c]) {
        lastAutoGain_[c] = s.autoGain;
        avPeakCount[c] = 0;
    }

    // Averaging over the last AverageTime frames (the store has 64 rows).
    if (s.calculation == 1 && s.averageTime > 0) {
        const int T = std::min(s.averageTime, kAverageRows);
        double (*rows)[kFFTBins] = averageRows(c);
        int r = avCount[c];
        if (r < 0 || r >= T) r = 0; // AverageTime shrank since the last frame
        engine::noteAveragingRowsWritten();
        for (int k = 0; k < half; ++k) rows[r][k] = workS_[k].x;
        avCount[c] = (r + 1 >= T) ? 0 : r + 1;
        for (int k = 0; k < half; ++k) workS_[k].x = 0.0;
        for (int row = 0; row < T; ++row)
            for (int k = 0; k < half; ++k) workS_[k].x += rows[row][k];
        for (int k = 0; k < half; ++k) workS_[k].x /= T;
    }

    PeakResult peaks{};
    bool havePeaks = false;
    if (s.peakSelect == 1 || s.peakSelect == 2) {
        const float w = static_cast<float>(s.sampleSpeed) / static_cast<float>(n);
        int lo = 0, hi = 0;
        switch (UsePeakModeX[c].load()) {
        case 0:
        case 2:
        case 3:
            hi = half;
            break;
        case 1:
            // A band reaching past Nyquist is cut at the spectrum's end.
            lo = truncClamp(LowFX[c].load() / w, 0, half);
            hi = truncClamp(HighFX[c].load() / w, 0, half);
            break;
        default:
            break;
        }
        float best[3] = {0.0f, 0.0f, 0.0f};
        int bin[3] = {0, 0, 0};
        int examined = 0;
        auto visit = [&](int k) {
            ++examined;
            const float v = static_cast<float>(workS_[k].x);
            if (v > best[0]) {
                best[0] = v;
                bin[0] = k;
            } else if (v > best[1]) {
                best[1] = v;
                bin[1] = k;
            } else if (v > best[2]) {
                best[2] = v;
                bin[2] = k;
            }
        };
        if (s.peakSelect == 2) {
            const int last = (c == 0) ? hi : hi - 1; // CH1 includes the upper bin
            for (int k = lo; k <= last; ++k) visit(k);
        } else {
            // The three bests only grow, so a run of bins none of which beats
            // the least of them changes nothing: it is counted, not visited.
            int k = hi - 1;
            for (; k - 7 >= lo; k -= 8) {
                if (!anyAbove(workS_ + k - 7, std::min({best[0], best[1], best[2]}))) {
                    examined += 8;
                    continue;
                }
                for (int i = k; i > k - 8; --i) visit(i);
            }
            for (; k >= lo; --k) visit(k);
        }
        // An empty range leaves CH2..CH4 untouched; CH1 reports zeros.
        if (c == 0 || examined > 0) {
            havePeaks = true;
            for (int i = 0; i < 3; ++i) {
                peaks.value[i] = best[i];
                peaks.frequency[i] = w * static_cast<float>(bin[i]);
                peaks.column[i] = s.band512 != 0 ? covFFT512BandFtoN(peaks.frequency[i]) : bin[i];
            }
            peaks.markPower = BS != 1;
            int slot = avPeakCount[c];
            if (slot < 0 || slot >= kAverageRows) slot = avPeakCount[c] = 0;
            peakStore(c)[slot] = best[0];
        }
    }

    // Automatic gain: scale the spectrum to the mean of recent best peaks.
    if (s.calculation == 2 && s.autoGain > 0) {
        const int A = std::min(s.autoGain, kAverageRows);
        const double* store = peakStore(c);
        double sum = 0.0;
        for (int i = 0; i < A; ++i) sum += store[i];
        double m = sum / A;
        if (m == 0.0) m = 0.01;
        const double factor = ((c == 0) ? 20.0 : 10.0) / m;
        for (int k = 0; k < half; ++k) workS_[k].x *= factor;
        const int r = avPeakCount[c];
        avPeakCount[c] = (r < 0 || r + 1 >= A) ? 0 : r + 1;
    }

    // The upper halves are zero: storeBins clears them in the published buffers.
    publish(c, half, workS_, half, workZ_, havePeaks ? &peaks : nullptr);
}

void NQFFT::storeBins(int buffer, int count, const ComplexBin* from)
{
    ComplexBin* to = buffers_[buffer];
    std::copy(from, from + count, to);
    // Clear what a larger size left behind, so every bin reads defined data.
    if (dirtyBins_[buffer] > count) std::fill(to + count, to + dirtyBins_[buffer], ComplexBin{0.0, 0.0});
    dirtyBins_[buffer] = count;
}

void NQFFT::publish(int c, int sCount, const ComplexBin* S, int zCount, const ComplexBin* Z,
                    const PeakResult* peaks)
{
    std::lock_guard lock(resultsMutex());
    storeBins(kSpectrumBuffer[c], sCount, S);
    storeBins(kComplexBuffer[c], zCount, Z);
    if (!peaks) return;
    PeakPair* list = peakList(c);
    for (int i = 0; i < 3; ++i) {
        list[i] = {peaks->value[i], peaks->frequency[i]};
        const PeakMarker marker{peaks->value[i], peaks->frequency[i], peaks->column[i], 0,
                                peaks->value[i]};
        PeakfftPowerFV[c][0][i] = marker;
        if (peaks->markPower) PeakfftPower[c][0][i] = marker;
    }
}

ComplexBin NQFFT::getcomplexDoubleFromBuffer(int buffer, long bin) const
{
    const ComplexBin* b = bufferPtr(buffer);
    if (!b) return {0.0, 0.0};
    if (bin < 0) bin = 0;
    if (bin >= kFFTBins) return {0.0, 0.0};
    std::lock_guard lock(resultsMutex());
    return b[bin];
}

void NQFFT::putcomplexDoubleToBuffer(int buffer, long bin, double value)
{
    ComplexBin* b = bufferPtr(buffer);
    if (!b) return;
    if (bin < 0) bin = 0;
    if (bin >= kFFTBins) return;
    std::lock_guard lock(resultsMutex());
    b[bin] = {value, 0.0};
    dirtyBins_[buffer] = std::max(dirtyBins_[buffer], static_cast<int>(bin) + 1);
}

bool NQFFT::copyBuffer(int buffer, long first, long count, ComplexBin* out) const
{
    const ComplexBin* b = bufferPtr(buffer);
    if (!b || !out || first < 0 || count < 0 || first > kFFTBins || count > kFFTBins - first)
        return false;
    std::lock_guard lock(resultsMutex());
    std::copy(b + first, b + first + count, out);
    return true;
}

std::array<PeakPair, 3> NQFFT::peaks(int channel) const
{
    std::array<PeakPair, 3> out{};
    const PeakPair* list = peakList(channel);
    if (!list) return out;
    std::lock_guard lock(resultsMutex());
    std::copy(list, list + 3, out.begin());
    return out;
}

} // namespace studio
