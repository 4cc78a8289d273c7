/*
 * Runs the 3D waterfall window: it binds the nib's controls to a view, keeps popups, boxes,
 * globals and view in step, and does periodic work on a 33 ms timer. Windows have controllers of
 * their own, and a shared one lives for the whole process. Code outside a window leaves a value
 * and a count in globals, which timerUpdateX hands to applyRequest. awakeFromNib registers the
 * controller and its observers; windowWillClose and stopObserving take that back. A window holds
 * two GL widgets, and handlers reach the one in use through shownView.
 */
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include "studio/mediastate/MediaBrowserTextures.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/ClockText.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumController.h"
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"
#include "studio/waterfall/WaterfallControllerParts.h"
#include "studio/waterfall/WindowAnimations.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

// Counts the open windows: awakeFromNib adds one and windowWillClose takes one away. The first
// window takes its display from the globals, and the frame rate shown is divided by this count.
std::atomic<int> Open3DWaterFallBS{0};
appkit::Rect NQ3DSpectrumX;
std::atomic<int> setWframeCotrol3D{0};
appkit::Rect boundsWaterFallBS;
std::atomic<float> W3DAlphaValue{1.0f};
float delta3D = 0.01f;
std::atomic<int> windowColor3DChangedX{0}, setDemoNumber3DCCount{3};
std::atomic<int> windowColor3DDidChanged{0}, windowColor3DNOX{0};
QColor bkColorD;
std::atomic<int> needUpdateColorD{0};
std::atomic<int> setDemoNumber3DBSCA{0}, setDemoNumber3DBSACount{5}, setDemoNumber3DBSCADidChanged{0};
std::atomic<int> setDemoNumber3DBSCB{0}, setDemoNumber3DBSBCount{5}, setDemoNumber3DBSCBDidChanged{0};
// reloadTexture carries an image load across the window's closing and reopening. LoadTextuerX sets
// 10, awakeFromNib acts on it and sets 2, and the next tick applies the modes once more and sets
// 0.
std::atomic<int> selectBXCHNX{0}, selectX3CHNX{0}, viewA3DXX{0}, viewA3DX{0}, reloadTexture{0};
std::atomic<int> ColorGainBSMixSliderXUp{1}, ColorOffsetBSMixSliderXUp{1};
std::atomic<int> showFFTPanelFront{0};
std::atomic<int> BrainCHBSX{0}, XpositionBSX{0}, YpositionBSX{0}, WsizeBSX{0}, HsizeBSX{0};
std::atomic<double> inputRBSX{0}, inputRBSY{0}, inputRBSZ{0};

namespace {

// The position is the toggle number used in toggleBoxes, toggleX and the columns of displayModeX.
// The text also forms the outlet name (\"set\" in front) and the action name (\":\" behind), so
// order and spelling must both stay.
const char* const kToggleNames[12] = {"Frequencyline", "Frequencylaval", "Timeline", "TransparentTimeline",
                                      "Timelaval", "Timesphere", "Powerflatmark5", "Powerflatmark10",
                                      "PowerPeakflat", "Powerlabel", "BSlaval", "FFTflatPower"};
// Position s stands for the single display at popup item s + 2.
const char* const kBrainNoteSelections[10] = {
    "didchangeSelectCH1BrainNote",         "didchangeSelectCH2BrainNote",         "didchangeSelectCH3BrainNote",
    "didchangeSelectCH4BrainNote",         "didchangeSelectCoherenceBrainNote",   "didchangeSelectCoherence34BrainNote",
    "didchangeSelectCoherence13BrainNote", "didchangeSelectCoherence24BrainNote", "didchangeSelectCoherence14BrainNote",
    "didchangeSelectCoherence23BrainNote"};

// The animations step once per 1/30 s however many controllers tick.
bool animationDue()
{
    using Clock = std::chrono::steady_clock;
    // One time for the whole process, so with two windows ticking, the second tick inside 30 ms
    // does not step the animations again. The limit lies just under the timer's 33 ms, so a lone
    // window steps on its normal beat.
    static Clock::time_point last{};
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(30))
        return false;
    last = now;
    return true;
}

} // namespace

// An entry's position is the display number that selectX takes, so entries can't be dropped or
// moved; the dashes hold places open. Items 2 to 11 are single displays, and 0, 1, 12 and 13 are
// combined ones. Configurations 0 and 1 list just ten items.
QStringList displayListFor(int deviceConfig)
{
    switch (deviceConfig) {
    case 0:
        return {"-", "--", "CH 1", "---", "CH 1 Play only", "---", "---", "---", "---", "---"};
    case 1:
        return {"LR Brain & Coherence", "LR Brain & Coherence Play only", "CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only",
                "CH 2 (R) Play only", "Coherence", "Coherence Play only", "----", "----"};
    case 2:
        return {"LR Brain & Coherence", "-", "CH 1", "CH 2", "CH 3", "--", "Coherence CH1 & CH2", "---",
                "Coherence CH1 & CH3", "-----", "------", "Coherence CH2 & CH3", "LR Brain, Heart & Coherence",
                "------"};
    default:
        return {"1 LR Brain & Coherence", "2 LR Brain & Coherence", "CH 1", "CH 2", "CH 3", "CH 4",
                "Coherence CH1 & CH2", "Coherence CH3 & CH4", "Coherence CH1 & CH3", "Coherence CH2 & CH4",
                "Coherence CH1 & CH4", "Coherence CH2 & CH3", "1 LR Brain, Heart & Coherence",
                "2 set of LR Brain & Coherence"};
    }
}

// Turns a frequency into the first bin to show, leaving room for 64 bins below fftp / 2. For fftp
// 256 and sampleSpeed 128, k is 2 bins per Hz, so 10 Hz gives bin 20. 50 Hz would give bin 100, so
// it is held at the limit 64 and reported back as 32 Hz.
StartBin startFrequencyBin(float v, int fftp, int sampleSpeed)
{
    v = std::clamp(v, 0.0f, 1000.0f);
    const float k = static_cast<float>(fftp / 128) / (static_cast<float>(sampleSpeed) * 0.5f * 0.015625f);
    int bin = static_cast<int>(v * k);
    const int limit = fftp / 2 - 64;
    if (bin > limit) {
        bin = limit;
        v = static_cast<float>(limit) / k;
    }
    return {bin, static_cast<int>(v)};
}

NQ3DSpectrumAppController::NQ3DSpectrumAppController(QObject* parent) : QObject(parent)
{
    std::printf("init\n");
    // A timer needs the application's thread; the shared instance made
    // elsewhere (tests, workers) runs no tick.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        timer = new QTimer(this);
        timer->setInterval(33);
        connect(timer, &QTimer::timeout, this, [this] { timerUpdateX(); });
        timer->start();
    }
}

NQ3DSpectrumAppController::~NQ3DSpectrumAppController() { stopObserving(); }

NQ3DSpectrumAppController& NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController()
{
    // Made on the first call, so the thread making that call decides whether the shared controller
    // gets a timer.
    static NQ3DSpectrumAppController* shared = new NQ3DSpectrumAppController(); // lives for the process
    return *shared;
}

void NQ3DSpectrumAppController::registerNibClasses()
{
    appkit::registerNibClass<NQ3DSpectrumGLWidget>("NQ3DSpectrumGLView");
    appkit::registerNibClass("NQ3DSpectrumAppController",
                             [](QWidget* parent) -> QObject* { return new NQ3DSpectrumAppController(parent); });
    appkit::registerNibClass<appkit::ColorWell>("ColorWell");
    appkit::registerNibClass("NQ3DSpectrumController",
                             [](QWidget* parent) -> QObject* { return new NQ3DSpectrumController(parent); });
}

QWidget* NQ3DSpectrumAppController::openWindow(appkit::NibObject* owner)
{
    // The nib names its classes as text, so their factories have to be known before it is loaded.
    registerNibClasses();
    QWidget* w = appkit::loadNibNamed(QStringLiteral("NQ3DSpectrum"), owner);
    // awakeFromNib may have shown the window during loading, in which case it is not shown a
    // second time.
    if (w && !w->isVisible())
        appkit::showWindow(w);
    return w;
}

void NQ3DSpectrumAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("NQ3DSpectrumController", drawers_);
    c.outlet("_glView", _glView);
    c.outlet("_gl3View", _gl3View);
    c.outlet("popup", popup);
    c.outlet("popup2", popup2);
    c.outlet("popup3", popup3);
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("myParentWindow", myParentWindow);
    c.outlet("displayHereTextureNumber", displayHereTextureNumber);
    c.outlet("displayHereploop", displayHereploop);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("displayHereFez", displayHereFez);
    c.outlet("displayHereFFTpoint", displayHereFFTpoint);
    c.outlet("displayHereSampleSpeed", displayHereSampleSpeed);
    c.outlet("StartFrequencyField", StartFrequencyField);
    c.outlet("DrawModeX", DrawModeX);
    c.outlet("TextureModeX", TextureModeX);
    c.outlet("setViewAngleXX", setViewAngleXX);
    c.outlet("setViewAngleXX1", setViewAngleXX1);
    c.outlet("setViewAngleXX2", setViewAngleXX2);
    c.outlet("setRotateSpeedUpXX", setRotateSpeedUpXX);
    c.outlet("setRotateSpeedDownXX", setRotateSpeedDownXX);
    c.outlet("setRotateSpeedLeftXX", setRotateSpeedLeftXX);
    c.outlet("setRotateSpeedRightXX", setRotateSpeedRightXX);
    c.outlet("setColorMapXX", setColorMapXX);
    c.outlet("setDynamicTextureXX", setDynamicTextureXX);
    // Element 0 is the box that switches the whole set; 1 to 8 are the single ones, which is why
    // the loop starts at 1.
    c.outlet("setshowBSall", showButtons[0]);
    for (int k = 1; k <= 8; ++k)
        c.outlet(QStringLiteral("setshowBS%1").arg(k), showButtons[static_cast<size_t>(k)]);
    c.outlet("setshowBSinfo", setshowBSinfoBox);
    for (int t = 0; t < 12; ++t)
        c.outlet(QStringLiteral("set") + kToggleNames[t], toggleBoxes[static_cast<size_t>(t)]);
    c.outlet("setFFT512Band", setFFT512Band);

    c.action("select:", [this](QObject* s) {
        dropRequest(setDemoNumber3DBSCADidChanged, setDemoNumber3DBSACount);
        select(s);
    });
    c.action("select2:", [this](QObject* s) { select2(s); });
    c.action("select3:", [this](QObject* s) {
        dropRequest(setDemoNumber3DBSCBDidChanged, setDemoNumber3DBSBCount);
        select3(s);
    });
    c.action("showBSall:", [this](QObject* s) { setshowBSall(appkit::integerValue(s)); });
    for (int k = 1; k <= 8; ++k)
        c.action(QStringLiteral("showBS%1:").arg(k), [this, k](QObject* s) { setshowBS(k, appkit::integerValue(s)); });
    c.action("showBSinfo:", [this](QObject* s) { setshowBSinfo(appkit::integerValue(s)); });
    for (int t = 0; t < 12; ++t)
        c.action(QString(kToggleNames[t]) + ":", [this, t](QObject* s) { setToggle(t, appkit::integerValue(s)); });
    using FloatSetter = void (NQ3DSpectrumGLView::*)(float);
    // Builds a handler from a setter of the view. The view is looked up when the control is used,
    // not here, so the handlers stay right after a switch between the two widgets. With reversed
    // set, a slider at 3 passes 7.
    const auto viewValue = [this](FloatSetter apply, bool reversed = false) {
        return [this, apply, reversed](QObject* s) {
            const float v = appkit::floatValue(s);
            (shownView().*apply)(reversed ? 10 - v : v);
            shownView().requestRedisplay();
        };
    };
    c.action("setViewAngleX:", viewValue(&NQ3DSpectrumGLView::setViewAngleXX));
    c.action("setViewAngleX1:", viewValue(&NQ3DSpectrumGLView::setViewAngleXX1));
    c.action("setViewAngleX2:", viewValue(&NQ3DSpectrumGLView::setViewAngleXX2));
    c.action("setViewModeX:", viewValue(&NQ3DSpectrumGLView::setViewModeXX));
    c.action("setRotateSpeedUpX:", viewValue(&NQ3DSpectrumGLView::setRotateSpeedUpXX));
    // Down and left run the other way: 10 at the slider's 0.
    c.action("setRotateSpeedDownX:", viewValue(&NQ3DSpectrumGLView::setRotateSpeedDownXX, true));
    c.action("setRotateSpeedLeftX:", viewValue(&NQ3DSpectrumGLView::setRotateSpeedLeftXX, true));
    c.action("setRotateSpeedRightX:", viewValue(&NQ3DSpectrumGLView::setRotateSpeedRightXX));
    c.action("setPColorX:", viewValue(&NQ3DSpectrumGLView::setPColor_value));
    c.action("setFColorX:", viewValue(&NQ3DSpectrumGLView::setFColor_value));
    // Works like viewValue but also writes the chosen image number, cut to a whole number, into
    // the text field.
    const auto textureValue = [this](FloatSetter apply) {
        return [this, apply](QObject* s) {
            const float v = appkit::floatValue(s);
            (shownView().*apply)(v);
            appkit::setIntegerValue(displayHereTextureNumber, static_cast<int>(v));
            shownView().requestRedisplay();
        };
    };
    c.action("setColorMapX:", textureValue(&NQ3DSpectrumGLView::setColor_Map_value));
    c.action("setDynamicTextureX:", textureValue(&NQ3DSpectrumGLView::setDynamic_Texture_value));
    c.action("ViewX:", [this](QObject* s) { shownView().setViewX(appkit::selectedTag(s)); });
    c.action("MoveModeX:", [this](QObject* s) { shownView().setMoveModeX(appkit::selectedTag(s)); });
    // Each of the two radios can change what the other shows: both follow the view.
    const auto showModes = [this] {
        const NQ3DSpectrumGLView& v = shownView();
        appkit::selectCellWithTag(DrawModeX, v.displayUnnMode);
        // The texture radio is moved only in draw modes 3 and above; below that it keeps its last
        // choice.
        if (v.displayUnnMode >= 3)
            appkit::selectCellWithTag(TextureModeX, v.textureMode);
    };
    c.action("DrawModeX:", [this, showModes](QObject* s) {
        shownView().setDrawModeX(appkit::selectedTag(s));
        showModes();
    });
    c.action("TextureModeX:", [this, showModes](QObject* s) {
        shownView().setTextureModeX(appkit::selectedTag(s));
        showModes();
    });
    using IntSetter = void (NQ3DSpectrumGLView::*)(int);
    const auto viewInt = [this](IntSetter apply) {
        return [this, apply](QObject* s) { (shownView().*apply)(appkit::integerValue(s)); };
    };
    c.action("imagePositionX:", viewInt(&NQ3DSpectrumGLView::setimagePositionX));
    c.action("ViewShowBrainSWX:", viewInt(&NQ3DSpectrumGLView::setViewShowBrainSWX));
    c.action("ViewShowMainX:", viewInt(&NQ3DSpectrumGLView::setViewShowMainX));
    c.action("DrawSurfaceLineX:", viewInt(&NQ3DSpectrumGLView::setDrawSurfaceLineX));
    c.action("DrawLargeGridX:", viewInt(&NQ3DSpectrumGLView::setDrawLargeGridX));
    c.action("TextureEnvX:", viewInt(&NQ3DSpectrumGLView::setTextureEnvX));
    c.action("RunTextureX:", viewInt(&NQ3DSpectrumGLView::setRunTextureX));
    c.action("RunbyBrainswX:", viewInt(&NQ3DSpectrumGLView::setRunbyBrainswX));
    c.action("AutoUpX:", [this](QObject*) { shownView().setAutoUpX(0); });
    c.action("AutoDownX:", [this](QObject*) { shownView().setAutoDownX(0); });
    c.action("AutoLeftX:", [this](QObject*) { shownView().setAutoLeftX(0); });
    c.action("AutoRightX:", [this](QObject*) { shownView().setAutoRightX(0); });
    c.action("AutoStopX:", [this](QObject* s) { AutoStopX(s); });
    c.action("ResetPositionX:", [this](QObject*) { shownView().setResetPositionX(0); });
    // A missing sender gives -1, which button ignores because it takes tags 0 to 4.
    c.action("button:", [this](QObject* s) { button(s ? s->property("tag").toInt() : -1); });
    c.action("LoadTextuerX:", [this](QObject* s) { LoadTextuerX(appkit::integerValue(s)); });
    c.action("changeBackgroundColor:", [this](QObject*) { changeBackgroundColor(); });
    c.action("sendTextStartFrequencyField:", [this](QObject* s) { sendTextStartFrequencyField(s); });
}

NQ3DSpectrumGLView& NQ3DSpectrumAppController::shownView()
{
    // Falls back to the shared view where there is no widget, as in the shared controller, so
    // callers need no null check.
    NQ3DSpectrumGLWidget* w = viewA3D != 0 ? _gl3View : _glView;
    if (w)
        return w->view();
    return NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
}

// ---- opening and closing ------------------------------------------------------------

void NQ3DSpectrumAppController::awakeFromNib()
{
    std::printf("Open3DWaterFallBS=%d\n", ++Open3DWaterFallBS);
    open_ = true;
    // The window is coming back after an image load, so it returns to the kind of view
    // LoadTextuerX saved before closing.
    if (reloadTexture.load() == 10) {
        viewA3D = viewA3DX;
        std::printf("reloadTexture==10 =%d \n", selectXCHNX.load());
    }
    std::printf("reloadTexture awakeFromNib =%d \n", reloadTexture.load());
    toggleX[11] = 1;
    // The close notification below captures this id and not the controller, since it may be
    // delivered later, when the controller has already gone.
    id_ = OpenControllers<NQ3DSpectrumAppController>::add(this);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(WaterfallBSupdateNotification, [this] { timerUpdateX(true); }, this);
    // Posted by the patch on its own thread: the window closes on the main thread.
    center.addObserver(WaterfallBSCloseWindowNotification,
                       [id = id_] { OpenControllers<NQ3DSpectrumAppController>::closeLater(id); }, this);
    // A colour kept from earlier goes into the well first, because the well's colour is handed to
    // the view further down.
    if (needUpdateColorD.load() > 0 && backgroundColorWell) {
        backgroundColorWell->setColor(bkColorD);
        needUpdateColorD = 0;
    }
    applyViewMode();
    maxImageNXopen = getMaxOpen();
    // Asks the next tick to set the image sliders' range.
    maxImageNZ = 1;
    const int config = DeviceConfig.load();
    fillPopup(popup, displayListFor(config));
    // This configuration has its live channel at item 2, so that item is chosen at once and not
    // taken from the last window.
    if (config == 0) {
        appkit::selectItemAtIndex(popup, 2);
        shownView().setDemoNumber(2);
        selectX(2);
    }
    fillSpeedPopup(popup2);
    fillViewPopup(popup3);
    if (windowColor3DDidChanged.load() && backgroundColorWell && windowColor3DRequested.isValid()) {
        backgroundColorWell->setColor(windowColor3DRequested);
        windowColor3DDidChanged = 0;
    }
    if (backgroundColorWell)
        shownView().setBackgroundColor(backgroundColorWell->color());
    else if (bkColorD.isValid())
        shownView().setBackgroundColor(bkColorD);
    if (config == 0) {
        selectX(2);
    } else {
        for (QAbstractButton* b : showButtons)
            showIfThere(reinterpret_cast<QWidget*>(b), false);
        showIfThere(reinterpret_cast<QWidget*>(setshowBSinfoBox), false);
    }
    // Configuration 1 shows the first angle slider, 2 the first and third, and 3 shows all three;
    // 0 hides them.
    if (config >= 0 && config <= 3) {
        showIfThere(reinterpret_cast<QWidget*>(setViewAngleXX), config >= 1);
        showIfThere(reinterpret_cast<QWidget*>(setViewAngleXX1), config == 3);
        showIfThere(reinterpret_cast<QWidget*>(setViewAngleXX2), config >= 2);
    }
    shownView().setupDrawText();
    if (myParentWindow) {
        delegate_ = new ControllerWindowEvents(this);
        delegate_->watchWindow(myParentWindow);
    }
    showTheWindow(myParentWindow);
    // The frame left by setWframe is used once, after the window has been shown, and the flag is
    // cleared so later windows keep their own place.
    if (setWframeCotrol3D.load() && myParentWindow) {
        appkit::setFrame(myParentWindow, NQ3DSpectrumX);
        setWframeCotrol3D = 0;
    }
    appkit::setWindowAlpha(myParentWindow, W3DAlphaValue);
    ShowWindow3DWaterFallBS = 1;
    if (showFFTPanelFront.load() != 0)
        appkit::setStatusLevel(myParentWindow, true);
    // The ten notifications share one handler shape; s is captured by value, and a window reacts
    // only if its popup shows that source.
    for (int s = 0; s < 10; ++s)
        center.addObserver(kBrainNoteSelections[s], [this, s] {
            if (appkit::indexOfSelectedItem(popup) == s + 2)
                setAllBSButton(s);
        }, this);
    // Just the first open window adopts the display, view kind and opacity held in the globals.
    if (Open3DWaterFallBS.load() <= 1) {
        const int d = selectXCHNX.load();
        shownView().setDemoNumber(d);
        alphaZ = selectBXCHNX;
        selectX(d);
        std::printf("popup selectItemAtIndex %d\n", d);
        // Item 1 brings up the second view and items above 1 set the opacity, so both calls may be
        // needed, with the popup ending on the opacity choice.
        if (viewA3DXX.load() != 0)
            selectX3(1);
        if (alphaZ > 1)
            selectX3(alphaZ);
        setBSButtonFromBSarray();
        appkit::setIntegerValue(setFFT512Band, fftp512Band.load());
    }
    if (reloadTexture.load() > 9) {
        NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setDrawModeX(4);
        std::printf("reloadTexture setDrawModeX 4\n");
        appkit::selectCellWithTag(DrawModeX, 4);
        appkit::selectCellWithTag(TextureModeX, 2);
        NQ3DSpectrumGLWidget* w = viewA3DX.load() != 0 ? _gl3View : _glView;
        if (w)
            w->view().setTextureModeX(2);
        for (NQ3DSpectrumGLWidget* v : {_glView, _gl3View})
            if (v)
                v->view().keepSpriteImages = true;
        // Leaves the rest to the next tick, which sets the modes again on the shared view.
        reloadTexture = 2;
    }
    center.addObserver("setMovieSpeedNotification", [this] { setSpeedPopupMenu(tlongE.load()); }, this);
    std::fflush(stdout);
}

void NQ3DSpectrumAppController::applyViewMode()
{
    showIfThere(_gl3View, viewA3D != 0);
    showIfThere(_glView, viewA3D == 0);
}

void NQ3DSpectrumAppController::showTheWindow(QWidget* window)
{
    appkit::showWindow(window);
    // Read after showing, so the stored bounds are those of the window in place.
    if (window)
        boundsWaterFallBS = appkit::frameOf(window);
}

void NQ3DSpectrumAppController::closeXWindow()
{
    if (myParentWindow)
        myParentWindow->close();
    std::printf("closeTheWindow\n");
}

void NQ3DSpectrumAppController::windowWillClose()
{
    // A second close event must not lower the window count twice.
    if (!open_)
        return;
    open_ = false;
    const int left = --Open3DWaterFallBS;
    // Another open window keeps the evaluation with the windows.
    ShowWindow3DWaterFallBS = left > 0 ? 1 : 0;
    std::printf("Open3DWaterFallBS=%d\n", left);
    // Switches back to the normal view while viewA3D still tells which one is shown, so the shared
    // view is told as well.
    if (viewA3D != 0)
        selectX3(0);
    std::printf("dealloc\n");
    std::fflush(stdout);
    viewA3D = 0;
    AlphaAnime3D = 0;
    stopObserving();
}

// Runs at closing and again from the destructor. Clearing id_ keeps the second run from removing
// the entry twice.
void NQ3DSpectrumAppController::stopObserving()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    if (id_)
        OpenControllers<NQ3DSpectrumAppController>::remove(id_);
    id_ = 0;
    // A closed window's timer stops, while the shared controller keeps ticking and can take
    // requests with no window open.
    if (timer && open_ == false && this != &sharedNQ3DSpectrumAppController()) {
        timer->stop();
    }
}

void NQ3DSpectrumAppController::windowDidMove()
{
    if (myParentWindow)
        boundsWaterFallBS = appkit::frameOf(myParentWindow);
}

void NQ3DSpectrumAppController::windowDidResize()
{
    windowDidMove();
    // The window's delegate passes the resize on to its drawers.
    if (drawers_)
        drawers_->windowDidResize();
}

// Nothing moves now: the frame waits for the next window's awakeFromNib.
void NQ3DSpectrumAppController::setWframe(const appkit::Rect& r)
{
    std::printf("setWframe\n");
    NQ3DSpectrumX = r;
    setWframeCotrol3D = 1;
}

void NQ3DSpectrumAppController::setWindowColorValue(const QColor& c)
{
    // Stored for the tick, which sets the well and the view on its own thread. An invalid colour
    // is dropped there.
    windowColor3DRequested = c;
    windowColor3DChangedX = 1;
    setDemoNumber3DCCount = 3;
}

void NQ3DSpectrumAppController::setBackgroundColorWellA(const QColor& c)
{
    if (backgroundColorWell)
        backgroundColorWell->setColor(c);
    // Kept beyond this window, so one opened later starts with the same colour.
    bkColorD = c;
    needUpdateColorD = 1;
}

void NQ3DSpectrumAppController::setDemoNumberAto3DBSC(int n)
{
    // The display does not change here; the number waits, with its count, for timerUpdateX.
    setDemoNumber3DBSCA = n;
    setDemoNumber3DBSACount = 5;
}

void NQ3DSpectrumAppController::setDemoNumberBto3DBSC(int n)
{
    setDemoNumber3DBSCB = n;
    setDemoNumber3DBSBCount = 5;
}

// ---- tick -------------------------------------------------------------------------------

void NQ3DSpectrumAppController::followOverlayFace()
{
    NQ3DSpectrumGLWidget* w = viewA3D != 0 ? _gl3View : _glView;
    if (!myParentWindow || !w || w->height() <= 0)
        return;
    const auto& overlays = w->view().overlays;
    // Identifies what the minimum size was last worked out for: the overlay set, or this
    // controller when there is none. The layout work below is thus skipped until that changes.
    const void* face = overlays ? static_cast<const void*>(overlays.get()) : static_cast<const void*>(this);
    if (face == leastFor_)
        return;
    // The nib's own minimum is saved before the first change, so later results are measured
    // against it and don't build on each other.
    if (nibLeast_.isEmpty())
        nibLeast_ = myParentWindow->minimumSize();
    const QSize view = overlays ? overlays->leastSwitchView() : NQ3DSpectrumOverlays().leastSwitchView();
    // What the window needs around the view. A 900 by 700 window with an 800 by 600 view adds 100
    // each way, so a least view of 500 by 300 asks for a window of 600 by 400.
    const QSize around = myParentWindow->size() - w->size();
    myParentWindow->setMinimumSize(nibLeast_.expandedTo(view + around));
    leastFor_ = face;
}

void NQ3DSpectrumAppController::timerUpdateX(bool whole)
{
    followOverlayFace();
    // animationDue stands first so that its clock also moves on when the whole flag forces a step.
    const bool animate = animationDue() || whole;
    if (animate)
        stepAlphaAnimation(AlphaAnime3D, myParentWindow, W3DAlphaValue, delta3D);
    applyRequest(windowColor3DNOX, setDemoNumber3DBSCA, setDemoNumber3DBSCADidChanged, setDemoNumber3DBSACount,
                 [this](int n) { setDemoNumberA(n); });
    applyRequest(windowColor3DNOX, setDemoNumber3DBSCB, setDemoNumber3DBSCBDidChanged, setDemoNumber3DBSBCount,
                 [this](int n) { setDemoNumberB(n); });
    // A colour request has no display number, so a local zero fills that argument and the callback
    // ignores its parameter.
    std::atomic<int> noValue{0};
    applyRequest(windowColor3DNOX, noValue, windowColor3DChangedX, setDemoNumber3DCCount, [this](int) {
        if (backgroundColorWell && windowColor3DRequested.isValid()) {
            backgroundColorWell->setColor(windowColor3DRequested);
            shownView().setBackgroundColor(windowColor3DRequested);
        }
    });
    windowColor3DNOX = 0;
    // Done here once, after awakeFromNib or setGetMaxOpen has read the number of images.
    if (maxImageNZ) {
        setMaxTextuerSlider(maxImageNXopen);
        std::printf("setMaxTextuerSlider=%d \n", maxImageNXopen);
        maxImageNZ = 0;
    }
    if (reloadTexture.load() == 2) {
        NQ3DSpectrumGLView& shared = NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
        // Going through mode 3 makes the call with 2 a real change even if 2 was already set.
        shared.setTextureModeX(3);
        shared.setTextureModeX(2);
        shared.setDrawModeX(4);
        std::printf("reloadTexture timerUpdate=%d \n", reloadTexture.load());
        reloadTexture = 0;
    }
    timerStamp(ploop.load());
    appkit::setIntegerValue(displayHereFFTpoint, fftp.load());
    appkit::setIntegerValue(displayHereSampleSpeed, SampleSpeed.load());
    // The wave counter is shared by the open windows, so 60 with two windows is shown as 30.000.
    const int open = Open3DWaterFallBS.load();
    if (open > 0)
        appkit::setStringValue(displayHereFPS,
                               QString::number(static_cast<float>(FPSXXnewwave.load()) / static_cast<float>(open), 'f', 3));
    // The width of one bin in Hz: a rate of 120 with 256 points shows 0.469.
    const int points = fftp.load();
    if (points > 0)
        appkit::setStringValue(displayHereFez,
                               QString::number(static_cast<float>(SampleSpeed.load()) / static_cast<float>(points), 'f', 3));
    // No redraw is asked for here while data is being saved.
    if (startToSaveData.load() == 0)
        shownView().requestRedisplay();
    // The colour values are global, so they move only on the shared animation beat; otherwise two
    // windows would run them at double speed.
    if (!animate)
        return;
    static constexpr ColorAnimation kOffset{1.0f, 2.0f, 0.0f, 0.0f, 50.0f, 100.0f};
    stepColorAnimation(kColorGainAnimation, setColorGainBSMixAnimationX, ColorGainBSMixSliderX, ColorGainBSMixSliderXUp);
    stepColorAnimation(kOffset, setColorOffsetBSMixAnimationX, ColorOffsetBSMixSliderX, ColorOffsetBSMixSliderXUp);
}

void NQ3DSpectrumAppController::setDemoNumberA(int n)
{
    selectX(n);
    setDemoNumber3DBSCADidChanged = 1;
}

void NQ3DSpectrumAppController::setDemoNumberB(int n)
{
    selectX3(n);
    setDemoNumber3DBSCBDidChanged = 1;
}

void NQ3DSpectrumAppController::setMaxTextuerSlider(int n)
{
    std::printf("setMaxTextuerSlider 2 =%d \n", n);
    // Fewer than two images leave nothing to choose: the sliders hide.
    if (n <= 1) {
        if (setColorMapXX) setColorMapXX->setMaximum(1);
        if (setDynamicTextureXX) setDynamicTextureXX->setMaximum(1);
        showIfThere(reinterpret_cast<QWidget*>(setColorMapXX), false);
        showIfThere(reinterpret_cast<QWidget*>(setDynamicTextureXX), false);
        return;
    }
    for (QAbstractSlider* s : {setColorMapXX, setDynamicTextureXX}) {
        if (!s)
            continue;
        // Image numbers start at 1: with 12 images both sliders run from 1 to 12 and the field
        // shows 12.
        s->setRange(1, n);
        s->show();
    }
    appkit::setIntegerValue(displayHereTextureNumber, n);
}

void NQ3DSpectrumAppController::setGetMaxOpen()
{
    maxImageNXopen = getMaxOpen();
    maxImageNZ = 1;
    std::printf("setGetMaxOpen=%d \n", maxImageNXopen);
}

void NQ3DSpectrumAppController::timerStamp(int n)
{
    // The clock divides samples by the rate, so the rate is kept at 1 or more.
    char buf[64];
    appkit::setStringValue(displayHereploop,
                           QString::fromLatin1(clockText(n, std::max(1, SampleSpeed.load()), buf, sizeof buf)));
}

void NQ3DSpectrumAppController::setPloopFieldBackground(const QColor& c)
{
    if (!c.isValid())
        return;
    // Reaches the registered controllers, not just this one, so the field changes in the other
    // open windows too.
    OpenControllers<NQ3DSpectrumAppController>::forEach([&c](NQ3DSpectrumAppController& w) {
        if (!w.displayHereploop)
            return;
        QPalette p = w.displayHereploop->palette();
        p.setColor(w.displayHereploop->backgroundRole(), c);
        w.displayHereploop->setPalette(p);
        // Without this Qt may leave the label's background unpainted and the new palette colour
        // unseen.
        w.displayHereploop->setAutoFillBackground(true);
    });
}

// ---- controls ---------------------------------------------------------------------------

void NQ3DSpectrumAppController::select(QObject* sender)
{
    const int n = appkit::indexOfSelectedItem(sender);
    // An empty popup or one with no choice gives a negative index and changes nothing.
    if (n < 0)
        return;
    popupselectX = n;
    // Set before setBSButtonFromBSarray, which reads the display number from this global and not
    // from a parameter.
    selectXCHNX = n;
    shownView().setDemoNumber(n);
    setBSButtonFromBSarray();
    selectX(n);
}

void NQ3DSpectrumAppController::selectX(int n)
{
    if (n < 0 || n > 13)
        return;
    selectXCHNX = n;
    appkit::selectItemAtIndex(popup, n);
    popupselectX = n;
    // Single displays have a switch record of their own, so their boxes appear; toggle box 11 is
    // for combined displays and takes the opposite state.
    const bool single = n >= 2 && n <= 11;
    for (QAbstractButton* b : showButtons)
        showIfThere(reinterpret_cast<QWidget*>(b), single);
    showIfThere(reinterpret_cast<QWidget*>(setshowBSinfoBox), single);
    showIfThere(reinterpret_cast<QWidget*>(toggleBoxes[11]), !single);
    // A combined display's boxes show the toggles its scene draws (displays 12
    // and 13 read row 0, as for their planes), not the nib's blank ones: a box
    // ticked on and off again then leaves the display as it was.
    if (!single)
        setshowDisplayall(n <= 11 ? n : 0);
    shownView().requestRedisplay();
}

void NQ3DSpectrumAppController::setBSButtonFromBSarray()
{
    // Display 2 uses record 0 and display 11 record 9. Combined displays have no record and leave
    // the boxes alone.
    const int s = selectXCHNX.load() - 2;
    if (s < 0 || s > 9)
        return;
    for (int k = 1; k <= 8; ++k)
        setshowBS(k, brainSWX[s].show(k));
    setshowDisplayall(s);
}

void NQ3DSpectrumAppController::setBSButton()
{
    std::printf("[popup indexOfSelectedItem] %d\n", appkit::indexOfSelectedItem(popup));
    std::printf("popupselectX %d\n", popupselectX);
    const int s = popupselectX >= 2 && popupselectX <= 11 ? popupselectX - 2 : 0;
    for (int k = 1; k <= 8; ++k)
        brainSWX[s].setShow(k, setshowBSX[static_cast<size_t>(k)] != 0 ? 1 : 0);
}

void NQ3DSpectrumAppController::setshowDisplayall(int r)
{
    if (r < 0 || r > 11)
        return;
    // Goes through showToggle, so filling the boxes from the table does not send the values back
    // to the view as new settings.
    for (int t = 0; t < 12; ++t)
        showToggle(t, displayModeX[r][t].load());
}

void NQ3DSpectrumAppController::setAllBSButton(int s)
{
    if (s < 0 || s > 9)
        return;
    // The record is written first and then the boxes, so both hold 1 whatever they held before.
    for (int k = 1; k <= 8; ++k)
        brainSWX[s].setShow(k, 1);
    setshowBSall(1);
    setshowDisplayall(s);
}

void NQ3DSpectrumAppController::setshowBSall(int v)
{
    const int n = appkit::indexOfSelectedItem(popup);
    appkit::setIntegerValue(showButtons[0], v);
    setshowBSX[0] = v;
    // Only a single-source display has a record of its own to write.
    if (n >= 2 && n <= 11)
        for (int k = 1; k <= 8; ++k)
            brainSWX[n - 2].setShow(k, v);
    // Runs for combined displays too: the boxes and the view change even where no record was
    // written.
    for (int k = 1; k <= 8; ++k)
        setshowBS(k, v);
}

void NQ3DSpectrumAppController::setshowBS(int k, int v)
{
    if (k < 1 || k > 8)
        return;
    appkit::setIntegerValue(showButtons[static_cast<size_t>(k)], v);
    setshowBSX[static_cast<size_t>(k)] = v;
    // Boxes count from 1 and the view's switches from 0.
    shownView().setVELMchBS(k - 1, v);
}

void NQ3DSpectrumAppController::setshowBSinfo(int v)
{
    appkit::setIntegerValue(setshowBSinfoBox, v);
    shownView().setBSinfo(v);
}

void NQ3DSpectrumAppController::showToggle(int t, int v)
{
    if (t < 0 || t > 11)
        return;
    appkit::setIntegerValue(toggleBoxes[static_cast<size_t>(t)], v);
    // Stops at the box and the local copy, unlike setToggle, which also passes the value to the
    // view.
    toggleX[static_cast<size_t>(t)] = v;
    if (t == 0)
        shownView().requestRedisplay();
}

void NQ3DSpectrumAppController::setToggle(int t, int v)
{
    if (t < 0 || t > 11)
        return;
    appkit::setIntegerValue(toggleBoxes[static_cast<size_t>(t)], v);
    toggleX[static_cast<size_t>(t)] = v;
    // A toggle made by the user goes through to the view, which showToggle leaves out.
    shownView().didplayMode(t, v);
    if (t == 0)
        shownView().requestRedisplay();
}

void NQ3DSpectrumAppController::select2(QObject* sender)
{
    const int n = appkit::indexOfSelectedItem(sender);
    shownView().setDemoNumber2(n);
    shownView().requestRedisplay();
    appkit::selectItemAtIndex(popup2, n);
}

void NQ3DSpectrumAppController::setSpeedPopupMenu(int item)
{
    appkit::selectItemAtIndex(popup2, item);
    std::printf("setSpeedPopupMenu 3D = %dmenuN\n", item);
}

void NQ3DSpectrumAppController::select3(QObject* sender)
{
    popup3selectX = appkit::indexOfSelectedItem(sender);
    selectX3(popup3selectX);
}

void NQ3DSpectrumAppController::selectX3(int n)
{
    // One popup holds two kinds of choice: 0 and 1 pick the view, 2 to 6 a fixed opacity, and 7 to
    // 10 the opacity animations 1 to 4.
    selectX3CHNX = n;
    // The opacity choice is remembered apart from the view choice, so a first window opened later
    // can restore both.
    if (n > 1)
        selectBXCHNX = n;
    appkit::selectItemAtIndex(popup3, n);
    if (n == 0 || n == 1) {
        // The view taking over draws in the modes the radios show.
        if (n != viewA3D && _glView && _gl3View) {
            // Taken before viewA3D changes, as shownView would otherwise already return the view
            // taking over.
            NQ3DSpectrumGLView& from = shownView();
            (n != 0 ? _gl3View : _glView)->view().takeDrawModes(from);
        }
        viewA3D = n;
        setViewMode(n);
        NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setviewA3D(n);
    } else if (n >= 2 && n <= 6) {
        // A running animation is stopped first, or its next step would overwrite the fixed value.
        // Item 4, for example, gives 0.6.
        AlphaAnime3D = 0;
        static const float kAlpha[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
        appkit::setWindowAlpha(myParentWindow, kAlpha[n - 2]);
    } else if (n >= 7 && n <= 10) {
        AlphaAnime3D = n - 6;
    } else {
        std::fprintf(stderr, "Invalid item\n");
    }
    applyViewMode();
    // The view may just have changed, so it is given the background here and the display below.
    if (backgroundColorWell)
        shownView().setBackgroundColor(backgroundColorWell->color());
    // The shared controller has no window and so no choice of its own: it
    // keeps the one chosen last. Its stale 0 would undo a window's pick when
    // it applies a pending view request late, as a busy machine's ticks do.
    const int channel = myParentWindow ? popupselectX : selectXCHNX.load();
    shownView().setDemoNumber(channel);
    selectX(channel);
}

void NQ3DSpectrumAppController::AutoStopX(QObject* sender)
{
    shownView().setAutoStopX(appkit::integerValue(sender));
    if (setRotateSpeedUpXX) setRotateSpeedUpXX->setValue(0);
    // Rest is 10 on the down and left sliders, because their handlers pass 10 minus the value; the
    // up and right sliders rest at 0.
    if (setRotateSpeedDownXX) setRotateSpeedDownXX->setValue(10);
    if (setRotateSpeedLeftXX) setRotateSpeedLeftXX->setValue(10);
    if (setRotateSpeedRightXX) setRotateSpeedRightXX->setValue(0);
    shownView().requestRedisplay();
}

void NQ3DSpectrumAppController::button(int tag)
{
    if (tag >= 0 && tag <= 4)
        shownView().setResetPositionX(tag);
}

bool NQ3DSpectrumAppController::LoadTextuerX(int v)
{
    MaxTextureDN = 1;
    LoadTextuerF = 1;
    // Colour and view kind are saved before closing, since windowWillClose sets viewA3D back to 0.
    if (backgroundColorWell)
        setBackgroundColorWellA(backgroundColorWell->color());
    viewA3DX = viewA3D;
    closeXWindow();
    // Set after closing, so the window that opens next is the one that finds it.
    reloadTexture = 10;
    NQ3DSpectrumGLView& normal = _glView ? _glView->view() : NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView();
    if (normal.setLoadTextuerX(v))
        return true;
    // No media browser: nothing will reopen the window with images.
    reloadTexture = 0;
    LoadTextuerF = 0;
    return false;
}

void NQ3DSpectrumAppController::playTsound()
{
    // The desktop's alert sound stands for the short system sound.
    appkit::beep();
}

void NQ3DSpectrumAppController::changeBackgroundColor()
{
    if (backgroundColorWell)
        shownView().setBackgroundColor(backgroundColorWell->color());
    shownView().requestRedisplay();
    windowColor3DNOX = 0;
}

void NQ3DSpectrumAppController::sendTextStartFrequencyField(QObject* sender)
{
    float v = appkit::floatValue(sender);
    // A NaN is the one value unequal to itself. It must be caught here, as clamping would let it
    // through to the conversion to int.
    if (!(v == v))
        v = 0;
    const StartBin b = startFrequencyBin(v, fftp.load(), SampleSpeed.load());
    shownView().StartFrequecy(b.bin);
    // Writes back the frequency really used, so an entry beyond the limit is seen to be lowered.
    appkit::setIntegerValue(StartFrequencyField, b.shownHz);
}

} // namespace studio
