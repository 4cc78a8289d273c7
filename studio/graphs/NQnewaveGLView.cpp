/*
 * Turns camera, drag and display settings into frames of the shared NQnewave mesh. Mouse events
 * and most setters only store values, which drawFrame reads at the next redraw; shape, grid and
 * display changes go straight to the mesh. drawFrame sets up on its first run, reshapes when the
 * size differs, applies the drag, advances the mesh and then draws. The mesh and the last reshaped
 * size are shared by all views, while camera and speeds belong to one view.
 */
#include "studio/graphs/NQnewaveGLView.h"

#include "studio/mediastate/MediaBrowserTextures.h"
#include "platform/appkit/KeyCodes.h"
#include "studio/graphs/NQnewave.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

float WnewaveAlphaValue = 1.0f;
// Zero at the start, so the first frame with a real size differs and triggers the reshape.
int wwdn = 0, hhdn = 0;

NQnewaveGLView::NQnewaveGLView(QWidget* parent) : GLView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

NQnewaveGLView& NQnewaveGLView::sharedNQnewaveGLView()
{
    // Created at first use and never deleted, so no widget is destroyed during static destruction,
    // when the application object may be gone.
    static NQnewaveGLView* view = new NQnewaveGLView;
    return *view;
}

// Called from drawFrame, since the GL calls need a current context. It overwrites camera, colour
// values and draw mode, so values set for these before the first frame are lost.
void NQnewaveGLView::initGL()
{
    maxImageNXopen = getMaxOpen();
    std::printf("initGL mainNewaved in GLView maxImageNXopen =%d \n", maxImageNXopen);
    std::fflush(stdout);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    NQnewave& mesh = NQnewave::sharedNQnewave();
    mesh.mainNewaved();
    mesh.godn();
    Color_Map_value = 0;
    Dynamic_Texture_value = 0;
    FColor_value = 1.0f;
    PColor_value = 1.0f;
    // Also selects texture mode 2 and tells the mesh, keeping the three settings matched.
    setDrawModeX(4);
    ImageNXopen = 0;
    sphi = 90.0f;
    stheta = 45.0f;
    sdepth = 19.75f;
    Xposition = 0;
    Yposition = 0;
}

void NQnewaveGLView::drawRect()
{
    // The widget size is in logical units but the frame needs device pixels: 400 x 300 at a ratio
    // of 2 is drawn as 800 x 600.
    const qreal r = devicePixelRatioF();
    drawFrame(static_cast<int>(width() * r), static_cast<int>(height() * r));
}

void NQnewaveGLView::drawFrame(int width, int height)
{
    if (processFunc) {
        processFunc = false;
        initGL();
    }
    if (width != wwdn || height != hhdn) {
        wwdn = width;
        hhdn = height;
        myReshapeXdn(width, height);
    }
    glClearColor(backgroundColor.redF(), backgroundColor.greenF(), backgroundColor.blueF(), backgroundColor.alphaF());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    MouseState& m = sys_infoNQnewave;
    // Applies the movement since the last frame and then moves the reference point to the current
    // position, so a drag is not added twice. In mode 0 a move of 40 to the right adds 10 to sphi.
    // Events only record positions; several between two frames are merged into one step.
    if (m.mouse_down) {
        if (m.mouse_down_count == 1) {
            downX = static_cast<int>(m.x);
            downY = static_cast<int>(m.y);
        }
        const float dx = m.x - downX;
        const float dy = downY - m.y;
        switch (MoveModeX) {
        case 0:
            sphi += dx * 0.25f;
            stheta += dy * 0.25f;
            break;
        case 1:
            Xposition += dx * 0.25f;
            Yposition += dy * 0.25f;
            break;
        case 2: sdepth += dy / 10.0f; break;
        default: break;
        }
        downX = static_cast<int>(m.x);
        downY = static_cast<int>(m.y);
    }

    NQnewave& mesh = NQnewave::sharedNQnewave();
    // One mesh step per drawn frame, so the wave's pace follows the redraw rate and redraws caused
    // by a drag advance it too.
    mesh.wavedn();
    // Speeds are amounts per frame, not per second, and opposite directions are both applied: up
    // 10 with down 4 adds 6 to stheta. Zero or negative speeds do nothing.
    if (RotateSpeedUp_value > 0)
        stheta += RotateSpeedUp_value;
    if (RotateSpeedDown_value > 0)
        stheta -= RotateSpeedDown_value;
    if (RotateSpeedLeft_value > 0)
        sphi += RotateSpeedLeft_value;
    if (RotateSpeedRight_value > 0)
        sphi -= RotateSpeedRight_value;

    // The returned image index is passed back in at the next frame, so the mesh code decides how
    // it advances.
    ImageNXopen = mesh.displayUndn(sphi, stheta, Xposition, Yposition, sdepth, downX, downY, 0, displayUnnMode,
                                   textureMode, RunTextureX, 0, EnvMode, EnvModeChanged, ImageNXopen, maxImageNXopen,
                                   PColor_value, FColor_value, Color_Map_value, Dynamic_Texture_value);
    // The change flag lasts one frame; left set, it would report a new environment mode on each
    // draw.
    EnvModeChanged = 0;
    glFinish();
}

// A release clears the button and the count but leaves the position, which drawFrame reads only
// while the button is down.
void NQnewaveGLView::mouseAt(float x, float negatedY, bool down)
{
    MouseState& m = sys_infoNQnewave;
    if (!down) {
        m.mouse_down = 0;
        m.mouse_down_count = 0;
        return;
    }
    m.mouse_down = 1;
    ++m.mouse_down_count;
    m.x = x;
    m.y = negatedY;
}

// Widget y grows downward: it is the negated upward view y (up to the view's
// height), so an upward drag gives a positive dy.
void NQnewaveGLView::mousePressEvent(QMouseEvent* e)
{
    mouseAt(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()), true);
    update();
}

void NQnewaveGLView::mouseMoveEvent(QMouseEvent* e)
{
    if (sys_infoNQnewave.mouse_down) {
        mouseAt(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()), true);
        update();
    }
}

void NQnewaveGLView::mouseReleaseEvent(QMouseEvent*) { mouseAt(0, 0, false); }

void NQnewaveGLView::keyPressEvent(QKeyEvent* e)
{
    if (!e->isAutoRepeat())
        getKey(appkit::macKeyCode(e));
}

void NQnewaveGLView::keyReleaseEvent(QKeyEvent* e)
{
    if (!e->isAutoRepeat())
        getKey(appkit::macKeyCode(e));
}

void NQnewaveGLView::getKey(int code)
{
    std::fprintf(stderr, "Key = %x\n", static_cast<unsigned>(code));
    // The position in the table is the shape number: code 16 lays out shape 0 and code 4 shape 5.
    // The codes are distinct, so at most one entry matches.
    static constexpr int kCodes[10] = {16, 32, 34, 31, 35, 4, 38, 40, 37, 46};
    for (int shape = 0; shape < 10; ++shape)
        if (kCodes[shape] == code) {
            NQnewave& mesh = NQnewave::sharedNQnewave();
            mesh.setSpeeddn(2);
            mesh.resetdn(shape);
            mesh.godn();
        }
}

// Modes 3 and 4 bring their own texture mode, 0 and 2. Other values change only displayUnnMode and
// keep the texture mode.
void NQnewaveGLView::setDrawModeX(int m)
{
    displayUnnMode = m;
    if (m == 3) {
        textureMode = 0;
        NQnewave::sharedNQnewave().setDisplayd(3);
    } else if (m == 4) {
        textureMode = 2;
        NQnewave::sharedNQnewave().setDisplayd(4);
    }
    update();
}

// The reverse of setDrawModeX: textures 0 and 1 require draw mode 3, textures 2 and 3 require mode
// 4. Asking for 1 therefore also switches to mode 3. Other values change neither.
void NQnewaveGLView::setTextureModeX(int t)
{
    if (t == 0 || t == 1) {
        textureMode = t;
        NQnewave::sharedNQnewave().setDisplayd(3);
        displayUnnMode = 3;
    } else if (t == 2 || t == 3) {
        textureMode = t;
        NQnewave::sharedNQnewave().setDisplayd(4);
        displayUnnMode = 4;
    }
    update();
}

void NQnewaveGLView::setDrawSurfaceLineX(int) { NQnewave::sharedNQnewave().setOtherd(1); }

void NQnewaveGLView::setDrawLargeGridX(int v)
{
    NQnewave& mesh = NQnewave::sharedNQnewave();
    mesh.setdSized(v);
    mesh.godn();
}

// Stores the mode and raises the flag that drawFrame passes on once; it requests no redraw itself.
void NQnewaveGLView::setTextureEnvX(int v)
{
    EnvMode = v;
    EnvModeChanged = 1;
}

void NQnewaveGLView::setReversedX(int) { NQnewave::sharedNQnewave().reversed(); }

void NQnewaveGLView::setRotateSpeedUpXX(float v)
{
    RotateSpeedUp_value = v;
    std::printf("RotateSpeedUp_value =%f\n", v);
    std::fflush(stdout);
}

void NQnewaveGLView::setMoveModeX(int m)
{
    // Other values keep the current mode, so the switch in drawFrame has a case for whatever is
    // stored.
    if (m >= 0 && m <= 2)
        MoveModeX = m;
}

void NQnewaveGLView::setAutoStopX(int)
{
    RotateSpeedUp_value = RotateSpeedDown_value = RotateSpeedLeft_value = RotateSpeedRight_value = 0;
}

void NQnewaveGLView::setResetPositionX(int)
{
    // For other grid values the camera stays where it is. The depth set here is 20, slightly more
    // than the 19.75 of the first frame.
    if (gridd == 31 || gridd == 15) {
        sphi = 90.0f;
        stheta = 45.0f;
        sdepth = 20.0f;
        Xposition = 0;
        Yposition = 0;
    }
}

void NQnewaveGLView::setimagePositionX(int v) { imagePositionN = v; }

// GL state of the context that is current; without one there is nothing to
// set (the view's first frame sets its draw mode itself).
void NQnewaveGLView::setDisplaydX(int m)
{
    if (QOpenGLContext::currentContext())
        NQnewave::sharedNQnewave().setDisplayd(m);
}

void NQnewaveGLView::setLoadTextuerX(int)
{
    appkit::loadNibNamed(QStringLiteral("MainMenuB"), this);
}

void NQnewaveGLView::setBackgroundColor(const QColor& c)
{
    if (c != backgroundColor)
        backgroundColor = c;
}

} // namespace studio
