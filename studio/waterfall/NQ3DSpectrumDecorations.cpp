/*
 * Draws the small extras around the BS mix surfaces in immediate-mode OpenGL and keeps the state
 * they share. Marker cubes depend on izzzz, which carries the last drawn row from one call to the
 * next, and flashing boxes on flushC2, which moves on with each flashing box drawn. Boxes are
 * built from two-sided rectangles, and their colours come from the material presets and colour-map
 * lookups. The flash setters only store a request for other code to read.
 */
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/SolidLists.h"

#include <GL/gl.h>

#include <algorithm>
#include <mutex>

namespace studio {

float izzzz = 64.0f;
float fDisplayDA = 4.0f;
std::atomic<int> BSCHXX{0};
std::atomic<int> BrainCHXX{10};
std::atomic<int> OffFlashBS{0};
int flushC2 = 0;

void setupTimeNumber(long n)
{
    std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
    timeRec[0] = static_cast<int>(n);
    // Running downwards moves each entry before it is overwritten; upwards, n would spread through
    // the whole record. The last write is to index 64, so timeRec needs at least 65 entries.
    for (int i = 63; i >= 0; --i)
        timeRec[i + 1] = timeRec[i];
}

void colourAxisRow(int row, int textureMode, float PColor, float FColor)
{
    // The level grows as the row falls: row 60 gives 4 * 2.5 = 10 plus the offset, row 0 gives 160
    // plus it.
    if (textureMode == 0)
        sirel_CtextureNX(static_cast<int>(static_cast<float>(64 - row) * 2.5f + ColorOffsetBSMixSliderX),
                         static_cast<int>(PColor));
    else if (textureMode == 1)
        sirel_CBtextureNX(static_cast<int>(static_cast<float>(64 - row) * ColorGainBSMixSliderX), 100,
                          static_cast<int>(FColor));
}

void drawSolidSphereWithColor(int row, int lineMode, int textureMode, float PColor, float FColor)
{
    // Rows must come in descending order for the spacing to work: with izzzz at 64 and a spacing
    // of 4, row 63 is skipped, row 60 is drawn and row 56 is next. A lineMode of 1 skips the test
    // but still moves izzzz.
    if (!(static_cast<float>(row) + fDisplayDA <= izzzz || lineMode == 1))
        return;
    const double size = lineMode != 0 ? 1.0 : 0.5;
    colourAxisRow(row, textureMode, PColor, FColor);
    glTranslatef(0.0f, static_cast<float>(row), 0.0f);
    solidCube(size);
    // Undoes the shift by hand, so noteMarkPlace() gets the row in the caller's coordinates, along
    // with half the cube's edge.
    glTranslatef(0.0f, static_cast<float>(-row), 0.0f);
    // A level or legend written over the marker reads on cleared ground.
    noteMarkPlace(0.0f, static_cast<float>(row), 0.0f, static_cast<float>(0.5 * size));
    izzzz = static_cast<float>(row);
}

void setONFlashBSdisplay(int bsSwitch, int source)
{
    BSCHXX = bsSwitch;
    BrainCHXX = source;
    OffFlashBS = 0;
}

void setOffFlashBSdisplay(int bsSwitch, int source)
{
    BSCHXX = bsSwitch;
    BrainCHXX = source;
    OffFlashBS = 1;
}

void drawMark(int mark, float size)
{
    if (mark == 1)
        solidTorus(size, 0.5 * size, 12, 12);
    else
        solidCube(size);
}

void drawFloorX(int plane, float x, float y, float w, float h, float level)
{
    float corner[4][3];
    if (plane != 0) {
        // Both branches list the corners in the same order around the rectangle, so the drawing
        // loop need not know the plane.
        const float c[4][3] = {{x, y, level}, {x + w, y, level}, {x + w, y + h, level}, {x, y + h, level}};
        std::copy(&c[0][0], &c[0][0] + 12, &corner[0][0]);
    } else {
        const float c[4][3] = {{x, level, y}, {x + w, level, y}, {x + w, level, y + h}, {x, level, y + h}};
        std::copy(&c[0][0], &c[0][0] + 12, &corner[0][0]);
    }
    static const float tex[4][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    // The second quad runs the other way round, so both sides show.
    for (const int order : {0, 1}) {
        glBegin(GL_QUADS);
        glNormal3f(0.0f, 1.0f, 0.0f);
        for (int k = 0; k < 4; ++k) {
            // Texture coordinates follow the drawing order, not the corner: corner 0 gets (0, 0)
            // in the first pass and (2, 0) in the second, so the image is mirrored between the
            // sides.
            glTexCoord2fv(tex[k]);
            glVertex3fv(corner[order == 0 ? k : 3 - k]);
        }
        glEnd();
    }
}

void drawBSA(float colLow, float colHigh, float zLow, float zHigh)
{
    // Columns run against y: a range of 8..13 covers y 51..56. The faces lie at the two z levels
    // and the two column limits, leaving the ends at x = 0 and x = 64 open.
    drawFloorX(1, 0.0f, 64.0f - colHigh, 64.0f, colHigh - colLow, zHigh);
    drawFloorX(1, 0.0f, 64.0f - colHigh, 64.0f, colHigh - colLow, zLow);
    drawFloorX(0, 0.0f, zLow, 64.0f, zHigh - zLow, 64.0f - colHigh);
    drawFloorX(0, 0.0f, zLow, 64.0f, zHigh - zLow, 64.0f - colLow);
}

void drawSQBS(int flash, float colLow, float colHigh, float zLow, float zHigh)
{
    if (flash > 0) {
        // The phase advances per box, not per frame, so two flashing boxes in a frame move it by
        // two. After 64 it returns to 0.
        if (++flushC2 > 64)
            flushC2 = 0;
        setMaterial(4);
        sirel_CBtextureNX(static_cast<int>(static_cast<float>(flushC2) * ColorGainBSMixSliderX), 100, 1);
    } else {
        setMaterial(8);
    }
    drawBSA(colLow, colHigh, zLow, zHigh);
    // Puts back the surfaces' own preset, so the box's material does not carry over to what is
    // drawn next.
    setMaterial(setBSMaterialX);
}

// The first argument is ignored; the rectangle lies in the XY plane at z = 0.
void drawFloorA(int, float x, float y, float w, float h)
{
    drawFloorX(1, x, y, w, h, 0.0f);
}

} // namespace studio
