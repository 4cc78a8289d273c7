/*
 * Draws the underwater scene and its overlay, and turns mouse and key input into scene angles and
 * direction presses. Each redraw goes through drawRect, which applies the drag, steps the wave
 * mesh and the caustic index, and hands over to displayUnun. That moves the light, draws floor and
 * object twice (lit, then multiplied by the caustic texture), and lastly draws the overlay outside
 * the scene's rotation. The camera is loaded once in prepareOpenGL and stays in the modelview
 * matrix, so each drawing step must pop what it pushes. Light, caustic and size variables are
 * process-wide, so several views would share them.
 */
#include "studio/graphs/NQunderwaterGLView.h"

#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include "platform/appkit/KeyCodes.h"
#include "platform/appkit/Nib.h"
#include "studio/graphs/UnderwaterWaveMesh.h"
#include "studio/outputs/MovementState.h"
#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace studio {

namespace underwater {

int currentCaustic = 0;
// prepareOpenGL raises this to 2, after which the index runs 0, 2, 4 and so on to 30 and back to
// 0, so 16 of the 32 frames are shown.
int causticIncrement = 1;
float lightPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
float lightAngle = 0.0f;
float lightHeight = 20.0f;
// Becomes the w of the light position: 1 gives w = 0, a light at infinity, and 0 gives w = 1, a
// light at its actual place.
int directionalLight = 1;
float lightDiffuseColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
int wwun = 0, hhun = 0, nextX = 0, nextY = 0;
int firsttimeInitUnderwater = 1;

const float kDirectionColours[6][3] = {{0.0f, 0.027f, 1.0f},   {0.023f, 1.0f, 0.957f}, {0.03f, 1.0f, 0.01f},
                                       {0.99f, 1.0f, 0.0078f}, {1.0f, 0.0078f, 0.851f}, {1.0f, 0.0f, 0.0f}};
const float kBandColours[9][3] = {{0.0078f, 0.1f, 1.0f},  {0.0117f, 0.757f, 1.0f}, {0.0156f, 1.0f, 0.35f},
                                  {0.517f, 1.0f, 0.035f}, {1.0f, 0.984f, 0.031f},  {1.0f, 0.43f, 0.0196f},
                                  {1.0f, 0.0f, 0.0f},     {1.0f, 0.023f, 0.839f},  {0.411f, 0.0156f, 1.0f}};

std::string numberText(float v)
{
    // The largest float prints 39 digits before the point, so with sign and decimals 64 bytes hold
    // it.
    char s[64];
    std::snprintf(s, sizeof s, "%02.2f", static_cast<double>(v));
    return s;
}

float dataCut(float peak)
{
    if (peak > 1.0f)
        peak = 1.0f;
    // A NaN fails both comparisons, so it is tested by name and drawn as the smallest peak. The
    // floor keeps the sphere radius above zero.
    if (peak < 0.0001f || std::isnan(peak))
        peak = 0.0001f;
    return peak;
}

// The modes share lightAngle, so a new direction starts from the value the last one left. Only
// modes 1 and 3 use s; the others step by fixed amounts or stand still. An unknown mode leaves
// both angle and position as they were.
void moveLight(int mode, float s)
{
    float& a = lightAngle;
    // A circle of radius 12 about the y axis at lightHeight; the angle goes to cos and sin as
    // radians. Mode 3 runs it with rising angle, mode 1 with falling angle.
    auto circle = [&] {
        lightPosition[0] = static_cast<float>(12.0 * std::cos(static_cast<double>(a)));
        lightPosition[1] = lightHeight;
        lightPosition[2] = static_cast<float>(12.0 * std::sin(static_cast<double>(a)));
    };
    switch (mode) {
    case 3:
        a += s;
        if (a > 360.0f)
            a = 0.0f;
        circle();
        break;
    case 1:
        a -= s;
        if (a < -360.0f)
            a = 0.0f;
        circle();
        break;
    case 2:
        // The light slides along the diagonal x = z: with the angle going from -30 to 10, both
        // coordinates run from -15 to 5 and then jump back.
        a += 0.8f;
        if (a > 10.0f)
            a = -30.0f;
        lightPosition[0] = 0.5f * a;
        lightPosition[1] = lightHeight;
        lightPosition[2] = 0.5f * a;
        break;
    case 4:
        // The same diagonal the other way: from 5 down to -14 the coordinates run from 7.5 to -21
        // before the jump back.
        a -= 0.6f;
        if (a < -14.0f)
            a = 5.0f;
        lightPosition[0] = 1.5f * a;
        lightPosition[1] = lightHeight;
        lightPosition[2] = 1.5f * a;
        break;
    case 5:
        lightPosition[0] = 0.0f;
        lightPosition[1] = lightHeight;
        lightPosition[2] = 0.0f;
        break;
    case 0:
        // The light rises above the centre: an angle from 0 to 10 lifts y from 20 to 25, then it
        // drops back.
        a += 0.1f;
        if (a > 10.0f)
            a = 0.0f;
        lightPosition[0] = 0.0f;
        lightPosition[1] = 0.5f * a + lightHeight;
        lightPosition[2] = 0.0f;
        break;
    default: break;
    }
}

} // namespace underwater

namespace {

// The direction states in the order of the state solids.
std::atomic<int>* const kStates[6] = {&FlyState, &LeftState, &FrontState, &RightState, &BackState, &StopSate};

} // namespace

void registerUnderwaterNibClasses()
{
    platform::appkit::registerNibClass("NQunderwaterGLView",
                                       [](QWidget* parent) -> QObject* { return new NQunderwaterGLView(parent); });
}

NQunderwaterGLView::NQunderwaterGLView(QWidget* parent)
    : GLView(parent)
{
    // Without a focus policy the widget would get no key events from a click or Tab, and
    // keyPressEvent would not run.
    setFocusPolicy(Qt::StrongFocus);
}

void NQunderwaterGLView::prepareOpenGL()
{
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    underwater::causticIncrement = 2;
    glEnable(GL_TEXTURE_2D);
    // With GL_REPLACE the texture's colour takes the place of the lit colour, which is why lit or
    // plainly coloured shapes are drawn with GL_TEXTURE_2D off.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The 33 picture paths, the floor and the caustic frames.
    textures_.load();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye stands at z = 60, looking level at height 8. With the 40 degree view of reshape, the
    // plane z = 0 shows y from about -14 to 30, which is where the overlay is laid out.
    gluLookAt(0.0, 8.0, 60.0, 0.0, 8.0, 0.0, 0.0, 1.0, 0.0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, underwater::lightDiffuseColor);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // The flag is process-wide: the first view starts at a fixed size, and a later one takes the
    // size last drawn. That matters when the sizes agree, as drawRect then sees no change and does
    // not call reshape.
    if (underwater::firsttimeInitUnderwater) {
        underwater::firsttimeInitUnderwater = 0;
        reshape(741, 598);
    } else {
        reshape(underwater::nextX, underwater::nextY);
    }
    angle = -220.0f;
    angle2 = 30.0f;
    mainNewaveW();
    godW();
}

void NQunderwaterGLView::reshape(int width, int height)
{
    // A side of 0 is raised to 1 so that the aspect ratio never divides by zero.
    const int w = std::max(width, 1), h = std::max(height, 1);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near 20 and far 100 from an eye at z = 60 keep what lies between z = 40 and z = -40.
    gluPerspective(40.0, static_cast<double>(static_cast<float>(w) / static_cast<float>(h)), 20.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

void NQunderwaterGLView::drawRect()
{
    // OpenGL counts device pixels: a 741 wide view at ratio 2 gets a 1482 wide viewport.
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
    if (w != underwater::wwun || h != underwater::hhun) {
        underwater::wwun = w;
        underwater::hhun = h;
        reshape(w, h);
    }
    underwater::nextX = w;
    underwater::nextY = h;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (mouseDown_) {
        // With just the press counted, the drag starts at the current point, so this frame does
        // not turn the scene.
        if (mouseDownCount_ <= 1) {
            startx_ = static_cast<int>(mouseX_);
            starty_ = static_cast<int>(mouseY_);
        }
        const int x = static_cast<int>(mouseX_), y = static_cast<int>(mouseY_);
        // A quarter degree per pixel since the last frame: 40 pixels to the right add 10 degrees.
        // The start point then moves along, so that a movement is not applied twice.
        angle += static_cast<float>(x - startx_) * 0.25f;
        angle2 += static_cast<float>(starty_ - y) * 0.25f;
        startx_ = x;
        starty_ = y;
    }
    wavedW();
    underwater::currentCaustic = (underwater::currentCaustic + underwater::causticIncrement) % 32;
    displayUnun(angle, angle2);
    glFinish();
}

void NQunderwaterGLView::displayUnun(float a, float a2)
{
    const int button = ButtonON.load();
    // A ButtonON of 10 gives a step of 0.5; at 0 or below the light creeps on at 0.1.
    const float s = button > 0 ? static_cast<float>(button) / 20.0f : 0.1f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    underwater::moveLight(moveModeSelect.load(), s);
    // Read before drawLightLocation clears directionalLight, so the first frame has a directional
    // light and later ones a positional light.
    underwater::lightPosition[3] = underwater::directionalLight ? 0.0f : 1.0f;
    glPushMatrix();
    glRotatef(a2, 1.0f, 0.0f, 0.0f);
    glRotatef(a, 0.0f, 1.0f, 0.0f);
    // OpenGL transforms the position by the modelview matrix of this moment, so after the two
    // rotations the light turns with the scene.
    glLightfv(GL_LIGHT0, GL_POSITION, underwater::lightPosition);
    drawLightLocation();
    drawSceneun(0);
    // The second pass multiplies the picture by the caustic: a pixel of 0.8 under a caustic of 0.5
    // becomes 0.4. GL_EQUAL passes only fragments at the depth already stored, so both passes must
    // draw identical geometry and the mesh must not be stepped between them.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    drawSceneun(1);
    // Depth writing must be back on before the next frame, since glClear leaves the depth buffer
    // alone while the mask is off.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glPopMatrix();
    countDownButtonON();
    drawLightA();
}

void NQunderwaterGLView::drawLightLocation()
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const int mode = moveModeSelect.load();
    if (mode >= 0 && mode <= 5)
        glColor3fv(underwater::kDirectionColours[mode]);
    underwater::directionalLight = 0;
    glTranslatef(underwater::lightPosition[0], underwater::lightPosition[1], underwater::lightPosition[2]);
    glutSolidSphere(1.0 + ButtonON.load() / 10.0, 10, 10);
    glTranslatef(-underwater::lightPosition[0], -underwater::lightPosition[1], -underwater::lightPosition[2]);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void NQunderwaterGLView::drawSceneun(int pass)
{
    static const GLfloat sPlane[4] = {0.05f, 0.03f, 0.0f, 0.0f};
    static const GLfloat tPlane[4] = {0.0f, 0.03f, 0.05f, 0.0f};
    if (pass == 1) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glDisable(GL_LIGHTING);
        // Texture coordinates come from object positions, so floor and object need none of their
        // own here: the point (20, 10, 0) gets s = 1.3 and t = 0.3. Generation stays on until
        // drawObject is done.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glBindTexture(GL_TEXTURE_2D, textures_.caustic(underwater::currentCaustic));
    } else {
        glBindTexture(GL_TEXTURE_2D, textures_.floor());
    }
    glPushMatrix();
    // Turns the mesh's z axis into the scene's y axis, so that its heights point up.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(-20.0f, -20.0f, 0.0f);
    getFaceNormsW();
    getVertNormsW();
    drawTexturedW();
    glTranslatef(20.0f, 20.0f, 0.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glPopMatrix();
    drawObject(pass);
    if (pass == 1) {
        glEnable(GL_LIGHTING);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

void NQunderwaterGLView::drawObject(int pass)
{
    // Untextured in pass 0, so the light's colour shows on the object; in pass 1 the texture stays
    // on and the caustic falls on it.
    if (pass == 0)
        glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glTranslatef(0.0f, 12.0f, 0.0f);
    switch (moveModeSelect.load()) {
    case 0:
    case 2:
    case 4: glutSolidSphere(6.0, 20, 20); break;
    case 1:
    case 3:
        // The torus is built around the z axis; the turn lays the ring level.
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        glutSolidTorus(4.0, 5.0, 12, 12);
        break;
    case 5: glutSolidCube(10.0); break;
    default: break;
    }
    glPopMatrix();
    if (pass == 0)
        glEnable(GL_TEXTURE_2D);
}

void NQunderwaterGLView::drawLightA()
{
    const int mode = moveModeSelect.load();
    if (mode >= 0 && mode <= 5) {
        const float* colour = underwater::kDirectionColours[mode];
        std::copy(colour, colour + 3, underwater::lightDiffuseColor);
        // Set after the scene is drawn, so a new direction colours the light from the next frame
        // on.
        glLightfv(GL_LIGHT0, GL_DIFFUSE, underwater::lightDiffuseColor);
    }
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.1f, 1.0f);
    for (int n = 0; n < kMovementNumbers; ++n) {
        // Numbers stand in pairs, 2 apart within a pair and 5 from pair to pair: 27.5, 25.5, 22.5,
        // 20.5 and so on.
        const float y = 27.5f - 5.0f * static_cast<float>(n / 2) - 2.0f * static_cast<float>(n % 2);
        outputSS(21.0f, y, underwater::numberText(NumberOut[n].load()).c_str());
    }
    // The peaks are the movement output's: the drawing clamps a copy.
    glTranslatef(-25.0f, 27.0f, 0.0f);
    // The translations add up along the row. The step back of 40 undoes eight moves of 5, which is
    // nine bands; kMovementBands, kBandColours and this offset must change together.
    for (std::atomic<float>* row : {bandPeaksL, bandPeaksR}) {
        for (int b = 0; b < kMovementBands; ++b) {
            if (b > 0)
                glTranslatef(5.0f, 0.0f, 0.0f);
            glColor3fv(underwater::kBandColours[b]);
            glutSolidSphere(2.0 * underwater::dataCut(row[b].load()), 10, 10);
        }
        if (row == bandPeaksL)
            glTranslatef(-40.0f, -4.0f, 0.0f);
    }
    glTranslatef(12.0f, 4.0f, 0.0f);
    for (int n = 0; n < 6; ++n) {
        if (n > 0)
            glTranslatef(0.0f, -5.0f, 0.0f);
        // kStates and kDirectionColours share one order, so n picks both the state and its colour;
        // a state that is off is white.
        if (kStates[n]->load())
            glColor3fv(underwater::kDirectionColours[n == 5 ? 5 : n]);
        else
            glColor3f(1.0f, 1.0f, 1.0f);
        switch (n) {
        case 0: glutSolidDodecahedron(); break;
        case 1:
        case 3: glutSolidTetrahedron(); break;
        case 2: glutSolidOctahedron(); break;
        case 4: glutSolidIcosahedron(); break;
        default: glutSolidSphere(2.0, 10, 10); break;
        }
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void NQunderwaterGLView::getKey(int keyCode)
{
    std::printf("Key = %x\n", keyCode);
    std::fflush(stdout);
    // Virtual key codes of the up, down, left and right arrows, then comma and period.
    static const struct {
        int code;
        Movement m;
    } keys[] = {{0x7E, Movement::Front}, {0x7D, Movement::Back}, {0x7B, Movement::Left},
                {0x7C, Movement::Right}, {0x2B, Movement::Fly},  {0x2F, Movement::Stop}};
    for (const auto& k : keys)
        if (k.code == keyCode)
            NQunderwaterAppController::sharedNQunderwaterAppController().pressFromKey(k.m);
}

void NQunderwaterGLView::mousePressEvent(QMouseEvent* e)
{
    mouseDown_ = true;
    // The press counts as the first move, so the count is 1 and drawRect has a position to start
    // from.
    mouseMoveEvent(e);
}

void NQunderwaterGLView::mouseMoveEvent(QMouseEvent* e)
{
    mouseX_ = static_cast<float>(e->position().x());
    mouseY_ = static_cast<float>(height() - e->position().y());  // y up, as the scene counts it
    ++mouseDownCount_;
    postRedisplay();
}

void NQunderwaterGLView::mouseReleaseEvent(QMouseEvent*)
{
    mouseDownCount_ = 0;
    mouseDown_ = false;
}

void NQunderwaterGLView::keyPressEvent(QKeyEvent* e)
{
    // A key held down acts once, not at the repeat rate.
    if (e->isAutoRepeat())
        return;
    getKey(platform::appkit::macKeyCode(e));
}

} // namespace studio
