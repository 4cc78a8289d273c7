/*
 * Turns keys, mouse drags, phone values and requests from elsewhere into camera and display state,
 * and passes that state to the shared NQ2DSpectrum once per frame. Requests that may come from
 * outside a view are parked in atomics, and whichever view draws next picks them up. A frame
 * applies requests first, then its one-time set-up, then the drag, the phone's values and the
 * glide, so a later source overrides an earlier one. Camera and draw modes belong to each view,
 * while the toggle table, the clear colour components and the glide step are shared by all of
 * them.
 */
#include "studio/waterfall/NQ2DSpectrumGLView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/KeyCodes.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/TypedMarkers.h"
#include "studio/waterfall/WindowAnimations.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <GL/gl.h>

#include <cstdio>

namespace studio {

int displayMode2DX[12][12] = {};
float clear_rgbaA[4] = {};
std::atomic<double> FPSXXnewwaveZ{0.0};
int cInt = 0;
int setdisplayStateFirstTime = 0;
std::atomic<int> setDemoNumber2DA{0}, setDemoNumber2DDidChanged{0}, setDemoNumber2B{0}, setDemoNumber2BDidChanged{0};

namespace {

int sharedViewA2D = 0;

int smozeloop = 0; // glide step, one counter for all views
int WinColor = 0;

FrameRateMeter& meter()
{
    static FrameRateMeter m; // one meter for the class
    return m;
}

constexpr int kUp = 126, kDown = 125, kLeft = 123, kRight = 124;

} // namespace

// p indexes the tables unchecked, so callers keep it in 0..3 as setPositionZ and setResetPositionX
// do. Table B is made by changing a copy of the chosen entry: pair preset 1 keeps its angles and
// position, but its distance goes from 123.75 to 115.75.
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

NQ2DSpectrumGLView& NQ2DSpectrumGLView::sharedNQ2DSpectrumGLView()
{
    static NQ2DSpectrumGLView* shared = [] {
        auto* v = new NQ2DSpectrumGLView(); // lives for the process, never shown
        std::printf("initWithFrame\n");
        // Runs once, when the shared view is first asked for. The next setDemoNumber then finds 0
        // and leaves the controller's toggles alone.
        setdisplayStateFirstTime = 0;
        return v;
    }();
    return *shared;
}

void NQ2DSpectrumGLView::awakeFromNib()
{
    setFocus();
    std::printf("awakeFromNibGLView\n");
}

void NQ2DSpectrumGLView::setviewA2D(int v) { sharedViewA2D = v; }

int NQ2DSpectrumGLView::viewA2D() { return sharedViewA2D; }

void NQ2DSpectrumGLView::initDisplay()
{
    for (auto& row : displayMode2DX) {
        std::fill(std::begin(row), std::end(row), 0);
        for (int t : {0, 1, 4, 5, 9})
            row[t] = 1;
    }
    // Component 0 goes last on purpose: counting from zero it is the fourth call, the one that
    // refreshes the colour well, and by then all four components are stored.
    setBackgroundColorA(3, 1.0f);
    setBackgroundColorA(2, 0.897959f);
    setBackgroundColorA(1, 0.652981f);
    setBackgroundColorA(0, 0.543744f);
}

float NQ2DSpectrumGLView::getBackgroundColor(int c)
{
    return c >= 0 && c < 4 ? clear_rgbaA[c] : 0.0f;
}

// WinColor counts accepted calls 0, 1, 2, 3, and the fourth one ends the group. If that call is
// for another component than 0 the count restarts without touching the colour well. An index
// outside 0..3 is dropped and not counted.
void NQ2DSpectrumGLView::setBackgroundColorA(int c, float v)
{
    if (c < 0 || c > 3)
        return;
    clear_rgbaA[c] = v;
    std::printf("ColorCH = %d ColorN = %f \n ", c, static_cast<double>(v));
    if (WinColor > 2) {
        if (c == 0)
            NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setBackgroundColorWellA(
                QColor::fromRgbF(clear_rgbaA[0], clear_rgbaA[1], clear_rgbaA[2], clear_rgbaA[3]));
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
    // Switches this view to its own background_ in drawBackground. The components below are
    // shared, so views with colormodeX at 1 clear with the new colour too.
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
    // Must follow the change of oneBrainwave, which picks the preset group: n = 1 gives
    // oneBrainwave 2 and the pair table, n = 2 gives 3 and the single table. The preset number
    // stays and the camera glides to that group's version of it.
    setPositionZ(positionZX);
    if (setdisplayStateFirstTime == 1)
        setdisplayState(num);
    setdisplayStateFirstTime = 1;
}

void NQ2DSpectrumGLView::setdisplayState(int n)
{
    if (n < 0 || n > 11)
        return;
    NQ2DSpectrumAppController& shared = NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController();
    // Toggles 10 and 11 are not sent; 11 reaches the drawing as Chigh instead, through
    // setDemoNumber and didplayMode.
    for (int t = 0; t < 10; ++t)
        shared.setToggle(t, displayMode2DX[n][t]);
}

void NQ2DSpectrumGLView::setDemoNumberA(int n)
{
    // The number is stored before the flag is raised, so a frame that sees the flag finds the
    // number. Of several requests before one frame, the last one counts.
    setDemoNumber2DA = n;
    setDemoNumber2DDidChanged = 1;
}

// Acts on this view at once and also leaves the request for the next frame, whose view runs it
// again for itself. Values 4 to 9 choose nothing, and 12 asks the controller for view choice 2.
void NQ2DSpectrumGLView::setDemoNumberB(int n)
{
    setDemoNumber2B = n;
    setDemoNumber2BDidChanged = 1;
    if (n <= 3)
        setResetPositionX(n);
    else if (n >= 10)
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setDemoNumberBto3DC(n - 10);
}

void NQ2DSpectrumGLView::setDemoNumber2(int n)
{
    num2 = n;
    std::printf("setDemoNumber2 tploop %d\n", n);
    if (n >= 0 && n <= 9) {
        tploop = rowStepOfSpeed(n, SampleSpeed.load());
        tlongE = n;
    }
    std::printf("setDemoNumber2 tploop %d\n", tploop.load());
    setMovieSpeed();
}

void NQ2DSpectrumGLView::setMovieSpeed()
{
    ploopZZZ = ploop.load();
    std::printf("setMovieSpeed = %d\n", ploopZZZ.load());
    postMovieSpeed();
}

void NQ2DSpectrumGLView::setTextureModeX(int m)
{
    if (m != 0 && m != 1)
        return;
    textureMode = m;
    // A change of texture mode also puts displayUnnMode back to 3, so a caller that wants another
    // draw mode has to set it afterwards.
    setDisplayn(3);
    displayUnnMode = 3;
}

void NQ2DSpectrumGLView::takeDrawModes(const NQ2DSpectrumGLView& from)
{
    displayUnnMode = from.displayUnnMode;
    textureMode = from.textureMode;
    drawModesGiven_ = true;
    update();
}

void NQ2DSpectrumGLView::setDrawLargeGridX(int v) { setLargeGridBand(v); }

void NQ2DSpectrumGLView::setDrawSurfaceLineX(int) { setOtherZ(1); }

void NQ2DSpectrumGLView::setPositionZ(int p)
{
    if (p >= 0 && p <= 3) {
        positionZX = p;
        target = waterfallPreset(oneBrainwave == 1 || oneBrainwave == 2, p, false);
    }
    // Set for an index outside 0..3 as well; the glide then heads for the target already held.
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
    // A view that took the window's modes before its first frame keeps them.
    const int givenDraw = displayUnnMode, givenTexture = textureMode;
    // Overwrites both draw modes, which is why they were saved just above.
    setTextureModeX(0);
    setDisplayn(3);
    oneBrainwave = 1;
    displayUnnMode = 3;
    if (drawModesGiven_) {
        displayUnnMode = givenDraw;
        textureMode = givenTexture;
    }
    drawSW = 0;
    model.setSizenZ(3);
    PColor_value = FColor_value = 1.0f;
    std::printf("initGL 2Dwaterfall\n");
    std::fflush(stdout);
    // Applies the stored index over the defaults set here: with num at 4, oneBrainwave ends as 5
    // and not 1. An index requested before the first frame is kept this way.
    setDemoNumber(num);
}

void NQ2DSpectrumGLView::frame(int w, int h)
{
    // The flag is cleared before the number is read, so a request arriving in between raises it
    // again and is not lost.
    if (setDemoNumber2DDidChanged.exchange(0)) {
        const int n = setDemoNumber2DA.load();
        setDemoNumber(n);
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().setDemoNumberAto3DC(n);
    }
    if (setDemoNumber2BDidChanged.load()) {
        setDemoNumberB(setDemoNumber2B.load());
        // Cleared after the call, because setDemoNumberB raises the flag itself; clearing it first
        // would repeat the request on every frame.
        setDemoNumber2BDidChanged = 0;
    }
    glShadeModel(GL_SMOOTH);
    glViewport(0, 0, w, h);
    myReshapeXnZ(w, h);
    if (needsInit) {
        needsInit = false;
        initGL();
    }
    FPSXXnewwaveZ = meter().measure();
    drawBackground();
    if (mouseDown_) {
        // Until the mouse has moved since the press, the start point follows the pointer, so a
        // plain press does not swing the view.
        if (mouseDownCount_ <= 1) {
            downX_ = static_cast<int>(mouseX_);
            downY_ = static_cast<int>(mouseY_);
        }
        // Four pixels make one unit of angle: 20 pixels to the right add 5 to sphi, 20 upwards add
        // 5 to stheta. The start point then moves to the pointer, so the next frame adds just the
        // new movement.
        camera.sphi += (mouseX_ - static_cast<float>(downX_)) * 0.25f;
        camera.stheta += (static_cast<float>(downY_) - mouseY_) * 0.25f;
        downX_ = static_cast<int>(mouseX_);
        downY_ = static_cast<int>(mouseY_);
        motionPending_ = false;
        if (releasePending_) {
            releasePending_ = false;
            mouseDown_ = 0;
            mouseDownCount_ = 0;
        }
    }
    // The phone's camera values replace the mouse's while its modes ask for it.
    const int xyz = XYZiPhoneX.load(), abc = ABCiPhoneX.load();
    if (xyz == 1 || xyz == 3) {
        // The sliders work around pair preset 1: both at 122 give its angles, 90 and 44.5.
        camera.sphi = static_cast<float>(static_cast<double>(XSlider_valueX.load()) - 122 + 90);
        camera.stheta = static_cast<float>(static_cast<double>(YSlider_valueX.load()) - 122 + 44.5);
    }
    if (abc == 1 || abc == 3) {
        // Same centre for position and distance: values of 128 give x -2, y -3 and distance
        // 123.75, as in pair preset 1.
        camera.Yposition = static_cast<float>((128 - static_cast<double>(EyedeltaLSlider_valueX.load())) * 0.5 - 3);
        camera.Xposition = static_cast<float>((static_cast<double>(EyedeltaHSlider_valueX.load()) - 128) * 0.5 - 2);
        camera.sdepth = static_cast<float>(static_cast<double>(ThetaLSlider_valueX.load()) - 128 + 123.75);
    }
    WaterfallCamera c = camera;
    if (gliding) {
        // The step runs from 0 to 9 and camera itself stays put meanwhile, which keeps the steps
        // even. Going from distance 100 to 120, ten frames show 100, 102 and so on up to 118; then
        // camera becomes target and the next frame shows 120. A drag made during the glide is
        // replaced at that point.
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

void NQ2DSpectrumGLView::drawBackground()
{
    if (colormodeX == 0 && background_.isValid())
        glClearColor(static_cast<float>(background_.redF()), static_cast<float>(background_.greenF()),
                     static_cast<float>(background_.blueF()), static_cast<float>(background_.alphaF()));
    else
        glClearColor(clear_rgbaA[0], clear_rgbaA[1], clear_rgbaA[2], clear_rgbaA[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    mouseDownCount_ = 0;
    releasePending_ = false;
    // Where the drag starts, also when its moves come before the next frame.
    downX_ = static_cast<int>(e->position().x());
    downY_ = static_cast<int>(e->position().y());
    // Records the pointer position and brings the count to 1. That is not yet a motion, so a click
    // without movement ends at its release and waits for no frame.
    mouseMoveEvent(e);
}

void NQ2DSpectrumGLView::mouseMoveEvent(QMouseEvent* e)
{
    if (++mouseDownCount_ > 1)
        motionPending_ = true;
    mouseX_ = static_cast<float>(e->position().x());
    // Kept with y growing downwards (the window system's y grows upwards and
    // is negated): moving up raises the tilt.
    mouseY_ = static_cast<float>(e->position().y());
    update();
}

void NQ2DSpectrumGLView::mouseReleaseEvent(QMouseEvent*)
{
    // A motion no frame has shown yet still turns the camera on the next one.
    if (mouseDown_ && motionPending_) {
        releasePending_ = true;
        update();
        return;
    }
    mouseDown_ = 0;
    mouseDownCount_ = 0;
}

// With modifier index 1, down and up change the distance and the other keys leave the camera
// alone. With another index, the four arrows shift the position by one unit.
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
    // Modifier and key share one number: index 2 with key code 126 gives 2126. The factor of 1000
    // keeps them apart as long as codes stay below it.
    const int marker = 1000 * m + code;
    NQSerialPort& port = NQSerialPort::sharedNQSerialPort();
    port.putIntToBuffer(0, ploop.load(), marker);
    const int c = markerCharacter(marker);
    // A negative result means the marker has no character; it has been put in the buffer all the
    // same, and just the output port is skipped.
    if (c >= 0) {
        const char byte = static_cast<char>(c);
        port.putCHtoCurrentPort(&byte);
    }
}

namespace {

// The modifier lines of the held modifiers, in the order they are tested.
void printModifiers(Qt::KeyboardModifiers k)
{
    // Ctrl stands for command, Super (Meta in Qt) for control, Alt for option.
    if (k & Qt::ControlModifier)
        std::printf("NSCommandKeyMask = %d\n", 1 << 20);
    if (k & Qt::MetaModifier)
        std::printf("NSControlKeyMask = %d\n", 1 << 18);
    if (k & Qt::AltModifier)
        std::printf("NSAlternateKeyMask = %d\n", 1 << 19);
    if (k & Qt::ShiftModifier)
        std::printf("NSShiftKeyMask = %d\n", 1 << 17);
}

} // namespace

void NQ2DSpectrumGLView::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers k = e->modifiers();
    printModifiers(k);
    const int m = markerModifier(k & Qt::ControlModifier, k & Qt::MetaModifier, k & Qt::AltModifier,
                                 k & Qt::ShiftModifier);
    typeKey(platform::appkit::macKeyCode(e), m);
    update();
}

void NQ2DSpectrumGLView::keyReleaseEvent(QKeyEvent* e) { printModifiers(e->modifiers()); }

void NQ2DSpectrumGLView::holdImage(QImage& held, const QImage& img, const QRect& dirty)
{
    // Copies of one QImage share their cache key, so handing over the held image again costs no
    // redraw. A separately made image with equal pixels has another key and counts as new.
    if (img.cacheKey() == held.cacheKey() && img.isNull() == held.isNull())
        return;
    held = img;
    if (dirty.isNull())
        update();
    else
        update(dirty);
}

void NQ2DSpectrumGLView::setImage(const QImage& img, const QRect& dirty) { holdImage(image_, img, dirty); }

void NQ2DSpectrumGLView::setImageB(const QImage& img, const QRect& dirty) { holdImage(imageB_, img, dirty); }

} // namespace studio
