// The decorations the 3D waterfall draws after each surface: the toggled
// flat elements, the peak marks, the peak line and the level planes.
#include "studio/waterfall/NQ2DSpectrumDecorations.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/TextPlaces.h"

#include <GL/gl.h>

#include <algorithm>
#include <mutex>

namespace studio {

// Decides and draws what is added to a surface once it stands: lines and planes, peak marks, the
// live peak line and level planes. drawDecorationsZ turns the surface number into a data source
// and a toggle row, lets decorationPlan list the flat elements without touching OpenGL, then draws
// that list followed by the marks. Surfaces and sources are numbered differently: surface 2 shows
// source 4, while surfaces 3 and 4 show sources 2 and 3. Peak data is copied under the results
// lock and drawn after its release.
int waterfallSource(int surface)
{
    static constexpr int kSource[10] = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9};
    return surface >= 0 && surface < 10 ? kSource[surface] : -1;
}

// With towBrain set, surfaces 0 and 1 share row 0 and the rest share row 1. Otherwise the row is
// the source number plus 2, so surface 2 (source 4) uses row 6.
int waterfallToggleRow(int surface, int towBrain)
{
    if (surface < 0 || surface > 9)
        return -1;
    if (towBrain != 0)
        return surface <= 1 ? 0 : 1;
    static constexpr int kRow[10] = {2, 3, 6, 4, 5, 7, 8, 9, 10, 11};
    return kRow[surface];
}

// Later peaks of a row get smaller marks: choice 1 with k = 2 gives 1.5 * 0.6 = 0.9.
float peakMarkSize(int sizeChoice, int k)
{
    const float s = sizeChoice == 1 ? 1.5f : (sizeChoice == 2 ? 1.0f : 2.0f);
    static constexpr float kScale[3] = {1.0f, 0.8f, 0.6f};
    return s * kScale[std::clamp(k, 0, 2)];
}

// The order of the add calls is the drawing order. An unknown surface returns the plan with
// nothing added.
FlatPlan decorationPlan(int surface, int towBrain, const int t[12], int h)
{
    FlatPlan p;
    const int source = waterfallSource(surface);
    if (source < 0)
        return p;
    const int m4 = t[3] ? 14 : 4;
    if (source >= 4) {
        const float top = h != 0 ? 10.0f : 5.0f;
        const auto lines = [&](int major, int minor) {
            // Five lines split the height evenly, the even ones major: for h = 0 they stand at 0,
            // 1.25, 2.5, 3.75 and 5.
            for (int k = 0; k <= 4; ++k)
                p.add(k % 2 == 0 ? major : minor, top * static_cast<float>(k) / 4.0f);
        };
        if (t[2])
            lines(3, m4);
        if (t[5])
            lines(23, 24);
        if (t[4])
            p.add(13, h != 0 ? 12.0f : 6.0f);
        if (t[0])
            p.add(5, 0);
        if (t[1])
            p.add(15, 0);
        if (t[0]) {
            p.add(6, h != 0 ? 10.0f : 2.5f);
            p.add(6, 5);
        }
        if (t[9])
            p.add(h != 0 ? 22 : 21, 10);
        return p;
    }
    const auto lines = [&](int major, int minor) {
        // Lines stand 2 apart, with the major ones at 0, 10 and 20.
        for (int z = 0; z <= 20; z += 2)
            p.add(z % 10 == 0 ? major : minor, static_cast<float>(z));
    };
    if (t[2])
        lines(3, m4);
    if (t[4]) {
        if (towBrain == 0)
            p.add(13, 21);
        else
            p.add(surface == 0 || surface == 3 ? 213 : 113, 21);
    }
    if (t[5])
        lines(23, 24);
    if (t[0])
        p.add(5, 0);
    if (t[1])
        p.add(15, 0);
    if (t[0]) {
        p.add(6, 10);
        p.add(6, 20);
    }
    return p;
}

void NQ2DSpectrum::drawPeakMarksZ(int source, int t, int p, int f, int colourMap, int b, int h)
{
    if (source < 0 || source > 3)
        return;
    // A row stores three peaks, so a larger setting must not run past them.
    const int marks = std::min(setPeakModeX, 3);
    // A copy taken under the results lock: the analysis rewrites row 0.
    PeakMarker block[kWaterfallRows][3];
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        std::copy(&PeakfftPower[source][0][0], &PeakfftPower[source][0][0] + kWaterfallRows * 3, &block[0][0]);
    }
    for (int r = 0; r < kWaterfallRows; ++r) {
        for (int k = 0; k < marks; ++k) {
            const PeakMarker& e = block[r][k];
            // Columns run against the axis: column 63 lands at b, and a larger b moves marks up
            // until those past 64 are dropped by the test below.
            const float x = static_cast<float>(63 - e.column + b);
            const float level = e.level, row = static_cast<float>(e.row);
            if (!(level > 0.2f && x > -1.0f && x <= 64.0f))
                continue;
            if (t == 0)
                sirel_CtextureNXZ(colourLevel(level * 5.0 + ColorOffsetSliderX), colourMap);
            else if (t == 1)
                sirel_CBtextureNXZ(colourLevel(x * ColorGainSliderX), 100, colourMap);
            const float size = peakMarkSize(setPeakSizeX, k);
            // A torus reaches out 1.5 of its size, a cube half of it.
            noteMarkPlace(row, x, level, ShowText == 1 ? 1.5f * size : 0.5f * size);
            glTranslatef(row, x, level);
            drawMark(ShowText, size);
            glTranslatef(-row, -x, -level);
            // Just the first peak of a row gets a line. It is moved to the mark's row and level
            // but not to x, since it belongs to the whole row.
            if (k == 0 && ShowPeakLine != 0) {
                glTranslatef(row, 0.0f, level);
                drawSQflatZ(16, 0, t, 0, 0, 0, p, f, source, b, h);
                glTranslatef(-row, 0.0f, -level);
            }
        }
    }
}

void NQ2DSpectrum::drawDecorationsZ(int surface, int t, int towBrain, int p, int f, int b, int h)
{
    const int source = waterfallSource(surface);
    const int row = waterfallToggleRow(surface, towBrain);
    if (source < 0 || row < 0)
        return;
    // The colour map is the one after the surface's own, wrapping from 5 to 1, so marks stand out
    // from what they sit on.
    int n = t == 0 ? p + 1 : (t == 1 ? f + 1 : 0);
    if (n > 5)
        n = 1;
    setMaterial2D(setPeakWFMaterialXZ);
    const int* toggles = displayMode2DX[row];
    const FlatPlan plan = decorationPlan(surface, towBrain, toggles, h);
    // The surface up to its top level line: no digit moved off its axis's
    // row stands there, where it would read as a level.
    noteSurfacePlace(0.0f, 0.0f, 0.0f, 128.0f, 64.0f, source < 4 ? 20.0f : 10.0f);
    const auto E = [&](int mode, float z) { drawSQflatZ(mode, 0, t, 0, 0, z, p, f, source, b, h); };
    for (int i = 0; i < plan.n; ++i)
        E(plan.e[i].mode, plan.e[i].z);
    setMaterial2D(setTopMaterialX);
    // These four surfaces are the ones whose sources are 0 to 3, the range drawPeakMarksZ accepts.
    if ((surface == 0 || surface == 1 || surface == 3 || surface == 4) && setPeakModeX > 0)
        drawPeakMarksZ(source, t, p, f, n, b, h);
    if (peakLineFits(b, fftp512Band.load(), SampleSpeed.load(), fftp.load()))
        DrawHorizontalLine(source, towBrain, t, p, f);
    if (source < 4) {
        // This plane follows the first peak of row 0, while the ones below stand at the fixed
        // heights 5 and 10.
        if (toggles[8]) {
            float level;
            {
                std::lock_guard lock(NQFFT::resultsMutex());
                level = PeakfftPower[source][0][0].level;
            }
            E(1, level);
        }
        if (toggles[6])
            E(1, 5);
        if (toggles[7])
            E(1, 10);
        if (toggles[9])
            E(11, 10);
    }
    // The material chosen for marks is put back to the general one for whatever is drawn next.
    setMaterial2D(setMaterialX);
}

} // namespace studio
