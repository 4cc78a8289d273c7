/*
 * Connects the serial-port pane to the shared port settings and holds the pane's copy of the
 * text-output options. Port actions go straight to settings(); the changed hook set there
 * schedules one refresh() on the main thread, which redraws pop-ups, visibility and status texts.
 * The copy works differently: its setters write the ...PX variables themselves and update the
 * control at once, indexed by switch and by the entry in brainChannelPX. awakeFromNib() needs the
 * outlets connected; it installs the hook, opens pending ports and then fills and shows the
 * controls.
 */
#include "studio/shell/SetPortView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSourceNames.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetFFTController.h"
#include "studio/shell/StringHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// An item's position is what SerialOutTimingPX stores, so the order here is part of the stored
// setting.
const char* const copyTimingItems[] = {"2 s", "1 s", "0.5 s", "0.333 s", "0.25 s", "0.2 s", "0.1 s", "0.01 s"};
const char* const copyConditionItems[] = {"=", "!=", ">", "<", ">=", "<=", "within 1", "within 2", "within 3",
                                          "within 5", "within 10"};
// Parallel lists: the action "LeftButton" carries index 1 and sends "AHC50000". Five entries are
// assumed in nibConnections() and setDirectionButton().
const char* const directionTexts[] = {"AHB50000", "AHC50000", "AHD50000", "AHE50000", "AHF50000"};
const char* const directionNames[] = {"Front", "Left", "Right", "Back", "Fly"};

// The nib pane last opened: the copy's defaults refresh its controls.
QPointer<SetPortView>& openedPane()
{
    // QPointer turns null when the pane is destroyed, so the hook that reads it can tell that no
    // pane is open.
    static QPointer<SetPortView> pane;
    return pane;
}

// Clamped because the result indexes the second dimension of the option arrays: a stored -1 gives
// entry 0, and a value past the end gives the last entry.
int copyEntry() { return std::clamp(brainChannelPX.load(), 0, kBrainChannels - 1); }

const char* const ratioItems[] = {"Default (0.3333)", "1/2 Default (0.1667)", "0.1875", "-"};

void setShown(QWidget* w, bool shown)
{
    // Null is accepted so that an outlet left unconnected, or a label findChild() does not find,
    // is skipped.
    if (w)
        w->setVisible(shown);
}

void setText(QLabel* label, const std::string& s)
{
    // refresh() writes its texts each time it runs, so a label that already shows its text is left
    // alone.
    if (label && label->text() != QString::fromStdString(s))
        label->setText(QString::fromStdString(s));
}

std::string formatted(const char* f, double v)
{
    // f must hold one conversion for a double, as in "%.4f"; a longer result is cut at 63
    // characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The neighbours this library reaches: the analysis engine's first peaks
// feed the transport panel's noise check, a rate change refreshes the FFT
// pane's resolution field. Once, before the worker threads start.
void wireNoisePeaks()
{
    // Both the shared instance and the nib pane come here, so call_once keeps the second caller
    // from wiring again.
    static std::once_flag once;
    std::call_once(once, [] {
    auto& pane = PortSettings::sharedPortSettings();
    // A hook that is already set is kept, here and for the two hooks below.
    if (!pane.frequencyResolutionHook)
        pane.frequencyResolutionHook = [] { SetFFTController::sharedSetFFTController()->setFrequencyResolutionField(); };
    // The copy's defaults refresh the open pane's controls.
    if (!portTabSettersHook)
        portTabSettersHook = [](int on, int ret, int nl, int timing, int entry) {
            // The pane is looked up at the time of the call, not captured, so the hook follows
            // whichever pane was opened last and does nothing once that pane is gone.
            SetPortView* pane = openedPane();
            if (!pane)
                return;
            // These setters write the ...PX variables as well as the controls, so the values
            // passed in end up in both.
            pane->setSerialOutputON(on);
            pane->setReturnChar(ret);
            pane->setNewLineChar(nl);
            pane->setpopupSerialOutputTiming(timing);
            pane->setpopupBrainChannel(entry);
        };
    // The return below leaves the whole once-lambda, so further wiring has to go above this point.
    auto& panel = TransportPanelTexts::sharedTransportPanelTexts();
    if (panel.peaksHook)
        return;
    // Passes on the first peak of each of the four channels as a pair of value and frequency.
    panel.peaksHook = [] {
        std::array<PeakReading, 4> r{};
        for (int ch = 0; ch < 4; ++ch) {
            const auto p = NQFFT::sharedNQFFT().peaks(ch);
            r[ch] = {p[0].value, p[0].frequency};
        }
        return r;
    };
    });
}

} // namespace

void registerSetPortViewNibClass()
{
    // The loader's parent widget becomes the QObject parent: the controller is deleted with it,
    // and refresh() looks for the port labels below it.
    appkit::registerNibClass("SetPortView", [](QWidget* parent) -> QObject* { return new SetPortView(parent); });
}

[[maybe_unused]] static const bool setPortViewRegistered = (registerSetPortViewNibClass(), true);

SetPortView::SetPortView(QObject* parent)
    : QObject(parent)
{
}

SetPortView::~SetPortView()
{
    // A nib pane installs the changed hook in awakeFromNib(), so it takes the hook back here; the
    // shared instance is left out of this.
    if (this != sharedSetPortView())
        settings().setChangedHook(nullptr);
}

SetPortView* SetPortView::sharedSetPortView()
{
    // Creation, wiring and init() form one static initialisation, so a caller on another thread
    // waits until the instance is ready.
    static SetPortView* shared = [] {
        auto* v = new SetPortView;  // lives for the process
        wireNoisePeaks();
        v->init();
        return v;
    }();
    return shared;
}

void SetPortView::nibConnections(appkit::NibConnections& c)
{
    // Arrays count from 0 where these nib names count from 1: "popupVelm1P" fills popupVelmP[0]
    // and "setonSerial2X" fills onButtons[1].
    c.outlet("setDeviceSelect", setDeviceSelect);
    c.outlet("setDeviceConfigSelect", setDeviceConfigSelect);
    c.outlet("setOutDeviceSelect", setOutDeviceSelect);
    c.outlet("setsamplingF", setsamplingF);
    c.outlet("filterGroup", filterGroup);
    c.outlet("popupBvelmP", popupBvelmP);
    c.outlet("popupVelm1P", popupVelmP[0]);
    c.outlet("popupVelm2P", popupVelmP[1]);
    c.outlet("popupVelm3P", popupVelmP[2]);
    c.outlet("popupVelm4P", popupVelmP[3]);
    c.outlet("popupNvelmP", popupNvelmP);
    c.outlet("popupOutPort", popupOutPort);
    c.outlet("popupOutNPort", popupOutNPort);
    c.outlet("popupVELMchannel", popupVELMchannel);
    c.outlet("popupFilterHCRatio", popupFilterHCRatio);
    c.outlet("setonSerialX", onButtons[0]);
    c.outlet("setoffSerialX", offButtons[0]);
    c.outlet("setonSerial2X", onButtons[1]);
    c.outlet("setoffSerial2X", offButtons[1]);
    c.outlet("setonSerial3X", onButtons[2]);
    c.outlet("setoffSerial3X", offButtons[2]);
    c.outlet("setonSerial4X", onButtons[3]);
    c.outlet("setoffSerial4X", offButtons[3]);
    c.outlet("displayINPortHere", displayINPortHere);
    c.outlet("deviceStatusHere", deviceStatusHere);
    // Here the nib names count from 0 like the arrays: switch 0 gets "setOptionOutputSendBS0",
    // "OptionOutputSendBS0Str" and so on. n is captured by value, which gives each lambda its own
    // switch number.
    for (int n = 0; n < kSendSwitches; ++n) {
        c.outlet(QStringLiteral("setOptionOutputSendBS%1").arg(n), copySendBoxes[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Str").arg(n), copyStrFields[n]);
        c.outlet(QStringLiteral("OptionOutputSendBS%1Int").arg(n), copyIntFields[n]);
        c.outlet(QStringLiteral("popupBS%1Condition").arg(n), copyConditionPopups[n]);
        c.action(QStringLiteral("OptionOutputSendBS%1").arg(n),
                 [this, n](QObject* b) { setOptionOutputSendBS(n, appkit::integerValue(b)); });
        c.action(QStringLiteral("sendBS%1Str").arg(n), [this, n](QObject* f) { sendBSStr(n, appkit::stringValue(f)); });
        c.action(QStringLiteral("sendBS%1Int").arg(n), [this, n](QObject* f) { sendBSInt(n, appkit::stringValue(f)); });
        c.action(QStringLiteral("selectpopupBS%1Condition").arg(n),
                 [this, n](QObject* p) { setpopupBSCondition(n, appkit::indexOfSelectedItem(p)); });
    }
    c.outlet("popupBrainChannel", copyBrainChannel);
    c.outlet("setSerialOutputON", copySerialOutputON);
    c.outlet("popupSerialOutputTiming", copyTiming);
    c.outlet("setReturnChar", copyReturnChar);
    c.outlet("setNewLineChar", copyNewLineChar);
    c.action("selectpopupBrainChannel", [this](QObject* p) { setpopupBrainChannel(appkit::indexOfSelectedItem(p)); });
    c.action("SerialOutputON", [this](QObject* b) { setSerialOutputON(appkit::integerValue(b)); });
    c.action("selectpopupSerialOutputTiming",
             [this](QObject* p) { setpopupSerialOutputTiming(appkit::indexOfSelectedItem(p)); });
    c.action("sendReturnChar", [this](QObject* b) { setReturnChar(appkit::integerValue(b)); });
    c.action("sendNewLineChar", [this](QObject* b) { setNewLineChar(appkit::integerValue(b)); });
    c.action("SetAllOutputOFFSetup", [this](QObject*) { setSetAllOutputOFFSetup(1); });
    // Builds the action names "FrontButton" to "FlyButton"; d is the index setDirectionButton()
    // looks up.
    for (int d = 0; d < 5; ++d)
        c.action(QStringLiteral("%1Button").arg(QString::fromLatin1(directionNames[d])),
                 [this, d](QObject*) { setDirectionButton(d); });
    c.action("OpenLS", [this](QObject*) { OpenLS(); });
    c.outlet("displayOUTPortHere", displayOUTPortHere);
    for (int ch = 0; ch < 4; ++ch) {
        c.outlet(QStringLiteral("CH%1ON").arg(ch + 1), chOn[ch]);
        c.outlet(QStringLiteral("CH%1OFF").arg(ch + 1), chOff[ch]);
    }
    c.outlet("CommentUSB", CommentUSB);
    // The order matters: refresh() writes the cut-off text into commentsWireless[4], which is
    // "CommentCutoffF".
    const char* wireless[] = {"CommentBlueTooth",    "CommentSamplingHz", "CommentDefault120Hz",
                              "CommentMaxFrequency", "CommentCutoffF",    "CommentCutoffFHz"};
    for (int i = 0; i < 6; ++i)
        c.outlet(QString::fromLatin1(wireless[i]), commentsWireless[i]);
    c.outlet("FilterHCRatioField", FilterHCRatioFieldIn);
    c.outlet("cutOffFrequncyField", cutOffFrequncyFieldIn);
    c.outlet("displayHereFilterHCRatio", displayHereFilterHCRatio);
    c.outlet("displayHerecutOffFrequncy", displayHerecutOffFrequncy);

    // The on and off lambdas below hold this reference, so the settings object has to outlive the
    // connections.
    auto& s = settings();
    c.action("DeviceSelect", [this](QObject* m) { DeviceSelect(m); });
    c.action("DeviceConfigSelect", [this](QObject* m) { DeviceConfigSelect(m); });
    c.action("OutDeviceSelect", [this](QObject* m) { OutDeviceSelect(m); });
    c.action("samplingF", [this](QObject* m) { samplingF(m); });
    c.action("GetINPort", [this](QObject* b) { GetINPort(b); });
    c.action("GetOUTPort", [this](QObject* b) { GetOUTPort(b); });
    const struct {
        const char* action;
        PortChoice which;
    } popups[] = {{"selectBvelmP", PortChoice::Bvelm}, {"selectVelm1P", PortChoice::Velm1},
                  {"selectVelm2P", PortChoice::Velm2}, {"selectVelm3P", PortChoice::Velm3},
                  {"selectVelm4P", PortChoice::Velm4}, {"selectNvelmP", PortChoice::Nvelm},
                  {"selectOutPort", PortChoice::Out},  {"selectOutNPort", PortChoice::OutN}};
    for (const auto& p : popups) {
        // Copied out of the table, because popups is a local array that no longer exists when an
        // action fires.
        const PortChoice which = p.which;
        c.action(QString::fromLatin1(p.action), [this, which](QObject* popup) { selectPort(which, popup); });
    }
    c.action("selectFilterHCRatio", [this](QObject* p) { selectFilterHCRatio(p); });
    c.action("sendTextFilterHCRatioField", [this](QObject* f) { sendTextFilterHCRatioField(f); });
    c.action("sendTextcutOffFrequncyField", [this](QObject* f) { sendTextcutOffFrequncyField(f); });
    c.action("onSerialX", [&s](QObject*) { s.onSerialX(); });
    c.action("offSerialX", [&s](QObject*) { s.offSerialX(); });
    c.action("onSerial2X", [&s](QObject*) { s.setonSerial2X(1); });
    c.action("offSerial2X", [&s](QObject*) { s.setoffSerial2X(1); });
    c.action("onSerial3X", [&s](QObject*) { s.setonSerial3X(1); });
    c.action("offSerial3X", [&s](QObject*) { s.setoffSerial3X(1); });
    c.action("onSerial4X", [&s](QObject*) { s.setonSerial4X(1); });
    c.action("offSerial4X", [&s](QObject*) { s.setoffSerial4X(1); });
    c.action("onSerialOutX", [&s](QObject*) { s.setonSerialOutX(1); });
    c.action("offSerialOutX", [&s](QObject*) { s.setoffSerialOutX(1); });
    // The serial text output's two option windows belong to the menu controller.
    c.action("OptionPortSetup", [](QObject*) {
        // Called for its effect: the controller has to be listening before the notification is
        // posted, or the click would do nothing.
        NQAppController::sharedNQAppController();  // its observers
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setOptionPortNotification");
    });
    c.action("OptionOutputMode", [](QObject*) {
        NQAppController::sharedNQAppController();
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setOptionModeNotification");
    });
}

void SetPortView::awakeFromNib()
{
    wireNoisePeaks();
    auto& s = settings();
    s.init();
    // Should the hook be called after the pane is gone, self is null and the captured this is not
    // touched.
    QPointer<SetPortView> self(this);
    s.setChangedHook([self, this] {
        if (self)
            scheduleRefresh();
    });
    s.setGetINPort();
    // Pairs each port's request flag with its open state. The members are references, so clearing
    // p.flag clears the real variable although the table is const.
    const struct {
        std::atomic<int>& flag;
        std::atomic<int>& open;
        int port;
    } pending[] = {{openPortZ, openPort, 1}, {openPort2Z, openPort2, 2}, {openPort3Z, openPort3, 3},
                   {openPort4Z, openPort4, 4}};
    // A requested port is opened unless it already is: openPort2Z = 1 with openPort2 = 0 leads to
    // setonSerial2X(1).
    for (const auto& p : pending) {
        if (p.flag) {
            if (!p.open) {
                switch (p.port) {
                case 1: s.setonSerialX(1); break;
                case 2: s.setonSerial2X(1); break;
                case 3: s.setonSerial3X(1); break;
                default: s.setonSerial4X(1); break;
                }
            }
            // Cleared whether or not the port had to be opened, so reopening the pane does not
            // repeat the request.
            p.flag = 0;
        }
    }
    // Devices that were still settling get listed a moment later.
    QTimer::singleShot(300, this, [this] { settings().setGetINPort(); });
    s.setDeviceSelect(SelectDevice);

    appkit::removeAllItems(popupNvelmP);
    appkit::removeAllItems(popupOutNPort);
    // Six fixed titles per list, "InNetPort1" to "InNetPort6" and likewise for the output. They go
    // in before the stored index is selected, which needs items to select.
    for (int i = 1; i <= 6; ++i) {
        appkit::addItemWithTitle(popupNvelmP, QStringLiteral("InNetPort%1").arg(i));
        appkit::addItemWithTitle(popupOutNPort, QStringLiteral("OutNetPort%1").arg(i));
    }
    appkit::selectItemAtIndex(popupNvelmP, setNvelmPNumber);
    appkit::selectItemAtIndex(popupOutNPort, setOutNPortNumber);
    appkit::removeAllItems(popupFilterHCRatio);
    for (const char* t : ratioItems)
        appkit::addItemWithTitle(popupFilterHCRatio, QString::fromLatin1(t));
    appkit::removeAllItems(popupVELMchannel);
    for (const char* t : kSourceNamesCoherenceFirst)
        appkit::addItemWithTitle(popupVELMchannel, QString::fromLatin1(t));
    appkit::selectItemAtIndex(popupVELMchannel, 0);
    // Comes after the fixed pop-ups are filled, because it selects an entry in popupFilterHCRatio.
    refresh();
    // The copy as it stands (its defaults went in once, at start-up).
    fillCopyPopups();
    // From here on the copy's defaults hook addresses this pane. Its pop-ups were filled just
    // before, which showCopy() needs to select the stored indexes.
    openedPane() = this;
    showCopy();
    // What the opens above left in the status fields.
    if (openPort5)
        setText(displayOUTPortHere, "Out Port initialized successfully");
    // Written after refresh(), which puts the settings' own status text into the same label; the
    // next refresh does so again.
    if (openPort)
        setText(displayINPortHere, "Port 1 initialized successfully");
}

void SetPortView::scheduleRefresh()
{
    // Many changes in a row give one redraw: the first caller finds false and posts the task,
    // later ones find true and return until the task has started.
    if (refreshPending_.exchange(true))
        return;
    QPointer<SetPortView> self(this);
    performOnMainThread([self] {
        if (!self)
            return;
        // Cleared before refresh(), not after: a change that arrives while the controls are being
        // written then posts another redraw instead of being lost.
        self->refreshPending_ = false;
        self->refresh();
    });
}

void SetPortView::showPortPopups()
{
    const auto names = settings().listedNames();
    // A row's position here is also its index into shownItems_, so a new pop-up needs a slot there
    // too.
    const struct {
        QComboBox* popup;
        PortChoice which;
    } choices[] = {{popupBvelmP, PortChoice::Bvelm}, {popupVelmP[0], PortChoice::Velm1},
                   {popupVelmP[1], PortChoice::Velm2}, {popupVelmP[2], PortChoice::Velm3},
                   {popupVelmP[3], PortChoice::Velm4}, {popupOutPort, PortChoice::Out}};
    for (size_t i = 0; i < std::size(choices); ++i) {
        QComboBox* popup = choices[i].popup;
        if (!popup)
            continue;
        const std::string stored = storedPortName(choices[i].which);
        auto items = portPopupItems(names, stored);
        // Clearing and selecting would otherwise emit the combo box's index signals, which could
        // be taken for a choice by the user.
        QSignalBlocker block(popup);
        // Rebuilds the list when its items differ from those last shown. itemsShown_ forces the
        // first pass, when an empty list would equal the still empty shownItems_ and items already
        // in the pop-up would stay.
        if (!itemsShown_ || items != shownItems_[i]) {
            popup->clear();
            int longest = 0;
            for (const auto& item : items) {
                // The name goes in as item data because the title can differ from it; findData()
                // below and selectPort() work with the name.
                popup->addItem(QString::fromStdString(item.title), QString::fromStdString(item.name));
                longest = std::max(longest, static_cast<int>(popup->itemText(popup->count() - 1).size()));
            }
            // Wide enough for its longest title (a name marked as not found
            // too), within reason: the status line says the whole name.
            popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // A longest title of 18 characters gives 18; one of 60 is held at 40.
            popup->setMinimumContentsLength(std::min(longest, 40));
            shownItems_[i] = std::move(items);
        }
        // The stored choice, whether its device is listed or not.
        const int at = popup->findData(QString::fromStdString(stored));
        if (at >= 0)
            popup->setCurrentIndex(at);
    }
    itemsShown_ = true;
}

void SetPortView::refresh()
{
    // Touches widgets, so it has to run on the main thread; scheduleRefresh() is the way in from
    // elsewhere.
    auto& s = settings();
    showPortPopups();

    // Read once, so that the radio cells and the visibility below agree even if the variables
    // change meanwhile.
    const int kind = SelectDevice, layout = DeviceConfig;
    appkit::selectCellWithTag(setDeviceSelect, kind);
    appkit::selectCellWithTag(setDeviceConfigSelect, layout);
    appkit::selectCellWithTag(setOutDeviceSelect, SelectOutDevice);
    appkit::selectCellWithTag(setsamplingF, samplingModeX);
    appkit::selectItemAtIndex(popupFilterHCRatio, setFilterHCRatio);

    const std::array<bool, 4> open{openPort != 0, openPort2 != 0, openPort3 != 0, openPort4 != 0};
    // What to show is worked out in one place from kind, layout and open ports; the lines below
    // apply the result.
    const PortPaneVisibility v = portPaneVisibility(kind, layout, open);
    setShown(CommentUSB, v.commentUSB);
    // One comment line serves both wired kinds: it describes the kind in use.
    setText(CommentUSB, kind == 2 ? "Wired device: two channels on port 1."
                                  : "USB adapters: one channel per port, 120 samples per second.");
    for (QLabel* l : commentsWireless)
        setShown(l, v.commentWireless);
    setShown(popupBvelmP, v.popupBvelm);
    for (int p = 0; p < 4; ++p)
        setShown(popupVelmP[p], v.popupVelm[p]);
    // Stays hidden for every device kind, although awakeFromNib() fills it.
    setShown(popupNvelmP, false);
    setShown(filterGroup, v.filterGroup);
    setShown(setsamplingF, v.samplingMatrix);
    // Starts at 1 because onOffPort has no entry for port 1: onOffPort[0] is for port 2, whose
    // buttons are onButtons[1].
    for (int p = 1; p < 4; ++p) {
        setShown(onButtons[p], v.onOffPort[p - 1]);
        setShown(offButtons[p], v.onOffPort[p - 1]);
    }
    // The labels of ports 2..4 go with their pop-ups.
    if (auto* top = qobject_cast<QWidget*>(parent())) {
        setShown(top->findChild<QLabel*>(QStringLiteral("portLabelW")), v.popupBvelm);
        // Port p uses popupVelm[p - 1], so "portLabel2" goes with popupVelm[1].
        for (int p = 2; p <= 4; ++p)
            setShown(top->findChild<QLabel*>(QStringLiteral("portLabel%1").arg(p)), v.popupVelm[p - 1]);
    }
    for (int ch = 0; ch < 4; ++ch) {
        setShown(chOn[ch], v.chOn[ch]);
        setShown(chOff[ch], v.chOff[ch]);
    }

    setText(displayINPortHere, s.inputStatus());
    setText(deviceStatusHere, s.deviceStatus());
    setText(displayOUTPortHere, s.outputStatus());
    // Four decimals, so a third reads 0.3333; the cut-off below is rounded to a whole number.
    const std::string ratio = formatted("%.4f", s.ratioDisplay());
    setText(displayHereFilterHCRatio, ratio);
    const std::string cutoff = formatted("%.0f", s.cutoffDisplay());
    setText(displayHerecutOffFrequncy, cutoff);
    // The device's comment line says the cut-off it filters at now.
    setText(commentsWireless[4], "Device filter: cut-off frequency " + cutoff);
    // Rewriting the field while it has the focus would throw away what the user is typing.
    if (FilterHCRatioFieldIn && !FilterHCRatioFieldIn->hasFocus())
        FilterHCRatioFieldIn->setText(QString::fromStdString(ratio));
    if (cutOffFrequncyFieldIn && !cutOffFrequncyFieldIn->hasFocus())
        cutOffFrequncyFieldIn->setText(QString::number(s.cutoffDisplay()));
}

void SetPortView::DeviceSelect(QObject* matrix) { settings().DeviceSelect(appkit::selectedTag(matrix)); }

void SetPortView::DeviceConfigSelect(QObject* matrix)
{
    settings().setDeviceConfigSelect(appkit::selectedTag(matrix));
}

void SetPortView::OutDeviceSelect(QObject* matrix) { settings().setOutDeviceSelect(appkit::selectedTag(matrix)); }

void SetPortView::samplingF(QObject* matrix) { settings().samplingF(appkit::selectedTag(matrix)); }

void SetPortView::GetINPort(QObject*) { settings().setGetINPort(); }

void SetPortView::GetOUTPort(QObject*) { settings().setGetOUTPort(); }

void SetPortView::selectPort(PortChoice which, QObject* popup)
{
    auto* combo = qobject_cast<QComboBox*>(popup);
    if (!combo)
        return;
    // The item's port name: a choice whose device is not listed is titled
    // so, and stored by its name.
    const QVariant name = combo->currentData();
    // An item that carries no data passes its title as the name.
    settings().choosePort(which, combo->currentIndex(),
                          (name.isValid() ? name.toString() : combo->currentText()).toStdString());
}

void SetPortView::selectFilterHCRatio(QObject* popup)
{
    settings().selectFilterHCRatio(appkit::indexOfSelectedItem(popup));
}

void SetPortView::sendTextFilterHCRatioField(QObject* field)
{
    settings().sendTextFilterHCRatio(appkit::stringValue(field).toStdString());
}

void SetPortView::sendTextcutOffFrequncyField(QObject* field)
{
    settings().setTextcutOffFrequncy(appkit::floatValue(field));
}

void SetPortView::fillCopyPopups()
{
    appkit::removeAllItems(copyTiming);
    for (const char* t : copyTimingItems)
        appkit::addItemWithTitle(copyTiming, QString::fromLatin1(t));
    appkit::removeAllItems(copyBrainChannel);
    // An entry covers a pair of channels: i = 0 is "CH1 / CH2" and i = 2 is "CH5 / CH6".
    for (int i = 0; i < kBrainChannels; ++i)
        appkit::addItemWithTitle(copyBrainChannel, QStringLiteral("CH%1 / CH%2").arg(2 * i + 1).arg(2 * i + 2));
    for (QComboBox* p : copyConditionPopups) {
        appkit::removeAllItems(p);
        for (const char* t : copyConditionItems)
            appkit::addItemWithTitle(p, QString::fromLatin1(t));
    }
}

void SetPortView::showCopy()
{
    appkit::setIntegerValue(copySerialOutputON, SerialOutPX.load() != 0 ? 1 : 0);
    appkit::setIntegerValue(copyReturnChar, setReturnCharPX.load() != 0 ? 1 : 0);
    appkit::setIntegerValue(copyNewLineChar, setNewLineCharPX.load() != 0 ? 1 : 0);
    appkit::selectItemAtIndex(copyTiming, SerialOutTimingPX);
    appkit::selectItemAtIndex(copyBrainChannel, copyEntry());
    // Sets the boxes directly. Going through setOptionOutputSendBS() would send the text of each
    // switch that is on, just because the pane was opened.
    for (int n = 0; n < kSendSwitches; ++n)
        appkit::setIntegerValue(copySendBoxes[n], OptionOutputSendBSPX[n][copyEntry()].load() != 0 ? 1 : 0);
    showCopyEntry();
}

void SetPortView::showCopyEntry()
{
    // Shows the texts, numbers and conditions of the current entry; the switches are left to the
    // callers.
    const int k = copyEntry();
    for (int n = 0; n < kSendSwitches; ++n) {
        appkit::setStringValue(copyStrFields[n], QString::fromStdString(optionOutputSendBSPPXstr(n, k)));
        appkit::setStringValue(copyIntFields[n], QString::number(OptionOutputSendBSPPXint[n][k].load()));
    }
    // setpopupBSCondition() also stores, but here it writes back the value just read from the same
    // entry.
    for (int n = 0; n < kSendSwitches; ++n)
        setpopupBSCondition(n, BSConditionPX[n][k]);
}

void SetPortView::setOptionOutputSendBS(int n, int v)
{
    if (n < 0 || n >= kSendSwitches)
        return;
    const int k = copyEntry();
    appkit::setIntegerValue(copySendBoxes[n], v != 0 ? 1 : 0);
    // The switch belongs to the current entry, so the same box has a separate state for each
    // channel pair.
    OptionOutputSendBSPX[n][k] = v;
    if (n == 0)
        std::printf("setOptionOutputSendBS0 set portwiew %d\n", v);
    else if (n == 1)
        std::printf("setOptionOutputSendBS1 set portwiew %d\n", v);
    std::fflush(stdout);
    // Switching on sends the entry's stored text at once, and doing it for a switch that is
    // already on sends the text again; 0 sends nothing.
    if (v != 0)
        NQSerialPort::sharedNQSerialPort().sendSerialOutSLBS(optionOutputSendBSPPXstr(n, k));
}

void SetPortView::sendBSStr(int n, const QString& text)
{
    if (n < 0 || n >= kSendSwitches)
        return;
    // Stores the text without sending it; setOptionOutputSendBS() sends it when next called with a
    // value other than 0.
    appkit::setStringValue(copyStrFields[n], text);
    setOptionOutputSendBSPPXstr(n, copyEntry(), outputCFStringFromNSString(text));
}

void SetPortView::sendBSInt(int n, const QString& text)
{
    if (n < 0 || n >= kSendSwitches)
        return;
    appkit::setStringValue(copyIntFields[n], text);
    // toInt() gives 0 for text that is not a whole number: " 12 " is stored as 12, "1.5" and an
    // empty field as 0. The field keeps the typed text until showCopyEntry() rewrites it.
    OptionOutputSendBSPPXint[n][copyEntry()] = text.trimmed().toInt();
}

void SetPortView::setpopupBSCondition(int n, int c)
{
    if (n < 0 || n >= kSendSwitches)
        return;
    // c is the position in copyConditionItems, so 4 stands for ">=".
    BSConditionPX[n][copyEntry()] = c;
    appkit::selectItemAtIndex(copyConditionPopups[n], c);
}

void SetPortView::setpopupBrainChannel(int i)
{
    // A negative index leaves the entry as it is; one past the end becomes the last entry.
    if (i < 0)
        return;
    brainChannelPX = std::min(i, kBrainChannels - 1);
    const int k = copyEntry();
    // brainChannelPX must already hold the new entry, since the setter finds it through
    // copyEntry(). Re-applying the switches this way also sends the text of those that are on in
    // the new entry.
    for (int n = 0; n < kSendSwitches; ++n)
        setOptionOutputSendBS(n, OptionOutputSendBSPX[n][k]);
    showCopyEntry();
}

void SetPortView::setSerialOutputON(int v)
{
    appkit::setIntegerValue(copySerialOutputON, v != 0 ? 1 : 0);
    // Reduced to 0 or 1, whereas setReturnChar() and setNewLineChar() store v as given.
    SerialOutPX = v != 0 ? 1 : 0;
    std::printf("setSerialOutputON state %d SerialOutPX%d\n", v, SerialOutPX.load());
    std::fflush(stdout);
}

void SetPortView::setpopupSerialOutputTiming(int i)
{
    SerialOutTimingPX = i;
    appkit::selectItemAtIndex(copyTiming, i);
    std::printf("setpopupSerialOutputTiming %d\n", SerialOutTimingPX.load());
    std::fflush(stdout);
}

void SetPortView::setReturnChar(int v)
{
    appkit::setIntegerValue(copyReturnChar, v != 0 ? 1 : 0);
    setReturnCharPX = v;
    std::printf("setReturnChar = %d \n", v);
    std::fflush(stdout);
}

void SetPortView::setNewLineChar(int v)
{
    appkit::setIntegerValue(copyNewLineChar, v != 0 ? 1 : 0);
    setNewLineCharPX = v;
    std::printf("setNewLineChar = %d \n", v);
    std::fflush(stdout);
}

void SetPortView::setSetAllOutputOFFSetup(int)
{
    // Turns off the switches of the current entry, not those of other entries, and then the output
    // as a whole. The 0 keeps the setter from sending; the argument is not used.
    for (int n = 0; n < kSendSwitches; ++n)
        setOptionOutputSendBS(n, 0);
    setSerialOutputON(0);
}

void SetPortView::setDirectionButton(int direction)
{
    // Index 3, the "BackButton" action, sends "AHE50000"; an index outside 0..4 sends nothing.
    if (direction >= 0 && direction < 5)
        NQSerialPort::sharedNQSerialPort().sendSerialOutSLBS(directionTexts[direction]);
}

// The result tells whether the nib was loaded; the loaded object itself is not kept here.
bool SetPortView::OpenLS()
{
    // No owner: the window's controls share their names with this pane's
    // copy, whose outlets must keep pointing here. A failure prints "Failed
    // to load NQunderwater.nib" and beeps.
    return appkit::loadNibNamed(QStringLiteral("NQunderwater"), nullptr) != nullptr;
}

} // namespace studio
