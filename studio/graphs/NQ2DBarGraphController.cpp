/*
 * Supplies the bar-graph window's own behaviour to GraphWindowController: a table of process-wide
 * settings, the channel menu, the fields each mode shows and the way numbers are converted for
 * display. The mode number links it all, since a title's place in the menu is the number selectX
 * takes and the index of the view's drawing method. Peaks arrive through peakFFTX and peakFFTY,
 * which the view writes while painting and windowReadouts copies to the labels. In the other
 * direction setBar2DGainAX writes displayGainX, by which the view divides those peaks.
 * LOGpowerONed switches the read-outs, the value cursor and the vertical scale together.
 */
#include "studio/graphs/NQ2DBarGraphController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/FFTCore.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include <QAbstractSlider>
#include <QLabel>

#include <cmath>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

namespace {

const GraphWindowKind& barKind()
{
    // Values are matched to GraphWindowKind by position, so two neighbours of the same type can be
    // swapped without a compile error. The table is built once, on first use.
    static const GraphWindowKind kind{"NQ2DBarGraph",
                                      BargraphCloseWindowNotification,
                                      "nQ2DBarGraphView",
                                      "bQ2DBarGraphView",
                                      "DBar",
                                      "Open2DBarGraph=%d\n",
                                      3,
                                      60.0f,
                                      setWBarGain,
                                      WBarAlphaValue,
                                      deltaBar,
                                      setDemoNumberBarCA,
                                      setDemoNumberBarACount,
                                      setDemoNumberBarCB,
                                      setDemoNumberBarBCount,
                                      windowColorBraChangedX,
                                      setDemoNumberBraCCount,
                                      windowColorBarOX,
                                      windowColorBarDidChanged,
                                      windowColorBarRequested,
                                      bkColorB,
                                      needUpdateColorB,
                                      Open2DBarGraph,
                                      ShowWindowBargraph,
                                      NQ2DBarGraphX,
                                      setWframeCotrol2DBar,
                                      viewABarX,
                                      selectCHX,
                                      selectBCHX,
                                      firstTimw2DBarGraph,
                                      boundsBargraph,
                                      showNQ2DBarGarphFront,
                                      GridColorX,
                                      FPSXX};
    return kind;
}

// 10 ^ (x / 10 - 1): a log-power peak value as the read-outs show it.
double fromLog(double x) { return std::pow(10.0, x / 10.0 - 1.0); }

} // namespace

NQ2DBarGraphController::NQ2DBarGraphController(QWidget* parent)
    : GraphWindowController(barKind(), parent == nullptr, parent)
{
}

NQ2DBarGraphController& NQ2DBarGraphController::sharedNQ2DBarGraphController()
{
    static NQ2DBarGraphController* shared = new NQ2DBarGraphController(nullptr);
    return *shared;
}

void NQ2DBarGraphController::nibConnections(appkit::NibConnections& c)
{
    // The base connects its own outlets first; the ones below are added to them. The label
    // pointers stay null until the nib loader fills them.
    GraphWindowController::nibConnections(c);
    c.outlet("displayHerePeakV1", displayHerePeakV1);
    c.outlet("displayHerePeakV2", displayHerePeakV2);
    c.outlet("displayHerePeakF1", displayHerePeakF1);
    c.outlet("displayHerePeakF2", displayHerePeakF2);
    c.outlet("displayHereFez", displayHereFez);
    c.outlet("PeakV1Field", PeakV1Field);
    c.outlet("PeakV2Field", PeakV2Field);
    c.outlet("PeakF1Field", PeakF1Field);
    c.outlet("PeakF2Field", PeakF2Field);
    c.action("sendTextB", [this](QObject* s) { sendTextB(s); });
}

// The index of a title is the mode: 0 to 3 show a pair, 4 to 7 one channel, 8 and 9 both pairs.
// Dashes hold the places a layout does not offer, so each list keeps ten entries and the numbers
// keep their meaning.
QStringList NQ2DBarGraphController::channelTitles(int config) const
{
    switch (config) {
    case 0:
        return {"-", "--", "---", "----", "CH 1", "-----", "CH 1 Play only", "-----", "-----", "-----"};
    case 1:
        return {"LR 2D BarGarph",  "LR 2D BarGarph:Mirror", "LR 2D BarGarph Play only",
                "LR 2D BarGarph:Mirror Play only", "CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only",
                "CH 2 (R) Play only", "---", "---"};
    case 2:
        return {"LR 2D BarGarph", "LR 2D BarGarph:Mirror", "-", "--", "CH 1", "CH 2", "CH 3", "---", "---", "---"};
    // Any other configuration value gets the full four-channel list.
    default:
        return {"1 LR 2D BarGarph", "1 LR 2D BarGarph:Mirror", "2 LR 2D BarGarph", "2 LR 2D BarGarph:Mirror",
                "CH 1", "CH 2", "CH 3", "CH 4", "2 set of LR 2D BarGarph", "2 set of LR 2D BarGarph:Mirror"};
    }
}

// Configuration 0 offers single-channel entries only, so the saved choice is passed over for mode
// 4, the same one oneChannelMode returns.
int NQ2DBarGraphController::restoredChannel() const { return DeviceConfig.load() == 0 ? 4 : selectCHX.load(); }

void NQ2DBarGraphController::selectX(int n)
{
    selectChannelItem(n);
    popupselectX = n;
    // VSlider and V2Slider replace each other, each with its own current-value field. peaks is a
    // bit mask: 1 shows the first channel's fields, 2 the second's, 3 both, and a negative number
    // leaves them as they are.
    auto show = [this](bool vSlider, bool labels, int peaks) {
        setShown(VSlider, vSlider);
        setShown(V2Slider, !vSlider);
        setShown(currentV2XField, !vSlider);
        setShown(currentV2Field, false);
        setShown(currentVXField, vSlider);
        for (QWidget* w : {displayLtext, displayRtext, displayL2text, displayR2text})
            setShown(w, labels);
        if (peaks >= 0) {
            // The casts give the list a single element type; a mix of QLabel* and QWidget* would
            // not compile.
            for (QWidget* w : {PeakV1Field, PeakF1Field, static_cast<QWidget*>(displayHerePeakV1),
                               static_cast<QWidget*>(displayHerePeakF1)})
                setShown(w, peaks & 1);
            for (QWidget* w : {PeakV2Field, PeakF2Field, static_cast<QWidget*>(displayHerePeakV2),
                               static_cast<QWidget*>(displayHerePeakF2)})
                setShown(w, peaks & 2);
        }
    };
    switch (n) {
    case 0: case 1: case 2: case 3: show(true, true, 3); break;
    // Modes 4 and 6 are the first channel of their pair and 5 and 7 the second, which matches the
    // pair windowReadouts picks.
    case 4: case 6: show(false, false, 1); break;
    case 5: case 7: show(false, false, 2); break;
    case 8: case 9: show(true, false, -1); break;
    // Accepted without changing the fields or printing the message below.
    case 10: break;
    default:
        std::printf("Invalid item\n");
        std::fflush(stdout);
        break;
    }
}

void NQ2DBarGraphController::setBar2DGainAX()
{
    // A gain of 0 written here is read as 1 by the view's displayGain.
    for (int c = 0; c < 4; ++c)
        displayGainX[c] = static_cast<float>(engine::gainFactor(gainIndexOfChannel(c)));
}

void NQ2DBarGraphController::windowReadouts()
{
    int first;
    // first is the lower channel of the shown pair: mode 6 gives 2, so the labels take peaks 2 and
    // 3. An unknown mode leaves the labels unchanged.
    switch (selectCHX.load()) {
    case 0: case 1: case 4: case 5: case 8: case 9: first = 0; break;
    case 2: case 3: case 6: case 7: first = 2; break;
    default: return;
    }
    const bool log = LOGpowerONed.load() != 0;
    // In log mode a stored peak of 20 is shown as 10^(2 - 1) = 10; otherwise the number passes
    // through.
    auto value = [log](float x) { return log ? fromLog(x) : x; };
    setReadout(displayHerePeakV1, value(peakFFTX[first]));
    setReadout(displayHerePeakV2, value(peakFFTX[first + 1]));
    setReadout(displayHerePeakF1, peakFFTY[first]);
    setReadout(displayHerePeakF2, peakFFTY[first + 1]);
}

void NQ2DBarGraphController::afterFrameRate()
{
    // This is the width of one bin: 250 samples per second over 256 points gives about 0.977. The
    // cast keeps the division from truncating, and the lower bound of 1 avoids dividing by zero.
    setReadout(displayHereFez, static_cast<double>(SampleSpeed.load()) / std::max(1, fftp.load()));
}

// Returns false with nothing changed when the scale is linear. In log mode it imposes a fixed gain
// and a maximum of 100, then returns true.
bool NQ2DBarGraphController::logValueScale()
{
    if (LOGpowerONed.load() == 0)
        return false;
    HX = 8.8f;
    // There may be no visible view; HX and the slider are still set, so they agree.
    if (GraphViewControls* v = visibleView())
        v->setGainH(HX);
    appkit::setFloatValue(HSlider, HX);
    maxVX = 100;
    setReadout(displayHeremaxV, 100);
    setReadout(displayHerecurrentV, cursorValueText(currentVX));
    return true;
}

float NQ2DBarGraphController::cursorValueText(float v) const
{
    if (LOGpowerONed.load() != 0)
        return static_cast<float>(std::pow(10.0, v / 3.33 / 10.0 - 1.0));
    return v * maxVX / 100;
}

float NQ2DBarGraphController::maxFrequencyOrTime(float W) const { return SampleSpeed.load() * 0.5f * (1.0f - W); }

std::vector<std::pair<const char*, const char*>> NQ2DBarGraphController::readoutNames() const
{
    auto names = GraphWindowController::readoutNames();
    // Appended after the base's pairs, so the inherited read-outs stay in the list.
    names.insert(names.end(), {{"PeakV1Field", "displayHerePeakV1"},
                               {"PeakF1Field", "displayHerePeakF1"},
                               {"PeakV2Field", "displayHerePeakV2"},
                               {"PeakF2Field", "displayHerePeakF2"},
                               {"FezField", "displayHereFez"}});
    return names;
}

void NQ2DBarGraphController::sendTextB(QObject* sender)
{
    // Only the label's text changes; maxVX keeps its value.
    setReadoutText(displayHeremaxV, appkit::stringValue(sender));
}

void NQ2DBarGraphController::closeTheWindow(QWidget* window)
{
    std::printf("closeTheWindow\n");
    std::fflush(stdout);
    GraphWindowController::closeTheWindow(window);
}

} // namespace studio
