// Switch counters and the result blocks with the three best columns.
#include "studio/analysis/NQ3DSpectrum.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/FrequencyConversions.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/NQ3DSpectrumInternal.h"
#include "studio/analysis/UsableGain.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace studio {

namespace {

// 512-band window column of each whole hertz 0..63.
constexpr int kColumnOfHertz[64] = {
    0,  4,  9,  14, 17, 23, 25, 27, 30, 33, 35, 37, 39, 41, 41, 42, 43, 44, 44, 45, 46, 47,
    47, 48, 49, 50, 51, 51, 51, 52, 52, 53, 53, 54, 54, 55, 55, 55, 56, 56, 57, 57, 58, 58,
    59, 59, 59, 60, 60, 61, 61, 61, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// Toward zero, with NaN as 0 and huge values held inside int.
int truncClamped(double x)
{
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x, -1.0e9, 1.0e9));
}

} // namespace

int switchColumn512OfHertz(int hz)
{
    // The two bounds keep the table index in 0..63; 10 Hz, for instance, gives column 35.
    if (hz < 0) return 0;
    if (hz >= 64) return 63;
    return kColumnOfHertz[hz];
}

NQ3DSpectrum::CounterSettings NQ3DSpectrum::CounterSettings::read()
{
    CounterSettings s;
    s.rows = validMaxBScount();
    s.band512 = fftp512Band.load() != 0;
    s.sampleSpeed = SampleSpeed.load();
    s.points = fftp.load();
    // Whole-number division: fewer than 128 points gives 0, which leaves res at 0 and marks the
    // linear columns unusable.
    const int per128 = s.points / 128;
    // Half the sample rate spread over 64 columns, then refined by the size: 512 samples/s with
    // 256 points gives 256 / 64 / 2 = 2 Hz, equal to 512 / 256.
    s.res = per128 > 0 ? static_cast<float>(s.sampleSpeed) * 0.5f * 0.015625f / static_cast<float>(per128) : 0.0f;
    for (int c = 0; c < 4; ++c) s.gain[c] = usableGain(displayGainX[c].load());
    return s;
}

int NQ3DSpectrum::countLocked(bool coherence, int column, int mSet, int channel, int MC,
                              const CounterSettings& s) const
{
    // The caller holds gridMutex(MC). Bad arguments count as 0 rows.
    if (mSet < 0 || mSet > kBrainSwitches || MC < 0 || MC >= kBrainGrids) return 0;
    if (column < 0 || column >= kBrainGridSide) return 0;
    const Grid& grid = grids_[MC];
    // Dividing by the display gain applies to EEG only: a cell of 8 at gain 2 is tested as 4.
    const double gain = (!coherence && channel >= 0 && channel < 4) ? s.gain[channel] : 1.0;
    int count = 0;

    if (mSet == 0) {
        for (int r = 0; r < s.rows; ++r) {
            const double v = grid[r][column];
            // BS0 has no frequency band. For coherence it needs 95 to 100 percent, since 95 / 20
            // doubled is 9.5.
            if (coherence ? (2.0 * v >= 9.5 && 2.0 * v <= 10.0) : (v / gain > 3.0)) ++count;
        }
        return count;
    }

    // Tested only after BS0, which needs no record and therefore works with any channel number.
    if (channel < 0 || channel >= kBrainSources) return 0;
    const BrainSwitchRecord& rec = brainSWX[channel];
    int fl = truncClamped(rec.FL(mSet));
    int fh = truncClamped(rec.FH(mSet));
    // Limits may be entered in either order; without the swap a reversed pair would never match.
    if (fl > fh) std::swap(fl, fh);
    int lo, hi;
    if (s.band512) {
        lo = switchColumn512OfHertz(fl);
        hi = switchColumn512OfHertz(fh);
    } else {
        if (!(s.res > 0.0f)) return 0; // no usable column width
        // Both ends are inclusive after truncation: at 2 Hz per column, 8 to 13 Hz covers columns
        // 4 to 6.
        lo = truncClamped(static_cast<float>(fl) / s.res);
        hi = truncClamped(static_cast<float>(fh) / s.res);
    }
    if (column < lo || column > hi) return 0;
    double pl = rec.PL(mSet);
    double ph = rec.PH(mSet);
    if (pl > ph) std::swap(pl, ph);
    for (int r = 0; r < s.rows; ++r) {
        const double v = coherence ? 2.0 * grid[r][column] : grid[r][column] / gain;
        // Both levels count as inside, and a NaN cell fails the comparisons and is not counted.
        if (pl <= v && v <= ph) ++count;
    }
    return count;
}

int NQ3DSpectrum::fftMCountFout(int column, int mSet, int channel, int MC) const
{
    if (MC < 0 || MC >= kBrainGrids) return 0;
    const CounterSettings s = CounterSettings::read();
    std::lock_guard lock(gridMutex(MC));
    return countLocked(false, column, mSet, channel, MC, s);
}

int NQ3DSpectrum::coherenceMFout(int column, int mSet, int channel, int MC) const
{
    // Has to come before the lock, because gridMutex would turn a bad MC into another grid's
    // mutex.
    if (MC < 0 || MC >= kBrainGrids) return 0;
    const CounterSettings s = CounterSettings::read();
    std::lock_guard lock(gridMutex(MC));
    return countLocked(true, column, mSet, channel, MC, s);
}

void NQ3DSpectrum::buildBlockLocked(bool coherence, int s, int M, int N, const CounterSettings& cs)
{
    // The caller holds gridMutex(M) throughout, so all columns are counted on the same history.
    if (s < 0 || s >= kBrainSources) return;
    const float separator = coherence ? kSeparatorCoherence : kSeparatorEEG;
    constexpr int kRanked = kBrainSwitches + 1; // BS1..BS8 and BS0, by slot
    float best[kRanked][3]{};
    int bestCount[kRanked][3]{};
    int bestColumn[kRanked][3]{};
    Surface picture{};

    for (int c = 0; c < kBrainGridSide; ++c) {
        const int x = kBrainGridSide - 1 - c;
        for (int order = 0; order < kRanked; ++order) {
            const int k = (order < kBrainSwitches) ? order + 1 : 0; // BS1..BS8, then BS0
            const int count = countLocked(coherence, c, k, s, M, cs);
            const float v = static_cast<float>(count) / 3.0f;
            const float side = static_cast<float>(count) / 1.05f / 3.0f;
            // Each of BS1..BS8 owns five picture rows, three of ridge and two of separator: BS1
            // has 18..22 and BS8 53..57. BS0 takes 58..63.
            const int b = (k > 0) ? 18 + 5 * (k - 1) : 58;
            picture[b][x] = side;
            picture[b + 1][x] = v;
            picture[b + 2][x] = side;
            for (int r = b + 3; r < ((k > 0) ? b + 5 : kBrainGridSide); ++r) picture[r][x] = separator;

            // The ranking drops a replaced best instead of moving it down.
            if (v > best[k][0]) {
                // Counts 5, 5, 7 in columns 0, 1, 2 end as 7 (column 2) and 5 (column 1); column 0
                // is gone and third place stays 0.
                best[k][0] = v, bestCount[k][0] = count, bestColumn[k][0] = c;
            } else if (v > best[k][1]) {
                best[k][1] = v, bestCount[k][1] = count, bestColumn[k][1] = c;
            } else if (v > best[k][2]) {
                best[k][2] = v, bestCount[k][2] = count, bestColumn[k][2] = c;
            }
        }
    }

    auto frequencyOf = [&](int column) -> float {
        column = std::clamp(column, 0, kBrainGridSide - 1);
        if (cs.band512) return static_cast<float>(cov512BandToFq(column));
        if (cs.points <= 0) return 0.0f;
        // The cast to double comes first, so the bin width keeps its fraction.
        return static_cast<float>(static_cast<double>(cs.sampleSpeed) / cs.points * column);
    };
    BrainSwitchResultBlock block;
    for (int k = 0; k < kRanked; ++k) {
        // Points at the middle row of the switch's ridge, b + 1 above.
        const int row = (k > 0) ? 19 + 5 * (k - 1) : 59;
        for (int i = 0; i < 3; ++i) {
            // The count is kept as the whole number it is, not recovered from count / 3.
            block.marker[k][i] = PeakMarker{static_cast<float>(bestCount[k][i]), frequencyOf(bestColumn[k][i]),
                                            bestColumn[k][i], row, best[k][i]};
        }
    }
    {
        std::lock_guard lock(blockMutex(s));
        BrainSwitchResultBlock& target = coherence ? peakSWcoherenceCount[s] : peakSWfftCount[s];
        // Copies the nine ranked slots only; slots 9..11 keep what they had.
        for (int k = 0; k < kRanked; ++k)
            for (int i = 0; i < 3; ++i) target.marker[k][i] = block.marker[k][i];
    }
    // The counts are already published here, so a bad N only skips the picture.
    if (N < 0 || N >= kBrainGrids) return;
    std::lock_guard lock(surfacesMutex());
    for (int r = 0; r < 18; ++r) std::fill(std::begin(positX_[N][r]), std::end(positX_[N][r]), kSeparatorCoherence);
    for (int r = 18; r < kBrainGridSide; ++r) std::copy(std::begin(picture[r]), std::end(picture[r]), positX_[N][r]);
}

void NQ3DSpectrum::getMSW(int s, int M, int N)
{
    // Recounts the history as it stands, without adding a row.
    const CounterSettings cs = CounterSettings::read();
    std::lock_guard lock(gridMutex(M)); // a bad M counts nothing
    buildBlockLocked(false, s, M, N, cs);
}

void NQ3DSpectrum::getMcoherenceSW(int s, int M, int N)
{
    const CounterSettings cs = CounterSettings::read();
    // With M out of range this still locks a mutex, and a block of zero counts is published for a
    // valid s.
    std::lock_guard lock(gridMutex(M));
    buildBlockLocked(true, s, M, N, cs);
}

} // namespace studio
