/*
 * Runs the waterfall window: it binds the window file's controls to handlers, passes their choices
 * to the view on show and refreshes the readouts on a 33 ms timer. An instance without a window is
 * the shared one; it also steps the process-wide colour animations. Other code leaves display,
 * view and colour requests in process-wide variables, and timerUpdateX applies them on the main
 * thread's tick. awakeFromNib counts the window in, registers its observers and restores the last
 * state. windowWillClose undoes this once, and stopObserving must run before the controller goes.
 */
#include "studio/waterfall/NQ2DSpectrumAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/ChannelAnalysis.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/ClockText.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumController.h"
#include "studio/waterfall/WaterfallControllerParts.h"
#include "studio/waterfall/WindowAnimations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// The fields under the view stand in the window file's two rows. Where the
// window is narrower than those (its least width, which the 1024 x 768
// screen layout gives it), each row's right part, from `tails` on, moves
// down: the second row's to the start of a third, the first row's into the
// place that leaves on the second.
class InfoStripRows : public QObject {
public:
    // The strip is the parent, so Qt deletes this object together with it.
    InfoStripRows(QWidget* strip, const char* firstTail, const char* secondTail) : QObject(strip), strip_(strip)
    {
        const auto* a = strip->findChild<QWidget*>(firstTail);
        const auto* b = strip->findChild<QWidget*>(secondTail);
        // Without both tail widgets there is nothing to split the rows by, so no filter is
        // installed and the strip keeps the file's layout.
        if (!a || !b)
            return;
        firstTail_ = a->geometry().topLeft();
        secondTail_ = b->geometry().topLeft();
        for (QWidget* w : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The geometries of the window file are kept, so that arrange starts from them each
            // time and repeated resizing does not add up shifts.
            places_.emplace_back(w, w->geometry());
            // QRect::right() is x + width - 1, hence the added 1 for the true right edge.
            wide_ = std::max(wide_, w->geometry().right() + 1);
            left_ = std::min(left_, w->geometry().x());
            // The largest drop below the first row's tail is taken as the distance between rows,
            // and a third row is placed by the same distance.
            rowStep_ = std::max(rowStep_, w->geometry().y() - firstTail_.y());
        }
        height_ = strip->minimumHeight();
        strip->installEventFilter(this);
        arrange();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            arrange();
        // Returning false lets the strip handle the event itself as well.
        return false;
    }

private:
    void arrange()
    {
        // The 4 pixels are a margin at the right: with fields reaching to 900, the strip counts as
        // narrow below 904.
        const bool narrow = strip_->width() < wide_ + 4;
        for (const auto& [w, place] : places_) {
            QRect at = place;
            // With the leftmost field at 10 and the second tail at 400, a field at 450 moves to
            // 60, one row down. Fields keep their spacing because the whole tail moves by one
            // offset.
            if (narrow && place.y() == secondTail_.y() && place.x() >= secondTail_.x())
                at.translate(left_ - secondTail_.x(), rowStep_);
            else if (narrow && place.y() == firstTail_.y() && place.x() >= firstTail_.x())
                at.translate(secondTail_.x() - firstTail_.x(), rowStep_);
            w->setGeometry(at);
        }
        // Changing the height can bring another resize event. The arrangement depends on the width
        // alone, so the second pass gives the same result and the sequence ends.
        strip_->setFixedHeight(narrow ? height_ + rowStep_ : height_);
    }

    QWidget* strip_;
    std::vector<std::pair<QWidget*, QRect>> places_;
    QPoint firstTail_, secondTail_;
    // left_ starts far beyond any screen position so that the first field's x replaces it.
    int wide_ = 0, left_ = 1 << 20, rowStep_ = 0, height_ = 0;
};

} // namespace
using platform::foundation::NotificationCenter;

// Number of open waterfall windows. awakeFromNib raises it and windowWillClose lowers it; it
// decides who restores the last state and divides the frame rate shown.
std::atomic<int> Open3DWaterFall{0};
std::atomic<int> ShowWindow3DWaterFall{0};
std::atomic<int> showNQ2DSpectrumFront{0};
// The last display and the last view item above 1, kept outside the controllers so that the next
// first window can take them back.
std::atomic<int> selectXCHNXY{0}, selectBXCHNXY{0};
std::atomic<float> W2DAlphaValue{1.0f};
float delta2D = 0.01f;
std::atomic<int> viewA2DX{0};
appkit::Rect NQ2DSpectrumX;
// Set together with NQ2DSpectrumX by setWframe, and cleared by the window that takes the frame.
std::atomic<int> setWframeCotrol2D{0};
appkit::Rect boundsWaterFall;
QColor bkColorC;
std::atomic<int> needUpdateColorC{0};
std::atomic<int> windowColor2DDidChanged{0};
std::atomic<int> windowColor2DChangedX{0}, setDemoNumber2DCCount{3};
std::atomic<int> setDemoNumber3DCA{0}, setDemoNumber3DCADidChanged{0}, setDemoNumber3DACount{3};
std::atomic<int> setDemoNumber3DCB{0}, setDemoNumber3DCBDidChanged{0}, setDemoNumber3DBCount{3};
std::atomic<int> windowColor2DNOX{0};
std::atomic<int> ColorGainSliderXUp{1}, ColorOffsetSliderXUp{1};
// The order is that of columns 0 to 9 of displayMode2DX and of toggleBoxes. The names also form
// the outlet and action names, so they must match the window file.
const char* const kWaterfallToggleNames[10] = {"Frequencyline", "Frequencylaval", "Timeline",
                                               "TransparentTimeline", "Timelaval", "Timesphere",
                                               "Powerflatmark5", "Powerflatmark10", "PowerPeakflat",
                                               "Powerlabel"};
int waterfallToggleX[10] = {};

namespace {

// The offset runs by 2 up to 50 or 100 and back to 0.
constexpr ColorAnimation kOffsetAnimation{2.0f, 2.0f, 0.0f, 0.0f, 50.0f, 100.0f};

QString fixed3(double v) { return QString::number(v, 'f', 3); }

} // namespace

QString waterfallTimeText(long p, int rate)
{
    char buf[64];
    // fromLatin1 copies the text, so the result does not depend on the local buffer.
    return QString::fromLatin1(clockText(p, rate, buf, sizeof buf));
}

QStringList waterfallDisplayListFor(int deviceConfig)
{
    // The position in the list is the display number given to select, so the dash entries hold
    // places: with configuration 2, Coherence has to stay at index 6.
    switch (deviceConfig) {
    case 0: return {"-", "--", "CH 1", "---", "CH 1 Play only", "---", "---", "---"};
    case 1:
        return {"LR Brain", "LR Brain Play only", "CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only",
                "Coherence", "Coherence Play only"};
    case 2: return {"LR Brain", "-", "CH 1", "CH 2", "CH 3", "--", "Coherence", "---"};
    default:
        return {"1 LR Brain (CH 1 & CH 2)", "2 LR Brain (CH 3 & CH 4)", "CH 1", "CH 2", "CH 3", "CH 4",
                "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3", "Coherence CH 2 & CH 4",
                "Coherence CH 1 & CH 4", "Coherence CH 2 & CH 3"};
    }
}

StartBin waterfallStartBin(float f, int fftp, int sampleSpeed)
{
    // Bins per Hz in double precision: the highest start at 256 points and
    // 120/s (bin 64) shows as 30 Hz, not 29.
    const double q = static_cast<double>(fftp / 128) / (static_cast<double>(std::max(sampleSpeed, 1)) / 128.0);
    // With 1024 points at 128/s there are 8 bins per Hz: 10 Hz gives bin 80, while 100 Hz would
    // give 800 and is cut to 448, shown as 56 Hz.
    double v = std::clamp(static_cast<double>(f), 0.0, 1000.0);
    int bin = static_cast<int>(v * q);
    // The view needs 64 bins from the start on, and half the FFT length is usable, so the last
    // start lies 64 below that half. For short FFTs the limit is 0.
    const int limit = std::max(0, fftp / 2 - 64);
    if (bin > limit) {
        bin = limit;
        // This division is safe from a zero q: below 128 points q is 0, but then bin is 0 as well
        // and never exceeds the limit.
        v = static_cast<double>(bin) / q;
    }
    return {bin, static_cast<int>(v)};
}

NQ2DSpectrumAppController::NQ2DSpectrumAppController(QObject* parent) : QObject(parent)
{
    // A timer needs the application's thread; an instance made elsewhere
    // (tests, workers) runs no tick.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The timer is created but not started. The shared instance starts it on creation, a
        // window's controller at the end of awakeFromNib.
        timer = new QTimer(this);
        timer->setInterval(33);
        connect(timer, &QTimer::timeout, this, [this] { timerUpdateX(); });
    }
}

NQ2DSpectrumAppController::~NQ2DSpectrumAppController() { stopObserving(); }

NQ2DSpectrumAppController& NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController()
{
    // The lambda runs once, on the first call, so the timer is started a single time.
    static NQ2DSpectrumAppController* shared = [] {
        auto* c = new NQ2DSpectrumAppController(); // lives for the process
        if (c->timer)
            c->timer->start();
        return c;
    }();
    return *shared;
}

// An instance whose window outlet was never connected counts as the shared one.
bool NQ2DSpectrumAppController::isShared() const { return !myParentWindow; }

void NQ2DSpectrumAppController::registerNibClasses()
{
    // The names are those the window file uses for its classes, and they have to be registered
    // before loadNibNamed builds the window.
    appkit::registerNibClass<NQ2DSpectrumGLView>("NQ2DSpectrumGLView");
    appkit::registerNibClass("NQ2DSpectrumAppController",
                             [](QWidget* parent) -> QObject* { return new NQ2DSpectrumAppController(parent); });
    appkit::registerNibClass<appkit::ColorWell>("ColorWell");
    appkit::registerNibClass("NQ2DSpectrumController",
                             [](QWidget* parent) -> QObject* { return new NQ2DSpectrumController(parent); });
}

QWidget* NQ2DSpectrumAppController::openWindow(appkit::NibObject* owner)
{
    registerNibClasses();
    QWidget* w = appkit::loadNibNamed(QStringLiteral("NQ2DSpectrum"), owner);
    // awakeFromNib shows the window too, so it is shown here only if it is not yet visible. A
    // failed load returns null.
    if (w && !w->isVisible())
        appkit::showWindow(w);
    return w;
}

void NQ2DSpectrumAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("myParentWindow", myParentWindow);
    c.outlet("NQ2DSpectrumController", drawers);
    c.outlet("_glView", _glView);
    c.outlet("_gl2View", _gl2View);
    c.outlet("popup", popup);
    c.outlet("popup2", popup2);
    c.outlet("popup3", popup3);
    c.outlet("DrawModeX", DrawModeX);
    c.outlet("TextureModeX", TextureModeX);
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("infoStrip", infoStrip);
    c.outlet("displayHereploop", displayHereploop);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("displayHereFez", displayHereFez);
    c.outlet("displayHereFFTpoint", displayHereFFTpoint);
    c.outlet("displayHereSampleSpeed", displayHereSampleSpeed);
    c.outlet("displayHerepeakLV", displayHerepeakLV);
    c.outlet("displayHerepeakLF", displayHerepeakLF);
    c.outlet("displayHerepeakRV", displayHerepeakRV);
    c.outlet("displayHerepeakRF", displayHerepeakRF);
    c.outlet("peakLText", peakLText);
    c.outlet("microVLText", microVLText);
    c.outlet("HzLText", HzLText);
    c.outlet("peakRText", peakRText);
    c.outlet("microVRText", microVRText);
    c.outlet("HzRText", HzRText);
    c.outlet("StartFrequencyField", StartFrequencyField);
    c.outlet("setCoherenceHigh", setCoherenceHighBox);
    c.outlet("setFFT512Band", setFFT512Band);
    c.action("select:", [this](QObject*) {
        // The A request's flag and count are handed to dropRequest before the user's own choice is
        // applied.
        dropRequest(setDemoNumber3DCADidChanged, setDemoNumber3DACount);
        select(appkit::indexOfSelectedItem(popup));
    });
    c.action("select2:", [this](QObject*) { select2(appkit::indexOfSelectedItem(popup2)); });
    c.action("select3:", [this](QObject*) {
        dropRequest(setDemoNumber3DCBDidChanged, setDemoNumber3DBCount);
        selectX3(appkit::indexOfSelectedItem(popup3));
    });
    c.action("CoherenceHigh:", [this](QObject* s) { setCoherenceHigh(appkit::integerValue(s)); });
    for (int t = 0; t < 10; ++t) {
        // For t = 0 this binds the outlet setFrequencyline and the action Frequencyline:. The
        // lambda copies t, because the loop variable is gone when the action runs.
        c.outlet(QStringLiteral("set") + kWaterfallToggleNames[t], toggleBoxes[t]);
        c.action(QString(kWaterfallToggleNames[t]) + ":", [this, t](QObject* s) { setToggle(t, appkit::integerValue(s)); });
    }
    c.action("sendTextStartFrequencyField:", [this](QObject*) { sendTextStartFrequencyField(); });
    c.action("changeBackgroundColor:", [this](QObject*) { changeBackgroundColor(); });
    // A call without a sender is passed on as tag -1.
    c.action("button:", [this](QObject* s) { button(s ? s->property("tag").toInt() : -1); });
    // The view options act on the shown view.
    const auto option = [this](void (*apply)(NQ2DSpectrumGLView&, QObject*)) {
        // The view is looked up when the action fires, not when it is bound, so the option reaches
        // whichever view is on show by then. apply is copied because it is a parameter of the
        // outer lambda, which has returned by that time.
        return [this, apply](QObject* s) {
            if (NQ2DSpectrumGLView* v = shownView()) {
                apply(*v, s);
                v->update();
            }
        };
    };
    c.action("ViewShowBrainSWX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.drawSW = appkit::integerValue(s); }));
    // A colour choice also sets smooth shading: the draw radio follows the view.
    const auto showModes = [this] {
        if (const NQ2DSpectrumGLView* v = shownView()) {
            appkit::selectCellWithTag(DrawModeX, v->displayUnnMode);
            appkit::selectCellWithTag(TextureModeX, v->textureMode);
        }
    };
    c.action("DrawModeX:", [this, showModes](QObject* s) {
        if (NQ2DSpectrumGLView* v = shownView()) {
            v->setDrawModeX(appkit::selectedTag(s));
            v->update();
        }
        // The radios are set after the view has taken the mode, since the view may have changed
        // the other mode along with it.
        showModes();
    });
    c.action("DrawLargeGridX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.setDrawLargeGridX(appkit::integerValue(s)); }));
    c.action("DrawSurfaceLineX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.setDrawSurfaceLineX(appkit::integerValue(s)); }));
    c.action("TextureModeX:", [this, showModes](QObject* s) {
        if (NQ2DSpectrumGLView* v = shownView()) {
            v->setTextureModeX(appkit::selectedTag(s));
            v->update();
        }
        showModes();
    });
    c.action("setPColorX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.PColor_value = appkit::floatValue(s); }));
    c.action("setFColorX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.FColor_value = appkit::floatValue(s); }));
    c.action("RunTextureX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.RunTextureX = appkit::integerValue(s); }));
    c.action("RunbyBrainswX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.RunbyBrainswX = appkit::integerValue(s); }));
    c.action("ResetPositionX:", option([](NQ2DSpectrumGLView& v, QObject* s) { v.setResetPositionX(appkit::integerValue(s)); }));
}

// Falls back to the normal view when the window has no full one. The result can still be null, so
// callers test it.
NQ2DSpectrumGLView* NQ2DSpectrumAppController::shownView() const { return viewA2D != 0 && _gl2View ? _gl2View : _glView; }

// ---- opening and closing ------------------------------------------------------------

void NQ2DSpectrumAppController::awakeFromNib()
{
    // The count goes up inside the print, before anything else, and the test for the first window
    // further down relies on that.
    std::printf("Open3DWaterFall=%d\n", ++Open3DWaterFall);
    open_ = true;
    id_ = OpenControllers<NQ2DSpectrumAppController>::add(this);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(WaterfallupdateNotification, [this] { timerUpdateX(); }, this);
    // The handler keeps the id and not the controller's pointer, and the closing goes through
    // OpenControllers by that id.
    center.addObserver(WaterfallCloseWindowNotification,
                       [id = id_] { OpenControllers<NQ2DSpectrumAppController>::closeLater(id); }, this);
    if (backgroundColorWell) {
        // A window opened without a colour left for it starts at the clear colour in use.
        if (needUpdateColorC.load() > 0 && bkColorC.isValid())
            backgroundColorWell->setColor(bkColorC);
        else
            backgroundColorWell->setColor(QColor::fromRgbF(clear_rgbaA[0], clear_rgbaA[1], clear_rgbaA[2], clear_rgbaA[3]));
        // The colour left by setBackgroundColorWellA serves one window; the next one starts at the
        // clear colour again.
        needUpdateColorC = 0;
    }
    if (infoStrip)
        new InfoStripRows(infoStrip, "titleSampleSpeed", "peakRText");
    applyViewMode();
    fillPopup(popup, waterfallDisplayListFor(DeviceConfig.load()));
    // With configuration 0 the list has its channel entry at index 2, so that display is chosen in
    // place of the dash at 0.
    if (DeviceConfig.load() == 0) {
        if (NQ2DSpectrumGLView* v = shownView())
            v->setDemoNumber(2);
        selectX(2);
    }
    fillSpeedPopup(popup2);
    fillViewPopup(popup3);
    if (windowColor2DDidChanged.load() && backgroundColorWell && windowColor2DRequested.isValid()) {
        backgroundColorWell->setColor(windowColor2DRequested);
        windowColor2DDidChanged = 0;
    }
    // The view takes its colour from the well only now, after both possible sources of the well's
    // colour have been dealt with.
    if (backgroundColorWell)
        if (NQ2DSpectrumGLView* v = shownView())
            v->setBackgroundColor(backgroundColorWell->color());
    if (myParentWindow) {
        delegate_ = new ControllerWindowEvents(this);
        delegate_->watchWindow(myParentWindow);
    }
    showTheWindow(myParentWindow);
    // The stored frame is applied after showing, and clearing the flag limits it to this window.
    if (setWframeCotrol2D.load() && myParentWindow) {
        appkit::setFrame(myParentWindow, NQ2DSpectrumX);
        setWframeCotrol2D = 0;
    }
    std::printf("NQ2DSpectrumWindowNumber = %d\n", id_);
    appkit::setWindowAlpha(myParentWindow, W2DAlphaValue);
    ShowWindow3DWaterFall = 1;
    if (showNQ2DSpectrumFront.load() != 0)
        appkit::setStatusLevel(myParentWindow, true);
    if (Open3DWaterFall.load() <= 1) {
        // The first window open takes the last state back.
        const int d = selectXCHNXY.load();
        // The display was read from selectXCHNXY just above. With configuration 0, selectX(2) has
        // already overwritten that variable, so display 2 is what comes back.
        alphaZ = selectBXCHNXY;
        selectX(d);
        setshowDisplayall(d);
        // The full view is restored first, then the last transparency or alpha animation. selectX3
        // remembers items above 1 alone, so the two settings do not displace each other.
        if (viewA2DX.load() != 0)
            selectX3(1);
        if (alphaZ > 1)
            selectX3(alphaZ);
        appkit::setIntegerValue(setFFT512Band, fftp512Band.load());
        if (d >= 0 && d <= 11)
            appkit::setIntegerValue(setCoherenceHighBox, displayMode2DX[d][11]);
    } else {
        // With another window open, the shared last state is left out and this controller's own
        // display number is used.
        selectX(popupselectX);
    }
    std::printf("NQ2Dnib\n");
    center.addObserver("setMovieSpeedNotification", [this] { setSpeedPopupMenu(tlongE.load()); }, this);
    if (timer)
        timer->start();
    std::fflush(stdout);
}

void NQ2DSpectrumAppController::applyViewMode()
{
    // The same condition as in shownView, so the view that is visible is also the one that
    // receives the settings.
    const bool full = viewA2D != 0 && _gl2View;
    showIfThere(_gl2View, full);
    showIfThere(_glView, !full);
    // The full view takes the whole window.
    showIfThere(infoStrip, !full);
}

void NQ2DSpectrumAppController::showTheWindow(QWidget* window)
{
    if (!window)
        return;
    appkit::showWindow(window);
    boundsWaterFall = appkit::frameOf(window);
}

void NQ2DSpectrumAppController::closeXWindow()
{
    if (myParentWindow)
        myParentWindow->close();
    std::printf("closeTheWindow\n");
}

void NQ2DSpectrumAppController::windowWillClose()
{
    // open_ makes a second call do nothing; otherwise the window count would go down twice for one
    // window.
    if (!open_)
        return;
    open_ = false;
    const int left = --Open3DWaterFall;
    // Another open window keeps the flag up.
    ShowWindow3DWaterFall = left > 0 ? 1 : 0;
    std::printf("Open3DWaterFall=%d\n", left);
    // A window closed in the full view leaves the normal view for the next one.
    if (viewA2D != 0)
        selectX3(0);
    viewA2D = 0;
    AlphaAnime2D = 0;
    std::printf("dealloc\n");
    std::fflush(stdout);
    // Observers and timer end here, so no tick or notification reaches the controller after its
    // window has closed.
    stopObserving();
    if (delegate_) {
        // deleteLater waits for the event loop, because the delegate may itself be the caller at
        // this point.
        delegate_->deleteLater();
        delegate_ = nullptr;
    }
}

void NQ2DSpectrumAppController::stopObserving()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // Both windowWillClose and the destructor come here. Setting id_ to 0 keeps the second call
    // from removing the entry again.
    if (id_)
        OpenControllers<NQ2DSpectrumAppController>::remove(id_);
    id_ = 0;
    if (timer)
        timer->stop();
}

void NQ2DSpectrumAppController::windowDidMove()
{
    if (myParentWindow)
        boundsWaterFall = appkit::frameOf(myParentWindow);
}

void NQ2DSpectrumAppController::windowDidResize()
{
    // The frame is recorded first, then the drawers are told of the new size.
    windowDidMove();
    if (drawers)
        drawers->windowDidResize();
}

void NQ2DSpectrumAppController::setWframe(const appkit::Rect& r)
{
    // The frame is only stored here; the next window to run awakeFromNib takes it.
    NQ2DSpectrumX = r;
    setWframeCotrol2D = 1;
}

// ---- setters of the shared instance -----------------------------------------------

void NQ2DSpectrumAppController::setWindowAlphaValue(float v)
{
    // The value is kept as well as applied, since awakeFromNib gives it to windows opened later.
    W2DAlphaValue = v;
    appkit::setWindowAlpha(myParentWindow, v);
}

void NQ2DSpectrumAppController::setWindowColorValue(const QColor& c)
{
    // Nothing is coloured yet: timerUpdateX applies the colour through applyRequest.
    windowColor2DRequested = c;
    windowColor2DChangedX = 1;
    setDemoNumber2DCCount = 3;
}

void NQ2DSpectrumAppController::setBackgroundColorWellA(const QColor& c)
{
    if (backgroundColorWell)
        backgroundColorWell->setColor(c);
    // Besides the well of this instance, the colour is left for the next window that opens.
    bkColorC = c;
    needUpdateColorC = 1;
}

void NQ2DSpectrumAppController::setDemoNumberAto3DC(int n)
{
    // The display number waits here until timerUpdateX passes it through applyRequest to
    // setDemoNumberA.
    setDemoNumber3DCA = n;
    setDemoNumber3DACount = 3;
}

void NQ2DSpectrumAppController::setDemoNumberBto3DC(int n)
{
    setDemoNumber3DCB = n;
    setDemoNumber3DBCount = 3;
}

// ---- tick -------------------------------------------------------------------------------

void NQ2DSpectrumAppController::timerUpdateX()
{
    // A closed window's controller ticks no more.
    if (!isShared() && !open_)
        return;
    stepAlphaAnimation(AlphaAnime2D, myParentWindow, W2DAlphaValue, delta2D);
    applyRequest(windowColor2DNOX, setDemoNumber3DCA, setDemoNumber3DCADidChanged, setDemoNumber3DACount,
                 [this](int n) { setDemoNumberA(n); });
    applyRequest(windowColor2DNOX, setDemoNumber3DCB, setDemoNumber3DCBDidChanged, setDemoNumber3DBCount,
                 [this](int n) { setDemoNumberB(n); });
    // applyRequest takes a number to deliver, but a colour request has none. This local stands in
    // its place and the callback ignores it.
    std::atomic<int> noValue{0};
    applyRequest(windowColor2DNOX, noValue, windowColor2DChangedX, setDemoNumber2DCCount, [this](int) {
        // An unset colour is never applied.
        if (!windowColor2DRequested.isValid())
            return;
        if (backgroundColorWell)
            backgroundColorWell->setColor(windowColor2DRequested);
        if (NQ2DSpectrumGLView* v = shownView())
            v->setBackgroundColor(windowColor2DRequested);
    });
    // Reset after the third request, because all three calls above are given this same variable.
    windowColor2DNOX = 0;

    const int rate = SampleSpeed.load();
    appkit::setStringValue(displayHereploop, waterfallTimeText(ploop.load(), rate));
    appkit::setIntegerValue(displayHereFFTpoint, fftp.load());
    appkit::setIntegerValue(displayHereSampleSpeed, rate);
    // The rate is divided by the number of open windows: 90 with three windows open shows as
    // 30.000. The test keeps the shared instance from dividing by zero when none is open.
    if (Open3DWaterFall.load() > 0)
        appkit::setStringValue(displayHereFPS, fixed3(FPSXXnewwaveZ.load() / Open3DWaterFall.load()));
    // The width of one FFT bin in Hz: 128 samples per second over 256 points shows as 0.500.
    appkit::setStringValue(displayHereFez, fixed3(static_cast<double>(rate) / std::max(1, fftp.load())));
    showPeaks();
    // While startToSaveData is set, the tick still updates the readouts but asks for no redraw.
    if (startToSaveData.load() == 0)
        if (NQ2DSpectrumGLView* v = shownView())
            v->update();
    // The process-wide colour animations step once per 1/30 s: on the
    // window-less instance's timer only.
    if (this == &sharedNQ2DSpectrumAppController()) {
        stepColorAnimation(kColorGainAnimation, setColorGainAnimationX, ColorGainSliderX, ColorGainSliderXUp);
        stepColorAnimation(kOffsetAnimation, setColorOffsetAnimationX, ColorOffsetSliderX, ColorOffsetSliderXUp);
    }
}

void NQ2DSpectrumAppController::showPeaks()
{
    // Displays 0, 2, 3, 6 show sources 0 and 1, displays 1, 4, 5, 7 sources 2 and 3.
    const int d = selectXCHNXY.load();
    // The source for the left fields; the right fields take the one after it. Displays 8 to 11
    // return without writing, and selectX has hidden the fields for them.
    int left;
    switch (d) {
    case 0: case 2: case 3: case 6: left = 0; break;
    case 1: case 4: case 5: case 7: left = 2; break;
    default: return;
    }
    const auto put = [](QLabel* value, QLabel* frequency, int source) {
        // Row 0 is the newest row and entry 0 its first peak.
        const PeakMarker& p = PeakfftPower[source][0][0];
        float gain = displayGainX[source].load();
        // The gain is divided out to show the level before amplification, so 12 at gain 4 reads
        // 3.000. A gain of 0 counts as 1 to avoid the division by zero.
        if (gain == 0.0f)
            gain = 1.0f;
        appkit::setStringValue(value, fixed3(p.value / gain));
        appkit::setStringValue(frequency, fixed3(p.frequency));
    };
    // Both sides are filled even for a single-channel display. Display 4, for example, writes
    // sources 2 and 3, but selectX shows just the left fields.
    put(displayHerepeakLV, displayHerepeakLF, left);
    put(displayHerepeakRV, displayHerepeakRF, left + 1);
}

void NQ2DSpectrumAppController::setDemoNumberA(int n)
{
    // Unlike select, this does not send the stored toggles through setToggle.
    selectX(n);
    setDemoNumber3DCADidChanged = 1;
}

void NQ2DSpectrumAppController::setDemoNumberB(int n)
{
    selectX3(n);
    setDemoNumber3DCBDidChanged = 1;
}

void NQ2DSpectrumAppController::setSpeedPopupMenu(int item)
{
    // Only the menu's selection moves; the view's speed is changed in select2.
    appkit::selectItemAtIndex(popup2, item);
    std::printf("setSpeedPopupMenu 2D = %dmenuN\n", item);
}

// ---- controls ---------------------------------------------------------------------------

void NQ2DSpectrumAppController::select(int n)
{
    // selectX has to come first. setshowDisplayall ends in setCoherenceHigh, which stores into the
    // row of popupselectX, and with the old number there it would overwrite another display's
    // setting.
    selectX(n);
    setshowDisplayall(n);
}

void NQ2DSpectrumAppController::selectX(int n)
{
    // The range check protects the displayMode2DX rows below and also drops the -1 of a menu
    // without a selection.
    if (n < 0 || n > 11)
        return;
    appkit::selectItemAtIndex(popup, n);
    popupselectX = n;
    selectXCHNXY = n;
    std::printf("selectX %d\n", n);
    // Displays 0, 1, 6 and 7 show both sides, 2 and 4 the left, 3 and 5 the right, and 8 to 11
    // neither.
    const bool left = n <= 2 || n == 4 || n == 6 || n == 7;
    const bool right = n <= 1 || n == 3 || n == 5 || n == 6 || n == 7;
    for (QWidget* w : {static_cast<QWidget*>(displayHerepeakLV), static_cast<QWidget*>(displayHerepeakLF), peakLText,
                       microVLText, HzLText})
        showIfThere(w, left);
    for (QWidget* w : {static_cast<QWidget*>(displayHerepeakRV), static_cast<QWidget*>(displayHerepeakRF), peakRText,
                       microVRText, HzRText})
        showIfThere(w, right);
    // Column 11 of a display's row holds its coherence setting, columns 0 to 9 its toggles. The
    // boxes are brought in line here without running their actions.
    if (setCoherenceHighBox)
        appkit::setIntegerValue(setCoherenceHighBox, displayMode2DX[n][11]);
    for (int t = 0; t < 10; ++t)
        if (toggleBoxes[t])
            appkit::setIntegerValue(toggleBoxes[t], displayMode2DX[n][t]);
    if (NQ2DSpectrumGLView* v = shownView()) {
        v->setDemoNumber(n);
        v->update();
    }
}

void NQ2DSpectrumAppController::selectX3(int n)
{
    appkit::selectItemAtIndex(popup3, n);
    // Items 0 and 1 choose the view and are not remembered here; the others set the transparency
    // that awakeFromNib takes back.
    if (n > 1)
        selectBXCHNXY = n;
    if (n == 0 || n == 1) {
        // The view taking over draws in the modes the radios show.
        if (n != viewA2D && _glView && _gl2View)
            (n != 0 ? _gl2View : _glView)->takeDrawModes(*shownView());
        // Changed only after the draw modes have been handed over, because shownView above must
        // still return the view that is being left.
        viewA2D = n;
        setViewMode(n);
        NQ2DSpectrumGLView::setviewA2D(n);
    } else if (n >= 2 && n <= 6) {
        static constexpr float kAlpha[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
        // A fixed transparency ends a running animation, which would otherwise change the alpha
        // again on the next tick. Item 4 then sets kAlpha[2], that is 0.6.
        AlphaAnime2D = 0;
        setWindowAlphaValue(kAlpha[n - 2]);
    } else if (n >= 7 && n <= 10) {
        // Items 7 to 10 become animations 1 to 4, which timerUpdateX steps through
        // stepAlphaAnimation.
        AlphaAnime2D = n - 6;
    } else {
        std::fprintf(stderr, "Invalid item\n");
    }
    applyViewMode();
    // The view now on show may have missed choices made while it was hidden, since handlers
    // address the visible view. It is therefore given the colour and the display again.
    if (NQ2DSpectrumGLView* v = shownView()) {
        if (backgroundColorWell)
            v->setBackgroundColor(backgroundColorWell->color());
        v->setDemoNumber(popupselectX);
        v->update();
    }
}

void NQ2DSpectrumAppController::select2(int n)
{
    if (NQ2DSpectrumGLView* v = shownView()) {
        v->setDemoNumber2(n);
        v->update();
    }
    appkit::selectItemAtIndex(popup2, n);
}

void NQ2DSpectrumAppController::setCoherenceHigh(int v)
{
    appkit::setIntegerValue(setCoherenceHighBox, v);
    // The setting is stored with the current display, so it returns when that display is selected
    // again.
    if (popupselectX >= 0 && popupselectX < 12)
        displayMode2DX[popupselectX][11] = v;
    if (NQ2DSpectrumGLView* view = shownView())
        view->didplayMode(11, v);
}

void NQ2DSpectrumAppController::setToggle(int t, int v)
{
    // The bounds fit toggleBoxes and waterfallToggleX, which both have ten entries.
    if (t < 0 || t > 9)
        return;
    appkit::setIntegerValue(toggleBoxes[t], v);
    // Kept process-wide in addition to the view's own copy, so the last window to set a toggle
    // decides this value.
    waterfallToggleX[t] = v;
    if (NQ2DSpectrumGLView* view = shownView()) {
        view->didplayMode(t, v);
        view->update();
    }
}

void NQ2DSpectrumAppController::setshowDisplayall(int n)
{
    if (n < 0 || n > 11)
        return;
    // Going through setToggle, and not just setting the boxes, also updates waterfallToggleX and
    // the view.
    for (int t = 0; t < 10; ++t)
        setToggle(t, displayMode2DX[n][t]);
    setCoherenceHigh(displayMode2DX[n][11]);
}

void NQ2DSpectrumAppController::sendTextStartFrequencyField()
{
    const StartBin b = waterfallStartBin(appkit::floatValue(StartFrequencyField), fftp.load(), SampleSpeed.load());
    // The field is rewritten with the whole Hz of the bin really used, so an entry that was too
    // high shows the limit it was cut to.
    appkit::setIntegerValue(StartFrequencyField, b.shownHz);
    // Both views get the bin, so the start frequency stays the same when the window switches
    // between them.
    for (NQ2DSpectrumGLView* v : {_glView, _gl2View})
        if (v)
            v->StartFrequencyXX = b.bin;
}

void NQ2DSpectrumAppController::changeBackgroundColor()
{
    if (NQ2DSpectrumGLView* v = shownView()) {
        if (backgroundColorWell)
            v->setBackgroundColor(backgroundColorWell->color());
        v->update();
    }
    windowColor2DNOX = 0;
}

void NQ2DSpectrumAppController::button(int tag)
{
    std::fprintf(stderr, "Button %d!\n", tag);
    if (NQ2DSpectrumGLView* v = shownView())
        v->setPositionZ(tag);
}

} // namespace studio
