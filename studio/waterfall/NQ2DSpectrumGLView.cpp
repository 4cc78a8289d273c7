#include "studio/waterfall/NQ2DSpectrumGLView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/KeyCodes.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/TypedMarkers.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <GL/gl.h>

#include <cstdio>

namespace studio {

int displayMode2DX[12][12] = {};
float clear_rgbaA[4] = {};
std::atomic<double> FPSXXnewwaveZ{0.0};
int cInt = 0;

namespace {

int smozeloop = 0; // glide step, one counter for all views
int WinColor = 0;

FrameRateMeter& meter()
{
    static FrameRateMeter m; // one meter for the class
    return m;
}

constexpr int kUp = 126, kDown = 125, kLeft = 123, kRight = 124;

} // namespace

WaterfallCamera waterfallPreset(bool pair, int p, bool tableB)
{
    static constexpr WaterfallCamera kPair[4] = {
        {90, 0, -2, -19, 136.75f}, {90, 44.5f, -2, -3, 123.75f}, {60.25f, 52.25f, -6, 6, 106.75f},
        {122.25f, 52.75f, 8, 4, 110.75f}};
    static constexpr WaterfallCamera kSingle[4] = {
        {90, 0, -2, -32, 126.75f}, {90, 56.25f, 2, -2, 80.75f}, {60.25f, 52.25f, 2, 6, 78.75f},
        {123, 51.75f, -2, 6, 78.75f}};
    WaterfallCamera c = (pair ? kPair : kSingle)[p];
    if (tableB && p == 0)
        c.Xposition = 0;
    if (tableB && pair && p == 1)
        c.sdepth = 115.75f;
    return c;
}

NQ2DSpectrumGLView::NQ2DSpectrumGLView(QWidget* parent) : GLView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    std::printf("initWithCoder\n");
}

void NQ2DSpectrumGLView::initDisplay()
{
    for (auto& row : displayMode2DX) {
        std::fill(std::begin(row), std::end(row), 0);
        for (int t : {0, 1, 4, 5, 9})
            row[t] = 1;
    }
    clear_rgbaA[3] = 1.0f;
    clear_rgbaA[2] = 0.897959f;
    clear_rgbaA[1] = 0.652981f;
    clear_rgbaA[0] = 0.543744f;
}

float NQ2DSpectrumGLView::getBackgroundColor(int c)
{
    return c >= 0 && c < 4 ? clear_rgbaA[c] : 0.0f;
}

void NQ2DSpectrumGLView::setBackgroundColorA(int c, float v)
{
    if (c < 0 || c > 3)
        return;
    clear_rgbaA[c] = v;
    std::printf("ColorCH = %d ColorN = %f \n ", c, static_cast<double>(v));
    if (WinColor > 2) {
        if (c == 0)
            background_ = QColor::fromRgbF(clear_rgbaA[0], clear_rgbaA[1], clear_rgbaA[2], clear_rgbaA[3]);
        WinColor = 0;
    } else {
        ++WinColor;
    }
}

void NQ2DSpectrumGLView::setBackgroundColor(const QColor& c)
{
    // An unset colour is never applied.
    if (!c.isValid() || c == background_)
        return;
    background_ = c;
    colormodeX = 0;
    clear_rgbaA[0] = static_cast<float>(c.redF());
    clear_rgbaA[1] = static_cast<float>(c.greenF());
    clear_rgbaA[2] = static_cast<float>(c.blueF());
    clear_rgbaA[3] = static_cast<float>(c.alphaF());
    std::printf("setBackgroundColor=%d\n", WinColor);
}

void NQ2DSpectrumGLView::setDemoNumber(int n)
{
    std::printf("setDemoNumber %d\n", n);
    num = n;
    if (n >= 0 && n <= 11) {
        oneBrainwave = viewModeX = n + 1;
        shapeChange = n;
        Chigh = displayMode2DX[n][11];
    }
    setPositionZ(positionZX);
}

void NQ2DSpectrumGLView::setDemoNumber2(int n)
{
    num2 = n;
    const int b = SampleSpeed.load() / 120;
    std::printf("setDemoNumber2 tploop %d\n", n);
    static constexpr int kRows[10] = {4, 4, 4, 16, 32, 64, 128, 128, 128, 128};
    if (n >= 0 && n <= 9) {
        tploop = kRows[n] * b;
        tlongE = n;
    }
    std::printf("setDemoNumber2 tploop %d\n", tploop.load());
    ploopZZZ = ploop.load();
}

void NQ2DSpectrumGLView::setPositionZ(int p)
{
    if (p >= 0 && p <= 3) {
        positionZX = p;
        target = waterfallPreset(oneBrainwave == 1 || oneBrainwave == 2, p, false);
    }
    gliding = true;
}

void NQ2DSpectrumGLView::setResetPositionX(int p)
{
    if (p >= 0 && p <= 3) {
        positionZX = p;
        target = waterfallPreset(oneBrainwave == 1 || oneBrainwave == 2, p, true);
    }
    gliding = true;
}

void NQ2DSpectrumGLView::didplayMode(int t, int s)
{
    if (t == 11) {
        Chigh = s;
        std::printf("Chigh = %d\n", Chigh);
    }
    if (t >= 0 && t < 12 && shapeChange >= 0 && shapeChange < 12)
        displayMode2DX[shapeChange][t] = s;
}

void NQ2DSpectrumGLView::initGL()
{
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    NQ2DSpectrum& model = NQ2DSpectrum::sharedNQ2DSpectrum();
    model.mainNewaveZ();
    model.gonZ();
    viewModeX = 0;
    positionZX = 1;
    setPositionZ(1);
    setTextureModeX(0);
    setDisplayn(3);
    oneBrainwave = 1;
    displayUnnMode = 3;
    drawSW = 0;
    model.setSizenZ(3);
    PColor_value = FColor_value = 1.0f;
    std::printf("initGL 2Dwaterfall\n");
    std::fflush(stdout);
    setDemoNumber(num);
}

void NQ2DSpectrumGLView::frame(int w, int h)
{
    glShadeModel(GL_SMOOTH);
    glViewport(0, 0, w, h);
    myReshapeXnZ(w, h);
    if (needsInit) {
        needsInit = false;
        initGL();
    }
    FPSXXnewwaveZ = meter().measure();
    if (colormodeX == 0 && background_.isValid())
        glClearColor(static_cast<float>(background_.redF()), static_cast<float>(background_.greenF()),
                     static_cast<float>(background_.blueF()), static_cast<float>(background_.alphaF()));
    else
        glClearColor(clear_rgbaA[0], clear_rgbaA[1], clear_rgbaA[2], clear_rgbaA[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (mouseDown_) {
        if (mouseDownCount_ <= 1) {
            downX_ = static_cast<int>(mouseX_);
            downY_ = static_cast<int>(mouseY_);
        }
        camera.sphi += (mouseX_ - static_cast<float>(downX_)) * 0.25f;
        camera.stheta += (static_cast<float>(downY_) - mouseY_) * 0.25f;
        downX_ = static_cast<int>(mouseX_);
        downY_ = static_cast<int>(mouseY_);
    }
    WaterfallCamera c = camera;
    if (gliding) {
        const float k = static_cast<float>(smozeloop) / 10.0f;
        c.sphi += (target.sphi - camera.sphi) * k;
        c.stheta += (target.stheta - camera.stheta) * k;
        c.Xposition += (target.Xposition - camera.Xposition) * k;
        c.Yposition += (target.Yposition - camera.Yposition) * k;
        c.sdepth += (target.sdepth - camera.sdepth) * k;
        if (++smozeloop >= 10) {
            gliding = false;
            smozeloop = 0;
            camera = target;
        }
    }
    NQ2DSpectrum::sharedNQ2DSpectrum().displayUnnZ(
        Viwe_Angle_value, Viwe_Mode_value, oneBrainwave, shapeChange, c.sphi, c.stheta, c.Xposition, c.Yposition,
        c.sdepth, drawSW, displayUnnMode, textureMode, RunTextureX, PColor_value, FColor_value, StartFrequencyXX,
        Chigh);
    glFinish();
}

void NQ2DSpectrumGLView::drawRect()
{
    // Only a view in a window draws.
    if (!window() || !isVisible())
        return;
    frame(width(), height());
}

void NQ2DSpectrumGLView::mousePressEvent(QMouseEvent* e)
{
    mouseDown_ = 1;
    mouseMoveEvent(e);
}

void NQ2DSpectrumGLView::mouseMoveEvent(QMouseEvent* e)
{
    ++mouseDownCount_;
    mouseX_ = static_cast<float>(e->position().x());
    mouseY_ = static_cast<float>(-e->position().y());
    update();
}

void NQ2DSpectrumGLView::mouseReleaseEvent(QMouseEvent*)
{
    mouseDown_ = 0;
    mouseDownCount_ = 0;
}

void NQ2DSpectrumGLView::getKey(int code, int m)
{
    cInt = code;
    if (m == 1) {
        if (code == kDown)
            camera.sdepth += 1;
        else if (code == kUp)
            camera.sdepth -= 1;
        return;
    }
    switch (code) {
    case kRight: camera.Xposition += 1; break;
    case kLeft: camera.Xposition -= 1; break;
    case kDown: camera.Yposition -= 1; break;
    case kUp: camera.Yposition += 1; break;
    default: break;
    }
}

void NQ2DSpectrumGLView::typeKey(int code, int m)
{
    // A key without a virtual key code marks nothing.
    if (code < 0)
        return;
    getKey(code, m);
    const int marker = 1000 * m + code;
    NQSerialPort& port = NQSerialPort::sharedNQSerialPort();
    port.putIntToBuffer(0, ploop.load(), marker);
    const int c = markerCharacter(marker);
    if (c >= 0) {
        const char byte = static_cast<char>(c);
        port.putCHtoCurrentPort(&byte);
    }
}

void NQ2DSpectrumGLView::keyPressEvent(QKeyEvent* e)
{
    // Ctrl stands for command, Super (Meta in Qt) for control, Alt for option.
    const Qt::KeyboardModifiers k = e->modifiers();
    const int m = markerModifier(k & Qt::ControlModifier, k & Qt::MetaModifier, k & Qt::AltModifier,
                                 k & Qt::ShiftModifier);
    typeKey(platform::appkit::macKeyCode(e), m);
    update();
}

} // namespace studio
