/*
 * Checks three conversions against tables: display column to hertz, hertz to 512-band column, and
 * the shift applied to a frequency before it is shown. The first and last read global settings, so
 * their tests set the mode and FFT size before the call and switch the 512-band mode off
 * afterwards. A sweep over 0 to 60 Hz adds the rules that single table rows cannot show.
 */
#include "AnalysisTestSupport.h"
#include "studio/analysis/FrequencyConversions.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

struct ColumnCase {
    int band512, points, rate, column;
    double hz;
};

class ColumnToHertz : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnToHertz, Table)
{
    const ColumnCase c = GetParam();
    fftp512Band = c.band512;
    fftp = c.points;
    SampleSpeed = c.rate;
    EXPECT_DOUBLE_EQ(cov512BandToFq(c.column), c.hz);
    fftp512Band = 0;
}

// Without the 512-band mode the result is column x rate / points: 10 x 120 / 256 = 4.6875. With
// it, a column stands for an uneven bin: column 40 gives 12.1875 Hz, which is bin 52 at 120 / 512
// Hz per bin. Columns outside 0..63 are clamped, so 70 reads as 63.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnToHertz,
    ::testing::Values(ColumnCase{1, 512, 120, 23, 5.15625}, ColumnCase{1, 512, 120, 40, 12.1875},
                      ColumnCase{1, 512, 120, 63, 59.765625}, ColumnCase{1, 512, 120, 0, 0.0},
                      ColumnCase{1, 512, 120, 11, 2.34375}, ColumnCase{1, 512, 120, 70, 59.765625},
                      ColumnCase{1, 512, 120, -4, 0.0}, ColumnCase{0, 256, 120, 10, 4.6875},
                      ColumnCase{0, 256, 120, 70, 29.53125}, ColumnCase{0, 128, 256, 3, 6.0}));

struct HertzCase {
    double hz;
    int column;
};

class HertzToColumn : public ::testing::TestWithParam<HertzCase> {};

TEST_P(HertzToColumn, Table) { EXPECT_EQ(covFFT512BandFtoN(GetParam().hz), GetParam().column) << GetParam().hz; }

// An upper edge belongs to the lower column, so 0.2 Hz is column 0 and 0.21 Hz is column 1. The
// mapping skips column 32 and steps back from 41 to 40 between 12.8 and 12.9 Hz.
INSTANTIATE_TEST_SUITE_P(Table, HertzToColumn,
                         ::testing::Values(HertzCase{0.2, 0}, HertzCase{0.21, 1}, HertzCase{0.4, 1},
                                           HertzCase{0.41, 2}, HertzCase{9.0, 31}, HertzCase{9.2, 33},
                                           HertzCase{10.0, 34}, HertzCase{12.8, 41}, HertzCase{12.9, 40},
                                           HertzCase{14.9, 41}, HertzCase{15.5, 42}, HertzCase{46.9, 59},
                                           HertzCase{52.5, 62}, HertzCase{60.0, 63}, HertzCase{75.0, 63},
                                           HertzCase{-3.0, 0}));

TEST(HertzToColumn, NeverColumn32AndNeverDecreasingBelow12Hz)
{
    int last = 0;
    for (double hz = 0.0; hz <= 60.0; hz += 0.01) {
        const int column = covFFT512BandFtoN(hz);
        EXPECT_NE(column, 32);
        EXPECT_GE(column, 0);
        EXPECT_LE(column, 63);
        // The order is checked only up to 12.8 Hz because the column drops by one just above it.
        if (hz <= 12.8) {
            EXPECT_GE(column, last) << hz;
        }
        last = column;
    }
}

struct LabelCase {
    int band512, points;
    double hz, shown;
};

class LabelShift : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelShift, Table)
{
    const LabelCase c = GetParam();
    fftp512Band = c.band512;
    fftp = c.points;
    EXPECT_DOUBLE_EQ(frequencyAjustForDisplay(c.hz), c.shown);
    fftp512Band = 0;
}

// The shift is 0, 1 or 2 Hz and depends on both size and frequency: at 512 points 2 Hz shows as 3,
// 5 stays 5 and 12 shows as 14. A size that is no power of two, such as 300, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelShift,
    ::testing::Values(LabelCase{0, 512, 2.0, 3.0}, LabelCase{0, 512, 5.0, 5.0}, LabelCase{0, 512, 12.0, 14.0},
                      LabelCase{0, 512, 1.0, 1.0}, LabelCase{0, 128, 49.0, 50.0}, LabelCase{0, 128, 50.0, 50.0},
                      LabelCase{0, 256, 30.0, 31.0}, LabelCase{0, 2048, 10.0, 12.0},
                      LabelCase{0, 8192, 25.0, 25.0}, LabelCase{0, 8192, 2.5, 3.5}, LabelCase{1, 256, 1.5, 2.5},
                      LabelCase{0, 300, 5.0, 0.0}));

} // namespace
} // namespace studio
