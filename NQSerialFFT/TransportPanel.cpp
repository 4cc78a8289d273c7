// The transport panel of the preferences window.
#include "NQSerialFFT/TransportPanel.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// Display-field names of the header items, in HeaderItem order.
constexpr const char* kItemNames[kHeaderItems] = {
    "currentTimePoint", "MaxTime", "StartTime", "name", "VELMversion", "totalchannelnumber", "info", "comment1",
    "comment2", "dataTimeOpen", "RecordingFiledataTimelengthOpen", "nameOpen", "VELMversionOpen",
    "totalchannelnumberOpen", "infoOpen", "comment1Open", "comment2Open",
};
// The items with an input field: "<name>Text", action "send<name>Text".
constexpr int kFirstInput = static_cast<int>(HeaderItem::Name);
// Both ends are inclusive. The items before this range are the times, the ones after it belong to
// an opened recording, and neither group has an input field.
constexpr int kLastInput = static_cast<int>(HeaderItem::Comment2);

// Object names that awakeFromNib looks up once; refresh then shows or hides the widgets found as
// one group. A name must match the widget's object name exactly, since a name that finds nothing
// is skipped silently.
constexpr const char* kDeviceFields[] = {
    "BlueToothText", "SamplingFText", "SamplingFNumber", "HzText", "CutoffFText", "CutoffFNumber", "Hz2Text",
    "batteryText", "BatteryWarningValue", "batteryWText", "batteryVText", "batteryInfoText", "batteryLowGoodText",
    "WarningValueField", "BatteryValue", "WarningValueText", "WarningValueVText", "NoiseValueField", "NoiseValue",
    "setNoiseCheck", "NoiseOKnotOKText",
};
constexpr const char* kOpenedDeviceFields[] = {
    "BlueToothOpenText", "SamplingFOpenText", "SamplingFNumberOpen", "HzOpenText", "CutoffFOpenText",
    "CutoffFNumberOpen", "Hz2OpenText",
};

// Indicators count hundredths.
int hundredths(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1e6) * 100.0)); }

// The list of live panels that refreshAll and openPanels work on. A QPointer turns null when its
// panel is destroyed, so an entry may be null and has to be tested before use. There is no lock:
// use it on the user interface thread only.
std::vector<QPointer<TransportPanel>>& panels()
{
    // Built on first use, so the list exists before the first panel is added, whatever the order
    // of static initialisation.
    static std::vector<QPointer<TransportPanel>> list;
    return list;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// Writes only a text that differs, so the tick does not make unchanged labels lay out and repaint.
// A null label, one the nib did not connect, is ignored.
void setLabel(QLabel* l, const QString& s)
{
    if (l && l->text() != s)
        l->setText(s);
}

} // namespace

void registerTransportPanelNibClass() { appkit::registerNibClass<TransportPanel>(QStringLiteral("TransportPanel")); }

// Registers the class during static initialisation; the comma expression gives the void call a
// value to initialise the constant with.
[[maybe_unused]] static const bool transportPanelRegistered = (registerTransportPanelNibClass(), true);

TransportPanel::TransportPanel(QWidget* parent)
    : QWidget(parent)
{
    panels().emplace_back(this);
}

TransportPanel::~TransportPanel()
{
    // This panel's QPointer still compares equal to it here, because the base class destructors
    // that clear it run after this body. Null entries are removed in the same pass.
    auto& list = panels();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return !p || p == this; }),
               list.end());
}

void TransportPanel::refreshAll()
{
    // Loops over a copy, so a panel created or destroyed during a refresh cannot invalidate the
    // iteration. The copied QPointers still turn null for a destroyed panel, which the test
    // catches.
    for (const auto& p : std::vector<QPointer<TransportPanel>>(panels()))
        if (p)
            p->refresh();
}

int TransportPanel::openPanels()
{
    return static_cast<int>(std::count_if(panels().begin(), panels().end(), [](const auto& p) { return !p.isNull(); }));
}

// Maps the object name of an input field to its item: "comment1Text" gives the item whose entry in
// kItemNames is "comment1". Names outside the input range, such as "MaxTimeText", return false and
// leave *item unwritten, so callers must test the result first.
bool TransportPanel::headerItemOfField(const QString& field, HeaderItem* item)
{
    for (int i = kFirstInput; i <= kLastInput; ++i) {
        if (field == QLatin1String(kItemNames[i]) + QLatin1String("Text")) {
            *item = static_cast<HeaderItem>(i);
            return true;
        }
    }
    return false;
}

// Ties the nib's outlet and action names to members and handlers. The actions run long after this
// method has returned, so they capture this or references to the shared objects, and no value that
// lives only in this call.
void TransportPanel::nibConnections(appkit::NibConnections& c)
{
// The name serves both as the outlet's string and as the member of ui, so renaming a member here
// also changes the name the nib must use.
#define OUTLET(name) c.outlet(QStringLiteral(#name), ui.name)
    OUTLET(setRec); OUTLET(setPlay); OUTLET(setPause); OUTLET(setLoopMode); OUTLET(setGotoBeginning);
    OUTLET(setNoiseCheck); OUTLET(setTimeSlider); OUTLET(setStartTimeSlider); OUTLET(setSetDatepicker);
    OUTLET(setSetDatepickerStart); OUTLET(displayHerecurrentTimePoint); OUTLET(displayHereMaxTime);
    OUTLET(displayHereStartTime); OUTLET(CurrentText); OUTLET(StartToMaxTime); OUTLET(dataTimeTextField);
    OUTLET(dataTimeText2Field); OUTLET(dataTimeTextCField); OUTLET(dataTimeTextC2Field); OUTLET(SamplingFNumber);
    OUTLET(CutoffFNumber); OUTLET(batteryText); OUTLET(SamplingFNumberOpen); OUTLET(CutoffFNumberOpen);
    OUTLET(displayHereNoise); OUTLET(WarningValueField); OUTLET(NoiseValueField); OUTLET(BatteryValue);
    OUTLET(BatteryWarningValue); OUTLET(NoiseValue);
#undef OUTLET
    // The first three names, displayHerecurrentTimePoint among them, are also connected above to
    // members of their own. refresh writes those three through the named members and uses this
    // array only from kFirstInput on.
    for (int i = 0; i < kHeaderItems; ++i)
        c.outlet(QLatin1String("displayHere") + QLatin1String(kItemNames[i]), ui.displayHere[i]);

    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    c.action(QStringLiteral("selectsetRec"), [&transport](QObject*) { transport.selectsetRec(1); });
    c.action(QStringLiteral("selectsetPlay"), [&transport](QObject*) { transport.selectsetPlay(); });
    c.action(QStringLiteral("selectsetPause"), [&transport](QObject*) { transport.setselectsetPause(); });
    c.action(QStringLiteral("selectsetLoopMode"), [&transport](QObject*) { transport.setLoopMode(1); });
    c.action(QStringLiteral("selectsetGotoBeginning"),
             [&transport](QObject*) { transport.SetselectsetGotoBeginning(1); });
    // refresh gives the slider the range 0 to maxploop, so its integer value is already a position
    // in the unit of ploop and needs no scaling.
    c.action(QStringLiteral("changeTimeSlider"),
             [&transport](QObject* s) { transport.changeTimeSlider(static_cast<float>(appkit::integerValue(s))); });
    c.action(QStringLiteral("changeStartTimeSlider"),
             [&transport](QObject* s) { transport.setStartTimeSlider(static_cast<float>(appkit::integerValue(s))); });
    // The steppers add their change as whole seconds.
    c.action(QStringLiteral("selectSetDatepicker"),
             [this](QObject* s) { stepPosition(appkit::integerValue(s), lastStep_, false); });
    // The start stepper has its own last value; sharing one with the position stepper would turn a
    // switch between the two into a false step.
    c.action(QStringLiteral("selectSetDatepickerStart"),
             [this](QObject* s) { stepPosition(appkit::integerValue(s), lastStartStep_, true); });
    // Each input field gets its own action name, "sendnameText" for example, but they share one
    // handler, which finds the item from the sender's object name.
    for (int i = kFirstInput; i <= kLastInput; ++i)
        c.action(QLatin1String("send") + QLatin1String(kItemNames[i]) + QLatin1String("Text"),
                 [this](QObject* s) { sendHeaderText(s); });
    c.action(QStringLiteral("sendWarningValue"), [&texts](QObject* s) { texts.sendWarningValue(appkit::floatValue(s)); });
    c.action(QStringLiteral("selectsetNoiseCheck"),
             [&texts](QObject* s) { texts.setNoiseCheck(appkit::integerValue(s)); });
    c.action(QStringLiteral("sendNoiseValue"), [this](QObject* s) {
        // The sign is dropped for both label and bar: an entry of -2.5 is shown as 2.5 and sets
        // the bar to 250 hundredths.
        const std::string shown = noiseText(std::fabs(appkit::floatValue(s)));
        setLabel(ui.displayHereNoise, text(shown));
        if (ui.NoiseValue)
            ui.NoiseValue->setValue(hundredths(std::fabs(appkit::floatValue(s))));
    });
}

namespace {

// A red dot, as record buttons show.
QIcon recordIcon()
{
    QPixmap dot(32, 32);
    // A new pixmap starts with undefined content, so it is cleared before the dot is drawn. The
    // circle of 22 with a margin of 5 on each side fills the 32 pixels evenly.
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(5, 5, 22, 22));
    return QIcon(dot);
}

} // namespace

// Finishes the panel once its outlets are connected: icons, field lists, bar ranges, the timer and
// a first refresh. Run it once per panel, since a second call would append the same widgets to the
// lists again and start another timer.
void TransportPanel::awakeFromNib()
{
    // Each transport button shows its picture; the title beside it carries the state.
    const std::pair<QAbstractButton*, QIcon> pictures[] = {
        {ui.setRec, recordIcon()},
        {ui.setPlay, style()->standardIcon(QStyle::SP_MediaPlay)},
        {ui.setPause, style()->standardIcon(QStyle::SP_MediaPause)},
        {ui.setLoopMode, style()->standardIcon(QStyle::SP_BrowserReload)},
        {ui.setGotoBeginning, style()->standardIcon(QStyle::SP_MediaSkipBackward)},
    };
    for (const auto& [button, icon] : pictures)
        if (button)
            button->setIcon(icon);

    for (const char* name : kDeviceFields)
        if (auto* w = findChild<QWidget*>(QLatin1String(name)))
            ui.deviceFields.push_back(w);
    for (const char* name : kOpenedDeviceFields)
        if (auto* w = findChild<QWidget*>(QLatin1String(name)))
            ui.openedDeviceFields.push_back(w);
    // The bars count whole hundredths of a volt because a progress bar holds integers: 12.34 V is
    // set as 1234.
    for (QProgressBar* bar : {ui.BatteryValue, ui.BatteryWarningValue})
        if (bar)
            bar->setRange(0, 2000); // 0..20 V
    if (ui.NoiseValue)
        ui.NoiseValue->setRange(0, 20000); // 0..200 microvolt
    // The panel's own 0.3 s tick.
    tick_ = new QTimer(this);
    // The timer is a child of the panel, so it is deleted with it and cannot call refresh on a
    // destroyed panel.
    connect(tick_, &QTimer::timeout, this, &TransportPanel::refresh);
    tick_->start(300);
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    texts.totalChannelNumber(DeviceConfig + 1);
    texts.setCalendarDate();
    // Filled once here and left alone by refresh, so the tick does not overwrite a warning value
    // being typed.
    if (ui.WarningValueField)
        ui.WarningValueField->setText(text(batteryText(WarningValue)));
    // Shows the current state at once instead of after the first 300 ms.
    refresh();
}

// Turns a stepper's absolute value into a change. With last at 3, a value of 5 sends a step of 2
// and stores 5; a following 4 sends -1. last refers to the calling stepper's own member, so the
// stored value lasts between calls.
void TransportPanel::stepPosition(int value, int& last, bool start)
{
    const int step = value - last;
    last = value;
    // A stepper may report the same value twice; a zero step is not passed on to the transport.
    if (step == 0)
        return;
    auto& transport = TypeTextHere::sharedTypeTextHere();
    if (start)
        transport.setSetDatepickerStart(step);
    else
        transport.setSetDatepicker(step);
}

void TransportPanel::sendHeaderText(QObject* sender)
{
    HeaderItem item;
    // item has no value until headerItemOfField returns true, so a missing sender or an unknown
    // field must leave here.
    if (!sender || !headerItemOfField(sender->objectName(), &item))
        return;
    const QString s = appkit::stringValue(sender);
    TransportPanelTexts::sharedTransportPanelTexts().sendText(item, s.toStdString());
    // Shows the new text right away; from the next tick on, refresh fills this label from the
    // stored text.
    setLabel(ui.displayHere[static_cast<int>(item)], s);
}

// Copies the state of the transport, the texts and the shared variables into the widgets. It runs
// on each tick, so it must not set off the panel's own actions or disturb a control the user is
// working with; the blockers and the tests for dragging and focus below see to that.
void TransportPanel::refresh()
{
    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    // One copy serves the whole pass, so the fields taken from it belong to the same moment.
    const auto shown = texts.shown();

    // Button titles carry the state.
    auto title = [](QAbstractButton* b, bool on, const char* mark) {
        if (b && b->text() != QLatin1String(on ? mark : ""))
            b->setText(QLatin1String(on ? mark : ""));
    };
    title(ui.setRec, setRecX != 0, ">");
    title(ui.setPlay, setPlayX != 0, ">");
    title(ui.setPause, setPauseX != 0, ":");
    title(ui.setLoopMode, setLoopModeX != 0, "-");

    // A negative maxploop counts as an empty recording, which gives both sliders the range 0 to 0.
    const int max = std::max(0, maxploop.load());
    for (auto [slider, value] : {std::pair{ui.setTimeSlider, ploop.load()}, std::pair{ui.setStartTimeSlider, ploopStart.load()}}) {
        // A slider being dragged is left alone; otherwise the tick would pull the handle back to
        // the old position under the mouse.
        if (!slider || slider->isSliderDown())
            continue;
        // Without this, setRange and setValue would signal a change, and the slider's action would
        // move the transport to the position just displayed.
        const QSignalBlocker quiet(slider);
        // The range comes before the value, because a slider clamps its value to the range it has.
        // With an old maximum of 0, a position of 500 set first would end up as 0.
        slider->setRange(0, max);
        slider->setValue(value);
    }

    setLabel(ui.displayHerecurrentTimePoint, text(transport.currentTimePointTextStr()));
    setLabel(ui.displayHereMaxTime, text(transport.maxTimeText()));
    setLabel(ui.displayHereStartTime, text(transport.startTimeText()));
    setLabel(ui.StartToMaxTime, text(transport.getStartfromMaxTimePointTextStrX()));
    setLabel(ui.CurrentText, text(shown.currentText));
    setLabel(ui.dataTimeTextField, text(shown.dateText));
    setLabel(ui.dataTimeText2Field, text(shown.dateText));
    setLabel(ui.dataTimeTextCField, text(shown.dateTextC));
    setLabel(ui.dataTimeTextC2Field, text(shown.dateTextC));
    // Starts after the three times, which were written above, and runs past the input items to
    // include those of the opened recording.
    for (int i = kFirstInput; i < kHeaderItems; ++i)
        setLabel(ui.displayHere[i], text(texts.storedText(static_cast<HeaderItem>(i))));

    for (QWidget* w : ui.deviceFields)
        w->setVisible(shown.deviceFields);
    for (QWidget* w : ui.openedDeviceFields)
        w->setVisible(shown.openedDeviceFields);
    // Has to follow the deviceFields loop: that list names setNoiseCheck too, and the later
    // setVisible decides, so the button follows noiseButton alone.
    if (ui.setNoiseCheck) {
        ui.setNoiseCheck->setVisible(shown.noiseButton);
        // Keeps setChecked from signalling a toggle that the user did not make.
        const QSignalBlocker quiet(ui.setNoiseCheck);
        ui.setNoiseCheck->setChecked(setNoiseCheckX != 0);
    }
    setLabel(ui.SamplingFNumber, QString::number(shown.samplingF));
    setLabel(ui.CutoffFNumber, QString::number(shown.cutoff));
    setLabel(ui.SamplingFNumberOpen, QString::number(shown.samplingFOpen));
    setLabel(ui.CutoffFNumberOpen, QString::number(shown.cutoffOpen));
    setLabel(ui.batteryText, text(shown.batteryText));
    if (ui.BatteryValue)
        ui.BatteryValue->setValue(hundredths(shown.battery));
    if (ui.BatteryWarningValue)
        ui.BatteryWarningValue->setValue(hundredths(shown.batteryWarning));
    setLabel(ui.displayHereNoise, text(shown.noiseText));
    if (ui.NoiseValue)
        ui.NoiseValue->setValue(hundredths(shown.noise));
    // While the field has the focus its text stays untouched, so typing is not replaced on each
    // tick.
    if (ui.NoiseValueField && !ui.NoiseValueField->hasFocus())
        ui.NoiseValueField->setText(text(shown.noiseText));
}

} // namespace studio
