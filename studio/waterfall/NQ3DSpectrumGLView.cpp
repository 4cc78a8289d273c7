/*
 * Runs a 3D spectrum view: it holds the camera, the draw modes and the background, changes them on
 * mouse, key and control input, and draws frames from them. drawRect is the way into a frame: it
 * applies queued numbers, sets GL up once, applies waiting mesh modes, clears, steers by the mouse
 * and ends in drawContent, which hands the state to the scene and then fits the overlays and texts
 * around it. Requests from outside a frame wait in atomics or in the view until the next one. The
 * scene's camera (sphi, stheta, position, depth) is separate from the viewPos and aperture camera
 * behind updateModelView and updateProjection.
 */
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/TextPlaces.h"
#include "studio/waterfall/NQ2DSpectrum.h"

#include "studio/mediastate/MediaBrowserTextures.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/GLView.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/Trackball.h"
#include "studio/shell/SetFFTController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"
#include "studio/waterfall/WindowAnimations.h"

#include <QAction>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace studio {

std::atomic<int> ShowWindow3DWaterFallBS{0};
std::atomic<int> tploop{4};
float clear_rgbaB[4] = {0, 0, 0, 0};
// Counts the calls of setBackgroundColorA, which builds a whole colour out of four of them.
int WinBSColor = 0;
// The number is stored before its flag is raised, so a frame that sees the flag also sees the new
// number.
std::atomic<int> setDemoNumberA{0}, setDemoNumberDidChanged{0};
std::atomic<int> setDemoNumber3B{0}, setDemoNumber3BDidChanged{0};
// Stays 0 until the first setDemoNumber, which therefore leaves the controller's toggles alone;
// later calls show the stored states.
std::atomic<int> setdisplayStateFirstTimeBS{0};
// The step a camera glide has reached, 0 to 9; frameCamera sets it back to 0 when the glide ends.
std::atomic<int> smozeloopBS{0};
std::atomic<double> FPSXXnewwave{0.0};
std::atomic<int> XYZiPhoneX{0}, ABCiPhoneX{0};
std::atomic<float> XSlider_valueX{0}, YSlider_valueX{0}, EyedeltaLSlider_valueX{0}, EyedeltaHSlider_valueX{0},
    ThetaLSlider_valueX{0};
// Last point of a pan or dolly drag, with y counted from the opposite edge to the one the events
// use. mousePan and mouseDolly both read it and move it on.
float gDollyPanStartPoint[2] = {0, 0};

namespace {

// Mesh draw modes set on the window-less view: every window view applies the
// latest one in its own context at its next frame.
std::atomic<int> sharedMeshMode{3};
// A count and not a flag, because several window views must notice the same request: each compares
// it with the count it saw last, whereas a flag cleared by the first view would hide the request
// from the others.
std::atomic<unsigned> sharedMeshModeRequests{0};

// Seconds since 1 January 2001, 00:00 GMT.
double absoluteTime()
{
    // 31 years from 1970 to 2001 with 8 leap days are 11323 days; times 86400 that is 978307200
    // seconds.
    constexpr double kSince1970 = 978307200.0;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - kSince1970;
}

// Clear colours setColor: can point at (red, green, blue, alpha).
constexpr float kClearColors[4][4] = {
    {0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.587626f, 0.559185f, 0.841837f, 1}};

using platform::foundation::NotificationCenter;

// A camera target. mode replaces Viwe_Mode_value unless it is kKeep, and top goes to TopNO.
struct Preset {
    float sphi, stheta, x, y, depth;
    float mode; // < -999: unchanged
    int top;
};
constexpr float kKeep = -1000.0f;

// Preset p of camera column c (viewModeX 0/1, 2, 3, 4..13).
bool presetFor(int p, int viewMode, Preset& out)
{
    // The ten view modes 4 to 13 share the last column. A preset or view mode out of range returns
    // false and leaves out untouched.
    const int col = viewMode <= 1 ? 0 : viewMode == 2 ? 1 : viewMode == 3 ? 2 : 3;
    if (viewMode < 0 || viewMode > 13 || p < 0 || p > 4)
        return false;
    static const Preset kTable[5][4] = {
        {{90, 43.75f, 0, 6, 144.1f, 16, 0}, {90, 45.25f, 0, -40, 232.1f, 16, 0}, {90, 45.25f, 0, -40, 232, 16, 0},
         {90, 56, 1, -4, 80, 0, 0}},
        {{90, 0, 0, -38, 155.1f, kKeep, 0}, {90, 0, 0, -36, 432.1f, 40, 1}, {90, 0, 0, -38, 442, 40, 1},
         {90, 0, 0, -36, 128.3f, kKeep, 0}},
        {{0, 87.25f, -38, 0, 155.1f, kKeep, 0}, {0, 68.5f, -34, -28, 222.1f, kKeep, 0},
         {0, 82.25f, -46, -26, 222, kKeep, 0}, {0, 86.25f, -32, -4, 110, kKeep, 0}},
        {{42.75f, 59.75f, -30, 0, 155.1f, kKeep, 0}, {49.5f, 58.75f, -26, -28, 222.1f, kKeep, 0},
         {52, 66.75f, -38, -26, 222, kKeep, 0}, {42, 60, -14, 0, 90, kKeep, 0}},
        {{270, 59.75f, 0, 20, 155.1f, kKeep, 0}, {270, 58.75f, 0, -28, 222.1f, kKeep, 0},
         {270, 66.75f, 0, -26, 222, kKeep, 0}, {270, 60, 0, 6, 40, kKeep, 0}},
    };
    out = kTable[p][col];
    // View modes 0 and 1 share a column; they differ only here, where mode 1 takes y -36 in place
    // of -38.
    if (p == 1 && viewMode == 1)
        out.y = -36;
    return true;
}

constexpr int kSpeedFactor[10] = {4, 4, 4, 16, 32, 64, 128, 128, 128, 128};

} // namespace

// The division is done first and in whole numbers: rate 512 at speed 3 gives 4 * 16 = 64, where
// dividing last would give 68. A speed outside 0 to 9 gives 0.
int rowStepOfSpeed(int v, int rate)
{
    if (v < 0 || v > 9)
        return 0;
    return (rate / 120) * kSpeedFactor[v];
}

void reportError(const char* text)
{
    std::fprintf(stderr, "Error: %s (at time: %0.1f secs).\n", text ? text : "", absoluteTime());
}

// Takes one error from GL per call, and reading it clears it there. The code is returned so that a
// caller can act on it; GL_NO_ERROR is returned without a message.
unsigned glReportError()
{
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR)
        reportError(reinterpret_cast<const char*>(gluErrorString(err)));
    return err;
}

// Prints the modifiers that are held but returns one mask, the last match in table order. Shift
// stands last, so it wins over the others: Control with Shift returns NSShiftKeyMask, and keyDown
// relies on that.
int reportKeyMask(int mods)
{
    static const std::pair<int, const char*> kMasks[4] = {{NSCommandKeyMask, "NSCommandKeyMask"},
                                                          {NSControlKeyMask, "NSControlKeyMask"},
                                                          {NSAlternateKeyMask, "NSAlternateKeyMask"},
                                                          {NSShiftKeyMask, "NSShiftKeyMask"}};
    int found = 0;
    for (const auto& [mask, name] : kMasks)
        if (mods & mask) {
            std::printf("%s = %d\n", name, mask);
            found = mask;
        }
    return found;
}

// Maps a point to one of five zones, or 0 for none. Zones can overlap and the first test wins, so
// the centre goes before its neighbours: in an 800 by 600 view, (400, 250) lies in both the centre
// zone and zone 1, and the result is 5. Bounds are exclusive, and the zones reach 20 further
// towards larger y.
int labelSphereAt(int x, int y, int w, int h)
{
    const int cx = w / 2, cy = h / 2, qw = w / 4, qh = h / 4;
    if (cx - 70 < x && x < cx + 70 && cy - 70 < y && y < cy + 90)
        return 5;
    if (cx - 100 < x && x < cx + 100) {
        if (qh - 100 < y && y < qh + 120)
            return 1;
        if (3 * qh - 100 < y && y < 3 * qh + 120)
            return 2;
    }
    if (qw - 100 < x && x < qw + 100 && cy - 100 < y && y < cy + 120)
        return 3;
    if (3 * qw - 100 < x && x < 3 * qw + 100 && cy - 100 < y && y < cy + 120)
        return 4;
    return 0;
}

// Starting from the current count keeps a new view from applying mesh mode requests made before it
// existed.
NQ3DSpectrumGLView::NQ3DSpectrumGLView() : meshModeRequestsSeen_(sharedMeshModeRequests.load()) {}

NQ3DSpectrumGLView& NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView()
{
    static NQ3DSpectrumGLView* instance = new NQ3DSpectrumGLView(); // lives for the process
    return *instance;
}

void NQ3DSpectrumGLView::waven3DBSQC(int m)
{
    if (ShowWindow3DWaterFallBS.load() != 0) return;
    if (setPauseX.load() != 0) return;
    if (m < 0 || m >= kBrainSources) return;
    // Source m is stored under shape m + 2, since shapes 0 and 1 are the two combined displays
    // that setDemoNumber selects with oneBrainwave on.
    NQ3DSpectrum::sharedNQ3DSpectrum().waven(oneBrainwave.load(), towBrainwave.load(), m + 2,
                                             StartFrequencyXX.load());
}

void NQ3DSpectrumGLView::waven3DBS()
{
    takeRowWhenDue(oneBrainwave.load(), towBrainwave.load(), shapeChange.load(), StartFrequencyXX.load());
}

// May be called more often than rows are wanted: a row is taken only when rowDue agrees for the
// current tploopBB.
void takeRowWhenDue(int oneBrain, int towBrain, int shapeC, int startFrequency)
{
    if (rowDue(tploopBB))
        NQ3DSpectrum::sharedNQ3DSpectrum().waven(oneBrain, towBrain, shapeC, startFrequency);
}

// ---- frame --------------------------------------------------------------------

void NQ3DSpectrumGLView::clearToBackground()
{
    if (colormodeX == 0 && backgroundColor.isValid())
        glClearColor(backgroundColor.redF(), backgroundColor.greenF(), backgroundColor.blueF(),
                     backgroundColor.alphaF());
    else
        glClearColor(clear_rgbaB[0], clear_rgbaB[1], clear_rgbaB[2], clear_rgbaB[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The order carries meaning. Queued numbers go first, so that initGL, which ends by applying num
// again, keeps the newest one; mesh modes follow initGL, which sets modes of its own and would
// otherwise overwrite them.
void NQ3DSpectrumGLView::drawRect(int w, int h)
{
    myReshapeXn(w, h);
    if (setDemoNumberDidChanged.load() != 0) {
        const int d = setDemoNumberA.load();
        setDemoNumber(d);
        NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setDemoNumberAto3DBSC(d);
        setDemoNumberDidChanged = 0;
    }
    if (setDemoNumber3BDidChanged.load() != 0) {
        setDemoNumberB(setDemoNumber3B.load());
        // Cleared after the call, because setDemoNumberB raises this flag itself. Cleared before
        // it, the flag would stay up and the preset would start again on the next frame.
        setDemoNumber3BDidChanged = 0;
    }
    glShadeModel(GL_SMOOTH);
    glViewport(0, 0, w, h);
    if (processFunc_) {
        processFunc_ = false;
        initGL();
    }
    if (const unsigned n = sharedMeshModeRequests.load(); n != meshModeRequestsSeen_) {
        // Several requests between two frames collapse into one: only the latest mode is applied.
        meshModeRequestsSeen_ = n;
        setDisplayn(sharedMeshMode.load());
    }
    // Applied after the shared mode, so a mode asked of this view itself wins when both wait for
    // the same frame. -1 means none is waiting.
    if (pendingMeshMode_ >= 0) {
        setDisplayn(pendingMeshMode_);
        pendingMeshMode_ = -1;
    }
    FPSXXnewwave = displayFPSnewwave();
    clearToBackground();
    steerByMouse();
    // mouseDragged stores y negated, so the minus sign gives the zone test the event's own y back.
    show4sphere = labelSphereAt(downX, -downY, w, h);
    drawContent();
}

void NQ3DSpectrumGLView::steerByMouse()
{
    if (!mouse_down)
        return;
    // On the first event of a press the start point is moved to the pointer, so the camera does
    // not jump by the distance from the previous drag.
    if (mouse_down_count <= 1) {
        downX = static_cast<int>(mouse_pos[0]);
        downY = static_cast<int>(mouse_pos[1]);
    }
    // Both differences are in pixels since the last frame, as the start point is moved up to the
    // pointer below. In mode 0, a drag of 40 pixels turns the camera by 10.
    const float dx = mouse_pos[0] - static_cast<float>(downX);
    const float dy = static_cast<float>(downY) - mouse_pos[1];
    switch (MoveModeX) {
    case 0:
        sphi += 0.25f * dx;
        stheta += 0.25f * dy;
        break;
    case 1:
        Xposition += 0.25f * dx;
        Yposition += 0.25f * dy;
        break;
    case 2: sdepth += dy / 10.0f; break;
    default: break;
    }
    downX = static_cast<int>(mouse_pos[0]);
    downY = static_cast<int>(mouse_pos[1]);
    // Asks for another frame for as long as the button is held, so the steering goes on.
    requestRedisplay();
}

void NQ3DSpectrumGLView::steerAndRotate()
{
    const int xyz = XYZiPhoneX.load(), abc = ABCiPhoneX.load();
    if (xyz == 2 || xyz == 4) {
        // With the slider at 122 this is 90, and the next line gives 43.75: the angles of preset 0
        // for view modes 0 and 1. The values are assigned and not added, so in modes 2 and 4 the
        // sliders override what the mouse did to the angles.
        sphi = XSlider_valueX.load() - 122 + 90;
        stheta = YSlider_valueX.load() - 122 + 43.75f;
    }
    if (abc == 2 || abc == 4) {
        // All three sliders at 128 give y 6, x 0 and depth 144.1, again preset 0 of the first
        // column.
        Yposition = (128 - EyedeltaLSlider_valueX.load()) * 0.5f + 6;
        Xposition = (EyedeltaHSlider_valueX.load() - 128) * 0.5f;
        sdepth = ThetaLSlider_valueX.load() - 128 + 144.1f;
    }
    // The turn is 2 per frame and not per second, so its speed follows the frame rate. The four
    // speed values count only while both automatic turns are off.
    if (sthetaAuto == 1) stheta -= 2;
    if (sthetaAuto == 2) stheta += 2;
    if (sphiAuto == 1) sphi -= 2;
    if (sphiAuto == 2) sphi += 2;
    if (sthetaAuto == 0 && sphiAuto == 0) {
        if (RotateSpeedUp_value > 0) stheta += RotateSpeedUp_value;
        if (RotateSpeedDown_value > 0) stheta -= RotateSpeedDown_value;
        if (RotateSpeedLeft_value > 0) sphi += RotateSpeedLeft_value;
        if (RotateSpeedRight_value > 0) sphi -= RotateSpeedRight_value;
    }
}

// Returns the camera to draw with. During a glide the view's own fields keep the starting values,
// so the path is linear: from depth 100 to 200 the ten frames draw 100, 110 and so on up to 190.
// The tenth call then copies the targets into the fields, and the next frame shows 200. Steering
// during a glide is therefore lost for the fields at its end.
NQ3DSpectrumGLView::Camera NQ3DSpectrumGLView::frameCamera()
{
    if (!gliding)
        return {sphi, stheta, Xposition, Yposition, sdepth};
    const float k = static_cast<float>(smozeloopBS.load());
    const auto step = [k](float v, float target) { return v + k * (target - v) / 10.0f; };
    const Camera c{step(sphi, sphiA), step(stheta, sthetaA), step(Xposition, XpositionA), step(Yposition, YpositionA),
                   step(sdepth, sdepthA)};
    if (smozeloopBS.fetch_add(1) + 1 >= 10) {
        gliding = false;
        smozeloopBS = 0;
        sphi = sphiA;
        stheta = sthetaA;
        Xposition = XpositionA;
        Yposition = YpositionA;
        sdepth = sdepthA;
    }
    return c;
}

// Text places count y from the bottom and the result counts it from the top: in a view 600 high, a
// top of 580 becomes y 20.
QRectF NQ3DSpectrumGLView::fromWindow(const TextPlace& t) const
{
    return {QPointF(t.left, static_cast<float>(viewHeight) - t.top),
            QPointF(t.right, static_cast<float>(viewHeight) - t.bottom)};
}

// Scene texts come first, then the overlays. A scene text that is not shown keeps its entry with
// an empty box. The pointers lead into sceneLayout_, which drawContent replaces, so the result
// must not be kept past the next frame.
std::vector<NQ3DSpectrumGLView::LaidText> NQ3DSpectrumGLView::textLayout() const
{
    std::vector<LaidText> all;
    for (const studio::LaidText& t : sceneLayout_)
        all.push_back({t.shown ? fromWindow(t.box) : QRectF(), QString::fromLatin1(t.text.c_str()), &t});
    if (overlays)
        for (const auto& o : overlays->laid)
            all.push_back({o.box, o.text, nullptr});
    return all;
}

void NQ3DSpectrumGLView::drawContent()
{
    // Goes before frameCamera so that this frame already shows the turn.
    steerAndRotate();
    const Camera c = frameCamera();
    BSMixSceneArgs a;
    a.displayUnn = Viwe_Angle_value;
    a.Viwe_Angle1 = Viwe_Angle1_value;
    a.Viwe_Angle2 = Viwe_Angle2_value;
    a.Viwe_Mode = Viwe_Mode_value;
    a.oneBrain = oneBrainwave;
    a.towBrain = towBrainwave;
    a.shapeC = shapeChange;
    a.sph = c.sphi;
    a.sthet = c.stheta;
    a.Xposi = c.Xposition;
    a.Yposi = c.Yposition;
    a.sdept = c.sdepth;
    a.DX = downX;
    a.DY = downY;
    a.drawS = drawSW;
    a.displayMode = displayUnnMode;
    a.texture = textureMode;
    a.RunTexture = RunTextureX;
    a.RunbyBrainsw = RunbyBrainswX;
    a.Env = EnvMode;
    a.EnvModeC = EnvModeChanged;
    a.ImageNX = ImageNXopen;
    a.maxImageNX = maxImageNXopen;
    a.PColor = PColor_value;
    a.FColor = FColor_value;
    a.Color_Map = Color_Map_value;
    a.Dynamic_Texture = Dynamic_Texture_value;
    a.drawM = drawSWMain;
    a.TopNON = TopNO;
    a.startFrequency = StartFrequencyXX;
    // The overlay texts have their places on the window, their captions and
    // peak lines clear of the scene's digits and times where they can be;
    // the scene's texts keep off them.
    beginTextPlaces();
    // The result is kept and passed back in as ImageNX on the next frame.
    ImageNXopen = displayUnn(a);
    // The held places count y from the bottom. Taking them from h turns them into the top-down
    // rectangles that the overlay planner gets, with the upper edge first.
    const float h = static_cast<float>(viewHeight);
    std::vector<QRectF> marks;
    for (const TextPlace& m : heldMarkPlaces())
        marks.emplace_back(QPointF(m.left, h - m.top), QPointF(m.right, h - m.bottom));
    std::vector<QRectF> ends;
    for (const TextPlace& m : heldAxisEnds())
        ends.emplace_back(QPointF(m.left, h - m.top), QPointF(m.right, h - m.bottom));
    std::vector<TextPlace> scalePlaces, stackedPlaces;
    heldScaleEnds(scalePlaces, stackedPlaces);
    std::vector<QRectF> scaleEnds, stacked;
    for (const TextPlace& m : scalePlaces)
        scaleEnds.emplace_back(QPointF(m.left, h - m.top), QPointF(m.right, h - m.bottom));
    for (const TextPlace& m : stackedPlaces)
        stacked.emplace_back(QPointF(m.left, h - m.top), QPointF(m.right, h - m.bottom));
    std::vector<QPolygonF> axes;
    for (const auto& quad : heldAxisPlaces()) {
        QPolygonF a;
        for (const auto& [x, y] : quad)
            a << QPointF(x, h - y);
        axes.push_back(a);
    }
    // Planned only after displayUnn, since the marks and axis ends it has to keep clear of are
    // collected while the scene is drawn. The boxes it returns are then noted as taken before
    // endTextPlaces closes the collection, so that the scene's texts can give way to them.
    const std::vector<QRectF> overlaid = planBSMixOverlays(*this, std::move(marks), std::move(ends), std::move(axes),
                                                           std::move(scaleEnds), std::move(stacked));
    // Two pixels more above and below: an overlay's box has a border.
    for (const QRectF& r : overlaid)
        noteTakenPlace({static_cast<float>(r.left()), h - static_cast<float>(r.bottom()) - 2.0f,
                        static_cast<float>(r.right()), h - static_cast<float>(r.top()) + 2.0f});
    (void)endTextPlaces();
    // Read after endTextPlaces and kept as a copy, so that textLayout can answer between frames.
    sceneLayout_ = lastTextLayout();
    // The change is reported to the scene for one frame only.
    if (EnvModeChanged == 1)
        EnvModeChanged = 0;
    glPushMatrix();
    drawBSMixOverlays(*this);
    glPopMatrix();
    // Waits until GL has carried out the commands of this frame.
    glFinish();
}

// Runs once from drawRect, with the context current. It builds the mesh, sets the draw modes and
// values to their defaults, and then lets setDemoNumber adjust what depends on the chosen display.
void NQ3DSpectrumGLView::initGL()
{
    maxImageNXopen = getMaxOpen();
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    mesh.mainNewave(keepSpriteImages);
    mesh.gon();
    drawSW = 1;
    drawSWMain = 1;
    setResetPositionX(0);
    // A view taking over from the window's other view keeps the modes the
    // window's radios show.
    const bool keepModes = drawModesGiven_;
    // Copied before the two setters below, which both overwrite these fields.
    const int givenDraw = displayUnnMode, givenTexture = textureMode;
    setDrawModeX(3);
    setTextureModeX(0);
    displayUnnMode = 3;
    // Only mode 4 needs the mesh set again, because the setters above have just left it in mode 3.
    if (keepModes) {
        displayUnnMode = givenDraw;
        textureMode = givenTexture;
        if (givenDraw == 4)
            setDisplayn(4);
    }
    FColor_value = 1.0f;
    PColor_value = 1.0f;
    Dynamic_Texture_value = 0;
    Color_Map_value = 0;
    Viwe_Angle_value = 35.0f;
    Viwe_Mode_value = 16.0f;
    ImageNXopen = 0;
    // Stands after the defaults because it may replace them: for num 2 to 11 it turns the
    // Viwe_Mode_value of 16 into 0.
    setDemoNumber(num);
    drawText();
    std::printf("initGL 3D\n");
    std::fflush(stdout);
}

void NQ3DSpectrumGLView::initDisplay()
{
    for (auto& row : displayModeX)
        for (int t = 0; t < 12; ++t)
            row[t] = (t == 0 || t == 1 || t == 5 || t == 9 || t == 11) ? 1 : 0;
    // Red, channel 0, must come last. setBackgroundColorA makes the colour on the fourth call of a
    // round, and only if that call is for channel 0.
    setBackgroundColorA(1.0f, 3);
    setBackgroundColorA(0.841837f, 2);
    setBackgroundColorA(0.559185f, 1);
    setBackgroundColorA(0.587626f, 0);
    drawText();
    std::printf("initDisplay 3D\n");
    std::fflush(stdout);
}

// Draws no text: it does the one-time GL set-up if still needed, then brings the viewport and the
// model-view matrix up to date.
void NQ3DSpectrumGLView::drawText()
{
    // The window-less view has no context of its own: it touches none.
    if (!surface || isShared())
        return;
    if (!fGLInit) {
        prepareOpenGL(0);
        fGLInit = true;
    }
    resizeGL();
    updateModelView();
}

void NQ3DSpectrumGLView::resizeGL()
{
    if (!surface || isShared())
        return;
    const int w = surface->width(), h = surface->height();
    if (w != viewWidth || h != viewHeight) {
        viewWidth = w;
        viewHeight = h;
        glViewport(0, 0, w, h);
    }
}

void NQ3DSpectrumGLView::drawTextBig()
{
    if (!surface || isShared())
        return;
    // With the flag set here, drawText skips its own set-up and goes on to size and matrix.
    if (!fGLInit) {
        prepareOpenGL(1);
        fGLInit = true;
    }
    drawText();
}

void NQ3DSpectrumGLView::prepareOpenGL(int)
{
    // Buffer swaps follow the display refresh through the surface's format.
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glPolygonOffset(1.0f, 1.0f);
    glClearColor(0, 0, 0, 0);
    // The depth of the object that updateProjection fits its near and far planes around.
    shapeSize = 7.0f;
}

QSurfaceFormat NQ3DSpectrumGLView::basicPixelFormat()
{
    QSurfaceFormat f;
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setDepthBufferSize(16);
    return f;
}

void NQ3DSpectrumGLView::setupDrawText()
{
    fDrawHelp = true;
    fInfo = true;
    fAnimate = true;
    const float vel[3] = {0.3f, 0.1f, 0.2f}, accel[3] = {0.003f, -0.005f, 0.004f};
    std::copy(vel, vel + 3, rVel);
    std::copy(accel, accel + 3, rAccel);
}

void NQ3DSpectrumGLView::requestRedisplay()
{
    if (surface)
        surface->postRedisplay();
}

// ---- display selection and settings --------------------------------------------

void NQ3DSpectrumGLView::setDemoNumber(int d)
{
    num = d;
    if (d == 0 || d == 1) {
        oneBrainwave = 1;
        towBrainwave = 0;
        shapeChange = d;
        viewModeX = d;
        Viwe_Mode_value = 16.0f;
    } else if (d >= 2 && d <= 11) {
        oneBrainwave = 0;
        towBrainwave = 0;
        shapeChange = d;
        viewModeX = d + 2;
        Viwe_Mode_value = 0.0f;
    } else if (d == 12 || d == 13) {
        oneBrainwave = 0;
        towBrainwave = d == 13 ? 1 : 0;
        shapeChange = 0;
        viewModeX = d == 13 ? 3 : 2;
    }
    NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
    // Needs viewModeX from above, because the preset is looked up by it.
    setResetPositionX(0);
    if (setdisplayStateFirstTimeBS.load() == 1)
        setdisplayState(d);
    setdisplayStateFirstTimeBS = 1;
    std::printf("3D setDemoNumber %d\n", d);
}

void NQ3DSpectrumGLView::setViewX(int v)
{
    // Sets the same combinations as setDemoNumber, but by view number and without moving the
    // camera. View 7 gives shape 5, as display 5 does; in the table, a row holds both wave
    // switches, the shape and the view mode.
    if (v < 0 || v > 11)
        return;
    static const int kFields[4][4] = {{1, 0, 0, 0}, {1, 0, 1, 1}, {0, 0, 0, 2}, {0, 1, 0, 3}};
    if (v <= 3) {
        oneBrainwave = kFields[v][0];
        towBrainwave = kFields[v][1];
        shapeChange = kFields[v][2];
        viewModeX = kFields[v][3];
    } else {
        oneBrainwave = 0;
        towBrainwave = 0;
        shapeChange = v - 2;
        viewModeX = v;
    }
}

void NQ3DSpectrumGLView::setdisplayState(int d)
{
    if (d < 0 || d > 11)
        return;
    auto& shared = NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController();
    for (int t = 0; t < 12; ++t)
        shared.showToggle(t, displayModeX[d][t].load());
}

// Stores toggle t for the current display. Shapes 2 to 11 own one row each, so shape 5 writes row
// 3. For another shape the value goes to all rows, except that row 4 changes only for shape 1.
void NQ3DSpectrumGLView::didplayMode(int t, int s)
{
    if (t < 0 || t > 11)
        return;
    const int shape = shapeChange.load();
    if (shape >= 2 && shape <= 11) {
        displayModeX[shape - 2][t] = s;
        return;
    }
    for (int r = 0; r < 12; ++r)
        if (shape == 1 || r != 4)
            displayModeX[r][t] = s;
}

void NQ3DSpectrumGLView::queueDemoNumberA(int d)
{
    setDemoNumberA = d;
    setDemoNumberDidChanged = 1;
}

void NQ3DSpectrumGLView::setDemoNumber2(int v)
{
    num2 = v;
    std::printf("setDemoNumber %d\n", v);
    // A speed out of range keeps the old step and tlongE, but is still noted in num2, and the
    // movie speed is posted all the same.
    if (v >= 0 && v <= 9) {
        tploop = rowStepOfSpeed(v, SampleSpeed.load());
        tlongE = v;
    }
    std::printf("tploop %d\n", tploop.load());
    setMovieSpeed();
}

void NQ3DSpectrumGLView::setMovieSpeed()
{
    ploopZZZ = ploop.load();
    postMovieSpeed();
}

// Shows or hides channel b in the records that make up the current display: number 7 touches
// record 5 alone, number 13 all eight. Channels come in as 0 to 7 and are stored one higher.
void NQ3DSpectrumGLView::setVELMchBS(int b, int f)
{
    if (b < 0 || b > 7)
        return;
    std::vector<int> records;
    if (num == 0) records = {0, 1, 4};
    else if (num == 1) records = {2, 3, 5};
    else if (num >= 2 && num <= 11) records = {num - 2};
    else if (num == 12) records = {0, 1, 2, 4, 6, 7};
    else if (num == 13) records = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int r : records)
        brainSWX[r].setShow(b + 1, f);
}

// Modes 3 and 4 bring a matching texture mode and mesh mode with them. Another value is only
// stored and leaves both as they were.
void NQ3DSpectrumGLView::setDrawModeX(int m)
{
    displayUnnMode = m;
    if (m == 3) {
        textureMode = 0;
        meshDrawMode(3);
    } else if (m == 4) {
        textureMode = 2;
        meshDrawMode(4);
    }
    std::printf("setDrawModeX =%d \n", m);
    requestRedisplay();
}

// Keeps the pair consistent from the other side: textures 0 and 1 go with draw mode 3, textures 2
// and 3 with draw mode 4. Other values change nothing and only cause a redraw.
void NQ3DSpectrumGLView::setTextureModeX(int t)
{
    if (t == 0 || t == 1) {
        textureMode = t;
        meshDrawMode(3);
        displayUnnMode = 3;
    } else if (t == 2 || t == 3) {
        textureMode = t;
        meshDrawMode(4);
        displayUnnMode = 4;
    }
    requestRedisplay();
}

void NQ3DSpectrumGLView::takeDrawModes(const NQ3DSpectrumGLView& from)
{
    displayUnnMode = from.displayUnnMode;
    textureMode = from.textureMode;
    // Tells initGL to put these modes back after it has set its defaults.
    drawModesGiven_ = true;
    // As the radios leave it: only the smooth and textured modes set the
    // mesh mode's GL state.
    if (displayUnnMode == 3 || displayUnnMode == 4)
        meshDrawMode(displayUnnMode);
    requestRedisplay();
}

void NQ3DSpectrumGLView::setDrawSurfaceLineX(int) { setOther(1); }

void NQ3DSpectrumGLView::setDisplaynX(int mode) { meshDrawMode(mode); }

void NQ3DSpectrumGLView::setimagePositionX(int v) { imagePosition = v; }

// Takes one of three ways: the window-less view publishes the mode for all window views, a view
// outside its own frame saves it for drawRect, and otherwise it is applied at once. Only one mode
// can wait, so a later call replaces it.
void NQ3DSpectrumGLView::meshDrawMode(int m)
{
    if (isShared()) {
        sharedMeshMode = m;
        ++sharedMeshModeRequests;
        return;
    }
    // A window view outside its frame has no context current: next frame.
    if (surface && platform::appkit::GLView::currentView() != surface.data()) {
        pendingMeshMode_ = m;
        return;
    }
    setDisplayn(m);
}

void NQ3DSpectrumGLView::setColor(int index)
{
    if (index >= 0 && index < 4)
        clearColorEntry = kClearColors[index];
    colormodeX = 1;
    requestRedisplay();
}

void NQ3DSpectrumGLView::setDrawLargeGridX(int v) { setLargeGridBand(v); }

bool NQ3DSpectrumGLView::setLoadTextuerX(int)
{
    return platform::appkit::loadNibNamed(QStringLiteral("MainMenuB"), nullptr) != nullptr;
}

void NQ3DSpectrumGLView::setBackgroundColor(const QColor& c)
{
    if (backgroundColor.isValid() && c == backgroundColor)
        return;
    backgroundColor = c;
    colormodeX = 0;
    // The colour is held twice, as backgroundColor and as these four floats that
    // setBackgroundColorA edits one at a time, so both have to change together.
    clear_rgbaB[0] = static_cast<float>(c.redF());
    clear_rgbaB[1] = static_cast<float>(c.greenF());
    clear_rgbaB[2] = static_cast<float>(c.blueF());
    clear_rgbaB[3] = static_cast<float>(c.alphaF());
    std::printf("setBackgroundBSColor=%d\n", WinBSColor);
}

void NQ3DSpectrumGLView::setBackgroundColorA(float a, int k)
{
    if (k < 0 || k > 3)
        return;
    clear_rgbaB[k] = a;
    std::printf("ColorCH = %d ColorN = %f \n ", k, static_cast<double>(a));
    // Counting from 0, the fourth call finds 3 here. If it is for channel 0, the four floats
    // become the background and the controller's colour well follows. Setting -1 makes the
    // increment below start the next round at 0.
    if (WinBSColor > 2) {
        if (k == 0) {
            backgroundColor = QColor::fromRgbF(clear_rgbaB[0], clear_rgbaB[1], clear_rgbaB[2], clear_rgbaB[3]);
            NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setBackgroundColorWellA(backgroundColor);
        }
        WinBSColor = -1;
    }
    ++WinBSColor;
}

// ---- camera and input ------------------------------------------------------------

void NQ3DSpectrumGLView::setResetPositionX(int p)
{
    std::printf("viewModeX = %d\n", viewModeX);
    TopNO = 0;
    Preset preset;
    if (presetFor(p, viewModeX, preset)) {
        sphiA = preset.sphi;
        sthetaA = preset.stheta;
        XpositionA = preset.x;
        YpositionA = preset.y;
        sdepthA = preset.depth;
        // A table entry of kKeep fails this test, so the current mode stays.
        if (preset.mode > kKeep)
            Viwe_Mode_value = preset.mode;
        TopNO = preset.top;
    }
    gliding = true;
}

void NQ3DSpectrumGLView::setDemoNumberB(int v)
{
    setDemoNumber3B = v;
    setDemoNumber3BDidChanged = 1;
    // Up to 4 the value is a camera preset, from 10 on it is a display number plus 10, so 12
    // selects display 2. Values 5 to 9 are only recorded.
    if (v <= 4)
        setResetPositionX(v);
    else if (v >= 10)
        NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().setDemoNumberBto3DBSC(v - 10);
    std::printf("setResetPositionX %d", v);
}

// In these four setters, 2 makes steerAndRotate add to the angle and 1 subtract from it. Clearing
// the other angle's switch leaves one automatic turn at a time.
void NQ3DSpectrumGLView::setAutoUpX(int) { sthetaAuto = 2, sphiAuto = 0; }
void NQ3DSpectrumGLView::setAutoDownX(int) { sthetaAuto = 1, sphiAuto = 0; }
void NQ3DSpectrumGLView::setAutoLeftX(int) { sphiAuto = 2, sthetaAuto = 0; }
void NQ3DSpectrumGLView::setAutoRightX(int) { sphiAuto = 1, sthetaAuto = 0; }

void NQ3DSpectrumGLView::setAutoStopX(int)
{
    sthetaAuto = sphiAuto = 0;
    // The speeds have to go too: steerAndRotate uses them as soon as both switches are 0, and the
    // view would keep turning.
    RotateSpeedUp_value = RotateSpeedDown_value = RotateSpeedLeft_value = RotateSpeedRight_value = 0;
}

void NQ3DSpectrumGLView::mouseDown(float x, float y)
{
    mouse_down = 1;
    // Counts as the first event of the press, which steerByMouse recognises by a count of 1.
    mouseDragged(x, y);
}

void NQ3DSpectrumGLView::mouseDragged(float x, float y)
{
    ++mouse_down_count;
    mouse_pos[0] = x;
    mouse_pos[1] = -y;
}

void NQ3DSpectrumGLView::mouseUp()
{
    mouse_down_count = 0;
    mouse_down = 0;
}

void NQ3DSpectrumGLView::scrollWheel(float s)
{
    if (s == 0.0f)
        return;
    // The step is a share of the present aperture, so zooming slows as the view narrows: at 40, a
    // scroll of 10 gives 38. The clamp keeps the half angle above 0 and below 90 degrees, where
    // the tangent in updateProjection is positive and finite.
    aperture += static_cast<float>(-s * aperture / 200.0);
    aperture = std::clamp(aperture, 0.1, 179.9);
    updateProjection();
    requestRedisplay();
}

void NQ3DSpectrumGLView::getKey(int code, bool shift)
{
    std::printf("Key = %x", code);
    // With Shift these two codes change the depth; the return keeps them from moving Yposition as
    // well.
    if (shift && (code == 125 || code == 126)) {
        sdepth += code == 125 ? 1 : -1;
        return;
    }
    switch (code) {
    case 47: sdepth += 1; break;
    case 43: sdepth -= 1; break;
    case 40: rotateX = 1; break;
    case 38: rotateX = 0; break;
    case 124: Xposition += 1; break;
    case 123: Xposition -= 1; break;
    case 126: Yposition += 1; break;
    case 125: Yposition -= 1; break;
    default: break;
    }
}

void NQ3DSpectrumGLView::keyDown(int code, int mods)
{
    const int mask = reportKeyMask(mods);
    // The equality test also holds with more modifiers down, as reportKeyMask returns Shift in
    // preference to the others.
    getKey(code, mask == NSShiftKeyMask);
}

void NQ3DSpectrumGLView::keyUp(int mods) { reportKeyMask(mods); }

void NQ3DSpectrumGLView::rightMouseDown(float x, float y)
{
    gDollyPanStartPoint[0] = x;
    gDollyPanStartPoint[1] = static_cast<float>(viewHeight) - y;
}

void NQ3DSpectrumGLView::otherMouseDown(float x, float y) { rightMouseDown(x, y); }

// Moves the camera in its plane by the pointer's way since the last point. The further away it is,
// the more a pixel counts: at z -10 the scale is 90, so 9 pixels move it by 0.1. At z 0 the
// division is skipped, but the start point still moves on.
void NQ3DSpectrumGLView::mousePan(float x, float y)
{
    const float top = static_cast<float>(viewHeight) - y;
    const double z = viewPos[2];
    if (z != 0.0) {
        const double scale = -900.0 / z;
        viewPos[0] += (x - gDollyPanStartPoint[0]) / scale;
        viewPos[1] += (top - gDollyPanStartPoint[1]) / scale;
    }
    gDollyPanStartPoint[0] = x;
    gDollyPanStartPoint[1] = top;
    updateModelView();
}

void NQ3DSpectrumGLView::mouseDolly(float x, float y)
{
    const float top = static_cast<float>(viewHeight) - y;
    // Proportional to the distance: from z -10, a move of 30 pixels upwards adds 1 and gives -9.
    viewPos[2] += (top - gDollyPanStartPoint[1]) * -viewPos[2] / 300.0;
    // At 0 the dolly, proportional to the distance, could never move again.
    if (viewPos[2] == 0.0)
        viewPos[2] = 0.0001;
    gDollyPanStartPoint[0] = x;
    gDollyPanStartPoint[1] = top;
    updateModelView();
}

// Places the camera at z -10 looking along +z, through the origin. It changes values only; they
// reach GL with the next updateProjection and updateModelView.
void NQ3DSpectrumGLView::resetCamera()
{
    aperture = 40;
    std::fill(rotPoint, rotPoint + 3, 0.0);
    const double pos[3] = {0, 0, -10}, dir[3] = {0, 0, 10}, up[3] = {0, 1, 0};
    std::copy(pos, pos + 3, viewPos);
    std::copy(dir, dir + 3, viewDir);
    std::copy(up, up + 3, viewUp);
}

void NQ3DSpectrumGLView::animationTimer()
{
    const double now = absoluteTime();
    const double dt = now - time;
    // Updated even while the animation is off, so that switching it on does not count the pause as
    // elapsed time. A gap of more than 10 seconds is dropped for the same reason.
    time = now;
    if (fAnimate && dt <= 10.0) {
        updateObjectRotationForTimeDelta(dt);
        requestRedisplay();
    }
}

void NQ3DSpectrumGLView::updateObjectRotationForTimeDelta(double dt)
{
    // Velocities are per thirtieth of a second: 0.1 seconds make a step of 3.
    const float step = static_cast<float>(dt * 30.0);
    for (int i = 0; i < 3; ++i) {
        rVel[i] += rAccel[i] * step;
        // At a speed of 2 either way the acceleration turns round, so the spin swings between the
        // limits instead of growing.
        if (rVel[i] > 2.0f || rVel[i] < -2.0f) {
            rAccel[i] = -rAccel[i];
            rVel[i] = std::clamp(rVel[i], -2.0f, 2.0f);
        }
        rRot[i] = std::fmod(rRot[i] + rVel[i] * step, 360.0f);
    }
    for (int i = 0; i < 3; ++i) {
        if (rRot[i] == 0.0f)
            continue;
        // The trackball record is an angle followed by its axis, hence the i + 1: turn 0 goes
        // round x, 1 round y and 2 round z.
        float axis[4] = {rRot[i], 0, 0, 0};
        axis[i + 1] = 1.0f;
        addToRotationTrackball(axis, objectRotation);
    }
}

void NQ3DSpectrumGLView::animate()
{
    fAnimate = !fAnimate;
    if (animateMenuItem)
        animateMenuItem->setChecked(fAnimate);
}

void NQ3DSpectrumGLView::info()
{
    fInfo = !fInfo;
    if (infoMenuItem)
        infoMenuItem->setChecked(fInfo);
    requestRedisplay();
}

void NQ3DSpectrumGLView::updateProjection()
{
    // Height 0 has no aspect: the projection stays as it is.
    if (!surface || isShared() || viewHeight == 0)
        return;
    surface->makeCurrent();
    const double viewZ = viewPos[2];
    // Brackets the object front and back: with viewZ -10 and a size of 7, near is 6.5 and far is
    // 13.5. Near is held at 1 or more because glFrustum needs it positive.
    const double nearPlane = std::max(1.0, -viewZ - shapeSize / 2.0);
    const double farPlane = -viewZ + shapeSize / 2.0;
    const double half = nearPlane * std::tan(aperture / 2.0 * M_PI / 180.0);
    const double aspect = static_cast<double>(viewWidth) / static_cast<double>(viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aperture applies to the shorter side of the view and the longer one is widened by the
    // aspect, so the object fits in tall and wide windows alike.
    if (aspect >= 1.0)
        glFrustum(-half * aspect, half * aspect, -half, half, nearPlane, farPlane);
    else
        glFrustum(-half, half, -half / aspect, half / aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void NQ3DSpectrumGLView::updateModelView()
{
    if (!surface || isShared())
        return;
    surface->makeCurrent();
    // The frame's push and pop pair on the stack of the mode it left.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A camera without direction or up vector (the record before
    // resetCamera) looks along -z from the origin.
    const auto length = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    if (length(viewDir) > 0 && length(viewUp) > 0)
        gluLookAt(viewPos[0], viewPos[1], viewPos[2], viewPos[0] + viewDir[0], viewPos[1] + viewDir[1],
                  viewPos[2] + viewDir[2], viewUp[0], viewUp[1], viewUp[2]);
    // GL applies the last rotation to the vertices first, so the object turns in its own frame
    // before the world turn. A record with angle 0 is skipped, as its axis may be empty.
    for (const float* r : {worldRotation, objectRotation})
        if (r[0] != 0.0f)
            glRotatef(r[0], r[1], r[2], r[3]);
    glMatrixMode(static_cast<GLenum>(mode));
    // These turns are already part of objectRotation; left in place, the next timer step would add
    // them again.
    std::fill(rRot, rRot + 3, 0.0f);
}

} // namespace studio
