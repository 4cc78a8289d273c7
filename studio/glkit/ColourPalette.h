// The colour schemes of the colour-map editions, as data. A palette is a run
// of level bands; in each band red, green and blue are straight lines in the
// level i. An edition lists the palettes of its ramps and blend tables; the
// GL-free part lives here so that the plug-in bundles build their own tables
// from the same schemes.
#pragma once

namespace studio {

inline constexpr int kColourLevels = 256;
inline constexpr int kColourAmplitudes = 101;

// base + (i - origin) * slope; the product is taken in single precision and
// the sum in double, then rounded to float.
struct PaletteLine {
    double base;
    float slope;
    int origin;
};

// Levels up to and including `last` (after the previous band's last).
struct PaletteBand {
    int last;
    PaletteLine rgb[3];
};

struct Palette {
    const PaletteBand* bands;
    int count;
    // A blend table built from a palette that ignores the amplitude holds the
    // palette colour in every column instead of colour x amplitude / 50.
    bool ignoresAmplitude = false;
};

// The schemes of one edition: ramp and blend-table palettes by map number;
// maps below firstMap have none (map 0 of X and XZ is the working set).
struct ColourEditionPalettes {
    int firstMap;
    const Palette* ramps[6];
    const Palette* tables[6];
};

extern const ColourEditionPalettes colourPalettesX;
extern const ColourEditionPalettes colourPalettesXZ;
// The N and Nb editions share one set of schemes.
extern const ColourEditionPalettes colourPalettesN;

// Red, green and blue of the palette at level i (0..255).
void paletteColour(const Palette& p, int i, float rgb[3]);

// One blend-table entry's red, green and blue from the palette colour.
inline void blendColour(const Palette& p, const float rgb[3], int amplitude, float out[3])
{
    for (int n = 0; n < 3; ++n)
        out[n] = p.ignoresAmplitude
                     ? rgb[n]
                     : static_cast<float>(static_cast<float>(amplitude) * rgb[n] / 50.0);
}

} // namespace studio
