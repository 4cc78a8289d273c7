/*
 * Checks the reduction of a spectrum to 64 display columns, first as plain conversions between
 * bins, columns and Hz, then as grid rows filled from power spectra and from channel-pair
 * coherence. The grid tests put known values in the engine's global bins, fill cells and read the
 * matching grid back. The transform size, sample rate and band switch are globals too, so a value
 * left behind by one test reaches the next one in the process. The plain tests set what they need
 * themselves.
 */
#include "engine/Band512.h"
#include "engine/BandPower.h"
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace engine;

namespace {

// Clears the source bins and the grids before each test, so that a nonzero cell can only come from
// the call under test.
class Band512Rows : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 512;
        SampleSpeed = 120;
        fftp512Band = 0;
        std::memset(complexDataA, 0, sizeof complexDataA);
        std::memset(complexDataA2, 0, sizeof complexDataA2);
        // Each g is a pointer to its first row, so sizeof g would give the size of a pointer; the
        // byte count is built from the grid's dimensions instead.
        for (double (*g)[kGridColumns] : {complexDataC2, complexDataF2, complexDataG2, complexDataH2, complexDataI2})
            std::memset(g, 0, sizeof(double) * kGridRows * kGridColumns);
    }
};

} // namespace

TEST(Band512Scale, ColumnTableMatchesTheBinScale)
{
    // Every column's frequency is its first bin at 0.234375 Hz, except the last (bin 255).
    for (int c = 0; c < 63; ++c)
        EXPECT_EQ(kBand512Columns[c].hz, kBand512Columns[c].firstBin * 0.234375) << c;
    EXPECT_EQ(kBand512Columns[63].hz, 255 * 0.234375);
    // The ranges tile bins 0..255 (columns 11 and 19 repeat their neighbours).
    for (int c = 1; c < 64; ++c) {
        if (c == 11 || c == 19)
            EXPECT_EQ(kBand512Columns[c].firstBin, kBand512Columns[c - 1].firstBin);
        else
            EXPECT_EQ(kBand512Columns[c].firstBin, kBand512Columns[c - 1].lastBin + 1) << c;
    }
    EXPECT_EQ(kBand512Columns[63].lastBin, 255);
}

TEST(Band512Scale, FrequencyOfAColumn)
{
    SampleSpeed = 120;
    fftp = 512;
    fftp512Band = 1;
    // Column 63 stands at bin 255 and column 40 at its first bin, 52: 52 * 0.234375 = 12.1875.
    // Columns outside 0..63 are limited to the nearest end.
    EXPECT_EQ(cov512BandToFq(63), 59.765625);
    EXPECT_EQ(cov512BandToFq(40), 12.1875);
    EXPECT_EQ(cov512BandToFq(-5), 0.0);
    EXPECT_EQ(cov512BandToFq(99), 59.765625);
    fftp512Band = 0;
    // With the band switch off a column is simply a bin, so 63 gives 63 * 120 / 512 = 14.765625
    // Hz; at 128 points column 10 gives 10 * 120 / 128 = 9.375 Hz.
    EXPECT_EQ(cov512BandToFq(63), 14.765625);
    fftp = 128;
    EXPECT_EQ(cov512BandToFq(10), 9.375);
    fftp = 512;
}

TEST(Band512Scale, WholeHzAndLadder)
{
    struct Whole {
        int hz, column;
    };
    for (const Whole w : {Whole{-1, 0}, Whole{0, 0}, Whole{1, 4}, Whole{12, 39}, Whole{14, 41}, Whole{15, 42},
                          Whole{18, 44}, Whole{28, 51}, Whole{46, 59}, Whole{52, 62}, Whole{53, 63}, Whole{99, 63}})
        EXPECT_EQ(covFFT512Band(w.hz), w.column) << w.hz;

    struct Ladder {
        double hz;
        int column;
    };
    // The steps are neither evenly closed nor monotonic: 10.0 still belongs to the lower column
    // while 15.0 already belongs to the upper one, and 12.9 gives 40 between 12.8 and 13.0, which
    // give 41. A plain search of the column table would not reproduce this. NaN and negative input
    // give column 0.
    const Ladder cases[] = {
        {10.0, 34}, {10.01, 35}, {9.0, 31}, {9.01, 33}, {12.9, 40}, {13.0, 41}, {59.9, 63}, {75, 63},
        {-3, 0},    {0.2, 0},    {0.21, 1}, {1.9, 9},   {3.9, 19},  {12.5, 41}, {12.8, 41}, {14.99, 41},
        {15.0, 42}, {44.0, 59},  {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Ladder& c : cases)
        EXPECT_EQ(covFFT512BandFtoN(c.hz), c.column) << c.hz;
    EXPECT_EQ(covFFT512Band(12), 39);
    // The ladder steps from 31 at 9.0 straight to 33 at 9.01, so no frequency selects column 32.
    for (double f = 0; f <= 60; f += 0.01)
        ASSERT_NE(covFFT512BandFtoN(f), 32) << f;
}

TEST_F(Band512Rows, SpectrumColumnsTakeTheLargestBin)
{
    // A rising ramp makes the last bin of a column its largest. The values are negative so that a
    // maximum wrongly started at 0 would show.
    for (int k = 0; k < 256; ++k)
        complexDataA[k].x = -1000 + k;
    complexDataA[54].x = 5000; // inside column 40 (52..56)
    // Bins 10 and 17 each feed two columns, 10 and 11, and 18 and 19, because the repeated columns
    // share their neighbour's bins.
    complexDataA[10].x = 77;
    complexDataA[17].x = 88;
    struct Case {
        int column;
        double want;
    };
    for (const Case c : {Case{40, 5000}, Case{63, -1000 + 255}, Case{10, 77}, Case{11, 77}, Case{18, 88}, Case{19, 88},
                         Case{62, -1000 + 252}, Case{0, -1000}})
    {
        putToM512BandComplexData(3, c.column, 0);
        EXPECT_EQ(complexDataA2[3][c.column], c.want) << c.column;
    }
    putToM512BandComplexData(500, 99, 0); // limited to row 127, column 63
    EXPECT_EQ(complexDataA2[127][63], -1000 + 255);
    // The last argument selects both source and grid: 0 takes complexDataA to complexDataA2, 7
    // takes complexDataH to complexDataH2.
    complexDataH[30].x = 4;
    putToM512BandComplexData(0, 27, 7);
    EXPECT_EQ(complexDataH2[0][27], 4);
}

TEST_F(Band512Rows, ColumnsPastTheSpectrumGiveZero)
{
    struct Case {
        int size;
        int firstEmpty; // first column whose bins all lie at or above size/2
    };
    for (const Case c : {Case{128, 43}, Case{256, 53}}) {
        fftp = c.size;
        for (int k = 0; k < kMaxFFTPoints; ++k)
            complexDataA[k].x = 9; // stale values everywhere
        for (int col = 0; col < 64; ++col)
            putToM512BandComplexData(0, col, 0);
        for (int col = 0; col < 64; ++col)
            EXPECT_EQ(complexDataA2[0][col], col < c.firstEmpty ? 9.0 : 0.0) << c.size << " column " << col;
    }
    fftp = 128; // column 42 (bins 63..68) keeps only bin 63
    // Bins 64..68 still hold 9 from the loop above, so a result of 3 proves they were left out.
    complexDataA[63].x = 3;
    putToM512BandComplexData(0, 42, 0);
    EXPECT_EQ(complexDataA2[0][42], 3);
}

TEST_F(Band512Rows, CoherenceColumns)
{
    CoherenceLevel = 0.05;
    std::memset(complexDataAX, 0, sizeof complexDataAX);
    std::memset(complexDataBX, 0, sizeof complexDataBX);
    // Equal bins are fully coherent: 100 percent, stored divided by 20 as 5. For {512, 0} against
    // {512, 512} the real and imaginary terms cancel and the result is 0.
    auto setBin = [](int k, bool coherent) {
        complexDataAX[k] = {512, 0};
        complexDataBX[k] = coherent ? ComplexBin{512, 0} : ComplexBin{512, 512};
    };
    setBin(92, false);
    setBin(90, true);
    putToM512BandCoherenceData(2, 47, 47, 0); // larger of bins 92 and 90
    EXPECT_NEAR(complexDataC2[2][47], 5.0, 1e-9);
    setBin(213, true);
    // Coherence picks its own bins for a column, not the range used for the power spectrum.
    putToM512BandCoherenceData(2, 62, 62, 0); // bin 213, not 224..252
    EXPECT_NEAR(complexDataC2[2][62], 5.0, 1e-9);

    double before[kGridRows][kGridColumns];
    std::memcpy(before, complexDataC2, sizeof before);
    putToM512BandCoherenceData(2, 47, 47, 5); // pair 5 has no grid
    EXPECT_EQ(std::memcmp(before, complexDataC2, sizeof before), 0);

    complexDataDX[30] = {512, 0};
    complexDataBX[30] = {512, 0};
    putToM512BandCoherenceData(1, 27, 27, 4); // CH2-CH3 into I2
    EXPECT_NEAR(complexDataI2[1][27], 5.0, 1e-9);

    // This cell held 5 from the call above, so a bin past the spectrum has to write 0 and not
    // merely skip the cell.
    fftp = 256; // bin 213 lies past the 128-bin spectrum
    putToM512BandCoherenceData(2, 62, 62, 0);
    EXPECT_EQ(complexDataC2[2][62], 0.0);
}
