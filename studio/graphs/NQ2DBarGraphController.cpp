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
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

namespace {

const GraphWindowKind& barKind()
{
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

// Caption and value field of each read-out, in reading order.
const char* const kReadouts[][2] = {
    {"maxVField", "displayHeremaxV"},
    {"currentVField", "displayHerecurrentV"},
    {"maxFField", "displayHeremaxF"},
    {"currentFField", "displayHerecurrentF"},
    {"ploopField", "displayHereploop"},
    {"FPSField", "displayHereFPS"},
    {"FFTpointField", "displayHereFFTpoint"},
    {"SampleSpeedField", "displayHereSampleSpeed"},
    {"PeakV1Field", "displayHerePeakV1"},
    {"PeakF1Field", "displayHerePeakF1"},
    {"PeakV2Field", "displayHerePeakV2"},
    {"PeakF2Field", "displayHerePeakF2"},
    {"FezField", "displayHereFez"},
};
// The widest text a value field shows (the time).
const char* const kWidestValue = "00:00:00.000";
constexpr int kMargin = 10, kCaptionGap = 2, kColumnGap = 2, kBandGap = 6;
// The bars carry no text: a low view still shows them whole.
constexpr int kLeastViewHeight = 60;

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
    default:
        return {"1 LR 2D BarGarph", "1 LR 2D BarGarph:Mirror", "2 LR 2D BarGarph", "2 LR 2D BarGarph:Mirror",
                "CH 1", "CH 2", "CH 3", "CH 4", "2 set of LR 2D BarGarph", "2 set of LR 2D BarGarph:Mirror"};
    }
}

int NQ2DBarGraphController::restoredChannel() const { return DeviceConfig.load() == 0 ? 4 : selectCHX.load(); }

void NQ2DBarGraphController::selectX(int n)
{
    selectChannelItem(n);
    popupselectX = n;
    auto show = [this](bool vSlider, bool labels, int peaks) {
        setShown(VSlider, vSlider);
        setShown(V2Slider, !vSlider);
        setShown(currentV2XField, !vSlider);
        setShown(currentV2Field, false);
        setShown(currentVXField, vSlider);
        for (QWidget* w : {displayLtext, displayRtext, displayL2text, displayR2text})
            setShown(w, labels);
        if (peaks >= 0) {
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
    case 4: case 6: show(false, false, 1); break;
    case 5: case 7: show(false, false, 2); break;
    case 8: case 9: show(true, false, -1); break;
    case 10: break;
    default:
        std::printf("Invalid item\n");
        std::fflush(stdout);
        break;
    }
}

void NQ2DBarGraphController::setBar2DGainAX()
{
    for (int c = 0; c < 4; ++c)
        displayGainX[c] = static_cast<float>(engine::gainFactor(gainIndexOfChannel(c)));
}

void NQ2DBarGraphController::windowReadouts()
{
    int first;
    switch (selectCHX.load()) {
    case 0: case 1: case 4: case 5: case 8: case 9: first = 0; break;
    case 2: case 3: case 6: case 7: first = 2; break;
    default: return;
    }
    const bool log = LOGpowerONed.load() != 0;
    auto value = [log](float x) { return log ? fromLog(x) : x; };
    setReadout(displayHerePeakV1, value(peakFFTX[first]));
    setReadout(displayHerePeakV2, value(peakFFTX[first + 1]));
    setReadout(displayHerePeakF1, peakFFTY[first]);
    setReadout(displayHerePeakF2, peakFFTY[first + 1]);
}

void NQ2DBarGraphController::afterFrameRate()
{
    setReadout(displayHereFez, static_cast<double>(SampleSpeed.load()) / std::max(1, fftp.load()));
}

bool NQ2DBarGraphController::logValueScale()
{
    if (LOGpowerONed.load() == 0)
        return false;
    HX = 8.8f;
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

void NQ2DBarGraphController::sendTextB(QObject* sender)
{
    setReadoutText(displayHeremaxV, appkit::stringValue(sender));
}

std::vector<std::pair<QLabel*, QLabel*>> NQ2DBarGraphController::readoutFields() const
{
    std::vector<std::pair<QLabel*, QLabel*>> fields;
    if (!window)
        return fields;
    for (const auto& r : kReadouts) {
        auto* caption = window->findChild<QLabel*>(r[0]);
        auto* value = window->findChild<QLabel*>(r[1]);
        if (caption && value)
            fields.emplace_back(caption, value);
    }
    return fields;
}

const NQ2DBarGraphController::NibReadouts& NQ2DBarGraphController::nibReadouts() const
{
    // Taken before the first lay-out moves anything.
    if (nib_.taken || !window)
        return nib_;
    const auto fields = readoutFields();
    if (fields.empty())
        return nib_;
    nib_.taken = true;
    const QRect first = fields.front().first->geometry();
    nib_.origin = first.topLeft();
    nib_.rowHeight = first.height() + 2;
    // As wide as the texts need; within the nib's column the value field
    // gives the caption what it lacks.
    const int nibColumn = first.width() + fields.front().second->width();
    for (const auto& [caption, value] : fields) {
        nib_.rowsBeside += caption->x() == first.x() ? 1 : 0;
        const QFontMetrics captionText(caption->font()), valueText(value->font());
        nib_.captionWidth = std::max(nib_.captionWidth, captionText.horizontalAdvance(caption->text()) + 2);
        nib_.valueWidth =
            std::max(nib_.valueWidth, valueText.horizontalAdvance(QString::fromLatin1(kWidestValue)) + 2);
    }
    nib_.captionWidth = std::max(nib_.captionWidth, first.width());
    if (nib_.captionWidth + nib_.valueWidth <= nibColumn)
        nib_.valueWidth = nibColumn - nib_.captionWidth;
    // The controls that stay at every width; the wells and the cursor switch
    // go away in a narrow window.
    const std::vector<const QWidget*> leaving{lineColorWell, backgroundColorWell, cursorColorWell, cursorON, BackField,
                                              normalView, fullView};
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (std::find(leaving.begin(), leaving.end(), child) != leaving.end())
            continue;
        if (std::any_of(fields.begin(), fields.end(),
                        [child](const auto& f) { return f.first == child || f.second == child; }))
            continue;
        nib_.controlsRight = std::max(nib_.controlsRight, child->geometry().right() + 1);
        nib_.controlsBottom = std::max(nib_.controlsBottom, child->geometry().bottom() + 1);
    }
    nib_.viewTop = normalView ? normalView->y() : nib_.controlsBottom + kBandGap;
    return nib_;
}

NQ2DBarGraphController::ReadoutPlan NQ2DBarGraphController::planReadouts(int width) const
{
    ReadoutPlan plan;
    const NibReadouts& nib = nibReadouts();
    const int count = static_cast<int>(readoutFields().size());
    plan.viewTop = nib.viewTop;
    if (!nib.taken || count == 0)
        return plan;
    const int pitch = nib.captionWidth + kCaptionGap + nib.valueWidth + kColumnGap;
    auto place = [&](int x, int y) {
        plan.captions.emplace_back(x, y, nib.captionWidth, nib.rowHeight - 2);
        plan.values.emplace_back(x + nib.captionWidth + kCaptionGap, y, nib.valueWidth, nib.rowHeight - 2);
    };
    const int rows = std::max(1, nib.rowsBeside);
    const int columnsBeside =
        std::min(std::max(0, (width - kMargin - nib.origin.x() + kColumnGap) / pitch), (count + rows - 1) / rows);
    const int beside = std::min(count, columnsBeside * rows);
    for (int i = 0; i < beside; ++i)
        place(nib.origin.x() + i / rows * pitch, nib.origin.y() + i % rows * nib.rowHeight);
    const int rest = count - beside;
    if (rest == 0)
        return plan;
    const int besideBottom = beside > 0 ? nib.origin.y() + std::min(rows, beside) * nib.rowHeight : 0;
    const int top = std::max(nib.controlsBottom, besideBottom) + kBandGap;
    const int across = std::max(1, (width - 2 * kMargin + kColumnGap) / pitch);
    const int rowsBelow = (rest + across - 1) / across;
    for (int j = 0; j < rest; ++j)
        place(kMargin + j / rowsBelow * pitch, top + j % rowsBelow * nib.rowHeight);
    plan.viewTop = std::max(nib.viewTop, top + rowsBelow * nib.rowHeight + kBandGap);
    return plan;
}

QSize NQ2DBarGraphController::leastSize() const
{
    const NibReadouts& nib = nibReadouts();
    if (!nib.taken)
        return {};
    const int pitch = nib.captionWidth + kCaptionGap + nib.valueWidth;
    const int width = std::max(nib.controlsRight, pitch + kMargin) + kMargin;
    return {width, planReadouts(width).viewTop + kLeastViewHeight + kMargin};
}

void NQ2DBarGraphController::layOutReadouts(int width)
{
    const ReadoutPlan plan = planReadouts(width);
    const auto fields = readoutFields();
    if (plan.captions.size() != fields.size())
        return;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].first->setGeometry(plan.captions[i]);
        fields[i].second->setGeometry(plan.values[i]);
    }
    if (normalView)
        normalView->move(normalView->x(), plan.viewTop);
}

void NQ2DBarGraphController::awakeFromNib()
{
    // Before the window shows, so that a requested frame is held to it too.
    if (!shared_ && window) {
        window->setMinimumSize(leastSize().expandedTo(window->minimumSize()));
        layOutReadouts(window->width());
    }
    GraphWindowController::awakeFromNib();
}

void NQ2DBarGraphController::windowDidResize(QWidget* w)
{
    if (w && w == window)
        layOutReadouts(w->width());
    GraphWindowController::windowDidResize(w);
}

void NQ2DBarGraphController::closeTheWindow(QWidget* window)
{
    std::printf("closeTheWindow\n");
    std::fflush(stdout);
    GraphWindowController::closeTheWindow(window);
}

} // namespace studio
