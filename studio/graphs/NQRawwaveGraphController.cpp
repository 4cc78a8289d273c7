/*
 * Runs the raw-wave window on top of GraphWindowController: the constructor hands the base a table
 * of this window's globals, and the overrides supply what differs. A channel choice goes through
 * selectX, which stores the first channel to read in CHmode; windowReadouts later turns that into
 * peak-to-peak read-outs. The grid actions act on the view now visible and do nothing when it
 * isn't a raw-wave view. closingSteps records the window's frame and clears the full view's
 * colours.
 */
#include "studio/graphs/NQRawwaveGraphController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QSettings>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

QString FrameUsingName[12];

namespace {

// Built on the first call and kept until exit, so the returned reference stays valid. The values
// are matched by position, so their order must follow the members of GraphWindowKind.
const GraphWindowKind& rawKind()
{
    static const GraphWindowKind kind{"NQRawwaveGraph",
                                      RawdataCloseWindowNotification,
                                      "nQRawwaveGraphView",
                                      "bQRawwaveGraphView",
                                      "Rawwave",
                                      "OpenRawwave=%d\n",
                                      5,
                                      2.13f,
                                      setWRawGain,
                                      WRawAlphaValue,
                                      delta,
                                      setDemoNumberRawCA,
                                      setDemoNumberRawACount,
                                      setDemoNumberRawCB,
                                      setDemoNumberRawBCount,
                                      windowColorRawChangedX,
                                      setDemoNumberRawCCount,
                                      windowColorRawNOX,
                                      windowColorRawDidChanged,
                                      windowColorRawRequested,
                                      bkColorA,
                                      needUpdateColorA,
                                      OpenRawwave,
                                      ShowWindowRawwave,
                                      NQRawwaveGraphX,
                                      setWframeCotrol,
                                      viewAX,
                                      selectCHXX,
                                      selectBCHXX,
                                      firstTimwRawwave,
                                      boundsRawwave,
                                      showNQRawwaveGraphFront,
                                      GridColorY,
                                      FPSXXRawwave};
    return kind;
}

} // namespace

NQRawwaveGraphController::NQRawwaveGraphController(QWidget* parent)
    : GraphWindowController(rawKind(), parent == nullptr, parent)
{
}

NQRawwaveGraphController& NQRawwaveGraphController::sharedNQRawwaveGraphController()
{
    // Allocated and not deleted here, so no static destructor runs for it at exit, when the
    // QApplication may already be gone.
    static NQRawwaveGraphController* shared = new NQRawwaveGraphController(nullptr);
    return *shared;
}

void NQRawwaveGraphController::nibConnections(appkit::NibConnections& c)
{
    GraphWindowController::nibConnections(c);
    c.outlet("gridON", gridON);
    c.outlet("gridColorWell", gridColorWell);
    c.outlet("gridSlider", gridSlider);
    c.outlet("displayHereppPowerL", displayHereppPowerL);
    c.outlet("displayHereppPowerR", displayHereppPowerR);
    c.outlet("ppPowerRField", ppPowerRField);
    c.action("changegrid", [this](QObject* s) { changegrid(s); });
    c.action("changegridColor", [this](QObject* s) { changegridColor(s); });
    c.action("changegridSlider", [this](QObject* s) { changegridSlider(s); });
}

// Gives seven titles for each layout; a config other than 0, 1 or 2 gets the four-channel list.
// There the positions line up with selectX: position 4, CH 3, becomes CHmode 2, which setRawWavePP
// reads from DRawwavePP.
QStringList NQRawwaveGraphController::channelTitles(int config) const
{
    switch (config) {
    case 0: return {"-", "--", "CH 1", "---", "CH 1 Play only", "---", "---"};
    case 1:
        return {"LR Raw wave", "LR Raw wave Play only", "CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only",
                "CH 2 (R) Play only", "--"};
    case 2: return {"LR Raw wave", "-", "CH 1", "CH 2", "CH 3", "--", "--"};
    default: return {"1 LR Raw wave", "2 LR Raw wave", "CH 1", "CH 2", "CH 3", "CH 4", "2 set of LR Raw wave"};
    }
}

void NQRawwaveGraphController::selectX(int n)
{
    selectChannelItem(n);
    if (n < 0 || n > 8) {
        std::printf("Invalid item\n");
        std::fflush(stdout);
        return;
    }
    selectCHXX = n;
    popupselectX = n;
    // Item 8 is stored but must stop here: chmode has eight entries, 0 to 7, so looking it up
    // would read past the end.
    if (n == 8)
        return;
    // VSlider shown (pairs and sets) or V2Slider (single channels).
    const bool pair = n <= 1 || n >= 6;
    setShown(VSlider, pair);
    setShown(V2Slider, !pair);
    setShown(currentV2XField, !pair);
    setShown(currentV2Field, false);
    setShown(currentVXField, pair);
    // Items 6 and 7 leave the right-hand read-out as the previous choice set it.
    if (n <= 5) {
        setShown(ppPowerRField, pair);
        setShown(displayHereppPowerR, pair);
    }
    if (n <= 6)
        for (QWidget* w : {displayLtext, displayRtext, displayL2text, displayR2text})
            setShown(w, n <= 1);
    // First channel of each item: item 0 gives 0, so the read-outs use A and B; item 1 gives 2, so
    // they use D and E.
    static const int chmode[8] = {0, 2, 0, 1, 2, 3, 0, 0};
    CHmode = chmode[n];
}

// Reads a peak-to-peak value, despite the "set" in its name; a number outside 0..3 gives 0.
float NQRawwaveGraphController::setRawWavePP(int channel) const
{
    switch (channel) {
    case 0: return static_cast<float>(ARawwavePP.load());
    case 1: return static_cast<float>(BRawwavePP.load());
    case 2: return static_cast<float>(DRawwavePP.load());
    case 3: return static_cast<float>(ERawwavePP.load());
    default: return 0.0f;
    }
}

void NQRawwaveGraphController::changegrid(QObject*)
{
    if (auto* v = dynamic_cast<NQRawwaveGraphView*>(visibleView()))
        v->setgrid(appkit::integerValue(gridON));
}

void NQRawwaveGraphController::changegridColor(QObject*)
{
    if (!gridColorWell)
        return;
    const QColor c = gridColorWell->color();
    if (auto* v = dynamic_cast<NQRawwaveGraphView*>(visibleView())) {
        v->setgridColor(c);
        // update() only schedules a paint, so the GridColorY values written below are in place
        // when the view draws.
        v->update();
    }
    // The view draws its grid in GridColorY: without this the well changed nothing.
    GridColorY[0] = static_cast<float>(c.redF());
    GridColorY[1] = static_cast<float>(c.greenF());
    GridColorY[2] = static_cast<float>(c.blueF());
    GridColorY[3] = static_cast<float>(c.alphaF());
}

// The view cuts the value to a whole number when it draws: 20.9 counts as 20, and below 1 the grid
// is left out.
void NQRawwaveGraphController::changegridSlider(QObject*)
{
    if (auto* v = dynamic_cast<NQRawwaveGraphView*>(visibleView())) {
        v->setgridSlider(appkit::floatValue(gridSlider));
        v->update();
    }
}

void NQRawwaveGraphController::pushExtras()
{
    if (GraphViewControls* v = visibleView()) {
        v->setcursor(1);
        if (auto* raw = dynamic_cast<NQRawwaveGraphView*>(v))
            raw->setgrid(1);
    }
    // Runs without a visible view too, so the slider's visibility is settled either way.
    viewModeApplied();
}

void NQRawwaveGraphController::viewModeApplied() { setShown(gridSlider, viewA_ != 1); }

// Stores into setDemoNumberRawCB, the variable listed in rawKind, and not into the view's own
// request setDemoNumberRawB.
void NQRawwaveGraphController::viewChoiceMade(int n) { setDemoNumberRawCB = n; }

std::vector<std::pair<const char*, const char*>> NQRawwaveGraphController::readoutNames() const
{
    auto names = GraphWindowController::readoutNames();
    names.insert(names.end(), {{"ppPowerLField", "displayHereppPowerL"}, {"ppPowerRField", "displayHereppPowerR"}});
    return names;
}

void NQRawwaveGraphController::afterFrame()
{
    std::printf("Rawwave windowNumber = %d\n", appkit::windowNumber(window));
    std::printf("isMainWindow = %d\n", window && window->isActiveWindow() ? 1 : 0);
    std::fflush(stdout);
}

// The right-hand read-out takes the channel after CHmode. Channel 3 has no successor, so that
// label's text is left alone; selectX hides the label for single channels.
void NQRawwaveGraphController::windowReadouts()
{
    setReadout(displayHereppPowerL, setRawWavePP(CHmode));
    if (CHmode < 3)
        setReadout(displayHereppPowerR, setRawWavePP(CHmode + 1));
}

// The cast to double keeps the fraction, and max(1, ...) prevents a division by zero. With fftp
// 4800, SampleSpeed 48000 and W 0.5 the result is 0.1 * 0.5 * 0.5 = 0.025.
float NQRawwaveGraphController::maxFrequencyOrTime(float W) const
{
    return static_cast<float>(static_cast<double>(fftp.load()) / std::max(1, SampleSpeed.load()) * 0.5 * (1.0 - W));
}

void NQRawwaveGraphController::closingSteps(QWidget* w)
{
    // Keeps the index inside FrameUsingName and writes the clamped count back: 14 becomes 11, and
    // the name is then "RawwaveGraph 11".
    const int count = std::clamp(OpenRawwave.load(), 0, 11);
    OpenRawwave = count;
    const QString name = QStringLiteral("%1 %2").arg(QStringLiteral("RawwaveGraph")).arg(count);
    FrameUsingName[count] = name;
    std::fprintf(stderr, "%s\n", name.toLocal8Bit().constData());
    std::printf("windowWillClose OpenRawwave=%d\n", count);
    if (w) {
        // Saved as the window's own frame record; nothing reads it back.
        const appkit::Rect f = appkit::frameOf(w);
        // The name is the settings key, so a later close at the same count replaces this record.
        QSettings().setValue(name, QStringLiteral("%1 %2 %3 %4").arg(f.x).arg(f.y).arg(f.width).arg(f.height));
    }
    std::printf("deallocRawwave\n");
    std::fflush(stdout);
    if (auto* full = dynamic_cast<NQRawwaveGraphView*>(fullView))
        full->releaseALL();
}

} // namespace studio
