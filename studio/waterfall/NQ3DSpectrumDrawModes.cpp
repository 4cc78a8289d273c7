#include "studio/waterfall/NQ3DSpectrumDrawModes.h"
#include "studio/waterfall/StripWalk.h"

#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/HiddenLineMesh.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/SmoothSurfaceArrays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace studio {

namespace {

constexpr int kSmoothStrips = 63; // the smooth mode's fixed row count

// The heights of surfaces 0..19; false for every other number.
bool historySurface(int s, MeshHeights& z)
{
    return s >= 0 && s < 20 && NQ3DSpectrumMesh::surfaceSnapshot(s, z);
}

enum class PercentRule { Twenty, HundredLessTen };

PercentRule percentRule(int s, int towBrain, int shapeC)
{
    const auto switching = [towBrain](bool twentyWhenSet) {
        return (towBrain != 0) == twentyWhenSet ? PercentRule::Twenty : PercentRule::HundredLessTen;
    };
    switch (s) {
    case 0:
    case 20: return shapeC == 6 || shapeC == 7 ? PercentRule::Twenty : PercentRule::HundredLessTen;
    case 1:
    case 21:
    case 10:
    case 11:
    case 13:
    case 14: return PercentRule::HundredLessTen;
    case 2:
    case 22:
    case 12: return PercentRule::Twenty;
    case 3:
    case 4:
    case 23:
    case 24: return switching(false);
    default: return switching(true); // 5..9, 15..19, 25..27
    }
}

} // namespace

int smoothShadedPercent(int s, int towBrain, int shapeC, float H)
{
    return percentRule(s, towBrain, shapeC) == PercentRule::Twenty ? static_cast<int>(20.0f * H)
                                                                   : 100 - static_cast<int>(10.0f * H);
}

void drawSmoothShaded(int s, int textureMode, int towBrain, int shapeC, float PColor, float FColor)
{
    if (s < 0)
        return;
    const NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    const int g = grid;
    setMaterial(setBSMaterialX);
    if (s == 30) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < g; ++c) {
            sirel_textureNX(0);
            glNormal3fv(mesh.vertNorms[0][0]);
            glVertex3f(0.0f, static_cast<float>(c), 0.0f);
        }
        glEnd();
        setMaterial(setBSMaterialX);
        return;
    }
    MeshHeights z{}, colour{};
    const bool drawn = s <= 27 && NQ3DSpectrumMesh::surfaceSnapshot(s, z) &&
                       NQ3DSpectrumMesh::surfaceSnapshot(s >= 20 ? s - 20 : s, colour);
    const PercentRule rule = percentRule(s, towBrain, shapeC);
    const int ramp = static_cast<int>(PColor), table = static_cast<int>(FColor);
    const float offset = ColorOffsetBSMixSliderX, gain = ColorGainBSMixSliderX;
    const int columns = drawn ? g : 0;
    const bool coloured = textureMode == 0 || textureMode == 1;
    // The colour-map lookup of each vertex: level and blend amplitude.
    const auto level = [&](int i, int c) {
        return textureMode == 0 ? static_cast<int>(10.0f * colour[i][c] + offset)
                                : static_cast<int>(static_cast<float>(g - c - 1) * gain);
    };
    const auto amplitude = [&](int i, int c) {
        const float H = colour[i][c];
        return rule == PercentRule::Twenty ? static_cast<int>(20.0f * H) : 100 - static_cast<int>(10.0f * H);
    };
    const auto entry = [&](int i, int c) {
        return textureMode == 0 ? colourMapX().rampEntry(level(i, c), ramp)
                                : colourMapX().blendEntry(level(i, c), amplitude(i, c), table);
    };
    SmoothSurfaceArrays& arrays = SmoothSurfaceArrays::shared();
    for (int i = 0; i <= kSmoothStrips && columns > 0; ++i)
        for (int c = 0; c < columns; ++c) {
            float* p = arrays.position[i][c];
            p[0] = static_cast<float>(i);
            p[1] = static_cast<float>(c);
            p[2] = z[i][c];
            if (coloured)
                std::memcpy(arrays.colour[i][c], entry(i, c), sizeof arrays.colour[i][c]);
        }
    if (columns > 0)
        arrays.readView();
    // One vertex the way the arrays draw it, for runs drawn vertex by vertex.
    const auto vertex = [&](int i, int c) {
        if (textureMode == 0)
            sirel_CtextureNX(level(i, c), ramp);
        else if (textureMode == 1)
            sirel_CBtextureNX(level(i, c), amplitude(i, c), table);
        glNormal3fv(mesh.vertNorms[i][c]);
        glVertex3fv(arrays.position[i][c]);
    };
    const auto immediate = [&](bool reversed, int first, int last) {
        for (int r = first; r < last; ++r) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int c = 0; c < columns; ++c) {
                vertex(reversed ? r + 1 : r, c);
                vertex(reversed ? r : r + 1, c);
            }
            glEnd();
        }
    };
    // A run of strips goes as arrays, but for its last strip: the driver
    // copies the current colour into materials that a colour-material preset
    // tracks at its own pace after glBegin/glEnd, and material, normal and
    // that copy end up as vertex-by-vertex drawing leaves them. Runs under
    // such a preset (the glow presets) go vertex by vertex throughout. A run
    // followed at once by another run ends as arrays too: that run's own
    // last strip leaves the state as before.
    const auto strips = [&](bool reversed, int first, int last, bool anotherRunFollows) {
        const int split = glIsEnabled(GL_COLOR_MATERIAL) ? first
                          : anotherRunFollows           ? last
                                                        : std::max(first, last - 1);
        arrays.drawStrips(mesh.vertNorms, coloured, reversed, first, split, columns);
        immediate(reversed, split, last);
    };
    // Front pass, then (both sides on) the reversed back pass; the strip of
    // rows 62 and 63 of the last pass takes preset 5.
    const int passes = DrawBothside != 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool reversed = pass == 1;
        const int last = pass == passes - 1 ? kSmoothStrips - 1 : kSmoothStrips;
        strips(reversed, 0, last, last == kSmoothStrips);
        if (last < kSmoothStrips) {
            setMaterial(5);
            strips(reversed, last, kSmoothStrips, false);
        }
    }
    setMaterial(setBSMaterialX);
}

void drawWireframe(int s)
{
    if (s < 0)
        return;
    glColor3f(1.0f, 1.0f, 1.0f);
    MeshHeights z;
    const int g = historySurface(s, z) ? grid : 0;
    for (int r = 0; r < g; ++r) {
        glBegin(GL_LINE_STRIP);
        for (int c = 0; c < g; ++c)
            glVertex3f(static_cast<float>(r), static_cast<float>(c), z[r][c]);
        glEnd();
    }
    for (int c = 0; c < g; ++c) {
        glBegin(GL_LINE_STRIP);
        for (int r = 0; r < g; ++r)
            glVertex3f(static_cast<float>(r), static_cast<float>(c), z[r][c]);
        glEnd();
    }
}

void drawFlatShaded(int s)
{
    if (s < 0)
        return;
    const NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    MeshHeights z;
    const bool drawn = historySurface(s, z);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glColor3f(0.8f, 0.2f, 0.8f);
    // Flat for real: the view selects smooth shading at every frame start.
    glShadeModel(GL_FLAT);
    if (drawn)
        stripWalk(grid - 1, grid, false, [&](int i, int row, int j) {
            // Each triangle's normal comes with its last vertex.
            if (j > 0)
                glNormal3fv(mesh.faceNorms[row == i ? 0 : 1][i][j - 1]);
            glVertex3f(static_cast<float>(row), static_cast<float>(j), z[row][j]);
        });
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void drawHiddenLine(int s)
{
    if (s < 0)
        return;
    MeshHeights z;
    const int strips = historySurface(s, z) ? grid - 1 : 0;
    const auto plain = [&](int, int row, int j) {
        glVertex3f(static_cast<float>(row), static_cast<float>(j), z[row][j]);
    };
    drawHiddenLineMesh(strips + 1, grid, [&] { stripWalk(strips, grid, false, plain); });
}

void drawTextured(int s)
{
    if (s < 0)
        return;
    const NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    MeshHeights z;
    const int strips = historySurface(s, z) ? grid - 1 : 0;
    const auto textured = [&](int, int row, int j) {
        glNormal3fv(mesh.vertNorms[row][j]);
        glTexCoord2fv(mesh.texCoords[row][j]);
        glVertex3f(static_cast<float>(row), static_cast<float>(j), z[row][j]);
    };
    // Once with the fronts on the +z side, once on the -z side: with back
    // faces culled the image shows from above and below.
    for (bool reversed : {false, true}) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        stripWalk(strips, grid, reversed, textured);
        glDisable(GL_TEXTURE_2D);
    }
}

} // namespace studio
