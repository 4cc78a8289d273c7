/*
 * Converts between hertz and the 64 display columns, and shifts frequencies for labels.
 * cov512BandToFq and frequencyAjustForDisplay read the display mode and transform size at each
 * call, so their results change with those settings; covFFT512BandFtoN depends on its argument and
 * the fixed bounds alone.
 */
#include "studio/analysis/FrequencyConversions.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"

#include <cmath>

namespace studio {

namespace {
constexpr double k512BandBinHz = 0.234375;

// Upper bounds (inclusive) of columns 1..31, then of columns 33..41.
constexpr double kLowBounds[] = {0.4, 0.7, 1.0, 1.2, 1.4, 1.6, 1.7, 1.8, 1.9, 2.2, 2.4,
                                 2.6, 2.9, 3.1, 3.2, 3.3, 3.5, 3.7, 3.9, 4.4, 4.6, 5.1,
                                 5.5, 6.0, 6.5, 7.0, 7.3, 7.6, 7.9, 8.5, 9.0};
constexpr double kMidBounds[] = {9.5, 10.0, 10.5, 11.0, 11.4, 11.8, 12.0, 12.2, 12.8};

// Column by whole hertz 12..60 above 12.8 Hz.
int columnOfWholeHertz(int n)
{
    if (n <= 12) return 40;
    if (n <= 14) return 41;
    if (n == 15) return 42;
    if (n == 16) return 43;
    if (n <= 18) return 44;
    if (n == 19) return 45;
    if (n == 20) return 46;
    if (n <= 22) return 47;
    if (n == 23) return 48;
    if (n == 24) return 49;
    if (n == 25) return 50;
    if (n <= 28) return 51;
    if (n <= 30) return 52;
    if (n <= 32) return 53;
    if (n <= 34) return 54;
    if (n <= 37) return 55;
    if (n <= 39) return 56;
    if (n <= 41) return 57;
    if (n <= 43) return 58;
    if (n <= 46) return 59;
    if (n <= 48) return 60;
    if (n <= 51) return 61;
    if (n == 52) return 62;
    return 63;
}
} // namespace

// Columns 10 and 11 both start at bin 10, so both convert to 10 times 0.234375, or 2.34375 Hz.
const int k512BandFirstBin[64] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  10,  11,  12,  13,  14,
    15,  16,  17,  17,  18,  19,  20,  22,  24,  26,  28,  30,  32,  33,  34,  35,
    37,  39,  41,  43,  45,  47,  49,  51,  52,  57,  63,  69,  74,  80,  86,  92,
    98,  106, 107, 116, 125, 134, 143, 152, 162, 172, 182, 192, 193, 208, 224, 255};

double cov512BandToFq(int column)
{
    if (column < 0) column = 0;
    if (column > 63) column = 63;
    if (fftp512Band.load() != 0)
        return k512BandFirstBin[column] * k512BandBinHz;
    const int points = fftp.load();
    if (points <= 0) return 0.0;
    // Divides in double to keep the fraction: 256 samples per second over 512 points put column 3
    // at 1.5 Hz.
    return static_cast<double>(SampleSpeed.load()) / points * column;
}

int covFFT512BandFtoN(double hz)
{
    if (!(hz >= 0.0)) hz = 0.0; // negative or NaN
    // Keeps the cast to int below in range; 60 and above, infinity included, end in column 63.
    if (hz > 60.0) hz = 60.0;
    if (hz <= 0.2) return 0;
    for (int i = 0; i < 31; ++i)
        if (hz <= kLowBounds[i]) return i + 1;
    // 9.0 has already returned column 31 above, and 9.1 gives 33, which is how column 32 is
    // skipped.
    for (int i = 0; i < 9; ++i)
        if (hz <= kMidBounds[i]) return 33 + i;
    // The cast truncates, so 15.9 counts as 15 and gives column 42.
    return columnOfWholeHertz(static_cast<int>(hz));
}

double frequencyAjustForDisplay(double hz)
{
    const float f = static_cast<float>(hz);
    if (fftp512Band.load() != 0) return f > 1.0f ? f + 1.0f : f;
    switch (fftp.load()) {
    case 128:
        return (f > 1.0f && f < 50.0f) ? f + 1.0f : f;
    case 256:
    case 1024:
        return f > 1.0f ? f + 1.0f : f;
    case 512:
        // The tests run from the highest bound down: 12 becomes 14, 5 stays, 2 becomes 3 and 0.5
        // stays.
        if (f > 10.0f) return f + 2.0f;
        if (f > 3.0f) return f;
        if (f > 1.0f) return f + 1.0f;
        return f;
    case 2048:
        return (f > 1.0f && f < 20.0f) ? f + 2.0f : f;
    case 4096:
    case 8192:
    case 16384:
    case 32768:
    case 65536:
        return (f > 1.0f && f < 20.0f) ? f + 1.0f : f;
    default:
        // A size with no case gives 0, not the frequency unchanged.
        return 0.0;
    }
}

} // namespace studio
