// The 3D waterfall's scene set-up, frame and surface renderers.
#include "studio/waterfall/NQ2DSpectrum.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/HiddenLineMesh.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/StripWalk.h"
#include "studio/waterfall/TextPlaces.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace studio {

// All three feed gluPerspective at the start of each frame, so a new value shows at the next draw.
// The near plane must stay above zero and below the far plane.
float aspectZ = 1.5f, zNearZ = 1.0f, zFarZ = 1000.0f;
// Kept between frames: displayUnnZ either overwrites both from its arguments or counts one of them
// on, and passes them to the surface drawing.
int PColor_valueY = 0, FColor_valueY = 0;
// The fourth component of 1 makes this a point light at a position, not a direction.
float lightPositionZ[4] = {0.0f, 0.0f, 1.0f, 1.0f};

namespace {

// Surface numbers repeat in tens, so 12 counts as 2 and 30 as 0; the last digits 2 and 5 to 9
// answer true.
bool coherenceSurface(int s)
{
    const int k = s % 10;
    return k == 2 || k >= 5;
}

// Surfaces drawn for display choices 1..12 (second -1: one surface).
constexpr int kDrawn[12][2] = {{0, 1}, {3, 4}, {0, -1}, {1, -1}, {3, -1}, {4, -1},
                               {2, -1}, {5, -1}, {6, -1}, {7, -1}, {8, -1}, {9, -1}};

} // namespace

// Needs a current GL context, since nearly every later frame relies on the light and material
// state left here.
void NQ2DSpectrum::mainNewaveZ()
{
    initWaveMeshScene();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // GL transforms the position by the modelview matrix current at this call and stores the
    // result in eye space, so later camera moves do not shift the light.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPositionZ);
    glEnable(GL_LIGHT0);
    setColorXZ();
    reInitColorXZZ();
    reInitColorX();
    setSizenZ(3);
    dtZ = 0.004f;
    setDisplayn(3);
    initPositionZ();
}

// Draws one whole frame: new data first if a row is due, then the camera, the colour indices, one
// or two surfaces through drawSQZ, and the texts last. A choice outside 1 to 12 still clears the
// view but draws no surface.
void NQ2DSpectrum::displayUnnZ(float angle, float viewMode, int oneBrain, int shapeC, float sph, float sthet,
                               float Xposi, float Yposi, float sdept, int drawS, int displayUnn, int texture,
                               int RunTexture, float PColor, float FColor, int startFrequency, int coherenceHigh)
{
    // Frames may come faster than rows; those in between redraw the existing heights from the new
    // camera.
    if (rowDue(tploopAA))
        wavenZ(oneBrain, shapeC, startFrequency, coherenceHigh);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The band names are written last, clear of the frame's other texts.
    beginTextPlaces();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(64.0, aspectZ, zNearZ, zFarZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // GL applies these to a vertex in reverse order: centre the grid, turn it about z, tilt it
    // about x, push it back by sdept, then pan. Reordering them would make the grid swing around a
    // corner instead of its middle.
    glTranslatef(Xposi, 0.0f, 0.0f);
    glTranslatef(0.0f, Yposi, 0.0f);
    glTranslatef(0.0f, 0.0f, -sdept);
    glRotatef(-sthet, 1.0f, 0.0f, 0.0f);
    glRotatef(sph, 0.0f, 0.0f, 1.0f);
    // Integer division: a gridZ of 64 gives 65 / 2 - 1 = 31. The same shift serves rows and bands.
    const float c = static_cast<float>((gridZ + 1) / 2 - 1);
    glTranslatef(-c, -c, 0.0f);

    // With RunTexture set, the index belonging to the texture mode moves one step per frame
    // through 0 to 5, so 5 is followed by 0, while the other keeps its last value. Other texture
    // modes move neither.
    if (RunTexture == 0) {
        PColor_valueY = static_cast<int>(PColor);
        FColor_valueY = static_cast<int>(FColor);
    } else if (texture == 0) {
        if (++PColor_valueY > 5)
            PColor_valueY = 0;
    } else if (texture == 1) {
        if (++FColor_valueY > 5)
            FColor_valueY = 0;
    }

    // Choice 1 draws surfaces 0 and 1 as a pair, choice 7 reads entry 6 and draws surface 2 alone.
    if (oneBrain >= 1 && oneBrain <= 12) {
        const int* s = kDrawn[oneBrain - 1];
        if (s[1] >= 0) {
            // The two halves of a pair turn by opposite angles about their own offsets. Each has
            // its own push and pop, otherwise the second would inherit the first one's placement.
            glPushMatrix();
            glTranslatef(0.0f, 34.0f, 0.0f);
            glRotatef(angle, 0.0f, 0.0f, 1.0f);
            glTranslatef(-viewMode, 0.0f, 0.0f);
            drawSQZ(s[0], drawS, displayUnn, texture, 1, PColor_valueY, FColor_valueY, startFrequency, coherenceHigh);
            glPopMatrix();
            glPushMatrix();
            glTranslatef(0.0f, -40.0f, 0.0f);
            glRotatef(-angle, 0.0f, 0.0f, 1.0f);
            glTranslatef(-viewMode, 0.0f, 0.0f);
            drawSQZ(s[1], drawS, displayUnn, texture, 1, PColor_valueY, FColor_valueY, startFrequency, coherenceHigh);
            glPopMatrix();
        } else {
            glPushMatrix();
            // A single surface ignores the angle and is shifted by twice the view offset of a
            // pair.
            glTranslatef(-2.0f * viewMode, 0.0f, 0.0f);
            drawSQZ(s[0], drawS, displayUnn, texture, 0, PColor_valueY, FColor_valueY, startFrequency, coherenceHigh);
            glPopMatrix();
        }
    }
    glTranslatef(0.0f, -Yposi, 0.0f);
    glTranslatef(-Xposi, 0.0f, 0.0f);
    placeBandNames();
    if (setPauseX.load() == 0)
        setupTimeNumberZ(ploop.load());
    // No buffer swap here: the window's view presents the frame.
}

// Modes 0 to 3 are wireframe, hidden line, flat and smooth; any other value leaves only the
// decorations.
void NQ2DSpectrum::drawSQZ(int s, int, int displayUnn, int textureMode, int towBrain, int PColor, int FColor,
                           int startFrequency, int coherenceHigh)
{
    if (displayUnn == 3)
        drawSmoothShadedZ(30, textureMode, towBrain, PColor, FColor, coherenceHigh);
    if (displayUnn == 0 || displayUnn == 1) {
        // The white lines and the hidden-line fill show in their own colours:
        // unlit, and with no use for normals.
        drawUnlit([&] { displayUnn == 0 ? drawWireframeZ(s) : drawHiddenLineZ(s); });
    } else {
        // The normal arrays are shared by all surfaces, so they are refilled before each shaded
        // draw. getVertNormsZ is not told the surface and must come after getFaceNormsZ.
        getFaceNormsZ(s);
        getVertNormsZ();
        switch (displayUnn) {
        case 2: drawFlatShadedZ(s); break;
        case 3: drawSmoothShadedZ(s, textureMode, towBrain, PColor, FColor, coherenceHigh); break;
        default: break;
        }
    }
    if (drawFaceNormsZ != 0 && displayUnn >= 0 && displayUnn <= 3)
        drawFaceNormalsZ(s);
    drawDecorationsZ(s, textureMode, towBrain, PColor, FColor, startFrequency, coherenceHigh);
}

// Draws each face normal as a white line starting at its triangle's centroid, as long as the
// stored normal.
void NQ2DSpectrum::drawFaceNormalsZ(int s)
{
    WaterfallSurface* h = surface(s);
    if (!h)
        return;
    getFaceNormsZ(s); // the line modes compute none
    const int g = std::min(gridZ, kWaterfallBands);
    drawUnlit([&] {
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (int i = 0; i < kWaterfallRows - 1; ++i)
            for (int j = 0; j < g - 1; ++j) {
                // Triangle 0 is (i, j), (i, j + 1), (i + 1, j); triangle 1
                // (i + 1, j), (i, j + 1), (i + 1, j + 1).
                const float x = static_cast<float>(i), y = static_cast<float>(j);
                // For i = 2, j = 5 the centroids lie at about (2.33, 5.33) and (2.67, 5.67), with
                // the mean of the three corner heights as z.
                const float centroids[2][3] = {{(3.0f * x + 1.0f) / 3.0f, (3.0f * y + 1.0f) / 3.0f,
                                                ((*h)[i][j] + (*h)[i][j + 1] + (*h)[i + 1][j]) / 3.0f},
                                               {(3.0f * x + 2.0f) / 3.0f, (3.0f * y + 2.0f) / 3.0f,
                                                ((*h)[i + 1][j] + (*h)[i][j + 1] + (*h)[i + 1][j + 1]) / 3.0f}};
                for (int t = 0; t < 2; ++t) {
                    const float* c = centroids[t];
                    const float* n = faceNormsZ[t][i][j];
                    glVertex3fv(c);
                    glVertex3f(c[0] + n[0], c[1] + n[1], c[2] + n[2]);
                }
            }
        glEnd();
    });
}

// Reads vertNormsZ, so the normals of s must already be computed. Texture modes other than 0 and 1
// set no texture coordinate.
void NQ2DSpectrum::drawSmoothShadedZ(int s, int textureMode, int, int PColor, int FColor, int coherenceHigh)
{
    setMaterial2D(setMaterialX);
    WaterfallSurface* h = surface(s);
    const int g = std::min(gridZ, kWaterfallBands);
    // Inversion is limited to surfaces 0 to 9, whereas the coherence test below also accepts
    // higher tens: surface 12 gets the coherence amplitude but is never inverted.
    const bool inverted = coherenceHigh == 1 && s >= 0 && s < 10 && coherenceSurface(s);
    const bool coherence = s >= 0 && coherenceSurface(s);
    const auto vertex = [&](int, int r, int j) {
        const float v = (*h)[r][j];
        if (textureMode == 0) {
            // With offset 0, a height of 3 gives 30 normally and (10 - 3) * 20 = 140 inverted,
            // before colourLevel.
            const double level = inverted ? (10.0 - v) * 20.0 + ColorOffsetSliderX : v * 10.0 + ColorOffsetSliderX;
            sirel_CtextureNXZ(colourLevel(level), PColor);
        } else if (textureMode == 1) {
            // Here the level follows the band, not the height: with 64 bands and gain 1, band 0
            // gives 63 and band 63 gives 0.
            const int level = colourLevel(static_cast<double>(g - 1 - j) * ColorGainSliderX);
            const int amplitude = coherence ? colourLevel(v * 20.0) : 100 - colourLevel(v * 10.0);
            sirel_CBtextureNXZ(level, amplitude, FColor);
        }
        glNormal3fv(vertNormsZ[r][j]);
        glVertex3f(static_cast<float>(r), static_cast<float>(j), v);
    };
    const int passes = Draw2DBothside != 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Skipping the walks keeps the vertex lambda from dereferencing null, while the material
        // calls stay the same as for a real surface.
        if (!h) {
            if (pass == passes - 1)
                setMaterial2D(5);
            continue;
        }
        stripWalk(kWaterfallRows - 2, g, pass == 1, vertex);
        // The last strip of the last pass carries preset 5.
        if (pass == passes - 1)
            setMaterial2D(5);
        // The single strip walks rows 0 and 1, moved up to the last two rows. With 40 rows, the
        // first walk would cover rows 0 to 38 and this one 38 to 39, sharing an edge without a
        // gap.
        stripWalk(1, g, pass == 1, [&](int, int r, int j) { vertex(0, r + kWaterfallRows - 2, j); });
    }
    setMaterial2D(setMaterialX);
}

void NQ2DSpectrum::drawWireframeZ(int s)
{
    glColor3f(1.0f, 1.0f, 1.0f);
    WaterfallSurface* h = surface(s);
    if (!h)
        return;
    const int g = std::min(gridZ, kWaterfallBands);
    for (int r = 0; r < kWaterfallRows; ++r) {
        glBegin(GL_LINE_STRIP);
        for (int c = 0; c < g; ++c)
            glVertex3f(static_cast<float>(r), static_cast<float>(c), (*h)[r][c]);
        glEnd();
    }
    for (int c = 0; c < g; ++c) {
        glBegin(GL_LINE_STRIP);
        for (int r = 0; r < kWaterfallRows; ++r)
            glVertex3f(static_cast<float>(r), static_cast<float>(c), (*h)[r][c]);
        glEnd();
    }
}

void NQ2DSpectrum::drawFlatShadedZ(int s)
{
    // An unknown surface draws nothing but leaves the same state.
    WaterfallSurface* h = surface(s);
    // Without a surface both counts are 0, so the walk has no vertices and the lambda never
    // touches h.
    const int g = h ? std::min(gridZ, kWaterfallBands) : 0;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glColor3f(0.8f, 0.2f, 0.8f);
    // Flat for real: the view selects smooth shading at every frame start.
    glShadeModel(GL_FLAT);
    stripWalk(h ? kWaterfallRows - 1 : 0, g, false, [&](int i, int row, int j) {
        // Flat shading takes a strip triangle's colour from its last vertex, so the normal is set
        // at the vertex that completes it. At j = 5, row i closes triangle 0 of cell 4 and row i +
        // 1 closes triangle 1. The vertices at j = 0 complete none.
        if (j > 0)
            glNormal3fv(faceNormsZ[row == i ? 0 : 1][i][j - 1]);
        glVertex3f(static_cast<float>(row), static_cast<float>(j), (*h)[row][j]);
    });
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void NQ2DSpectrum::drawHiddenLineZ(int s)
{
    WaterfallSurface* h = surface(s);
    const int g = h ? std::min(gridZ, kWaterfallBands) : 0;
    const int strips = h ? kWaterfallRows - 1 : 0;
    const auto plain = [&](int, int row, int j) {
        glVertex3f(static_cast<float>(row), static_cast<float>(j), (*h)[row][j]);
    };
    // The mesh is handed over as a callback beside its row and band counts; strips + 1 is the row
    // count, since each strip joins two neighbouring rows.
    drawHiddenLineMesh(strips + 1, g, [&] { stripWalk(strips, g, false, plain); });
}

} // namespace studio
