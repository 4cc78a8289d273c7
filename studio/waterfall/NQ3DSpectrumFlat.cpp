/*
 * Draws one piece of furniture per call around a floor that spans 0 to 64 in x and y. The caller's
 * element number picks a case in drawSQflat, which moves to the given position, works out a colour
 * level from the height, runs the case and moves back. The small helpers shift the matrix forward
 * and then back by the same amount instead of pushing it, so the next piece starts from the same
 * origin. Where a case colours its piece, it sets the material first and the colour after it.
 */
#include "studio/waterfall/NQ3DSpectrumFlat.h"

#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/SolidLists.h"

#include <GL/gl.h>

namespace studio {

namespace {

// A post or a time line's cube; a level or time written over it reads on
// cleared ground (a speck of it by a "0" reads as part of the digit).
void post(float dx, float dy, double edge)
{
    noteMarkPlace(dx, dy, 0.0f, static_cast<float>(0.5 * edge));
    glTranslatef(dx, dy, 0.0f);
    solidCube(edge);
    // Undoes the shift so that posts do not add up: without it, the post at (64, 64) drawn after
    // the one at (64, 0) would land at (128, 64).
    glTranslatef(-dx, -dy, 0.0f);
}

// Only the near side moves: 10 matches the floor of kind 2, which starts at 10 and is 54 wide, so
// both floors end at 64.
void cornerPosts(float nearX, double edge)
{
    post(nearX, 0, edge);
    post(64, 0, edge);
    post(64, 64, edge);
    post(nearX, 64, edge);
}

void rowPosts(double edge)
{
    for (int n = 0; n <= 8; ++n) {
        post(8.0f * n, 0, edge);
        post(8.0f * n, 64, edge);
    }
}

// The strips lie just outside the floor: a width of 0.5 covers -0.5 to 0 on one side and 64 to
// 64.5 on the other.
void edgeStrips(float width, double postEdge, const auto& colour)
{
    setMaterial(2);
    colour();
    drawFloorA(0, 0, -width, 64, width);
    drawFloorA(0, 0, 64, 64, width);
    post(0, 0, postEdge);
    post(0, 64, postEdge);
    post(64, 0, postEdge);
    post(64, 64, postEdge);
}

// Labels at z offsets around the element's height.
void labelsAt(const float (&dz)[3], int firstCode, int channel)
{
    // In scale order along the level axis, each beside its level's line on
    // the band axis.
    beginTextSeries(0.0f, 0.0f, 1.0f, true);
    levelLineOfSeries(-1.0f, -1.0f, -1.0f, 64.0f, -1.0f, 0.0f);
    // Each shift is undone before the next, so the offsets count from the element's own height. A
    // first code of 20 gives labels 20, 21 and 22.
    for (int i = 0; i < 3; ++i) {
        glTranslatef(0, 0, dz[i]);
        labelfftBig(0, 0, 0, firstCode + i, channel);
        glTranslatef(0, 0, -dz[i]);
    }
    endTextSeries();
}

} // namespace

void drawSQflat(int kind, int, int textureMode, float XPA, float YPA, float ZPA, float PColor_valueA,
                float FColor_valueA, int BrainCH, int startFrequency)
{
    glTranslatef(XPA, YPA, ZPA);
    setMaterial(8);
    const int ramp = static_cast<int>(PColor_valueA);
    // One unit of height is ten colour steps: height 2.5 with the slider at 30 gives level 55. The
    // cast drops any fraction.
    const int level = static_cast<int>(static_cast<double>(ZPA) * 10.0 + static_cast<double>(ColorOffsetBSMixSliderX));
    const auto colour = [&] { sirel_CtextureNX(level, ramp); };
    switch (kind) {
    case 0:
        getFaceNormsAX();
        getVertNormsAX();
        break;
    case 1:
        drawFloorA(0, 0, 0, 64, 64);
        setMaterial(2);
        colour();
        cornerPosts(0, 1.0);
        break;
    case 2:
        setMaterial(8);
        drawFloorA(0, 10, 0, 54, 64);
        setMaterial(2);
        colour();
        cornerPosts(10, 1.0);
        break;
    case 3: edgeStrips(0.5f, 1.0, colour); break;
    case 4: edgeStrips(0.25f, 0.5, colour); break;
    case 5:
    case 6:
        drawFrequencyLine(fftp.load(), fftp512Band.load(), textureMode, kind == 5 ? 1 : 0, PColor_valueA,
                          FColor_valueA, startFrequency);
        break;
    case 11:
        setMaterial(2);
        colour();
        labelsAt({-10.0f, 0.0f, 10.0f}, 20, BrainCH);
        break;
    case 12:
        setMaterial(2);
        colour();
        labelfftBig(0, 0, 0, 100, BrainCH);
        break;
    case 13:
        setMaterial(2);
        // The times take their colour from the slider plus a fixed 100, and the second row from
        // the slider plus 30, so their level does not follow the height.
        sirel_CtextureNX(static_cast<int>(ColorOffsetBSMixSliderX + 100.0f), ramp);
        // Each row of times in the order of the rows it marks, on the
        // window's background: the time lines and their cubes cross the
        // columns.
        beginTextSeries(1.0f, 0.0f, 0.0f, true, true);
        for (int n = 0; n <= 8; ++n)
            printTimeRec(8.0f * n, 2.0f, n);
        endTextSeries();
        sirel_CtextureNX(static_cast<int>(ColorOffsetBSMixSliderX + 30.0f), ramp);
        beginTextSeries(1.0f, 0.0f, 0.0f, true, true);
        for (int n = 0; n <= 8; ++n)
            printTimeXRec(8.0f * n, 69.0f, n);
        endTextSeries();
        break;
    case 14:
        setMaterial(8);
        colour();
        drawFloorA(0, 0, -1, 64, 1);
        drawFloorA(0, 0, 64, 64, 1);
        setMaterial(2);
        colour();
        post(0, 0, 0.5);
        post(0, 64, 0.5);
        post(64, 0, 0.5);
        post(64, 64, 0.5);
        break;
    case 15:
        drawFrequencyLabel(fftp.load(), fftp512Band.load(), textureMode, PColor_valueA, FColor_valueA,
                           startFrequency);
        break;
    case 21:
        setMaterial(2);
        colour();
        labelsAt({-10.0f, -7.5f, -5.0f}, 30, BrainCH);
        break;
    case 23:
    case 24:
        setMaterial(2);
        colour();
        rowPosts(kind == 23 ? 1.0 : 0.5);
        break;
    // An unknown kind draws nothing, but the material below is still set and the shift still
    // undone.
    default: break;
    }
    setMaterial(setBSMaterialX);
    glTranslatef(-XPA, -YPA, -ZPA);
}

} // namespace studio
