/*
 * Turns band peaks and switch counts into presses and releases of movement commands. movementTick
 * reads a snapshot of the inputs for the current pair, and evaluateMovement works from that
 * snapshot and the options, publishing the numbers for the scene on the way. A switch that is on
 * yields a state, which is compared with its last one in sendCharZZ, so a condition that stays
 * true presses once. The stability codes also need the peak history, which fills over several
 * ticks under its own lock.
 */
#include "studio/outputs/MovementEvaluation.h"

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/MovementState.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace studio {

std::atomic<int> sendCharZZ[12]{};

namespace {

// The history is written by the worker and cleared by the window's
// start-up; one lock keeps a clear from landing inside a sample.
std::mutex historyMutex;
float FFTPeakFrequencyLZ[kPeakHistory]{}, FFTPeakFrequencyRZ[kPeakHistory]{};
int FFTBetaPowerPeakDelta[kPeakHistory]{}, FFTBetaPowerPeakDeltaR[kPeakHistory]{};
// PeakLoop is the next slot to fill. The flag below is 1 from the end of a cycle until a test
// reads it.
int PeakLoop = 0;
int okSetFFTBetaPowerPeakDelta = 0;

// Lower and upper limit of each band in Hz, in the order of bandPeaksL and bandPeaksR. The first
// three are the slow bands that can hold back the gated switches.
constexpr float kMovementBandWindows[9][2] = {{0.0f, 1.9f},   {2.0f, 3.9f},   {4.0f, 7.9f},   {8.0f, 11.9f}, {12.0f, 14.9f},
                                      {15.0f, 19.9f}, {20.0f, 30.9f}, {31.0f, 48.9f}, {49.0f, 120.0f}};
// Indexed by condition code minus 11, so code 14 allows differences below 5.
constexpr int kStabilityTolerance[5] = {1, 2, 3, 5, 10};
constexpr int kLargestSources = 4;  // pairs 0..4 have sources 0..9

int historyLength(int v) { return std::clamp(v, 0, kPeakHistory - 1); }

// The edge rule: press on a rise, release on a fall when asked to.
void edge(int n, int state, bool releaseOn, Movement m, const MovementPress& press)
{
    if (state == sendCharZZ[n].load())
        return;
    if (state == 1)
        press(m, 1);
    else if (releaseOn)
        press(m, 0);
    // Stored even when no release is sent; otherwise the next rise would look like no change and
    // would not press.
    sendCharZZ[n] = state;
}

void show(int first, float x, float d)
{
    NumberOut[first] = x;
    NumberOut[first + 1] = d;
}

} // namespace

int SLCondition(int code, double x, double v)
{
    if (!std::isfinite(x) || !std::isfinite(v))
        return 0;
    // Truncation widens codes 6..10: x = 55.9 against v = 55 has d = 0, so code 6 holds, and code
    // 7 holds for any distance below 2.
    const double d = std::trunc(std::fabs(x - v));
    switch (code) {
    case 0: return x == v;
    case 1: return x != v;
    case 2: return x > v;
    case 3: return x < v;
    case 4: return x >= v;
    case 5: return x <= v;
    case 6: return d <= 0;
    case 7: return d <= 1;
    case 8: return d <= 2;
    case 9: return d <= 4;
    case 10: return d <= 9;
    default: return 0;
    }
}

void normaliseBandPeaks(std::array<float, 9>& side)
{
    const float m = *std::max_element(side.begin(), side.end());
    for (float& v : side) {
        // The largest value becomes exactly 1, which the gated switches test for: 2, 4 and 1
        // become 0.5, 1 and 0.25. A side with no peak above the limit ends at 0.0001 throughout,
        // so none of its bands counts as leading.
        v = m > 0.000001f ? v / m : 0.0f;
        v = std::clamp(v, 0.0001f, 1.0f);
    }
}

void peakDetectM(int n, float frequencyL, float frequencyR)
{
    n = historyLength(n);
    std::lock_guard lock(historyMutex);
    const int at = std::clamp(PeakLoop, 0, kPeakHistory - 1);
    // A frequency outside the range leaves the slot at 0, as the last cycle's clearing left it.
    // Next to a kept sample that gives a difference of at least 13, above the largest tolerance.
    if (frequencyL > 13.0f && frequencyL < 30.0f)
        FFTPeakFrequencyLZ[at] = frequencyL;
    if (frequencyR > 13.0f && frequencyR < 30.0f)
        FFTPeakFrequencyRZ[at] = frequencyR;
    // n differences need n + 1 samples: with n = 6 the slots 0..6 are filled, and the seventh call
    // goes on to compute six differences.
    if (++PeakLoop <= n)
        return;
    for (int j = 0; j < n; ++j) {
        FFTBetaPowerPeakDelta[j] = static_cast<int>(std::fabs(FFTPeakFrequencyLZ[j] - FFTPeakFrequencyLZ[j + 1]));
        FFTBetaPowerPeakDeltaR[j] = static_cast<int>(std::fabs(FFTPeakFrequencyRZ[j] - FFTPeakFrequencyRZ[j + 1]));
    }
    okSetFFTBetaPowerPeakDelta = 1;
    for (int j = 0; j <= n; ++j)
        FFTPeakFrequencyLZ[j] = FFTPeakFrequencyRZ[j] = 0.0f;
    // A longer cycle that ran before a shorter one leaves no stale samples.
    for (int j = n + 1; j < kPeakHistory; ++j)
        FFTPeakFrequencyLZ[j] = FFTPeakFrequencyRZ[j] = 0.0f;
    PeakLoop = 0;
}

bool peakDetectCondition(int n, int tolerance)
{
    n = historyLength(n);
    std::lock_guard lock(historyMutex);
    if (okSetFFTBetaPowerPeakDelta == 0)
        return false;
    bool left = true, right = true;
    for (int j = 0; j < n; ++j) {
        // The differences were truncated to integers, so tolerance 1 accepts neighbours less than
        // 1 Hz apart. One side staying steady through the whole cycle is enough.
        left = left && FFTBetaPowerPeakDelta[j] < tolerance;
        right = right && FFTBetaPowerPeakDeltaR[j] < tolerance;
    }
    okSetFFTBetaPowerPeakDelta = 0;
    return left || right;
}

void resetMovementEvaluation()
{
    // With its state back at 0, a condition that still holds counts as a rise on the next tick and
    // presses again.
    for (auto& s : sendCharZZ)
        s = 0;
    std::lock_guard lock(historyMutex);
    std::fill(std::begin(FFTPeakFrequencyLZ), std::end(FFTPeakFrequencyLZ), 0.0f);
    std::fill(std::begin(FFTPeakFrequencyRZ), std::end(FFTPeakFrequencyRZ), 0.0f);
    std::fill(std::begin(FFTBetaPowerPeakDelta), std::end(FFTBetaPowerPeakDelta), 0);
    std::fill(std::begin(FFTBetaPowerPeakDeltaR), std::end(FFTBetaPowerPeakDeltaR), 0);
}

MovementInputs readMovementInputs(int pair)
{
    MovementInputs in;
    in.pair = std::clamp(pair, 0, kBrainChannels - 1);
    auto& fft = NQFFT::sharedNQFFT();
    for (int b = 0; b < 9; ++b) {
        in.bandsL[b] = fft.peakFFTbandResult(0, kMovementBandWindows[b][0], kMovementBandWindows[b][1], 1).value;
        in.bandsR[b] = fft.peakFFTbandResult(1, kMovementBandWindows[b][0], kMovementBandWindows[b][1], 1).value;
    }
    // The measures stay 0 from here on, and evaluateMovement holds the states of such pairs at 0,
    // so that a test such as 0 < 9 cannot press.
    if (pair < 0 || pair > kLargestSources)
        return in;
    const int l = 2 * pair, r = 2 * pair + 1;
    in.betaL = fft.peakFFTbandResult(l, 13.0f, 30.0f, 1).value;
    in.betaR = fft.peakFFTbandResult(r, 13.0f, 30.0f, 1).value;
    in.lowL = fft.peakFFTbandResult(l, 1.0f, 8.0f, 1).value;
    in.lowR = fft.peakFFTbandResult(r, 1.0f, 8.0f, 1).value;
    in.deltaL = fft.peakFFTbandResult(l, 1.0f, 5.0f, 1).value;
    in.deltaR = fft.peakFFTbandResult(r, 1.0f, 5.0f, 1).value;
    in.peakFrequencyL = fft.peaks(0)[0].frequency;
    in.peakFrequencyR = fft.peaks(1)[0].frequency;
    const int k = in.pair;
    auto& view = NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
    if (pair <= 1) {
        if (OptionOutputSendBSPXZ[0][k] == 1) {
            // The evaluation is requested before its result block is read, here and for switch 8
            // below.
            view.waven3DBSQC(4 + pair);
            const BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(4 + pair);
            in.coherenceCount[0] = b.count(0);
            in.coherenceCount[1] = b.count(1);
        }
    }
    if (OptionOutputSendBSPXZ[8][k] == 1) {
        // Pairs above 1 take these counts from sources 0 and 1 instead of their own.
        const int s0 = pair <= 1 ? l : 0, s1 = pair <= 1 ? r : 1;
        view.waven3DBSQC(s0);
        view.waven3DBSQC(s1);
        const BrainSwitchResultBlock b0 = NQ3DSpectrum::resultBlock(s0), b1 = NQ3DSpectrum::resultBlock(s1);
        in.fftCount[0] = std::max(b0.count(6), b1.count(6));
        in.fftCount[1] = std::max(b0.count(7), b1.count(7));
    }
    return in;
}

void evaluateMovement(const MovementInputs& in, const MovementPress& press)
{
    std::array<float, 9> l = in.bandsL, r = in.bandsR;
    normaliseBandPeaks(l);
    normaliseBandPeaks(r);
    for (int b = 0; b < 9; ++b) {
        bandPeaksL[b] = l[b];
        bandPeaksR[b] = r[b];
    }
    const int k = std::clamp(in.pair, 0, kBrainChannels - 1);
    const bool measured = k <= kLargestSources;
    auto on = [k](int n) { return OptionOutputSendBSPXZ[n][k].load() == 1; };
    auto value = [k](int n) { return OptionOutputSendBSPPXintZ[n][k].load(); };
    auto code = [k](int n) { return BSConditionPXZ[n][k].load(); };
    auto release = [k](int n) { return OptionOutputElsePXZ[n][k].load() != 0; };
    // A sum that is not finite shows 0 and holds nothing.
    auto finite = [](float x) { return std::isfinite(x) ? x : 0.0f; };

    // Count switches: codes 0..10 on the first count, 11..21 on the second.
    auto countSwitch = [&](int n, const float counts[2]) {
        const int c = code(n), v = value(n);
        const bool second = c >= 11;
        const float raw = counts[second ? 1 : 0];
        const int count = std::isfinite(raw) ? static_cast<int>(raw) : 0;
        show(4, static_cast<float>(count), static_cast<float>(std::abs(count - v)));
        const int state = measured && c >= 0 && c <= 21 ? SLCondition(second ? c - 11 : c, count, v) : 0;
        edge(n, state, release(n), Movement::Front, press);
    };
    // Beta-sum switches with the stability codes.
    auto betaSwitch = [&](int n, int display, Movement m, bool gated) {
        const int c = code(n), v = value(n);
        const float x = finite(in.betaL + in.betaR);
        show(display, x, std::trunc(std::fabs(x - static_cast<float>(v))));
        // A sample is added before the test, so the tick that completes a cycle can also act on
        // it. v serves here as the history length, not as a threshold.
        if (c > 10)
            peakDetectM(v, in.peakFrequencyL, in.peakFrequencyR);
        int state = 0;
        if (c >= 0 && c <= 10)
            state = SLCondition(c, in.betaL + in.betaR, v);
        else if (c >= 11 && c <= 15)
            state = peakDetectCondition(v, kStabilityTolerance[c - 11]) ? 1 : 0;
        if (!measured)
            state = 0;
        if (gated) {
            // A slow band equal to 1 is the largest of its side. The return skips edge, so the
            // last state is kept and a change still present when the gate opens acts then.
            const bool slowLeads = l[0] == 1.0f || l[1] == 1.0f || l[2] == 1.0f || r[0] == 1.0f || r[1] == 1.0f ||
                                   r[2] == 1.0f;
            if (slowLeads)
                return;
        }
        edge(n, state, release(n), m, press);
    };
    auto lowSwitch = [&](int n, int display, Movement m) {
        const int c = code(n), v = value(n);
        const float x = finite(in.lowL + in.lowR);
        show(display, x, std::trunc(std::fabs(x - static_cast<float>(v))));
        const int state = measured && c >= 0 && c <= 10 ? SLCondition(c, in.lowL + in.lowR, v) : 0;
        edge(n, state, release(n), m, press);
    };

    if (on(0))
        countSwitch(0, in.coherenceCount);
    if (on(1))
        betaSwitch(1, 4, Movement::Front, false);
    if (on(2)) {
        const int c = code(2);
        const float v = static_cast<float>(value(2));
        const float L = c <= 4 ? in.deltaL : in.betaL, R = c <= 4 ? in.deltaR : in.betaR;
        NumberOutLR1 = L;
        NumberOutLR2 = R;
        show(2, L, R);
        show(6, L, R);
        constexpr int kTolerance[4] = {1, 2, 3, 5};
        int state = 0;
        // State 1 means the right side leads, 0 the left and 2 neither. Codes 0 and 5 compare
        // directly, and the others need a lead above a tolerance.
        if (c == 0 || c == 5)
            state = L < R ? 1 : (L > R ? 0 : 2);
        else if ((c >= 1 && c <= 4) || (c >= 6 && c <= 9)) {
            // Codes 1..4 and 6..9 share the four tolerances: code 3 gives index 2 and code 8 gives
            // 7 % 5 = 2, both a tolerance of 3. With L = 4 and R = 9 the lead of 5 is enough for
            // state 1.
            const float t = static_cast<float>(kTolerance[(c - 1) % 5]);
            state = R - L > t ? 1 : (L - R > t ? 0 : 2);
        }
        if (!measured)
            state = 0;
        if (state != sendCharZZ[2].load()) {
            if (state == 1 && R > v)
                press(Movement::Right, 1);
            else if (state == 0 && L > v)
                press(Movement::Left, 1);
            else if (state == 2 && release(2)) {
                // Both sides are released because the state does not tell which of them was
                // pressed.
                press(Movement::Right, 0);
                press(Movement::Left, 0);
            }
            sendCharZZ[2] = state;
        }
    }
    if (on(3))
        betaSwitch(3, 2, Movement::Left, true);
    if (on(4))
        betaSwitch(4, 6, Movement::Right, true);
    if (on(5))
        lowSwitch(5, 8, Movement::Back);
    if (on(6))
        lowSwitch(6, 0, Movement::Fly);
    if (on(7))
        lowSwitch(7, 10, Movement::Stop);
    if (on(8))
        countSwitch(8, in.fftCount);
}

void movementTick()
{
    if (SerialOutPXZ.load() == 0)
        return;
    const MovementInputs in = readMovementInputs(movementPair());
    // operate is called directly and without a row, so its waits hold up this tick and no window
    // button is switched off.
    evaluateMovement(in, [](Movement m, int v) { MovementCommands::shared().operate(m, v); });
}

} // namespace studio
