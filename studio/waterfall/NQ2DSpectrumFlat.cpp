// The 3D waterfall's flat elements beside a surface: level planes, time
// lines and spheres, level and time labels, typed markers, frequency labels
// and the frequency lines of the band axis.
#include "studio/waterfall/NQ2DSpectrumDecorations.h"

#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/TextPlaces.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

namespace studio {

namespace {

// Moves to the place, draws and moves back, so calls can follow one another from the same origin.
// The place is noted before the move, in the caller's coordinates, together with half the edge
// length.
void cubeAt(float x, float y, float size)
{
    noteMarkPlace(x, y, 0.0f, 0.5f * size);
    glTranslatef(x, y, 0.0f);
    glutSolidCube(size);
    glTranslatef(-x, -y, 0.0f);
}

// The time line's cubes at rows 0 and 64 on both edges.
void timeLineCubes(float size)
{
    cubeAt(0, 0, size);
    cubeAt(0, 64, size);
    cubeAt(64, 0, size);
    cubeAt(64, 64, size);
}

} // namespace

// Turns the height of a flat element into a colour level, shifted by the colour slider. Modes 23
// and 24 with coherenceHigh at 1 run the scale backwards and twice as steep: at height 2 they ask
// for (10 - 2) * 20 = 160, where the other cases ask for 2 * 10 = 20, both before the slider's
// offset.
int flatColourLevel(int mode, float ZPA, int coherenceHigh)
{
    if ((mode == 23 || mode == 24) && coherenceHigh == 1)
        return colourLevel((10.0 - ZPA) * 20.0 + ColorOffsetSliderX);
    return colourLevel(ZPA * 10.0 + ColorOffsetSliderX);
}

// Shifts the origin to (XPA, YPA, ZPA), draws what mode selects and undoes the shift at the end.
// Each case has to leave through break: a return would skip the material reset and the move back,
// and whatever is drawn next would be displaced. An unlisted mode draws nothing but still resets
// the material.
void NQ2DSpectrum::drawSQflatZ(int mode, int, int textureMode, float XPA, float YPA, float ZPA, int PColor, int FColor,
                               int BrainCH, int startFrequency, int coherenceHigh)
{
    glTranslatef(XPA, YPA, ZPA);
    setMaterial2D(8);
    const int level = flatColourLevel(mode, ZPA, coherenceHigh);
    const auto colour = [&] { sirel_CtextureNXZ(level, PColor); };
    // Level numbers, typed markers and times stand along their axes, in order.
    const auto levelLabels = [&](const float (&steps)[3][2]) {
        beginTextSeries(0.0f, 0.0f, 1.0f, true);
        // Each beside its level's line on the band axis.
        levelLineOfSeries(-1.0f, -1.0f, -1.0f, 64.0f, -1.0f, 0.0f);
        for (const auto& s : steps) {
            // The offset is taken back after each label, so s[1] counts from the plane's own
            // height and not from the label before.
            glTranslatef(0.0f, 0.0f, s[1]);
            labelfftBigZ(0.0f, 0.0f, 0.0f, static_cast<int>(s[0]), BrainCH);
            glTranslatef(0.0f, 0.0f, -s[1]);
        }
        endTextSeries();
    };
    const auto markers = [&] {
        beginTextSeries(1.0f, 0.0f, 0.0f, true);
        for (int i = 0; i <= 512; ++i)
            printTimeRecZ(5.0f + 0.25f * static_cast<float>(i), -2.0f, i);
        endTextSeries();
    };
    const auto times = [&](float y0, float slope) {
        beginTextSeries(1.0f, 0.0f, 0.0f, true, true);
        for (int k = 0; k <= 16; ++k) {
            // Seventeen times stand 8 apart in x while y climbs by 1 / slope per step, which
            // slants the row. With y0 = 69 and slope 1.3, label 13 lands at x = 104, y = 69 + 10 =
            // 79.
            const float x = 8.0f * static_cast<float>(k), y = y0 + static_cast<float>(k) / slope;
            glTranslatef(x, y, 0.0f);
            printTimeXRecZ(0.0f, 0.0f, k);
            glTranslatef(-x, -y, 0.0f);
        }
        endTextSeries();
    };
    switch (mode) {
    case 1:
        drawFloorAZ(0, 0, 0, 128, 64);
        setMaterial2D(2);
        colour();
        cubeAt(0, 0, 1);
        cubeAt(128, 0, 1);
        cubeAt(128, 64, 1);
        cubeAt(0, 64, 1);
        break;
    case 3:
    case 4: {
        const float w = mode == 3 ? 0.5f : 0.25f;
        setMaterial2D(2);
        colour();
        drawFloorAZ(0, 0, -w, 128, w);
        drawFloorAZ(0, 0, 64, 128, w);
        timeLineCubes(mode == 3 ? 1.0f : 0.5f);
        break;
    }
    case 14:
        colour();
        drawFloorAZ(0, 0, -1, 128, 1);
        drawFloorAZ(0, 0, 64, 128, 1);
        setMaterial2D(2);
        colour();
        timeLineCubes(0.5f);
        break;
    case 23:
    case 24:
        setMaterial2D(2);
        colour();
        for (int x = 0; x <= 128; x += 8) {
            cubeAt(static_cast<float>(x), 0, mode == 23 ? 1.0f : 0.5f);
            cubeAt(static_cast<float>(x), 64, mode == 23 ? 1.0f : 0.5f);
        }
        break;
    // Each pair is the number handed to the label and its height offset. Mode 21 spaces its labels
    // 2.5 apart, mode 22 puts the same numbers 5 apart.
    case 11: levelLabels({{20, -10}, {21, 0}, {22, 10}}); break;
    case 21: levelLabels({{30, -10}, {31, -7.5f}, {32, -5}}); break;
    case 22: levelLabels({{30, -10}, {31, -5}, {32, 0}}); break;
    case 13:
        markers();
        times(69.0f, 1.3f);
        break;
    case 113:
        // The markers take a fixed level of 100 plus the slider here, so their colour does not
        // follow ZPA.
        sirel_CtextureNXZ(colourLevel(ColorOffsetSliderX + 100.0), PColor);
        markers();
        break;
    case 213: times(74.0f, 1.5f); break;
    case 5:
    case 6:
        drawFrequencyLineY(fftp.load(), fftp512Band.load(), textureMode, mode == 5 ? 1 : 0, static_cast<float>(PColor),
                           static_cast<float>(FColor), startFrequency);
        break;
    case 16:
        drawFrequencyLineX(fftp.load(), fftp512Band.load(), textureMode, 0, static_cast<float>(PColor),
                           static_cast<float>(FColor), startFrequency);
        break;
    case 15:
        drawFrequencyLabelZ(fftp.load(), fftp512Band.load(), textureMode, PColor, FColor, startFrequency);
        break;
    default: break;
    }
    setMaterial2D(setMaterialX);
    glTranslatef(-XPA, -YPA, -ZPA);
}

void NQ2DSpectrum::drawFrequencyLineY(int, int band512, int textureMode, int lineMode, float PColor, float FColor,
                                      int startFrequency)
{
    const float perHz = rowsPerHz();
    // Has to come before the spheres, since this spacing decides whether a mark is far enough from
    // the last one to be drawn.
    fDisplayD = labelSpacing(selectXCHNXY.load(), xsizeZ);
    setMaterial2D(8);
    if (lineMode == 1)
        drawFloorAZ(0, -3, 0, 3, 64);
    else
        drawFloorAZ(0, -1, 0, 1, 64);
    // The band names keep off the strip, whose colour is often theirs.
    noteBoardPlace(lineMode == 1 ? -3.0f : -1.0f, 0.0f, lineMode == 1 ? 3.0f : 1.0f, 64.0f);
    noteAxisLine(lineMode == 1 ? -3.0f : -1.0f, 0.0f, lineMode == 1 ? 3.0f : 1.0f, 64.0f);
    setMaterial2D(2);
    int rows[32];
    // Just the first n entries of rows are read below, so n must stay within its 32 places.
    const int n = frequencyLineRows(band512, startFrequency, perHz, rows);
    for (int i = 0; i < n; ++i)
        drawSolidSphereWithColorY(rows[i], lineMode, textureMode, PColor, FColor);
    setMaterial2D(2);
    // The dotted pass of line mode 1 stays without effect: every row is
    // closer than the spacing to the last mark drawn.
    if (lineMode == 1)
        for (int row = 0; row <= 64; row += 2)
            drawSolidSphereWithColorY(row, 0, textureMode, PColor, FColor);
    setMaterial2D(setMaterialX);
    izzzy = 64.0f + fDisplayD;
}

// Draws the bare strip, without spheres or noted places; lineMode alone has a say, and the other
// arguments are ignored.
void NQ2DSpectrum::drawFrequencyLineX(int, int, int, int lineMode, float, float, int)
{
    if (lineMode == 1)
        drawFloorAZ(0, -3, 0, 3, 64);
    else
        drawFloorAZ(0, -1, 0, 1, 64);
    setMaterial2D(setMaterialX);
}

} // namespace studio
