/*
 * Draws one waterfall surface and everything attached to it through immediate OpenGL calls, so a
 * current context is needed. drawSQ first resolves the surface number to a data source, which then
 * selects the toggles, gain, switch records and peak tables used in its numbered steps. Small
 * helpers choose mark sizes, colours and the shading routine, and wrap the mesh in a matrix push
 * and pop. The steps share the GL material and the show flags in brainSWX, so their order matters:
 * flash flags are settled before the switch boxes read them. Spectral peaks are shared with the
 * analysis side and are read under its results mutex.
 */
#include "studio/waterfall/NQ3DSpectrumSurface.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/FrequencyConversions.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumDrawModes.h"
#include "studio/waterfall/NQ3DSpectrumFlat.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace studio {

namespace {

// Sources of surfaces 0..9 (a surface no display draws takes its own number).
constexpr int kSourcesCombined[10] = {0, 1, 4, 6, 7, 2, 6, 7, 8, 9};
// Used when towBrain is set and shapeC selects neither the second pair nor a single source;
// surface 3 then reads source 2, where the combined table gives 6.
constexpr int kSourcesSecondSet[10] = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9};
constexpr int kSourcesSecondPair[10] = {2, 3, 5, 2, 3, 5, 6, 7, 8, 9};

// Choices outside 0..4 fall back to the caller's size, which lets the spectral marks inherit the
// size of the switch marks.
float markSize(int choice, float other)
{
    switch (choice) {
    case 0: case 3: case 4: return 2.0f;
    case 1: return 1.5f;
    case 2: return 1.0f;
    default: return other;
    }
}

// Sets the colour of the next mark: mode 0 goes by level, mode 1 by the position passed in w.
// Other modes set nothing, so the mark keeps the material set before it.
struct MarkColour {
    int textureMode, ramp;

    void operator()(float level, float w) const
    {
        if (textureMode == 0)
            sirel_CtextureNX(static_cast<int>(level * 5.0f + ColorOffsetBSMixSliderX), ramp);
        else if (textureMode == 1)
            sirel_CBtextureNX(static_cast<int>(w * ColorGainBSMixSliderX), 100, ramp);
    }
};

// Undoes its own translation instead of pushing the matrix, so marks can be drawn in a row from
// the same origin.
void markAt(float x, float y, float z, float size)
{
    glTranslatef(x, y, z);
    drawMark(ShowTextBSMix, size);
    glTranslatef(-x, -y, -z);
}

void drawMode(int displayUnn, int s, int textureMode, int towBrain, int shapeC, int PColor, int FColor)
{
    switch (displayUnn) {
    case 0: drawUnlit([s] { drawWireframe(s); }); break;
    case 1: drawUnlit([s] { drawHiddenLine(s); }); break;
    case 2: drawFlatShaded(s); break;
    case 3:
        drawSmoothShaded(s, textureMode, towBrain, shapeC, static_cast<float>(PColor), static_cast<float>(FColor));
        break;
    case 4: drawTextured(s); break;
    default: break;
    }
}

// The normals of s are computed before the draw, since shading and face normals work from the
// shared mesh. The matrix is restored, but the material stays at setBSMaterialX or whatever the
// draw mode left.
void meshSurface(int s, int displayUnn, int textureMode, int towBrain, int shapeC, int PColor, int FColor)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    glPushMatrix();
    setMaterial(setBSMaterialX);
    mesh.getNorms(s);
    drawMode(displayUnn, s, textureMode, towBrain, shapeC, PColor, FColor);
    if (drawFaceNorms != 0) {
        mesh.getFaceNormSegs(s);
        mesh.drawFaceNormals();
    }
    glPopMatrix();
}

bool toggle(int source, int t) { return displayModeX[source][t].load() != 0; }

// The decoration layouts of a channel and a coherence surface.
void decorations(int source, bool channel, const auto& flat)
{
    // Toggle 3 only swaps the kind of the in-between time lines from 4 to 14; without toggle 2 it
    // shows nothing.
    const int edge = toggle(source, 3) ? 14 : 4;
    if (channel) {
        if (toggle(source, 0)) flat(5, 0.0f);
        if (toggle(source, 1)) flat(15, 0.0f);
        if (toggle(source, 0)) { flat(6, 10.0f); flat(6, 20.0f); }
        if (toggle(source, 2))
            for (int h = 0; h <= 20; h += 2)
                flat(h % 10 == 0 ? 3 : edge, static_cast<float>(h));
        if (toggle(source, 4)) flat(13, 21.0f);
        if (toggle(source, 5))
            for (int h = 0; h <= 20; h += 2)
                flat(h % 10 == 0 ? 23 : 24, static_cast<float>(h));
        if (toggle(source, 9)) flat(11, 10.0f);
        return;
    }
    // A coherence surface spans 0 to 5 in five steps: 0, 2.5 and 5 get the main kind, 1.25 and
    // 3.75 the edge kind.
    if (toggle(source, 2))
        for (int i = 0; i <= 4; ++i)
            flat(i % 2 == 0 ? 3 : edge, 1.25f * i);
    if (toggle(source, 5))
        for (int i = 0; i <= 4; ++i)
            flat(i % 2 == 0 ? 23 : 24, 1.25f * i);
    if (toggle(source, 4)) flat(13, 6.0f);
    if (toggle(source, 0)) flat(5, 0.0f);
    if (toggle(source, 1)) flat(15, 0.0f);
    if (toggle(source, 0)) { flat(6, 2.5f); flat(6, 5.0f); }
    if (toggle(source, 9)) flat(21, 10.0f);
}

// Switch numbers are 1-based here, while the drawing window's choice is 0-based.
void setAllShowFlags(int source, int v)
{
    for (int k = 1; k <= kBrainSwitches; ++k)
        brainSWX[source].setShow(k, v);
}

} // namespace

int surfaceSource(int s, int towBrain, int shapeC)
{
    if (s == 20 || s == 21)
        s -= 20;
    // Other numbers, such as 30, fall back to surface 0 to keep the table lookups in range.
    if (s < 0 || s > 9)
        s = 0;
    // A single-source display ignores s: shapeC 2 gives source 0 and shapeC 11 gives source 9.
    if (shapeC >= 2 && shapeC <= 11)
        return shapeC - 2;
    if (shapeC == 1)
        return kSourcesSecondPair[s];
    return towBrain != 0 ? kSourcesSecondSet[s] : kSourcesCombined[s];
}

int markRamp(int textureMode, int PColor, int FColor)
{
    if (textureMode != 0 && textureMode != 1)
        return 0;
    // For example, PColor 4 gives ramp 5, while PColor 5 gives 6 and wraps to 1.
    const int ramp = (textureMode == 0 ? PColor : FColor) + 1;
    return ramp > 5 ? 1 : ramp;
}

void drawSQ(int s, int drawS, int displayUnn, int textureMode, int towBrain, int shapeC, int PColor, int FColor,
            int drawM, int startFrequency)
{
    const int source = surfaceSource(s, towBrain, shapeC);
    const bool flatPlane = s == 20 || s == 21;
    const bool channel = source <= 3;
    const float perHz = rowsPerHz();
    const MarkColour colour{textureMode, markRamp(textureMode, PColor, FColor)};
    const auto flat = [&](int kind, float z) {
        drawSQflat(kind, 0, textureMode, 0.0f, 0.0f, z, static_cast<float>(PColor), static_cast<float>(FColor), source,
                   startFrequency);
    };

    // 1. History surface.
    if (drawM != 0) {
        if (displayUnn == 3)
            drawSmoothShaded(30, textureMode, towBrain, shapeC, static_cast<float>(PColor), static_cast<float>(FColor));
        meshSurface(s, displayUnn, textureMode, towBrain, shapeC, PColor, FColor);
    }

    // 2. Switch surface and the peak marks of the switch results.
    float size = 1.0f;
    if (drawS != 0) {
        // On a 64 grid the switch surface stands 70 units along x; its marks are drawn inside the
        // same shift, which is undone after them.
        const bool shifted = grid == 64;
        if (shifted)
            glTranslatef(70.0f, 0.0f, 0.0f);
        setMaterial(setBSMaterialX);
        meshSurface(s + 10, displayUnn, textureMode, towBrain, shapeC, PColor, FColor);
        size = markSize(setBSPeakSizeX, 1.0f);
        setMaterial(setBSTopMaterialX);
        const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(source);
        // Clamped because both the size scale and the markers drawn per slot stop at three.
        const int markers = std::clamp(setBSPeakModeX, 0, 3);
        static constexpr float kScale[3] = {1.0f, 0.8f, 0.6f};
        for (int slot = 0; slot <= 8; ++slot) {
            for (int m = 0; m < markers; ++m) {
                const PeakMarker& p = block.marker[slot][m];
                // Written as a negation so that a NaN level is skipped too.
                if (!(p.level > 0.2f))
                    continue;
                colour(p.level, static_cast<float>(p.column));
                // Columns run against y, so column 0 lands at 63. With size choice 1 the three
                // marks of a slot measure 1.5, 1.2 and 0.9.
                markAt(static_cast<float>(p.row), static_cast<float>(63 - p.column), p.level, size * kScale[m]);
            }
        }
        if (shifted)
            glTranslatef(-70.0f, 0.0f, 0.0f);
        setMaterial(setBSMaterialX);
    }

    // 3. The empty label element, always.
    flat(12, 10.0f);

    // 4. Decorations of the source's toggles.
    if (drawM != 0 && !flatPlane)
        decorations(source, channel, flat);

    // 5. Flash state chosen in the drawing window.
    const int flashSource = BrainCHXX.load();
    const int flashSwitch = BSCHXX.load();
    // All switches go back to 1 before the chosen one gets 2, so a source has at most one flashing
    // switch from here. Step 6 draws flag 2 with its own box kind and skips flags of 0 or less.
    if (source == flashSource) {
        setAllShowFlags(source, 1);
        if (flashSwitch >= 0 && flashSwitch <= 7)
            brainSWX[source].setShow(flashSwitch + 1, 2);
    }
    // A one-shot request, consumed by whichever surface is drawn first, even one of another
    // source. With no valid flash source it stays pending.
    if (OffFlashBS.load() != 0 && flashSource >= 0 && flashSource <= 9) {
        setAllShowFlags(flashSource, 1);
        OffFlashBS.store(0);
    }

    // 6. Switch boxes of a single-source display.
    if (shapeC >= 2 && shapeC <= 11) {
        const float g = channel ? displayGainX[source].load() : 0.5f;
        const bool band512 = fftp512Band.load() != 0;
        for (int b = 0; b < kBrainSwitches; ++b) {
            const BrainSwitchRecord& r = brainSWX[source];
            const int f = r.show(b + 1);
            const float FL = r.FL(b + 1), FH = r.FH(b + 1);
            // startFrequency counts rows, so dividing by perHz turns it into Hz. With perHz 2, FL
            // 8 and startFrequency 4 this gives 2 * (8 - 2) = 12. A band whose lower edge falls
            // below row 0 is dropped whole, even if its upper edge is in view.
            const float c0 = perHz * (FL - static_cast<float>(startFrequency) / perHz);
            const float c1 = perHz * (FH - static_cast<float>(startFrequency) / perHz);
            if (f <= 0 || c0 < 0.0f)
                continue;
            const double x0 = frequencyAjustForDisplay(band512 ? covFFT512BandFtoN(FL) : c0);
            const double x1 = frequencyAjustForDisplay(band512 ? covFFT512BandFtoN(FH) : c1);
            drawSQBS(f == 2 ? 2 : 0, static_cast<float>(x0), static_cast<float>(x1), g * r.PL(b + 1),
                     g * r.PH(b + 1));
        }
    }

    // 7. Spectral peak marks of the source's peak history.
    setMaterial(setPeakWFMaterialX);
    const float peakSize = markSize(setPeakWFSizeX, drawS != 0 ? size : 1.0f);
    const bool peakSurface = s == 0 || s == 1 || s == 3 || s == 4 || s == 5 || (shapeC >= 2 && shapeC <= 5);
    if (setPeakWFModeX > 0 && peakSurface && source <= 7) {
        PeakMarker rows[64][3];
        {
            // The rows are copied so that the mutex is not held during the GL calls below.
            std::lock_guard lock(NQFFT::resultsMutex());
            std::memcpy(rows, PeakfftPowerFV[source], sizeof rows);
        }
        const int markers = std::min(setPeakWFModeX, 3);
        static constexpr float kScale[3] = {1.0f, 0.8f, 0.6f};
        // Row 0 is left out when shapeC is 0 or 1.
        for (int r = (shapeC == 0 || shapeC == 1) ? 1 : 0; r < 64; ++r) {
            for (int m = 0; m < markers; ++m) {
                const PeakMarker& p = rows[r][m];
                // Column 10 stands at y 53 with startFrequency 0; with startFrequency 12 it would
                // be 65 and is skipped.
                const int y = 63 - p.column + startFrequency;
                if (!(p.level > 0.2f) || !(y > -1 && y <= 64))
                    continue;
                colour(p.level, static_cast<float>(y));
                markAt(static_cast<float>(r), static_cast<float>(y), p.level, peakSize * kScale[m]);
            }
        }
    }

    // 8. Flat power marks of a channel surface.
    if (channel && !flatPlane) {
        if (toggle(source, 8)) {
            float level;
            {
                // Only the first marker of row 0 is needed, and the lock ends before the mark is
                // drawn.
                std::lock_guard lock(NQFFT::resultsMutex());
                level = PeakfftPowerFV[source][0][0].level;
            }
            flat(1, level);
        }
        if (toggle(source, 6)) flat(1, 5.0f);
        if (toggle(source, 7)) flat(1, 10.0f);
    }

    // 9. Switch label.
    if (drawS != 0 && toggle(source, 10)) {
        setMaterial(8);
        glTranslatef(70.0f, 0.0f, 0.0f);
        flat(2, 10.0f);
        glTranslatef(-70.0f, 0.0f, 0.0f);
    }

    // The peak and label steps leave other materials set, so the one callers rely on is put back
    // last.
    setMaterial(setBSMaterialX);
}

} // namespace studio
