// Drawing helpers of the 3D waterfall: view size, marks, rectangles,
// colour-spaced cubes, the light marker and lights, the view options.
#include "studio/waterfall/NQ2DSpectrumDecorations.h"

#include "platform/appkit/GLView.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/TextPlaces.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <QWidget>

#include <algorithm>

namespace studio {

// Supplies the small OpenGL pieces the waterfall is decorated with, and keeps the drawing switches
// they share as globals. The mark and cube helpers translate the current matrix and then translate
// it back, so a caller can chain them without pushing. noteMarkPlace projects a box through the
// matrices current at that moment, so it has to run before the caller moves to the mark. setOtherZ
// flips a switch, tells the wave mesh where that matters and asks the current view to redraw.
int xsizeZ = 0, ysizeZ = 0;
float izzzy = 64.0f;
int attenuation = 4;
float dim[4] = {0.5f, 0.5f, 0.5f, 1.0f};
int drawFaceNormsZ = 0, antialiasZ = 0, envMapZ = 0;
int texId1Z = 0, texId2Z = 0;
int setPeakWFMaterialXZ = 2;
float NQ2DSpectrum::lightPosition[4] = {-15.0f, 25.0f, 70.0f, 1.0f};

// The width kept here later picks the label font, for example 10 point Helvetica below 800, and
// goes into the label spacing.
void myReshapeXnZ(int w, int h)
{
    xsizeZ = w;
    ysizeZ = h;
}

void NQ2DSpectrum::drawMark(int shape, float size) { studio::drawMark(shape, size); }

void NQ2DSpectrum::drawHorizontalLevelMark(float size, float xp, float yp, int shape)
{
    glTranslatef(xp + 0.3f, yp, 0.0f);
    if (shape == 1)
        drawMark(ShowText, size);
    else
        glutSolidCube(size);
    glTranslatef(-(xp + 0.3f), -yp, 0.0f);
}

void drawFloorXZ(int orientation, float x, float y, float w, float h, float z) { drawFloorX(orientation, x, y, w, h, z); }

// A mark's box on the window, noted for the frame's texts.
void noteMarkPlace(float x, float y, float z, float half)
{
    if (!textPlacesOpen())
        return;
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The box starts inside out, so the first projected corner replaces all four sides.
    TextPlace box{1e9f, 1e9f, -1e9f, -1e9f};
    // The three low bits of c choose the signs: c = 5 is the corner at +x, -y, +z.
    for (int c = 0; c < 8; ++c) {
        GLdouble wx = 0, wy = 0, wz = 0;
        if (gluProject(x + ((c & 1) ? half : -half), y + ((c & 2) ? half : -half), z + ((c & 4) ? half : -half),
                       modelview, projection, viewport, &wx, &wy, &wz) != GL_TRUE ||
            wz < 0 || wz > 1)
            return; // not all of it in front of the eye: no place on the window
        box = {std::min(box.left, float(wx)), std::min(box.bottom, float(wy)), std::max(box.right, float(wx)),
               std::max(box.top, float(wy))};
    }
    noteMarkBox(box);
}

// Display list 100 is built by nothing and its number may belong to another
// view in a shared context, so it is not called.
void drawFloorAZ(int, float x, float y, float w, float h) { drawFloorXZ(1, x, y, w, h, 0.0f); }

void drawSolidSphereWithColorY(int band, int big, int textureMode, float PColor, float FColor)
{
    const float y = static_cast<float>(band);
    // izzzy holds the row of the last cube drawn, so bands given in falling order are thinned to
    // fDisplayD apart. With izzzy 64 and a spacing of 4, band 60 is drawn, 57 is skipped and 56 is
    // drawn; big == 1 passes regardless.
    if (!(y + fDisplayD <= izzzy || big == 1))
        return;
    if (textureMode == 0)
        sirel_CtextureNXZ(colourLevel(static_cast<double>(64 - band) * 2.5 + ColorOffsetSliderX),
                          static_cast<int>(PColor));
    else if (textureMode == 1)
        sirel_CBtextureNXZ(colourLevel(static_cast<double>(64 - band) * ColorGainSliderX), 100,
                           static_cast<int>(FColor));
    glTranslatef(0.0f, y, 0.0f);
    glutSolidCube(big != 0 ? 1.0 : 0.5);
    glTranslatef(0.0f, -y, 0.0f);
    izzzy = y;
}

void drawLightLocationA()
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 0.0f);
    const float* p = NQ2DSpectrum::lightPosition;
    glTranslatef(p[0], p[1], p[2]);
    glTranslatef(-p[0], -p[1], -p[2]);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void initLight(int n)
{
    const GLenum light = static_cast<GLenum>(GL_LIGHT0 + n);
    // With no constant term the light falls off purely with distance d: 1 / (0.4 d) when
    // attenuation is 3, otherwise 1 / (0.1 d * d). At d = 5 that is 0.5 against 0.4.
    glLightf(light, GL_CONSTANT_ATTENUATION, 0.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, attenuation == 3 ? 0.4f : 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, attenuation == 3 ? 0.0f : 0.1f);
    glLightfv(light, GL_SPECULAR, dim);
}

// Display list 1 is built by nothing: the light shows only its colour change.
void drawLight(const WaterfallLight* light)
{
    if (!light)
        return;
    glPushMatrix();
    glTranslatef(light->position[0], light->position[1], light->position[2]);
    // Without a colour of its own the light leaves the current colour as it was.
    if (light->colour)
        glColor3fv(light->colour);
    glPopMatrix();
}

void setOtherZ(int option)
{
    platform::appkit::GLView* view = platform::appkit::GLView::currentView();
    switch (option) {
    case 0:
        if (view && view->window())
            view->window()->showFullScreen();
        break;
    case 1: drawFaceNormsZ = !drawFaceNormsZ; break;
    case 2:
        antialiasZ = !antialiasZ;
        setWaveMeshAntialias(antialiasZ != 0);
        break;
    case 3:
        envMapZ = !envMapZ;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(envMapZ ? texId2Z : texId1Z));
        setWaveMeshSphereMap(envMapZ != 0);
        break;
    default: break;
    }
    if (view)
        view->postRedisplay();
}

} // namespace studio
