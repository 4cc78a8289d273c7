/*
 * Connects the export window's controls to the shared export settings and runs the export when the
 * user saves. Each control action ends in a setter that updates both the widget and the setting
 * behind it, so the two stay in step. The content modes exclude each other and are driven by one
 * table. Saving asks for a path and then calls the writer, which is passed only that path, a
 * cancel flag and a progress callback; the choices made in the window are not among its arguments.
 * The class must be registered before the window is loaded.
 */
#include "studio/exportwindow/DataExport.h"

#include "NQSerialFFT/ExportController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Window.h"
#include "studio/analysis/NQFFT.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QWidget>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <cstdio>
#include <optional>

namespace studio {

namespace appkit = platform::appkit;

// Result of the latest save. It stays empty until a save has run, which is how lastResult() knows
// to return null.
struct DataExport::Last {
    std::optional<ExportResult> result;
};

// One row of the content mode table. The box is a pointer to a member of Controls, so a single
// static table serves every instance through its own ui.
struct DataExport::Mode {
    std::atomic<int>* state;
    QAbstractButton* Controls::*box;
    int sall;
    int showbit;
    bool valuesPerLineShown;
    // A printf format that must take exactly three ints: Sall, showbit and coherence.
    const char* line;
    int coherence;
};

namespace {

// The position in this list is what gets stored, so reordering or inserting items changes the
// meaning of NumberColumnX and NuParLine. The delimiter list below is tied to DeliCharX and DeChar
// in the same way.
constexpr const char* kColumnItems[] = {"16 Column", "32 Column", "64 Column", "128 Column", "other..."};
constexpr const char* kDelimiterItems[] = {"Tab", "Space", ".", ",", ":", ";", "other..."};

// The settings hold text in the local 8-bit encoding; characters it cannot represent do not
// survive ss() and back.
QString qs(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }
std::string ss(const QString& s) { return s.toLocal8Bit().toStdString(); }

} // namespace

// Builds the spectral engine from the analysis settings as they stand at the moment of the call.
ExportSpectralEngine exportEngineFromAnalysis()
{
    ExportSpectralEngine e;
    e.scaler = studio::scalerX.load();
    e.logPower = studio::LOGpowerONed.load();
    const int dcOn = DCcutONed.load(), dcNumber = setDCNumber.load();
    const int acOn = ACcutONed.load(), acNumber = setACNumber.load();
    // The four filter values are captured as copies, so the cuts stay the same for this engine
    // even if the switches change while it is in use.
    e.binCuts = [=](ExportBin* S, ExportBin* Z, int rate, int n) {
        NQFFT::ACDCfilter(S, Z, dcOn, dcNumber, acOn, acNumber, rate, n);
    };
    e.coherence = [](ExportBin a, ExportBin b, double D) { return coherencePercent(a, b, D); };
    return e;
}

DataExport::DataExport(QObject* parent) : QObject(parent), last_(new Last) {}

// Has to be defined where Last is a complete type, because it deletes one.
DataExport::~DataExport()
{
    // Only instances created with a parent print this; the shared instance has none.
    if (parent())
        std::printf("dealloc Controller\n");
    delete last_;
}

// Created on first use and never deleted here, so it is not torn down during static destruction at
// exit.
DataExport& DataExport::sharedDataExport()
{
    static DataExport* instance = new DataExport;
    return *instance;
}

// Gives the window loader a factory for the name "DataExport" and installs the engine hook. It
// runs each time the window is requested, so whatever is added here must be repeatable.
void DataExport::registerClass()
{
    appkit::registerNibClass("DataExport", [](QWidget* parent) -> QObject* { return new DataExport(parent); });
    exportSpectralEngineHook = exportEngineFromAnalysis;
}

// Returned by reference so that a caller can assign a function that replaces the file dialog. The
// function returns the chosen path, or an empty string to cancel.
std::function<std::string()>& DataExport::savePanelHook()
{
    static std::function<std::string()> hook;
    return hook;
}

// The pointer refers to storage owned by this object, and the next save overwrites what it points
// to.
const ExportResult* DataExport::lastResult() const { return last_->result ? &*last_->result : nullptr; }

// Outlets and actions are bound by string, so the compiler does not notice when a name here stops
// matching the one used by the window.
void DataExport::nibConnections(appkit::NibConnections& c)
{
    c.outlet("ExdataView", ui.ExdataView);
    c.outlet("FileNameText", ui.FileNameText);
    c.outlet("displayHereFileName", ui.displayHereFileName);
    c.outlet("StartTimeText", ui.StartTimeText);
    c.outlet("displayHereStartTime", ui.displayHereStartTime);
    c.outlet("EndTimeText", ui.EndTimeText);
    c.outlet("displayHereEndTime", ui.displayHereEndTime);
    c.outlet("MAXTimeText", ui.MAXTimeText);
    c.outlet("displayHereMAXTime", ui.displayHereMAXTime);
    c.outlet("setSetStartTimepicker", ui.setSetStartTimepicker);
    c.outlet("setSetEndTimepicker", ui.setSetEndTimepicker);
    c.outlet("setStartTimeSlider", ui.setStartTimeSlider);
    c.outlet("setEndTimeSlider", ui.setEndTimeSlider);
    c.outlet("SetZeroToCurrentTime", ui.SetZeroToCurrentTime);
    c.outlet("setSamplingdataInInteger", ui.setSamplingdataInInteger);
    c.outlet("setSamplingdataInMicroV", ui.setSamplingdataInMicroV);
    c.outlet("setFrequencyBandpowerInteger", ui.setFrequencyBandpowerInteger);
    c.outlet("setFrequencyBandpower", ui.setFrequencyBandpower);
    c.outlet("setFrequencyBandpowerAverage", ui.setFrequencyBandpowerAverage);
    c.outlet("setCoherenceBand", ui.setCoherenceBand);
    c.outlet("setCoherenceBandAverage", ui.setCoherenceBandAverage);
    c.outlet("popupNumberColumn", ui.popupNumberColumn);
    c.outlet("popupDeliChar", ui.popupDeliChar);
    c.outlet("NumberColumnText", ui.NumberColumnText);
    c.outlet("displayHereNumberColumn", ui.displayHereNumberColumn);
    c.outlet("DeliCharText", ui.DeliCharText);
    c.outlet("displayHereDeliChar", ui.displayHereDeliChar);
    c.outlet("setShowLineNumber", ui.setShowLineNumber);
    c.outlet("setShowSamplingNumber", ui.setShowSamplingNumber);
    c.outlet("setShowRelativeTime", ui.setShowRelativeTime);
    c.outlet("setShowBufferTime", ui.setShowBufferTime);
    c.outlet("setCH1", ui.setCH1);
    c.outlet("setCH2", ui.setCH2);
    c.outlet("setCH3", ui.setCH3);
    c.outlet("setCH4", ui.setCH4);
    c.outlet("saveButton", ui.saveButton);
    c.outlet("menuItem_New", ui.menuItem_New);

    auto v = [](QObject* s) { return appkit::integerValue(s); };
    c.action("changeStartTimeSlider", [this](QObject* s) { changeStartTimeSlider(s); });
    c.action("changeEndTimeSlider", [this](QObject* s) { changeEndTimeSlider(s); });
    c.action("setStartTimepicker", [this](QObject* s) { setStartTimepicker(s); });
    c.action("setEndTimepicker", [this](QObject* s) { setEndTimepicker(s); });
    c.action("selectSetZeroToCurrentTime", [this](QObject* s) { selectSetZeroToCurrentTime(s); });
    c.action("sendnameText", [this](QObject* s) { sendnameText(s); });
    c.action("sendStartTimeText", [this](QObject* s) { sendStartTimeText(s); });
    c.action("sendEndTimeText", [this](QObject* s) { sendEndTimeText(s); });
    c.action("sendNumberColumnText", [this](QObject* s) { sendNumberColumnText(s); });
    c.action("sendDeliCharText", [this](QObject* s) { sendDeliCharText(s); });
    c.action("selectNumberColumn", [this](QObject* s) { selectNumberColumn(s); });
    c.action("selectDeliChar", [this](QObject* s) { selectDeliChar(s); });
    // In the content mode actions the sender's value is read after setoffall() has run, so the
    // setter receives whatever the box holds at that point.
    c.action("selectsetSamplingdataInInteger", [this, v](QObject* s) { setoffall(); setSamplingdataInInteger(v(s)); });
    c.action("selectsetSamplingdataInMicroV", [this, v](QObject* s) { setoffall(); setSamplingdataInMicroV(v(s)); });
    c.action("selectsetFrequencyBandpowerInteger",
             [this, v](QObject* s) { setoffall(); setFrequencyBandpowerInteger(v(s)); });
    c.action("selectsetFrequencyBandpower", [this, v](QObject* s) { setoffall(); setFrequencyBandpower(v(s)); });
    c.action("selectsetFrequencyBandpowerAverage",
             [this, v](QObject* s) { setoffall(); setFrequencyBandpowerAverage(v(s)); });
    c.action("selectsetCoherenceBand", [this, v](QObject* s) { setoffall(); setCoherenceBand(v(s)); });
    c.action("selectsetCoherenceBandAverage", [this, v](QObject* s) { setoffall(); setCoherenceBandAverage(v(s)); });
    c.action("selectsetShowLineNumber", [this, v](QObject* s) { setShowLineNumber(v(s)); });
    c.action("selectsetShowSamplingNumber", [this, v](QObject* s) { setShowSamplingNumber(v(s)); });
    c.action("selectsetShowRelativeTime", [this, v](QObject* s) { setShowRelativeTime(v(s)); });
    c.action("selectsetShowBufferTime", [this, v](QObject* s) { setShowBufferTime(v(s)); });
    c.action("selectsetCH1", [this, v](QObject* s) { setCH1(v(s)); });
    c.action("selectsetCH2", [this, v](QObject* s) { setCH2(v(s)); });
    c.action("selectsetCH3", [this, v](QObject* s) { setCH3(v(s)); });
    c.action("selectsetCH4", [this, v](QObject* s) { setCH4(v(s)); });
    c.action("selectsaveButton", [this](QObject* s) { selectsaveButton(s); });
}

// Brings a freshly loaded window in line with the stored settings. The popups are filled first
// because the selections below need their items to exist.
void DataExport::awakeFromNib()
{
    appkit::removeAllItems(ui.popupNumberColumn);
    for (const char* item : kColumnItems)
        appkit::addItemWithTitle(ui.popupNumberColumn, item);
    appkit::removeAllItems(ui.popupDeliChar);
    for (const char* item : kDelimiterItems)
        appkit::addItemWithTitle(ui.popupDeliChar, item);
    appkit::selectItemAtIndex(ui.popupNumberColumn, NumberColumnX.load());
    appkit::selectItemAtIndex(ui.popupDeliChar, DeliCharX.load());
    for (QAbstractSlider* s : {ui.setStartTimeSlider, ui.setEndTimeSlider})
        if (s) {
            // setRange can move the value and emit a change signal; blocking it keeps that from
            // reaching a handler that would overwrite the stored position before it is shown.
            QSignalBlocker block(s);
            // The lower limit of 0 keeps the range from being inverted if maxploop is negative.
            s->setRange(0, std::max(0, maxploop.load()));
        }
    for (QAbstractSlider* s : {ui.setSetStartTimepicker, ui.setSetEndTimepicker})
        if (s) {
            QSignalBlocker block(s);
            // The picker rests at 0 and can move one step either way, so its handler receives -1
            // or 1 as a number of seconds.
            s->setRange(-1, 1);
            s->setValue(0);
        }
    setStartTimeSlider(static_cast<float>(ploopStartB.load()));
    // The start position is kept from before, but the end is moved to the current ploop whenever
    // the window loads.
    ploopB = ploop.load();
    setEndTimeSlider(static_cast<float>(ploopB.load()));
    // These calls write to the boxes directly instead of going through the setters, so showing the
    // state does not run setMode, which would clear other modes and print.
    appkit::setIntegerValue(ui.setCH1, setCH1X.load());
    appkit::setIntegerValue(ui.setCH2, setCH2X.load());
    appkit::setIntegerValue(ui.setCH3, setCH3X.load());
    appkit::setIntegerValue(ui.setCH4, setCH4X.load());
    // The other boxes show the settings they stand for.
    appkit::setIntegerValue(ui.setSamplingdataInInteger, setSamplingdataInIntegerX.load());
    appkit::setIntegerValue(ui.setSamplingdataInMicroV, setSamplingdataInMicroVX.load());
    appkit::setIntegerValue(ui.setFrequencyBandpowerInteger, setFrequencyBandpowerIntegerX.load());
    appkit::setIntegerValue(ui.setFrequencyBandpower, setFrequencyBandpowerX.load());
    appkit::setIntegerValue(ui.setFrequencyBandpowerAverage, setFrequencyBandpowerAverageX.load());
    appkit::setIntegerValue(ui.setCoherenceBand, setCoherenceBandX.load());
    appkit::setIntegerValue(ui.setCoherenceBandAverage, setCoherenceBandAverageX.load());
    appkit::setIntegerValue(ui.setShowLineNumber, ShowLiNumber.load());
    appkit::setIntegerValue(ui.setShowSamplingNumber, ShowSaNumber.load());
    appkit::setIntegerValue(ui.setShowRelativeTime, ShowRelativeTime.load());
    appkit::setIntegerValue(ui.setShowBufferTime, ShowBufferTime.load());
    appkit::setIntegerValue(ui.SetZeroToCurrentTime, SetZeroToCurrentTimX.load());
    appkit::setStringValue(ui.displayHereFileName, qs(nameTextStrX));
    // 3 is the Sall value of the two sample modes, the only rows of the mode table that show the
    // values per line.
    showValuesPerLine(Sall.load() == 3);
}

// --- range --------------------------------------------------------------------------

void DataExport::changeStartTimeSlider(QObject* sender) { setStartTimeSlider(appkit::floatValue(sender)); }

// Every change of the start goes through here, so slider, stored position and time text agree. The
// cast drops a fraction: 1023.9 is stored as 1023, and the text is made from the stored number.
void DataExport::setStartTimeSlider(float v)
{
    appkit::setFloatValue(ui.setStartTimeSlider, v);
    ploopStartB = static_cast<int>(v);
    startStamp(ploopStartB.load());
}

void DataExport::changeEndTimeSlider(QObject* sender) { setEndTimeSlider(appkit::floatValue(sender)); }

// The counterpart for the end. It also reads maxploop again, so the maximum time text is refreshed
// with each move of the end.
void DataExport::setEndTimeSlider(float v)
{
    appkit::setFloatValue(ui.setEndTimeSlider, v);
    ploopB = static_cast<int>(v);
    timerStamp(ploopB.load(), maxploop.load());
}

namespace {
// Snaps to a whole second, then moves n seconds, within 0..maxploop.
int stepSeconds(int at, int n)
{
    // At least 1, so the division below cannot be by zero.
    const long r = std::max(1, SampleSpeed.load());
    // The integer division snaps down before the step is added. With 256 samples per second and a
    // position of 1000, 1000 / 256 is 3, so a step of 1 gives 1024, a step of -1 gives 512 and a
    // step of 0 gives 768.
    long v = r * (at / r + n);
    // The upper limit is applied first and zero last, so a negative maxploop still ends at 0. At
    // the upper limit the result need not be a whole second.
    if (v > maxploop.load())
        v = maxploop.load();
    if (v < 0)
        v = 0;
    return static_cast<int>(v);
}
} // namespace

void DataExport::setStartTimepicker(QObject* sender)
{
    setSetStartTimepicker(appkit::integerValue(sender));
    // Without the reset the stepper would stay at its limit of 1 or -1, and a second press in the
    // same direction could not change it.
    appkit::setIntegerValue(sender, 0);  // the stepper is an up/down pair
}

// Steps from the stored position rather than the slider's reading, then goes through the slider
// setter to update everything else.
void DataExport::setSetStartTimepicker(int n) { setStartTimeSlider(static_cast<float>(stepSeconds(ploopStartB, n))); }

void DataExport::setEndTimepicker(QObject* sender)
{
    setSetEndTimepicker(appkit::integerValue(sender));
    appkit::setIntegerValue(sender, 0);
}

void DataExport::setSetEndTimepicker(int n) { setEndTimeSlider(static_cast<float>(stepSeconds(ploopB, n))); }

void DataExport::selectSetZeroToCurrentTime(QObject* sender) { SetZeroToCurrentTime(appkit::integerValue(sender)); }

// The range is reset to 0 up to the current ploop for any n, so unchecking the box does this as
// well as checking it.
void DataExport::SetZeroToCurrentTime(int n)
{
    appkit::setIntegerValue(ui.SetZeroToCurrentTime, n);
    SetZeroToCurrentTimX = n;
    setStartTimeSlider(0.0f);
    setEndTimeSlider(static_cast<float>(ploop.load()));
}

void DataExport::startStamp(long v)
{
    StartTimeTextStrX = getcurrentTimePointTextStr(v);
    appkit::setStringValue(ui.displayHereStartTime, qs(StartTimeTextStrX));
}

// Takes v for the end text and m for the maximum text.
void DataExport::timerStamp(long v, long m)
{
    EndTimeTextStrX = getcurrentTimePointTextStr(v);
    appkit::setStringValue(ui.displayHereEndTime, qs(EndTimeTextStrX));
    MaxTimeTextStrX = getcurrentTimePointTextStr(m);
    appkit::setStringValue(ui.displayHereMAXTime, qs(MaxTimeTextStrX));
}

// --- texts ---------------------------------------------------------------------------

namespace {
// The typed text, shown again beside its field.
std::string echo(QObject* sender, QObject* display)
{
    // The display receives the text as typed, while the caller gets it in the local 8-bit
    // encoding.
    const QString text = appkit::stringValue(sender);
    appkit::setStringValue(display, text);
    return ss(text);
}
} // namespace

void DataExport::sendnameText(QObject* sender) { nameTextStrX = echo(sender, ui.displayHereFileName); }
// Only the text changes here, not ploopStartB, and the next move of the start slider replaces it
// with a computed time. The end text below behaves the same way with ploopB.
void DataExport::sendStartTimeText(QObject* sender) { StartTimeTextStrX = echo(sender, ui.displayHereStartTime); }
void DataExport::sendEndTimeText(QObject* sender) { EndTimeTextStrX = echo(sender, ui.displayHereEndTime); }

void DataExport::sendNumberColumnText(QObject* sender)
{
    setCustomValuesPerLineText(echo(sender, ui.displayHereNumberColumn));
}

void DataExport::sendDeliCharText(QObject* sender) { setCustomDelimiterText(echo(sender, ui.displayHereDeliChar)); }

// --- values per line and delimiter -------------------------------------------------------

void DataExport::selectNumberColumn(QObject* sender) { setNumberColumn(appkit::indexOfSelectedItem(sender)); }

void DataExport::setNumberColumn(int i)
{
    // Rejects an index outside the list, including a negative one for no selection, and leaves the
    // earlier choice in place.
    if (i < 0 || i >= static_cast<int>(std::size(kColumnItems)))
        return;
    NumberColumnStrX = kColumnItems[i];
    appkit::setStringValue(ui.displayHereNumberColumn, qs(NumberColumnStrX));
    // NuParLine counts from 1 while NumberColumnX keeps the popup index for reselecting it in
    // awakeFromNib. "64 Column" at index 2 gives NuParLine 3, and "other..." gives 5.
    NuParLine = i + 1;
    NumberColumnX = i;
    appkit::selectItemAtIndex(ui.popupNumberColumn, i);
}

void DataExport::selectDeliChar(QObject* sender) { setDeliChar(appkit::indexOfSelectedItem(sender)); }

void DataExport::setDeliChar(int i)
{
    if (i < 0 || i >= static_cast<int>(std::size(kDelimiterItems)))
        return;
    // This is the item's label, so choosing "Tab" stores the word and not a tab character.
    DeliCharStrX = kDelimiterItems[i];
    // Counted from 1: "," at index 3 gives DeChar 4.
    DeChar = i + 1;
    DeliCharX = i;
    appkit::selectItemAtIndex(ui.popupDeliChar, i);
    appkit::setStringValue(ui.displayHereDeliChar, qs(DeliCharStrX));
}

// --- content modes -----------------------------------------------------------------------

struct ModeIds {
    // Row numbers of modeTable(), so the order here must match the rows there. Count sizes that
    // array: a name added without a row would leave a zeroed entry, whose null state pointer
    // setMode would then write through.
    enum { SamplesInteger, SamplesMicroV, PowerInteger, Power, PowerAverage, Coherence, CoherenceAverage, Count };
};

namespace {
const DataExport::Mode* modeTable()
{
    using C = DataExport::Controls;
    // Static so that each row keeps one address for the whole run, which setMode relies on to
    // recognise the chosen row.
    static const DataExport::Mode modes[ModeIds::Count] = {
        {&setSamplingdataInIntegerX, &C::setSamplingdataInInteger, 3, 1, true, "setSamplingdataInInteger %d %d %d\n", 0},
        {&setSamplingdataInMicroVX, &C::setSamplingdataInMicroV, 3, 0, true, "setSamplingdataInMicroV %d %d %d\n", 0},
        {&setFrequencyBandpowerIntegerX, &C::setFrequencyBandpowerInteger, 4, 1, false,
         "setFrequencyBandpowerInteger %d %d %d\n", 0},
        {&setFrequencyBandpowerX, &C::setFrequencyBandpower, 4, 0, false, "setFrequencyBandpower %d %d %d\n", 0},
        {&setFrequencyBandpowerAverageX, &C::setFrequencyBandpowerAverage, 5, 0, false,
         "setFrequencyBandpowerAverage %d %d %d\n", 0},
        {&setCoherenceBandX, &C::setCoherenceBand, 4, 1, false, "setCoherenceBand %d %d %d\n", 1},
        {&setCoherenceBandAverageX, &C::setCoherenceBandAverage, 5, 0, false, "setCoherenceBandAverage %d %d %d\n", 1},
    };
    return modes;
}
} // namespace

// Switches one content mode on or off. Turning it on publishes the row's Sall and showbit and
// clears the other modes; turning it off clears only its own box and state, leaving Sall, showbit
// and the visible fields as they were.
void DataExport::setMode(const Mode& mode, int v)
{
    appkit::setIntegerValue(ui.*mode.box, v);
    *mode.state = v;
    if (v == 0)
        return;
    // These two values do not identify a mode: setFrequencyBandpowerInteger and setCoherenceBand
    // both give Sall 4 and showbit 1, and only their state flags differ.
    Sall = mode.sall;
    showbit = mode.showbit;
    // Switching on setFrequencyBandpowerInteger prints "setFrequencyBandpowerInteger 4 1 0".
    std::printf(mode.line, Sall.load(), showbit.load(), mode.coherence);
    for (int i = 0; i < ModeIds::Count; ++i) {
        const Mode& other = modeTable()[i];
        // Compared by address, so the argument must be a row of modeTable() itself; a copy would
        // have its own box cleared again.
        if (&other == &mode)
            continue;
        // Boxes and states are cleared directly because going through the setters would call
        // setMode again for every row.
        appkit::setIntegerValue(ui.*other.box, 0);
        *other.state = 0;
    }
    showValuesPerLine(mode.valuesPerLineShown);
}

void DataExport::showValuesPerLine(bool shown)
{
    // The casts give the list a single element type, as the three controls are different widget
    // classes.
    for (QWidget* w : {static_cast<QWidget*>(ui.popupNumberColumn), static_cast<QWidget*>(ui.NumberColumnText),
                       static_cast<QWidget*>(ui.displayHereNumberColumn)})
        if (w)
            w->setVisible(shown);
}

void DataExport::setSamplingdataInInteger(int v) { setMode(modeTable()[ModeIds::SamplesInteger], v); }
void DataExport::setSamplingdataInMicroV(int v) { setMode(modeTable()[ModeIds::SamplesMicroV], v); }
void DataExport::setFrequencyBandpowerInteger(int v) { setMode(modeTable()[ModeIds::PowerInteger], v); }
void DataExport::setFrequencyBandpower(int v) { setMode(modeTable()[ModeIds::Power], v); }
void DataExport::setFrequencyBandpowerAverage(int v) { setMode(modeTable()[ModeIds::PowerAverage], v); }
void DataExport::setCoherenceBand(int v) { setMode(modeTable()[ModeIds::Coherence], v); }
void DataExport::setCoherenceBandAverage(int v) { setMode(modeTable()[ModeIds::CoherenceAverage], v); }

// --- leading columns and channels ----------------------------------------------------------

namespace {
// A check box shows v, and each setting it stands for takes it.
void check(QObject* box, int v, std::initializer_list<std::atomic<int>*> settings)
{
    // Settings in the list are given the same value, which matters for the line and sampling
    // number boxes: each has two, and awakeFromNib reads back only the first.
    appkit::setIntegerValue(box, v);
    for (std::atomic<int>* setting : settings)
        *setting = v;
}
} // namespace

void DataExport::setShowLineNumber(int v) { check(ui.setShowLineNumber, v, {&ShowLiNumber, &setShowLineNumberX}); }
void DataExport::setShowSamplingNumber(int v)
{
    check(ui.setShowSamplingNumber, v, {&ShowSaNumber, &setShowSamplingNumberX});
}
void DataExport::setShowRelativeTime(int v) { check(ui.setShowRelativeTime, v, {&ShowRelativeTime}); }
void DataExport::setShowBufferTime(int v) { check(ui.setShowBufferTime, v, {&ShowBufferTime}); }
void DataExport::setCH1(int v) { check(ui.setCH1, v, {&setCH1X}); }
void DataExport::setCH2(int v) { check(ui.setCH2, v, {&setCH2X}); }

void DataExport::setCH3(int v)
{
    check(ui.setCH3, v, {&setCH3X});
    std::printf("setCH3X %d\n", v);
}

void DataExport::setCH4(int v) { check(ui.setCH4, v, {&setCH4X}); }

// --- saving ---------------------------------------------------------------------------------

void DataExport::selectsaveButton(QObject*)
{
    std::string path;
    if (auto& hook = savePanelHook()) {
        path = hook();
    } else {
        // Without the view there is no parent, and the dialog opens as a window of its own.
        QWidget* parent = ui.ExdataView ? ui.ExdataView->window() : nullptr;
        path = ss(QFileDialog::getSaveFileName(parent, QString(), QString(), QString(), nullptr,
                                               QFileDialog::DontUseNativeDialog));
    }
    // An empty path means the dialog or hook was cancelled. It is passed on as code 0, which ends
    // the save without touching the last result.
    didEndSaveSheet(path.empty() ? 0 : 1, path);
}

// Runs the export on the calling thread and returns when it has finished, failed or been
// cancelled.
void DataExport::didEndSaveSheet(int returnCode, const std::string& path)
{
    if (returnCode != 1 || path.empty())
        return;
    // Declared before the dialog and the options because both refer to it; locals are destroyed in
    // reverse order, so the flag outlives them.
    std::atomic<bool> cancel{false};
    QWidget* parent = ui.ExdataView ? ui.ExdataView->window() : nullptr;
    std::unique_ptr<QProgressDialog> dialog;
    // Widgets need a QApplication. With only a QCoreApplication, or no application object, the
    // export runs without a dialog and the callback below does nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("Exporting brain data..."),
                                                   QStringLiteral("CANCEL"), 0, 1000, parent);
        dialog->setObjectName(QStringLiteral("exportProgress"));
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the work is expected to take longer than 300 ms, so short
        // exports do not flash a window.
        dialog->setMinimumDuration(300);
        QObject::connect(dialog.get(), &QProgressDialog::canceled, [&cancel] { cancel = true; });
    }
    ExportOptions options;
    options.cancel = &cancel;
    // Captures the local dialog and flag by reference, so it may be called only while this
    // function is running.
    options.progress = [&](long done, long total) {
        if (dialog) {
            if (dialog->wasCanceled()) {
                cancel = true;
                return;
            }
            // Scales progress to the dialog's range of 0 to 1000: 250 of 2000 gives 125. A total
            // of zero or less counts as complete, which also avoids dividing by zero.
            dialog->setValue(total > 0 ? static_cast<int>(1000.0 * static_cast<double>(done) / total) : 1000);
            // The export occupies this thread, so clicks on CANCEL are handled only when events
            // are processed here. Other queued events run in the middle of the export too.
            QCoreApplication::processEvents();
            // Checked again because the click may have arrived during the event processing just
            // above.
            if (dialog->wasCanceled())
                cancel = true;
        }
    };
    // The result is stored whatever its status, so lastResult() also reports failed exports.
    last_->result = WriteFileAXToPath(path, options);
    if (dialog)
        dialog->reset();
    const ExportResult& r = *last_->result;
    // Only a failure is announced. The progress dialog has been reset by now, so it does not
    // compete with the alert.
    if (r.status == ExportResult::Failed) {
        appkit::beep();
        appkit::runAlertPanel(QStringLiteral("Export failed"), qs(r.message), QStringLiteral("OK"), QString());
    }
}

void DataExport::showTheWindow(QWidget* window)
{
    platform::appkit::showWindow(window);
}

QWidget* showSelectEasyExportBrainData(appkit::NibObject* owner)
{
    // Has to come before the load, which needs the factory to create the window's DataExport
    // object.
    DataExport::registerClass();
    QWidget* w = appkit::loadNibNamed(QStringLiteral("MainExportdata"), owner);
    if (w)
        w->show();
    // Null if the window could not be loaded, so callers must check it.
    return w;
}

} // namespace studio
