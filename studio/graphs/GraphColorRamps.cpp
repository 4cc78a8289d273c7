/*
 * Fills two pairs of process-wide colour tables and turns their entries into Qt colours and pen
 * settings. The raw-wave pair and the bar-graph pair go through the same fill code, so a style
 * number gives the same ramp in both. The tables start as zeros, so a reset function has to run
 * before the pen setters have colours to show.
 */
#include "studio/graphs/GraphColorRamps.h"

#include "studio/shell/SetDisplay.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace studio {

float difmatA[256][4];
float difambA[256][4];
float difmatA2DBar[256][4];
float difambA2DBar[256][4];

namespace {

// Red, green and blue of entry i in styles 1..4, single precision as the
// colour map of the GL scenes computes them.
void styleColour(int style, int i, float rgb[3])
{
    // Reciprocals of the segment lengths, so each segment fades over its own span. Style 1, entry
    // 65: green (65 - 37) / 57 and blue (93 - 65) / 57 are both 0.49.
    const float c36 = 0.027777778f, c57 = 0.01754386f, c65 = 0.015384615f, c52 = 0.01923077f,
                c45 = 0.022222223f, c130 = 0.0076923077f, c67a = 0.0014925373f, c67 = 0.014925373f;
    float r = 0, g = 0, b = 0;
    switch (style) {
    case 1:
        if (i <= 36) b = i * c36;
        else if (i <= 93) { g = (i - 37) * c57; b = (93 - i) * c57; }
        else if (i <= 158) { r = (i - 94) * c65; g = (158 - i) * c65; }
        else if (i <= 210) { r = 1; g = (i - 159) * c52; }
        else { r = 1; g = 1; b = (i - 211) * c45; }
        break;
    case 2:
        if (i <= 36) r = i * c36;
        else if (i <= 93) { r = (93 - i) * c57; g = (i - 37) * c57; }
        else if (i <= 158) { g = (158 - i) * c65; b = (i - 94) * c65; }
        else if (i <= 210) { r = g = (i - 159) * c52; b = (211 - i) * c52; }
        else { r = 1; g = 1; b = (i - 211) * c45; }
        break;
    // Red passes 1 at entry 159 (0.9 + 96 / 670 = 1.04); the table keeps that value and rampColour
    // clamps it.
    case 3:
        if (i <= 36) { r = 0.5f; b = i * c36; }
        else if (i <= 93) { r = 0.5f; g = (i - 37) * c57; b = (93 - i) * c57; }
        else if (i <= 158) { r = 0.5f + (i - 94) * c130; g = (158 - i) * c65; }
        else if (i <= 225) { r = 0.9f + (255 - i) * c67a; g = b = (i - 159) * c67; }
        else { r = (255 - i) * 0.03f; g = 1; b = 1; }
        break;
    case 4:
        g = (255 - i) * 0.00390625f;
        b = (255 - i) * 0.003515625f;
        if (i >= 243) r = 1;
        else if (i >= 225) r = (i - 225) * 0.055555556f;
        break;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void fill(float mat[256][4], float amb[256][4], int style)
{
    if (style < 1 || style > 5)
        return;
    if (style == 5) {
        float c[4];
        // Style 5 spreads entry 0 of the companion over both tables. Styles 1 to 4 overwrite that
        // entry, so the line colour has to be stored there first, as GraphView::setLineColor does.
        std::copy(amb[0], amb[0] + 4, c);
        for (int i = 0; i < 256; ++i) {
            std::copy(c, c + 4, mat[i]);
            std::copy(c, c + 4, amb[i]);
        }
        return;
    }
    for (int i = 0; i < 256; ++i) {
        float rgb[3];
        styleColour(style, i, rgb);
        std::copy(rgb, rgb + 3, mat[i]);
        std::copy(rgb, rgb + 3, amb[i]);
        // The companion's alpha is left alone here; in entry 0 it belongs to the line colour.
        mat[i][3] = 1.0f;
    }
}

void setPenColour(QPainter* context, const float c[4])
{
    if (!context)
        return;
    QPen pen = context->pen();
    pen.setColor(rampColour(c));
    context->setPen(pen);
}

} // namespace

QColor rampColour(const float c[4])
{
    return QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f),
                            std::clamp(c[3], 0.0f, 1.0f));
}

void rampColours(const float (&ramp)[256][4], QColor (&colours)[256])
{
    for (int e = 0; e < 256; ++e)
        colours[e] = rampColour(ramp[e]);
}

void resetColor(int style) { fill(difmatA, difambA, style); }
void resetColor2DBar(int style) { fill(difmatA2DBar, difambA2DBar, style); }

int rampEntry(double i, double n)
{
    // Written as a negation so that a NaN count also ends here, along with zero and negative ones.
    if (!(n > 0))
        return 0;
    // Element 5 of 10 takes 5 * 25.6 = entry 128; element 10 of 10 would give 256 and is held at
    // 255.
    return std::clamp(static_cast<int>(i * (256.0 / n)), 0, 255);
}

int rampEntryF(float i, float n)
{
    if (!(n > 0))
        return 0;
    return std::clamp(static_cast<int>(i * (256.0f / n)), 0, 255);
}

void sirel_CtextureN(int level, int, QPainter* context)
{
    setPenColour(context, difmatA[std::clamp(level, 0, 255)]);
}

void sirel_CtextureN2DBar(int index, int mode, QPainter* context)
{
    switch (mode) {
    case 1: setPenColour(context, difmatA2DBar[std::clamp(index, 0, 255)]); break;
    case 2: setPenColour(context, PeakHoldColorX); break;
    case 3: setPenColour(context, GridColorX); break;
    default: break;
    }
}

} // namespace studio
