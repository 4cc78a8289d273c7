/*
 * Connects the cubic tunnel's window to its GL view and the shared wave mesh. nibConnections ties
 * the controls to their handlers, awakeFromNib puts the mesh, menus and window into their starting
 * state, and a timer then runs CubicTunnelControl and asks the view for a new frame. Most handlers
 * just pass a control's value to the view, while button and imagePositionX reach the mesh or its
 * globals directly. Closing the window stops the timer and clears _glView, which the handlers test
 * before use.
 */
#include "studio/graphs/NQnewaveAppController.h"

#include "studio/mediastate/MediaBrowserTextures.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "studio/graphs/NQnewave.h"
#include "studio/graphs/NQnewaveController.h"
#include "studio/graphs/NQnewaveGLView.h"

#include <QAbstractSlider>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariant>

#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

void registerCubicTunnelNibClasses()
{
    appkit::registerNibClass<NQnewaveGLView>("NQnewaveGLView");
    appkit::registerNibClass("NQnewaveAppController",
                             [](QWidget* parent) -> QObject* { return new NQnewaveAppController(parent); });
    appkit::registerNibClass("NQnewaveController",
                             [](QWidget* parent) -> QObject* { return new NQnewaveController(parent); });
    appkit::registerNibClass<appkit::ColorWell>("ColorWell");
}

namespace {

// Entry k of these three tables belongs to the same k in bandButtons_ and bandSliders_, and the
// action callbacks capture that k. Reorder one table and a control would drive another band's
// value.
constexpr const char* kBandButtons[NQnewaveAppController::kBands] = {
    "setFrameEyeBS", "setFrameDeltaBS", "setFrameThetaBS", "setFrameAplhaBS",
    "setFrameSMRBS", "setFrameBetaMBS", "setFrameBetaBS", "setFrameGammaBS"};
constexpr const char* kBandButtonActions[NQnewaveAppController::kBands] = {
    "FrameEyeBS", "FrameDeltaBS", "FrameThetaBS", "FrameAplhaBS",
    "FrameSMRBS", "FrameBetaMBS", "FrameBetaBS", "FrameGammaBS"};
constexpr const char* kBandSliders[NQnewaveAppController::kBands] = {
    "setEyedeltaLSlider", "setEyedeltaHSlider", "setThetaLSlider", "setThetaHSlider",
    "setAlphaLSlider", "setAlphaHSlider", "setBetaLSlider", "setBetaHSlider"};

void setSliderRange(QWidget* w, double lo, double hi)
{
    // A null widget or one that is not a slider is skipped.
    auto* s = qobject_cast<QAbstractSlider*>(w);
    if (!s)
        return;
    bool ok = false;
    // Sliders hold integers, so fractions are carried by a scale: with a scale of 100, a range of
    // 1 to 5 becomes 100 to 500. A missing or zero scale counts as 1.
    double scale = s->property("scale").toDouble(&ok);
    if (!ok || scale == 0)
        scale = 1;
    // A value pushed into the new range is no choice of the user's.
    QSignalBlocker block(s);
    s->setRange(static_cast<int>(lo * scale), static_cast<int>(hi * scale));
}

void setShown(QWidget* w, bool shown)
{
    if (w)
        w->setVisible(shown);
}

} // namespace

NQnewaveAppController::NQnewaveAppController(QObject* parent) : WindowControllerBase(parent)
{
    std::printf("awakeFromNib init \n");
    std::fflush(stdout);
    timer = new QTimer(this);
    // The product is cut to a whole 33 ms.
    timer->setInterval(static_cast<int>(0.03333333507180214 * 1000));
    // Qt's default coarse timer may drift by about 5 percent; the precise type aims for
    // millisecond accuracy, which keeps the motion even.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

NQnewaveAppController::~NQnewaveAppController()
{
    if (timer)
        timer->stop();
}

NQnewaveAppController& NQnewaveAppController::sharedNQnewaveAppController()
{
    static NQnewaveAppController* controller = new NQnewaveAppController;
    return *controller;
}

void NQnewaveAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("_glView", _glView);
    c.outlet("Window", Window);
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("displayHereTextureNumber", displayHereTextureNumber);
    c.outlet("SoundBrain", SoundBrain);
    c.outlet("SoundPFC", SoundPFC);
    c.outlet("setPColorXX", setPColorXX);
    c.outlet("setFColorXX", setFColorXX);
    c.outlet("setColorMapXX", setColorMapXX);
    c.outlet("setDynamicTextureXX", setDynamicTextureXX);
    c.outlet("setRotateSpeedUpXX", setRotateSpeedUpXX);
    c.outlet("setRotateSpeedDownXX", setRotateSpeedDownXX);
    c.outlet("setRotateSpeedLeftXX", setRotateSpeedLeftXX);
    c.outlet("setRotateSpeedRightXX", setRotateSpeedRightXX);
    c.outlet("setRunbyBrainswX", setRunbyBrainswXButton);
    c.outlet("RunTextureX", RunTextureXButton);
    c.outlet("TextureEnvX", TextureEnvXButton);
    c.outlet("DrawModeX", DrawModeXMatrix);
    c.outlet("TextureModeX", TextureModeXMatrix);
    // The callbacks take k by value, since the loop variable is gone by the time an action fires.
    for (int k = 0; k < kBands; ++k) {
        c.outlet(kBandButtons[k], bandButtons_[k]);
        c.outlet(kBandSliders[k], bandSliders_[k]);
        c.action(kBandButtonActions[k], [this, k](QObject* s) { FrameBS(k, s); });
        // The action is named after the slider's outlet without its "set": "setThetaLSlider" gives
        // "ThetaLSlider".
        c.action(QString(kBandSliders[k]).mid(3), [this, k](QObject* s) { setBandSlider(k, appkit::floatValue(s)); });
    }
    c.action("button", [this](QObject* s) { button(s); });
    c.action("setRotateSpeedUpX", [this](QObject* s) { setRotateSpeedUpX(s); });
    c.action("setRotateSpeedDownX", [this](QObject* s) { setRotateSpeedDownX(s); });
    c.action("setRotateSpeedLeftX", [this](QObject* s) { setRotateSpeedLeftX(s); });
    c.action("setRotateSpeedRightX", [this](QObject* s) { setRotateSpeedRightX(s); });
    c.action("imagePositionX", [this](QObject* s) { imagePositionX(s); });
    c.action("MoveModeX", [this](QObject* s) { MoveModeX(s); });
    c.action("DrawModeX", [this](QObject* s) { DrawModeX(s); });
    c.action("TextureModeX", [this](QObject* s) { TextureModeX(s); });
    c.action("DrawSurfaceLineX", [this](QObject* s) { DrawSurfaceLineX(s); });
    c.action("DrawLargeGridX", [this](QObject* s) { DrawLargeGridX(s); });
    c.action("TextureEnvX", [this](QObject* s) { TextureEnvX(s); });
    c.action("ReversedX", [this](QObject* s) { ReversedX(s); });
    c.action("setPColorX", [this](QObject* s) { setPColorX(s); });
    c.action("setFColorX", [this](QObject* s) { setFColorX(s); });
    c.action("setColorMapX", [this](QObject* s) { setColorMapX(s); });
    c.action("setDynamicTextureX", [this](QObject* s) { setDynamicTextureX(s); });
    c.action("RunTextureX", [this](QObject* s) { RunTextureX(s); });
    c.action("ResetPositionX", [this](QObject* s) { ResetPositionX(s); });
    c.action("LoadTextuerX", [this](QObject* s) { LoadTextuerX(s); });
    c.action("AutoStopX", [this](QObject* s) { AutoStopX(s); });
    c.action("changeBackgroundColor", [this](QObject* s) { changeBackgroundColor(s); });
    c.action("selectSoundBrain", [this](QObject* s) { selectSoundBrain(s); });
    c.action("selectSoundPFC", [this](QObject* s) { selectSoundPFC(s); });
    c.action("RunbyBrainswX", [this](QObject* s) { RunbyBrainswX_(s); });
}

void NQnewaveAppController::awakeFromNib()
{
    if (_glView) {
        if (auto* well = dynamic_cast<appkit::ColorWell*>(backgroundColorWell)) {
            // The well starts black, the clear colour of the mesh's GL set-up.
            well->setColor(Qt::black);
            _glView->setBackgroundColor(well->color());
        }
    }
    NQnewave& mesh = NQnewave::sharedNQnewave();
    // Leaves the mesh laid out in shape 1 at the largest time step and at rest; the button action
    // sets it going.
    mesh.setSpeeddn(2);
    mesh.resetdn(1);
    mesh.godn();
    mesh.stopdn();
    setSoundBrainNumberX = 0;
    setSoundPFCNumberX = 0;
    BSpeakFrequencyZZ = 0;
    maxImageNXopen = getMaxOpen();
    // Non-zero asks the first timer tick to set up the texture sliders; the tick then clears it,
    // so this happens once per load.
    maxImageNZZ = 1;
    bandValue = {1, 2, 3, 4, 5, 6, 7, 8};
    std::printf("awakeFromNib set maxImageNXopen=%d \n", maxImageNXopen);
    std::fflush(stdout);

    // Emptied before filling, so waking again does not double the titles.
    appkit::removeAllItems(SoundBrain);
    for (const QString& t : sourceTitles(DeviceConfig.load()))
        appkit::addItemWithTitle(SoundBrain, t);
    appkit::selectItemAtIndex(SoundBrain, 0);
    appkit::removeAllItems(SoundPFC);
    // Nine titles, "BS 0" to "BS 8", so an item's index equals the number in its title.
    for (int k = 0; k <= 8; ++k)
        appkit::addItemWithTitle(SoundPFC, QStringLiteral("BS %1").arg(k));
    appkit::selectItemAtIndex(SoundPFC, 0);

    // Watched before it is shown, so a close is noticed from the moment the window is up.
    watchWindow(Window);
    showTheWindow(Window);
    appkit::setWindowAlpha(Window, WnewaveAlphaValue);
    if (_glView)
        _glView->setFocus();
}

bool NQnewaveAppController::timerRunning() const { return timer && timer->isActive(); }

void NQnewaveAppController::timerUpdate()
{
    // The timer is stopped by then, but a direct call after the close must also do nothing.
    if (ended_)
        return;
    // Runs before the redraw request, so what it changes is in place for the coming frame.
    CubicTunnelControl();
    if (maxImageNZZ) {
        std::printf("awakeFromNib timerUpdate ");
        setMaxTextuerSlider(maxImageNXopen);
        maxImageNZZ = 0;
    }
    // update() only schedules a paint, so several requests before the event loop gets to it merge
    // into one frame.
    if (_glView)
        _glView->update();
}

void NQnewaveAppController::windowWillClose(QWidget*)
{
    // The timer goes before the window does; nothing runs for it afterwards.
    timer->stop();
    // Set together with clearing _glView: the flag ends the timer work, and the null pointer turns
    // later control actions into no-ops for the view.
    ended_ = true;
    _glView = nullptr;
    watchWindow(nullptr);
}

// Stored only; awakeFromNib applies it, so set it before the window loads. A window already up
// keeps its opacity.
void NQnewaveAppController::setWindowAlphaValue(float a) { WnewaveAlphaValue = a; }

void NQnewaveAppController::setMaxTextuerSlider(int n)
{
    std::printf("setMaxTextuerSlider = %d\n", n);
    std::fflush(stdout);
    // A single image leaves nothing to choose, so both sliders and the run button are hidden and
    // the number reads 1. Otherwise they are shown again, which lets a later call with more images
    // undo the hiding.
    if (n == 1) {
        setSliderRange(setColorMapXX, 0.0, 1.0);
        setSliderRange(setDynamicTextureXX, 0.0, 1.0);
        setShown(setColorMapXX, false);
        setShown(setDynamicTextureXX, false);
        setShown(RunTextureXButton, false);
        appkit::setIntegerValue(displayHereTextureNumber, 1);
    } else {
        setShown(setColorMapXX, true);
        setShown(setDynamicTextureXX, true);
        setShown(RunTextureXButton, true);
        appkit::setIntegerValue(displayHereTextureNumber, n);
        // setSliderRange blocks the sliders' signals, so a value pushed into the new range does
        // not overwrite the number n just shown.
        setSliderRange(setColorMapXX, 1.0, n);
        setSliderRange(setDynamicTextureXX, 1.0, n);
    }
}

void NQnewaveAppController::button(QObject* sender)
{
    // A null sender or one without a tag counts as tag 0, which lays out the current shape again
    // and starts it.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    std::fprintf(stderr, "Button %d!\n", tag);
    NQnewave& mesh = NQnewave::sharedNQnewave();
    if (tag >= 0 && tag <= 9) {
        // The order matters: resetdn stops the mesh, so godn has to come last.
        mesh.setSpeeddn(2);
        mesh.resetdn(tag);
        mesh.godn();
    } else if (tag == 10) {
        mesh.stopdn();
    }
    // The view gets the tag whatever its value, including 10, which stops the mesh.
    if (_glView)
        _glView->setColor(tag);
}

void NQnewaveAppController::setRotateSpeedUpX(QObject* s)
{
    if (_glView) {
        _glView->setRotateSpeedUpXX(appkit::floatValue(s));
        _glView->update();
    }
}

void NQnewaveAppController::setRotateSpeedDownX(QObject* s)
{
    if (_glView) {
        // This slider runs the other way: at 10 it gives speed 0, and at 7.5 it gives 2.5. The
        // left slider does the same, while up and right pass their value straight through.
        _glView->setRotateSpeedDownXX(10.0f - appkit::floatValue(s));
        _glView->update();
    }
}

void NQnewaveAppController::setRotateSpeedLeftX(QObject* s)
{
    if (_glView) {
        _glView->setRotateSpeedLeftXX(10.0f - appkit::floatValue(s));
        _glView->update();
    }
}

void NQnewaveAppController::setRotateSpeedRightX(QObject* s)
{
    if (_glView) {
        _glView->setRotateSpeedRightXX(appkit::floatValue(s));
        _glView->update();
    }
}

// Writes the global that displayUndn reads at each wall, so it takes effect without the view.
void NQnewaveAppController::imagePositionX(QObject* s) { imagePositionN = appkit::integerValue(s); }

void NQnewaveAppController::MoveModeX(QObject* s)
{
    if (_glView)
        _glView->setMoveModeX(appkit::selectedTag(s));
}

void NQnewaveAppController::DrawModeX(QObject* s)
{
    const int tag = appkit::selectedTag(s);
    if (_glView)
        _glView->setDrawModeX(tag);
    // Keeps the two matrices in agreement: draw mode 3 colours by texture mode 0 or 1, and mode 4
    // needs an image, texture mode 2 or 3. Choosing a draw mode selects the first texture mode of
    // its pair.
    if (tag == 3)
        appkit::selectCellWithTag(TextureModeXMatrix, 0);
    else if (tag == 4)
        appkit::selectCellWithTag(TextureModeXMatrix, 2);
}

void NQnewaveAppController::TextureModeX(QObject* s)
{
    const int tag = appkit::selectedTag(s);
    if (_glView)
        _glView->setTextureModeX(tag);
    // The reverse of the coupling in DrawModeX: 0 and 1 select draw mode 3, 2 and 3 select draw
    // mode 4. Other tags leave the selection alone.
    if (tag == 0 || tag == 1)
        appkit::selectCellWithTag(DrawModeXMatrix, 3);
    else if (tag == 2 || tag == 3)
        appkit::selectCellWithTag(DrawModeXMatrix, 4);
}

void NQnewaveAppController::DrawSurfaceLineX(QObject* s)
{
    if (_glView)
        _glView->setDrawSurfaceLineX(appkit::integerValue(s));
}

void NQnewaveAppController::DrawLargeGridX(QObject* s)
{
    // A radio matrix sends its selected tag, a single control its value.
    const int tag = appkit::selectedTag(s);
    if (_glView)
        _glView->setDrawLargeGridX(tag >= 0 ? tag : appkit::integerValue(s));
}

void NQnewaveAppController::TextureEnvX(QObject* s)
{
    // No update() here; while the timer runs, the next tick asks for the redraw within about 33
    // ms.
    if (_glView)
        _glView->setTextureEnvX(appkit::integerValue(s));
}

void NQnewaveAppController::ReversedX(QObject* s)
{
    if (_glView)
        _glView->setReversedX(appkit::integerValue(s));
}

void NQnewaveAppController::setPColorX(QObject* s)
{
    if (_glView) {
        _glView->setPColor_value(appkit::floatValue(s));
        _glView->update();
    }
}

void NQnewaveAppController::setFColorX(QObject* s)
{
    if (_glView) {
        _glView->setFColor_value(appkit::floatValue(s));
        _glView->update();
    }
}

void NQnewaveAppController::setColorMapX(QObject* s)
{
    const float v = appkit::floatValue(s);
    // The number shows the whole part only, so 3.7 reads as 3, while the view receives the full
    // value.
    appkit::setIntegerValue(displayHereTextureNumber, static_cast<int>(v));
    if (_glView) {
        _glView->setColor_Map_value(v);
        _glView->update();
    }
}

void NQnewaveAppController::setDynamicTextureX(QObject* s)
{
    const float v = appkit::floatValue(s);
    // Shares the number field with setColorMapX, so it shows whichever slider moved last.
    appkit::setIntegerValue(displayHereTextureNumber, static_cast<int>(v));
    if (_glView) {
        _glView->setDynamic_Texture_value(v);
        _glView->update();
    }
}

void NQnewaveAppController::RunTextureX(QObject* s)
{
    if (_glView)
        _glView->setRunTextureX(appkit::integerValue(s));
}

void NQnewaveAppController::ResetPositionX(QObject* s)
{
    if (_glView)
        _glView->setResetPositionX(appkit::integerValue(s));
}

void NQnewaveAppController::LoadTextuerX(QObject* s)
{
    LoadTextuerF = 0;
    MaxTextureDN = 0;
    if (_glView)
        _glView->setLoadTextuerX(appkit::integerValue(s));
}

void NQnewaveAppController::AutoStopX(QObject* s)
{
    if (_glView)
        _glView->setAutoStopX(appkit::integerValue(s));
    // Puts all four sliders at standstill. Down and left rest at 10 rather than 0 because their
    // actions pass on 10 minus the slider's value.
    appkit::setFloatValue(setRotateSpeedUpXX, 0);
    appkit::setFloatValue(setRotateSpeedDownXX, 10);
    appkit::setFloatValue(setRotateSpeedLeftXX, 10);
    appkit::setFloatValue(setRotateSpeedRightXX, 0);
    if (_glView)
        _glView->update();
}

void NQnewaveAppController::changeBackgroundColor(QObject* s)
{
    // The cast gives null for a null sender or another kind of control, and the colour then stays
    // as it is.
    auto* well = dynamic_cast<appkit::ColorWell*>(s);
    if (_glView && well) {
        _glView->setBackgroundColor(well->color());
        _glView->update();
    }
}

} // namespace studio
