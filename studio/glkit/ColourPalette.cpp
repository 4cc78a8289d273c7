/*
 * Holds the colour schemes as constant tables and evaluates them. Small constexpr helpers turn an
 * origin, divisor and scale into a straight line, band arrays group three such lines per stretch
 * of levels, and the edition tables at the end point to the resulting palettes by map number.
 * paletteColour finds the band for a level and evaluates its three lines. A Palette holds only a
 * pointer to its bands, so the arrays need static lifetime, and the search needs them sorted by
 * rising last level.
 */
#include "studio/glkit/ColourPalette.h"

#include <iterator>

namespace studio {

namespace {

// With slope 0 the level and the origin have no effect.
constexpr PaletteLine k(double v) { return {v, 0.0f, 0}; }
// scale x (i - origin) / div, rising with i.
constexpr PaletteLine up(int origin, double div, double scale = 1.0)
{
    // The quotient is formed in double and rounded once to float. up(37, 57) gives 0 at level 37
    // and 56/57 at level 93.
    return {0.0, static_cast<float>(scale / div), origin};
}
// scale x (origin - i) / div, falling with i.
constexpr PaletteLine down(int origin, double div, double scale = 1.0)
{
    // Slope and i - origin are both negative below the origin, so down(93, 57) gives 56/57 at
    // level 37 and 0 at level 93.
    return {0.0, static_cast<float>(-scale / div), origin};
}
// The line passes through base at i = origin, and a negative scale makes it fall: from(0.7, 189,
// 630, -1) is 1.0 at level 0 and 0.7 at level 189.
constexpr PaletteLine from(double base, int origin, double div, double scale)
{
    return {base, static_cast<float>(scale / div), origin};
}

// N is deduced from the array, so the stored count cannot drift from the number of bands.
template <int N>
constexpr Palette palette(const PaletteBand (&bands)[N], bool ignoresAmplitude = false)
{
    return {bands, N, ignoresAmplitude};
}

// Ramp 1 of X and XZ; ramp 2 of X and XZ (also blend table 1 of both).
constexpr PaletteBand kRamp1[] = {
    {36, {k(0), k(0), up(0, 36)}},
    {93, {k(0), up(37, 57), down(93, 57)}},
    {158, {up(94, 65), down(158, 65), k(0)}},
    {210, {k(1), up(159, 52), k(0)}},
    {255, {k(1), k(1), up(211, 45)}},
};
// From 159 to 210 blue falls from 1 to 1/52, which leads into the 0 that starts the last band.
constexpr PaletteBand kRamp2[] = {
    {36, {up(0, 36), k(0), k(0)}},
    {93, {down(93, 57), up(37, 57), k(0)}},
    {158, {k(0), down(158, 65), up(94, 65)}},
    {210, {up(159, 52), up(159, 52), down(211, 52)}},
    {255, {k(1), k(1), up(211, 45)}},
};
// N ramps 1 and 2: the upper bands are stretched differently.
constexpr PaletteBand kRamp1N[] = {
    {36, {k(0), k(0), up(0, 36)}},
    {93, {k(0), up(37, 57), down(93, 57)}},
    {158, {up(94, 65), down(158, 65), k(0)}},
    {210, {k(1), up(159, 65), k(0)}},
    {255, {k(1), k(1), up(211, 57)}},
};
// With divisor 65 green reaches only 51/65, about 0.78, at level 210 before the last band sets it
// to 1.
constexpr PaletteBand kRamp2N[] = {
    {36, {up(0, 36), k(0), k(0)}},
    {93, {down(93, 57), up(37, 57), k(0)}},
    {158, {k(0), down(158, 65), up(94, 65)}},
    {210, {k(0), up(159, 65), k(1)}},
    {255, {k(1), k(1), up(211, 57)}},
};

// Levels 0 to 158 are common to the five arrays below. They are shared as initialiser text because
// each array must contain its bands itself.
#define RAMP3_LOW                                                                \
    {36, {k(0.5), k(0), up(0, 36)}}, {93, {k(0.5), up(37, 57), down(93, 57)}},  \
    {                                                                            \
        158, { from(0.5, 94, 130, 1), down(158, 65), k(0) }                      \
    }
constexpr PaletteBand kRamp3[] = {
    RAMP3_LOW,
    {225, {from(0.9, 255, 670, -1), up(159, 67), up(159, 67)}},
    {255, {down(255, 1, 0.03), k(1), k(1)}},
};
// The upper red lines count from level 0 instead of back from 255, so red rises with the level
// where kRamp3's falls.
constexpr PaletteBand kRamp3XZ[] = {
    RAMP3_LOW,
    {225, {from(0.9, 0, 670, 1), up(159, 67), up(159, 67)}},
    {255, {up(0, 1, 0.03), k(1), k(1)}},
};
// Red falls from about 1.0 at level 226 to 0.14 at level 251; levels 252 to 255 are a flat mid
// grey.
constexpr PaletteBand kTable3X[] = {
    RAMP3_LOW,
    {225, {from(0.9, 255, 670, -1), up(159, 67), up(159, 67)}},
    {251, {down(255, 260, 9), k(1), k(1)}},
    {255, {k(0.5), k(0.5), k(0.5)}},
};
constexpr PaletteBand kTable3XZ[] = {
    RAMP3_LOW,
    {225, {from(0.9, 0, 670, 1), up(159, 67), up(159, 67)}},
    {251, {up(0, 260, 9), k(1), k(1)}},
    {255, {k(0.5), k(0.5), k(0.5)}},
};
constexpr PaletteBand kTable3N[] = {
    RAMP3_LOW,
    {225, {from(0.9, 255, 670, -1), up(159, 67), up(159, 67)}},
    {251, {down(255, 1, 0.03), k(1), k(1)}},
    {255, {k(0.5), k(0.5), k(0.5)}},
};
#undef RAMP3_LOW

// Green and blue are one line each over the whole range, repeated per band because only red
// changes: 0 up to 224, a climb from 225, then 1 from 243.
constexpr PaletteBand kRamp4[] = {
    {224, {k(0), down(255, 256), down(255, 256, 0.9)}},
    {242, {up(225, 18), down(255, 256), down(255, 256, 0.9)}},
    {255, {k(1), down(255, 256), down(255, 256, 0.9)}},
};
constexpr PaletteBand kRamp4XZ[] = {
    {224, {k(0), up(0, 256), up(0, 256, 0.9)}},
    {242, {up(225, 18), up(0, 256), up(0, 256, 0.9)}},
    {255, {k(1), up(0, 256), up(0, 256, 0.9)}},
};

constexpr PaletteBand kRamp5[] = {
    {189, {k(1), from(0.7, 189, 630, -1), up(0, 223, 0.3)}},
    {223, {k(1), down(255, 66, 0.7), up(0, 223, 0.3)}},
    {255, {k(1), down(255, 66, 0.7), from(0.3, 224, 57, 0.7)}},
};
// Divisor 32 instead of 57 takes blue to about 0.98 at level 255, where kRamp5 ends near 0.68.
constexpr PaletteBand kTable5X[] = {
    {189, {k(1), from(0.7, 189, 630, -1), up(0, 223, 0.3)}},
    {223, {k(1), down(255, 66, 0.7), up(0, 223, 0.3)}},
    {255, {k(1), down(255, 66, 0.7), from(0.3, 224, 32, 0.7)}},
};
constexpr PaletteBand kRamp5XZ[] = {
    {189, {k(1), from(0.7, 189, 630, -1), up(0, 223, 0.3)}},
    {223, {k(1), up(0, 66, 0.7), up(0, 223, 0.3)}},
    {255, {k(1), up(0, 66, 0.7), from(0.3, 224, 57, 0.7)}},
};
constexpr PaletteBand kTable5XZ[] = {
    {189, {k(1), from(0.7, 189, 630, -1), up(0, 223, 0.3)}},
    {223, {k(1), up(0, 66, 0.7), up(0, 223, 0.3)}},
    {255, {k(1), up(0, 66, 0.7), from(0.3, 224, 32, 0.7)}},
};

// Neighbouring bands need not meet: red is 0.3 at level 65 and 2/45 at level 66.
constexpr PaletteBand kTable2[] = {
    {30, {up(0, 30, 0.3), k(0), up(0, 30)}},
    {65, {k(0.3), up(31, 35), down(65, 35)}},
    {110, {up(64, 45), down(110, 45), k(0)}},
    {165, {k(1), up(109, 55), k(0)}},
    {210, {k(1), down(210, 45), up(166, 45)}},
    {251, {k(0.5), k(0.5), up(209, 41)}},
    {255, {k(0.5), k(0.5), k(0.5)}},
};
constexpr PaletteBand kTable1N[] = {
    {30, {k(0), k(0), up(0, 30)}},
    {65, {k(0), up(29, 35), down(65, 35)}},
    {110, {up(64, 45), down(110, 45), k(0)}},
    {165, {k(1), up(109, 55), k(0)}},
    {210, {k(1), k(0.5), up(164, 90)}},
    {251, {k(0.5), k(0.5), up(209, 41)}},
    {255, {k(0.5), k(0.5), k(0.5)}},
};
constexpr PaletteBand kWhite[] = {{255, {k(1), k(1), k(1)}}};

constexpr Palette pRamp1 = palette(kRamp1), pRamp2 = palette(kRamp2);
constexpr Palette pRamp1N = palette(kRamp1N), pRamp2N = palette(kRamp2N);
constexpr Palette pRamp3 = palette(kRamp3), pRamp3XZ = palette(kRamp3XZ);
constexpr Palette pTable3X = palette(kTable3X), pTable3XZ = palette(kTable3XZ),
                  pTable3N = palette(kTable3N);
constexpr Palette pRamp4 = palette(kRamp4), pRamp4XZ = palette(kRamp4XZ);
constexpr Palette pRamp5 = palette(kRamp5), pRamp5XZ = palette(kRamp5XZ);
constexpr Palette pTable5X = palette(kTable5X), pTable5XZ = palette(kTable5XZ);
constexpr Palette pTable2 = palette(kTable2), pTable1N = palette(kTable1N);
// The table form sets ignoresAmplitude, so blendColour returns white for every amplitude.
constexpr Palette pWhite = palette(kWhite), pWhiteTable = palette(kWhite, true);

} // namespace

// constinit has the pointers in place before any dynamic initialiser runs. Slot 0 is null, so a
// reader must start at firstMap.
constinit const ColourEditionPalettes colourPalettesX = {
    1,
    {nullptr, &pRamp1, &pRamp2, &pRamp3, &pRamp4, &pRamp5},
    {nullptr, &pRamp2, &pTable2, &pTable3X, &pRamp4, &pTable5X},
};
constinit const ColourEditionPalettes colourPalettesXZ = {
    1,
    {nullptr, &pRamp1, &pRamp2, &pRamp3XZ, &pRamp4XZ, &pRamp5XZ},
    {nullptr, &pRamp2, &pTable2, &pTable3XZ, &pRamp4XZ, &pTable5XZ},
};
// Map 0 has a palette here, plain white, hence firstMap 0.
constinit const ColourEditionPalettes colourPalettesN = {
    0,
    {&pWhite, &pRamp1N, &pRamp2N, &pRamp3, &pRamp4, &pRamp5},
    {&pWhiteTable, &pTable1N, &pRamp2N, &pTable3N, &pRamp4, &pRamp5},
};


void paletteColour(const Palette& p, int i, float rgb[3])
{
    const PaletteBand* band = p.bands;
    // Stopping at the last band keeps the search inside the array; a level beyond its end extends
    // that band's lines. The bound is inclusive: with kRamp1, level 93 uses the second band and
    // level 94 the third.
    const PaletteBand* const end = p.bands + p.count - 1;
    while (band != end && i > band->last)
        ++band;
    for (int n = 0; n < 3; ++n) {
        const PaletteLine& l = band->rgb[n];
        const float f = static_cast<float>(i - l.origin) * l.slope;
        // Nothing is clamped: red of kRamp3 at level 159 is 0.9 + 96/670, about 1.04.
        rgb[n] = static_cast<float>(l.base + static_cast<double>(f));
    }
}

} // namespace studio
