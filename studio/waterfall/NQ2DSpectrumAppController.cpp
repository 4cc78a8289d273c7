#include "studio/waterfall/NQ2DSpectrumAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/ClockText.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>

namespace studio {

namespace appkit = platform::appkit;
using platform::foundation::NotificationCenter;

std::atomic<int> Open3DWaterFall{0};
std::atomic<int> ShowWindow3DWaterFall{0};
std::atomic<int> showNQ2DSpectrumFront{0};
std::atomic<int> selectXCHNXY{0}, selectBXCHNXY{0};
std::atomic<float> W2DAlphaValue{1.0f};
const char* const kWaterfallToggleNames[10] = {"Frequencyline", "Frequencylaval", "Timeline",
                                               "TransparentTimeline", "Timelaval", "Timesphere",
                                               "Powerflatmark5", "Powerflatmark10", "PowerPeakflat",
                                               "Powerlabel"};
int waterfallToggleX[10] = {};

namespace {

std::map<int, NQ2DSpectrumAppController*>& liveControllers()
{
    static std::map<int, NQ2DSpectrumAppController*> m;
    return m;
}

int nextId()
{
    static int next = 1;
    return next++;
}

void show(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

} // namespace

QString waterfallTimeText(long p, int rate)
{
    char buf[64];
    return QString::fromLatin1(clockText(p, rate, buf, sizeof buf));
}

StartBin waterfallStartBin(float f, int fftp, int sampleSpeed)
{
    // Bins per Hz in double precision: the highest start at 256 points and
    // 120/s (bin 64) shows as 30 Hz, not 29.
    const double q = static_cast<double>(fftp / 128) / (static_cast<double>(std::max(sampleSpeed, 1)) / 128.0);
    double v = std::clamp(static_cast<double>(f), 0.0, 1000.0);
    int bin = static_cast<int>(v * q);
    const int limit = std::max(0, fftp / 2 - 64);
    if (bin > limit) {
        bin = limit;
        v = static_cast<double>(bin) / q;
    }
    return {bin, static_cast<int>(v)};
}

class NQ2DSpectrumAppController::Delegate : public appkit::WindowControllerBase {
public:
    explicit Delegate(NQ2DSpectrumAppController* c) : WindowControllerBase(c), c_(c) {}
    void windowWillClose(QWidget*) override { c_->windowWillClose(); }

private:
    NQ2DSpectrumAppController* c_;
};

NQ2DSpectrumAppController::NQ2DSpectrumAppController(QObject* parent) : QObject(parent)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        timer = new QTimer(this);
        timer->setInterval(33);
        connect(timer, &QTimer::timeout, this, [this] { timerUpdateX(); });
    }
}

NQ2DSpectrumAppController::~NQ2DSpectrumAppController() { stopObserving(); }

NQ2DSpectrumAppController& NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController()
{
    static NQ2DSpectrumAppController* shared = new NQ2DSpectrumAppController(); // lives for the process
    return *shared;
}

void NQ2DSpectrumAppController::registerNibClasses()
{
    appkit::registerNibClass<NQ2DSpectrumGLView>("NQ2DSpectrumGLView");
    appkit::registerNibClass("NQ2DSpectrumAppController",
                             [](QWidget* parent) -> QObject* { return new NQ2DSpectrumAppController(parent); });
}

QWidget* NQ2DSpectrumAppController::openWindow(appkit::NibObject* owner)
{
    registerNibClasses();
    QWidget* w = appkit::loadNibNamed(QStringLiteral("NQ2DSpectrum"), owner);
    if (w && !w->isVisible())
        appkit::showWindow(w);
    return w;
}

void NQ2DSpectrumAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("myParentWindow", myParentWindow);
    c.outlet("_glView", _glView);
    c.outlet("_gl2View", _gl2View);
    c.outlet("popup", popup);
    c.outlet("popup2", popup2);
    c.outlet("popup3", popup3);
    c.outlet("displayHereploop", displayHereploop);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("displayHereFez", displayHereFez);
    c.outlet("displayHereFFTpoint", displayHereFFTpoint);
    c.outlet("displayHereSampleSpeed", displayHereSampleSpeed);
    c.outlet("StartFrequencyField", StartFrequencyField);
    c.outlet("setCoherenceHigh", setCoherenceHighBox);
    c.action("select:", [this](QObject*) { selectX(appkit::indexOfSelectedItem(popup)); });
    c.action("select2:", [this](QObject*) { select2(appkit::indexOfSelectedItem(popup2)); });
    c.action("select3:", [this](QObject*) { selectX3(appkit::indexOfSelectedItem(popup3)); });
    c.action("CoherenceHigh:", [this](QObject* s) { setCoherenceHigh(appkit::integerValue(s)); });
    for (int t = 0; t < 10; ++t) {
        c.outlet(QStringLiteral("set") + kWaterfallToggleNames[t], toggleBoxes[t]);
        c.action(QString(kWaterfallToggleNames[t]) + ":", [this, t](QObject* s) { setToggle(t, appkit::integerValue(s)); });
    }
    c.action("sendTextStartFrequencyField:", [this](QObject*) { sendTextStartFrequencyField(); });
    c.action("DrawModeX:", [this](QObject* s) {
        if (NQ2DSpectrumGLView* v = shownView())
            v->setDrawModeX(appkit::selectedTag(s));
    });
}

NQ2DSpectrumGLView* NQ2DSpectrumAppController::shownView() const { return viewA2D != 0 && _gl2View ? _gl2View : _glView; }

void NQ2DSpectrumAppController::awakeFromNib()
{
    std::printf("Open3DWaterFall=%d\n", ++Open3DWaterFall);
    std::printf("NQ2Dnib\n");
    open_ = true;
    id_ = nextId();
    liveControllers()[id_] = this;
    NotificationCenter::defaultCenter().addObserver(WaterfallCloseWindowNotification, [id = id_] {
        appkit::runOnMainThread([id] {
            auto it = liveControllers().find(id);
            if (it != liveControllers().end())
                it->second->closeXWindow();
        });
    }, this);
    if (popup) {
        appkit::removeAllItems(popup);
        for (const QString& t : displayListFor(DeviceConfig.load()))
            appkit::addItemWithTitle(popup, t);
    }
    if (popup2) {
        appkit::removeAllItems(popup2);
        for (const char* t : {"X 0.25", "X 0.5", "X 1", "X 1.25", "X 1.67", "X 2", "X 2.5", "X 5", "X 10", "X 20"})
            appkit::addItemWithTitle(popup2, t);
        appkit::selectItemAtIndex(popup2, tlongE.load());
    }
    if (popup3) {
        appkit::removeAllItems(popup3);
        for (const char* t : {"Normal View", "Full View", "Alpha 1.0", "Alpha 0.8", "Alpha 0.6", "Alpha 0.4",
                              "Alpha 0.2", "Alpha Animation 1.0 .. 0.0", "Alpha Animation 1.0 .. 0.2",
                              "Alpha Animation 0.8 .. 0.4"})
            appkit::addItemWithTitle(popup3, t);
    }
    if (myParentWindow) {
        delegate_ = new Delegate(this);
        delegate_->watchWindow(myParentWindow);
    }
    appkit::showWindow(myParentWindow);
    appkit::setWindowAlpha(myParentWindow, W2DAlphaValue);
    ShowWindow3DWaterFall = 1;
    if (showNQ2DSpectrumFront.load() != 0)
        appkit::setStatusLevel(myParentWindow, true);
    const int d = DeviceConfig.load() == 0 ? 2 : (Open3DWaterFall.load() <= 1 ? selectXCHNXY.load() : 0);
    selectX3(0);
    selectX(d);
    if (timer)
        timer->start();
    std::fflush(stdout);
}

void NQ2DSpectrumAppController::selectX(int n)
{
    if (n < 0 || n > 11)
        return;
    appkit::selectItemAtIndex(popup, n);
    popupselectX = n;
    selectXCHNXY = n;
    std::printf("selectX %d\n", n);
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
    if (n < 0 || n > 10) {
        std::fprintf(stderr, "Invalid item\n");
    } else {
        appkit::selectItemAtIndex(popup3, n);
        if (n > 1)
            selectBXCHNXY = n;
        if (n == 0 || n == 1)
            viewA2D = n;
        static constexpr float kAlpha[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
        if (n >= 2 && n <= 6)
            setWindowAlphaValue(kAlpha[n - 2]);
    }
    show(_gl2View, viewA2D != 0 && _gl2View);
    show(_glView, viewA2D == 0 || !_gl2View);
    if (NQ2DSpectrumGLView* v = shownView()) {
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
    if (popupselectX >= 0 && popupselectX < 12)
        displayMode2DX[popupselectX][11] = v;
    if (NQ2DSpectrumGLView* view = shownView())
        view->didplayMode(11, v);
}

void NQ2DSpectrumAppController::setToggle(int t, int v)
{
    if (t < 0 || t > 9)
        return;
    appkit::setIntegerValue(toggleBoxes[t], v);
    waterfallToggleX[t] = v;
    if (NQ2DSpectrumGLView* view = shownView()) {
        view->didplayMode(t, v);
        view->update();
    }
}

void NQ2DSpectrumAppController::sendTextStartFrequencyField()
{
    const StartBin b = waterfallStartBin(appkit::floatValue(StartFrequencyField), fftp.load(), SampleSpeed.load());
    appkit::setIntegerValue(StartFrequencyField, b.shownHz);
    for (NQ2DSpectrumGLView* v : {_glView, _gl2View})
        if (v)
            v->StartFrequencyXX = b.bin;
}

void NQ2DSpectrumAppController::setWindowAlphaValue(float v)
{
    W2DAlphaValue = v;
    appkit::setWindowAlpha(myParentWindow, v);
}

void NQ2DSpectrumAppController::timerUpdateX()
{
    if (!open_)
        return;
    const int rate = SampleSpeed.load();
    appkit::setStringValue(displayHereploop, waterfallTimeText(ploop.load(), rate));
    appkit::setIntegerValue(displayHereFFTpoint, fftp.load());
    appkit::setIntegerValue(displayHereSampleSpeed, rate);
    if (Open3DWaterFall.load() > 0)
        appkit::setStringValue(displayHereFPS,
                               QString::number(FPSXXnewwaveZ.load() / Open3DWaterFall.load(), 'f', 3));
    appkit::setStringValue(displayHereFez,
                           QString::number(static_cast<double>(rate) / std::max(1, fftp.load()), 'f', 3));
    if (NQ2DSpectrumGLView* v = shownView())
        v->update();
}

void NQ2DSpectrumAppController::closeXWindow()
{
    if (myParentWindow)
        myParentWindow->close();
    std::printf("closeTheWindow\n");
}

void NQ2DSpectrumAppController::windowWillClose()
{
    if (!open_)
        return;
    open_ = false;
    const int left = --Open3DWaterFall;
    // Another open window keeps the flag up.
    ShowWindow3DWaterFall = left > 0 ? 1 : 0;
    std::printf("Open3DWaterFall=%d\n", left);
    std::printf("dealloc\n");
    std::fflush(stdout);
    stopObserving();
}

void NQ2DSpectrumAppController::stopObserving()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    if (id_)
        liveControllers().erase(id_);
    id_ = 0;
    if (timer)
        timer->stop();
}

} // namespace studio
