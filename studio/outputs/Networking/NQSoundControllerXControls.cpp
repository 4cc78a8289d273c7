// The phone-link window's own controls: transport buttons, the brain-switch
// sliders and boxes, the rotation/speed/volume/rate sliders, switches,
// pop-ups, the play-mode matrix and the (empty) table; and the phone's item
// handlers that show their effect on those controls.
#include "studio/outputs/Networking/NQSoundControllerX.h"

#include "studio/mediastate/SoundWindowControlNames.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSourceNames.h"
#include "studio/outputs/Networking/PhoneRemoteCommands.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/outputs/VelmNotification.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

namespace studio {
namespace ak = platform::appkit;

namespace {

// Positions in transport_, so the order must match transportNames in controlConnections and the
// codes table in selectItem.
enum Transport { kBeginning, kEnd, kPlay, kBack, kForward };

// The items of the phone's further sliders: entry of bY and level symbol.
struct ItemSlider {
    // Zero-based index into bY: the phone's item n is stored at bY[n - 1], so X, which is item 10,
    // has entry 9.
    int entry;
    const char* symbol;
};

// Maps a slider to the phone item it stands for. A slider without one gives entry -1 and a null
// symbol, so the caller must test the entry before it uses either.
ItemSlider itemOf(NQSoundControllerX::Slider s)
{
    switch (s) {
    case NQSoundControllerX::XSlider: return {9, "peakRV"};
    case NQSoundControllerX::YSlider: return {10, "peakLF"};
    case NQSoundControllerX::ZSlider: return {11, "peakRF"};
    case NQSoundControllerX::SpeedSlider: return {13, "peak2LF"};
    case NQSoundControllerX::VolumeSlider: return {14, "peak2RV"};
    default: return {-1, nullptr};
    }
}

// The format must take exactly one int. The flush makes a trace that ends without a newline appear
// at once.
void trace(const char* format, int v)
{
    std::printf(format, v);
    std::fflush(stdout);
}

} // namespace

// Binds the nib's names to fields and handlers. For sliders, boxes and switches the outlet is the
// action's name with "set" in front; the loops rely on the name tables having the same order as
// the enums and arrays they index.
void NQSoundControllerX::controlConnections(ak::NibConnections& c)
{
    static const char* const transportNames[5] = {"goToBeginningButton", "goToEndButton", "playButton",
                                                  "stepBackButton", "stepForwardButton"};
    // Five buttons but six actions: stop has no outlet of its own and lights the end button.
    for (int i = 0; i < 5; ++i)
        c.outlet(transportNames[i], transport_[size_t(i)]);
    c.outlet("movieViewObject", movieViewObject);
    c.outlet("soundName", soundName);
    c.action("goToBeginning", [this](QObject*) { goToBeginning(); });
    c.action("goToEnd", [this](QObject*) { goToEnd(); });
    c.action("play", [this](QObject*) { play(); });
    c.action("stop", [this](QObject*) { stop(); });
    c.action("stepBack", [this](QObject*) { stepBack(); });
    c.action("stepForward", [this](QObject*) { stepForward(); });
    // k runs from 1 as in the phone's item numbers, while the name tables and arrays start at 0.
    // Each handler captures its own copy of k.
    for (int k = 1; k <= 8; ++k) {
        c.outlet(QStringLiteral("set") + kBandSliderNames[k - 1], switchSliders_[size_t(k - 1)]);
        c.outlet(QStringLiteral("set") + kBandButtonNames[k - 1], boxes_[size_t(k - 1)]);
        c.action(kBandSliderNames[k - 1], [this, k](QObject* s) { switchSliderAction(k, ak::floatValue(s)); });
        c.action(kBandButtonNames[k - 1], [this, k](QObject* s) { switchBoxAction(k, ak::integerValue(s)); });
    }
    static const char* const xyz[3] = {"XSlider", "YSlider", "ZSlider"};
    for (int i = 0; i < kSliders; ++i) {
        // The first seven names come from the shared table and the last three from xyz, in the
        // order of the Slider enum: i = 8 gives xyz[1], "YSlider", which is Slider(8).
        const QString name = QString::fromLatin1(i < 7 ? kSoundSliderNames[i] : xyz[i - 7]);
        c.outlet(QStringLiteral("set") + name, sliders_[size_t(i)]);
        c.action(name, [this, i](QObject* s) { sliderAction(Slider(i), ak::floatValue(s)); });
    }
    for (int i = 0; i < kSwitches; ++i) {
        c.outlet(QStringLiteral("set") + kSoundSwitchNames[i], switches_[size_t(i)]);
        c.action(kSoundSwitchNames[i], [this, i](QObject* s) { setSwitch(Switch(i), ak::integerValue(s)); });
    }
    for (int i = 0; i < kPopups; ++i) {
        c.outlet(kSoundPopupNames[i], popups_[size_t(i)]);
        c.action(kSoundPopupActions[i], [this, i](QObject* s) { setPopupNumber(Popup(i), ak::indexOfSelectedItem(s)); });
    }
    c.outlet("setPlaymodeMatrix", setPlaymodeMatrixC);
    c.action("PlaymodeMatrix", [this](QObject* s) { setPlaymodeMatrix(ak::selectedTag(s)); });
}

void NQSoundControllerX::fillPopups()
{
    auto fill = [this](Popup p, const std::vector<const char*>& items) {
        QComboBox* box = popups_[size_t(p)];
        // A nib may lack this pop-up; the stored index is kept all the same.
        if (!box)
            return;
        ak::removeAllItems(box);
        for (const char* t : items)
            ak::addItemWithTitle(box, QString::fromLatin1(t));
        // Emptying the box loses its selection, so it is set again from popupNumberX once the
        // items are there.
        ak::selectItemAtIndex(box, popupNumberX[size_t(p)]);
    };
    fill(SelectSound, {"By Mouse click", "Auto Next", "Random select"});
    for (Popup p : {SoundBrain, SpeedBrain, VolumeBrain})
        fill(p, std::vector<const char*>(std::begin(kSourceNamesCoherenceLast), std::end(kSourceNamesCoherenceLast)));
    fill(SoundPFC, {"Non", "Waterfall X, Y Rotation", "WaterfallBS X, Y Rotation", "Waterfall + QC iPhone Rotation",
                    "WaterfallBS + QC iPhone Rotation", "QC iPhone : X, Y, Z Rotation"});
    fill(VolumePFC, {"Non", "Waterfall X:BS1, Y:BS2, Z:BS3", "WaterfallBS X:BS1, Y:BS2, Z:BS3",
                     "Waterfall + QC iPhone BS1..8", "WaterfallBS + QC iPhone BS1..8", "QC iPhone BS1..8"});
    fill(TimePFC, {"BS0", "BS1", "BS2", "BS3", "BS4", "BS5", "BS6", "BS7", "BS8"});
    fill(SpeedPFC, {"Volume Up", "Volume Down", "Previous", "Next", "Play", "Menu", "Begin", "Stop"});
    ak::selectItemAtIndex(popups_[TimeBrain], popupNumberX[TimeBrain]); // its items are the nib's
    if (soundName) {
        soundName->setRowCount(numberOfRowsInTableView());
        // Each run adds another connection, so this belongs to a single set-up per table. With
        // this as the context object, Qt drops the connections when the controller is destroyed.
        connect(soundName, &QTableWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
        connect(soundName->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { tableViewDidClickTableColumn(column); });
    }
}

// ---- The phone's items on the controls ----

void NQSoundControllerX::needUpdateselectChannel()
{
    // Goes through setPopupNumber, so the source is also written to PhoneSourceX, not merely
    // shown.
    setSoundBrainNumber(phoneSource());
}

void NQSoundControllerX::selectItem(int n)
{
    if (n >= 1 && n <= 8) {
        // The switches exclude each other: all boxes go off before box n goes on, and the slider
        // then takes the level that selectPhoneSwitch returns.
        setOffAllBSsw();
        setSwitchBox(n, 1);
        setSwitchSlider(n, selectPhoneSwitch(n));
    } else if (n >= 10 && n <= 12) {
        // Both values are read before selectPhoneLevelItem runs, so the comparison uses the state
        // from before that call. For n = 11 this is bY[10] against bYYbak, and a difference moves
        // Slider(XSlider + 1), the Y slider.
        const int v = bY[size_t(n - 1)].load();
        const int last = n == 10 ? bYXbak : n == 11 ? bYYbak : bYZbak;
        selectPhoneLevelItem(n);
        if (v != last)
            setSlider(Slider(XSlider + n - 10), static_cast<float>(v));
    } else if (n == 13) {
        const PhoneControlEffects e = phoneControlCommand(bY[12].load());
        for (int i = 0; i < 5; ++i) {
            // Listed in the order of transport_. A buttonOn of 4 matches index 2 and lights play
            // alone; a value not in the list puts all five out.
            static const int codes[5] = {6, 7, 4, 3, 2}; // the button each code lights
            ak::setIntegerValue(transport_[size_t(i)], e.buttonOn == codes[i] ? 1 : 0);
        }
        if (e.toggleDrawer)
            platform::foundation::NotificationCenter::defaultCenter().postNotificationName("needtoggleDrawerNotification");
        // In this and the following fields a negative value means no change, while 0 is a real
        // setting and is applied. The setters also write the variables behind the controls, such
        // as ABCiPhoneX for the switch mode.
        if (e.controlPopup >= 0)
            setSpeedPFCNumber(e.controlPopup);
        if (e.sourcePopup >= 0)
            setSoundBrainNumber(e.sourcePopup);
        if (e.switchModePopup >= 0)
            setVolumePFCNumber(e.switchModePopup);
        if (e.rotationModePopup >= 0)
            setSoundPFCNumber(e.rotationModePopup);
        if (e.useBSON >= 0)
            setUseBSON(e.useBSON);
        if (e.volumeControl >= 0)
            setVolumeControl(e.volumeControl);
        if (e.push >= 0)
            setVolumeTimeSpeedControl(e.push);
    } else if (n == 9) {
        selectLevelItem9();
    } else {
        selectPhoneLevelItem(n);
        // Items 14 and 15 also move their sliders, with the level read from bY after the item has
        // been handled.
        if (n == 14)
            setSpeedSlider(static_cast<float>(bY[13].load()));
        else if (n == 15)
            setVolumeSlider(static_cast<float>(bY[14].load()));
    }
}

// A phone may send item 9 as fast as it likes; its level goes out at the
// display rate, the latest value last, without pausing the main thread.
void NQSoundControllerX::selectLevelItem9()
{
    if (level9Timer_->isActive())
        return; // the held-back send reads the latest value
    // The steady clock does not jump when the system time is changed, so the interval stays
    // correct.
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const qint64 since = now - lastLevel9Ms_;
    // lastLevel9Ms_ starts at minus one interval, so the first level passes at once. Later, a
    // level 30 ms after the last one starts the timer for the remaining 70 ms.
    if (since >= kLevelIntervalMs) {
        lastLevel9Ms_ = now;
        selectPhoneLevelItem(9);
    } else {
        level9Timer_->start(static_cast<int>(kLevelIntervalMs - since));
    }
}

void NQSoundControllerX::releaseItem(int n)
{
    // A release from the phone leaves no switch box on, not only its own.
    if (takePhoneRelease(n)) {
        setOffAllBSsw();
        setSwitchBox(n, 0);
    }
}

// ---- Transport ----

void NQSoundControllerX::transport(int button, int code, const char* line)
{
    // Lights the chosen button and puts the other four out, so at most one is on.
    for (int i = 0; i < 5; ++i)
        ak::setIntegerValue(transport_[size_t(i)], i == button ? 1 : 0);
    // Stored before the post, so a receiver that reads bY[12] finds the new code.
    bY[12] = code;
    SendNotification("peak2LV", code);
    trace(line, code);
    // The code doubles as the index in the control pop-up: 6 selects "Begin" and 4 selects "Play".
    setSpeedPFCNumber(code);
}

void NQSoundControllerX::goToBeginning() { transport(kBeginning, 6, "goToBeginning =%d\n"); }
void NQSoundControllerX::goToEnd() { transport(kEnd, 7, "goToEnd =%d\n"); }
void NQSoundControllerX::play() { transport(kPlay, 4, "play =%d\n"); }
// Same button and code as goToEnd; only the trace differs.
void NQSoundControllerX::stop() { transport(kEnd, 7, "stop =%d\n"); }
void NQSoundControllerX::stepBack() { transport(kBack, 3, "stepBack =%d\n"); }
void NQSoundControllerX::stepForward() { transport(kForward, 2, "stepForward =%d\n"); }

// ---- Brain switches ----

void NQSoundControllerX::switchSliderAction(int k, float v)
{
    if (k < 1 || k > 8)
        return;
    setSwitchSlider(k, v);
    // All boxes are cleared first; the other way round, box k would be cleared too.
    setOffAllBSsw();
    setSwitchBox(k, 1);
    // The slider keeps the raw value, while the item gets it scaled by the gain and cut to a whole
    // number: 0.256 with a gain of 100 gives 25.
    const int item = static_cast<int>(v * BSoutGain.load());
    bY[size_t(k - 1)] = item;
    postSwitchLevel(k, item);
}

void NQSoundControllerX::setSwitchSlider(int k, float v)
{
    if (k < 1 || k > 8)
        return;
    // The field, the variable outside this class and the control are set together here; writing
    // only one of them would let them drift apart.
    switchSliderValue[size_t(k - 1)] = v;
    switchSliderVariable(k) = v;
    ak::setFloatValue(switchSliders_[size_t(k - 1)], v);
}

void NQSoundControllerX::switchBoxAction(int k, int state)
{
    if (k < 1 || k > 8)
        return;
    setSwitchBox(k, state);
    // Writes the stored level again to the variable and the slider. Unlike switchSliderAction,
    // this leaves the other boxes alone and does not call postSwitchLevel.
    setSwitchSlider(k, switchSliderValue[size_t(k - 1)]);
}

void NQSoundControllerX::setSwitchBox(int k, int n)
{
    if (k < 1 || k > 8)
        return;
    ak::setIntegerValue(boxes_[size_t(k - 1)], n);
    frameBSX[size_t(k - 1)] = n;
}

void NQSoundControllerX::setOffAllBSsw()
{
    // Goes through setSwitchBox so that frameBSX is cleared along with the boxes.
    for (int k = 1; k <= 8; ++k)
        setSwitchBox(k, 0);
}

// ---- Sliders ----

void NQSoundControllerX::sliderAction(Slider which, float v)
{
    setSlider(which, v);
    const ItemSlider item = itemOf(which);
    // Sliders without a phone item end here: their value is set but nothing is stored in bY or
    // posted.
    if (item.entry < 0)
        return;
    // The cast cuts toward zero, so 12.9 is stored and posted as 12 while the slider keeps 12.9.
    const int value = static_cast<int>(v);
    bY[size_t(item.entry)] = value;
    SendNotification(item.symbol, value);
}

void NQSoundControllerX::setSlider(Slider which, float v)
{
    switch (which) {
    case RateSlider: {
        // Exactly 0 is replaced by 0.01, so a rate of zero is not stored. This case returns early
        // and does not move the slider control.
        const float rate = v == 0.0f ? 0.01f : v;
        sliderValue[SpeedSlider] = rate;
        if (switchX[RateON] != 0)
            showRate(rate); // the movie view is not connected: no rate to set
        return;
    }
    case UseBSSlider:
    case OnOffSWBSSlider:
    case UseFBSSlider: sliderValue[size_t(which)] = v; return; // the field only
    // The three rotation values are also copied to variables outside this class, then stored and
    // shown like the rest.
    case XSlider: XSlider_valueX = v; break;
    case YSlider: YSlider_valueX = v; break;
    case ZSlider: ZSlider_valueX = v; break;
    default: break;
    }
    sliderValue[size_t(which)] = v;
    ak::setFloatValue(sliders_[size_t(which)], v);
}

void NQSoundControllerX::showRate(float rate)
{
    ak::setStringValue(RateField(), QString::asprintf("%1.2f", static_cast<double>(rate)));
}

// ---- Switches ----

void NQSoundControllerX::setSwitch(Switch which, int n)
{
    if (which < 0 || which >= kSwitches)
        return;
    // Stored before the RateON case returns, because setSlider reads switchX[RateON] to decide
    // whether to show the rate.
    switchX[size_t(which)] = n;
    if (which == RateON) {
        // Leaves the switch as it is; off resets the rate to 1.
        if (n == 0) {
            ak::setFloatValue(sliders_[RateSlider], 1.0f);
            showRate(1.0f);
        }
        return;
    }
    // Every switch but RateON gets here. Those without a case below are only stored and shown.
    ak::setIntegerValue(switches_[size_t(which)], n);
    switch (which) {
    case UseBSON:
        setUseBSONX(n);
        trace("setUseBSON %d\n", n);
        break;
    case VolumeTimeSpeedControl:
        sendToIphoneX = n;
        trace("sendToIphoneX = %d\n", n);
        break;
    case VolumeControl: SoundControlX = n; break;
    case SpeedControl: SpeedControlX = n; break; // the watchdog mirrors the desktop's switches
    default: break;
    }
}

// ---- Pop-ups and play mode ----

void NQSoundControllerX::setPopupNumber(Popup which, int n)
{
    if (which < 0 || which >= kPopups)
        return;
    popupNumberX[size_t(which)] = n;
    ak::selectItemAtIndex(popups_[size_t(which)], n);
    switch (which) {
    case SelectSound:
        // "Auto Next" (1) and "Random select" (2) bring the play mode back to 0; "By Mouse click"
        // (0) leaves it as it is.
        if (n >= 1 && n <= 3)
            setPlaymodeMatrix(0);
        break;
    case SoundBrain: PhoneSourceX = n; break;
    case SoundPFC: XYZiPhoneX = n; break;
    case VolumePFC: ABCiPhoneX = n; break;
    default: break;
    }
}

void NQSoundControllerX::setPlaymodeMatrix(int n)
{
    ak::selectCellWithTag(setPlaymodeMatrixC, n);
    if (n == 0) {
        PlaymodeX = 0;
        // The flag is only tested here; this function does not clear it.
        if (firstTimeeasyplaySetupMIDIband.load() != 0)
            SetMIDIband::sharedSetMIDIband()->easyplaySetup(1);
    } else if (n == 1) {
        PlaymodeX = 1;
    }
}

// ---- Table ----

namespace {

// Also refuses -1, the row of an empty selection, and every row while the list is empty.
bool rowInside(int row, int count)
{
    if (row >= 0 && row < count)
        return true;
    std::fprintf(stderr, "Invalid parameter not satisfying: %s\n", "row >= 0 && row < [soundNameArray2 count]");
    return false;
}

} // namespace

// The pointer leads into soundNameArray2, so it holds only until that list is changed in size;
// callers must test for null.
const NQSoundControllerX::TableRow* NQSoundControllerX::objectValueForRow(int row) const
{
    return rowInside(row, numberOfRowsInTableView()) ? &soundNameArray2[size_t(row)] : nullptr;
}

bool NQSoundControllerX::setObjectValue(const std::string& value, const std::string& column, int row)
{
    if (!rowInside(row, numberOfRowsInTableView()))
        return false;
    // Overwrites the column's value, or adds the column if the row does not have it yet.
    soundNameArray2[size_t(row)][column] = value;
    return true;
}

void NQSoundControllerX::tableViewDidClickTableColumn(int column)
{
    selectedColumnX = column;
    // No newline here: the row traced by a following selection change completes the line.
    trace("%d : ", column);
}

void NQSoundControllerX::tableViewSelectionDidChange()
{
    // The row is -1 when there is no table or no current cell, so it must be checked before it is
    // used as an index.
    selectedRowX = soundName ? soundName->currentRow() : -1;
    trace("%d \n", selectedRowX);
}

} // namespace studio
