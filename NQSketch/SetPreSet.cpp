/*
 * Keeps the load and save selections as flags that the pane, the notifications and SevDevConfig
 * all change through one shared object. Each column has three group switches, and a group call
 * first writes its whole column and then corrects what differs for that group. Channel flags
 * follow DeviceConfig in the group calls, but follow the announced number in SevDevConfig. init
 * must run before the menu notifications have any effect, because it registers the observers.
 * Loading and saving both ask first and then hand the current file name to the document object.
 */
#include "NQSketch/SetPreSet.h"
#include "NQSketch/SetPreSetView.h"

#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/shell/WindowOpeners.h"

#include <cstdio>

namespace studio {

std::atomic<int> setAllX{1}, setBrainDataOnlyX{0}, setPreferenceOnlyX{0};
std::atomic<int> setAllSaveX{1}, setBrainDataOnlySaveX{0}, setPreferenceOnlySaveX{0};
std::atomic<int> setDislpayX{1}, setDislpaySaveX{1}, setRawWaveX{1}, setRawWaveSaveX{1}, set2DBarX{1}, set2DBarSaveX{1}, set3DWaterFallX{1}, set3DWaterFallSaveX{1}, set3DWaterFallBSMixerX{1}, set3DWaterFallBSMixerSaveX{1}, setEEGneurofeedbackX{1}, setEEGneurofeedbackSaveX{1}, setSoundWindowX{1}, setSoundWindowSaveX{1}, setMovieWindowX{1}, setMovieWindowSaveX{1}, setCubictunnelWindowX{1}, setCubictunnelWindowSaveX{1}, setAllWindowlayoutX{1}, setAllWindowlayoutSaveX{1};

namespace {

// Index k stands for channel k + 1. Both tables must keep this order, since channelsByLayout and
// SevDevConfig decide on or off from the index alone.
std::atomic<int>* const kLoadChannels[4] = {&setBrainDataCH1X, &setBrainDataCH2X, &setBrainDataCH3X,
                                            &setBrainDataCH4X};
std::atomic<int>* const kSaveChannels[4] = {&setBrainDataCH1SaveX, &setBrainDataCH2SaveX, &setBrainDataCH3SaveX,
                                            &setBrainDataCH4SaveX};

// Channels 1 .. layout + 1 get v, the others 0; other layouts leave them.
void channelsByLayout(std::atomic<int>* const (&channels)[4], int v)
{
    // Read once, so that all four channels are decided from the same layout even if DeviceConfig
    // changes meanwhile. Layout 1 with v = 1 gives 1, 1, 0, 0.
    const int layout = DeviceConfig.load();
    // With a layout outside 0..3 even a group call that clears its column leaves the four channel
    // flags as they were.
    if (layout < 0 || layout > 3)
        return;
    for (int k = 0; k < 4; ++k)
        *channels[k] = k <= layout ? v : 0;
}

// Flags whose storage is defined here. The load and save lists are parallel, and a new flag has to
// be added to the matching list or the group switches will pass over it.
std::atomic<int>* const kPaneOnly[] = {&setDislpayX, &setRawWaveX, &set2DBarX, &set3DWaterFallX, &set3DWaterFallBSMixerX, &setEEGneurofeedbackX, &setSoundWindowX, &setMovieWindowX, &setCubictunnelWindowX, &setAllWindowlayoutX};
std::atomic<int>* const kPaneOnlySave[] = {&setDislpaySaveX, &setRawWaveSaveX, &set2DBarSaveX, &set3DWaterFallSaveX, &set3DWaterFallBSMixerSaveX, &setEEGneurofeedbackSaveX, &setSoundWindowSaveX, &setMovieWindowSaveX, &setCubictunnelWindowSaveX, &setAllWindowlayoutSaveX};

} // namespace

SetPreSet& SetPreSet::sharedSetPreSet()
{
    // Built on the first call, with the default file name and observing_ false; the flags
    // themselves are globals and do not depend on this object existing.
    static SetPreSet shared;
    return shared;
}

void SetPreSet::init()
{
    // Runs before the observing_ test, so opening a pane again also discards a file name typed
    // earlier.
    outputPath_ = QStringLiteral("com.tarnwick.VELM4.prefs.plist");
    // The first-time flag stays set until the pane itself is set up
    // (SetPreSetView), so that Load/Save Preferences opens its tab first.
    if (observing_) {
        SetPreSetView::setWindowSetupAll();
        return;
    }
    setAll(1);
    setAllSave(1);
    // Guards the registrations below: a second registration would make one menu command ask and
    // load or save twice.
    observing_ = true;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    center.addObserver("loadPreference", [this] { selectOpen(); }, this);
    center.addObserver("savePreference", [this] { selectSave(); }, this);
    // n is captured by value, so each of the four observers keeps its own channel count after the
    // loop ends.
    for (int n = 1; n <= 4; ++n)
        center.addObserver("SevDevConfig" + std::to_string(n), [this, n] { SevDevConfig(n); }, this);
}

// Fills the load column for the group calls. It leaves the group switches alone, and a few flags
// go to 0 whatever v is, so All does not mean that each load box is on.
void SetPreSet::setAllstate(int v)
{
    channelsByLayout(kLoadChannels, v);
    // The braced list needs pointers of a single type, so a flag of another type has to be stored
    // by a statement of its own.
    for (auto* f : {&setDisplayX, &setDisplayWaterfallX, &setDisplayBSX, &setDeviceX, &setDeviceOutputPortX,
                    &setDevicePublishX, &setAnalyzeX, &setInternetX, &setBrainpeakMIDIX, &setBrainrhythmMIDIX,
                    &setBrainSwitchMixerSetupX, &setSoundX})
        *f = v;
    for (auto* f : kPaneOnly)
        *f = v;
    setDeviceportsetupX = 0;
    setpeakMIDIportsetupX = v;
    setrhythmMIDIportsetupX = v;
    setRecordingmodeX = 0;
    setMaxrecordingtimeX = 0;
    setDisableAutoPortSetupWhenOpenX = 0;
}

// Unlike the load column, the port setup, recording mode and maximum time flags follow v here.
void SetPreSet::setAllstateSave(int v)
{
    channelsByLayout(kSaveChannels, v);
    for (auto* f : {&setDisplaySaveX, &setDisplayWaterfallSaveX, &setDisplayBSSaveX, &setDeviceSaveX,
                    &setDeviceOutputPortSaveX, &setDevicePublishSaveX, &setAnalyzeSaveX, &setInternetSaveX,
                    &setBrainpeakMIDISaveX, &setBrainrhythmMIDISaveX, &setBrainSwitchMixerSetupSaveX,
                    &setSoundSetupSaveX})
        *f = v;
    for (auto* f : kPaneOnlySave)
        *f = v;
    setDeviceportsetupSaveX = v;
    setpeakMIDIportsetupSaveX = v;
    setrhythmMIDIportsetupSaveX = v;
    setRecordingmodeSaveX = v;
    setMaxrecordingtimeSaveX = v;
}

void SetPreSet::setAll(int v)
{
    setAllX = v;
    setAllstate(v);
    // Only switching a group on clears the other two. Switching it off empties the column and
    // leaves the other switches as they are, so all three can be 0.
    if (v) {
        setBrainDataOnlyX = 0;
        setPreferenceOnlyX = 0;
    }
}

void SetPreSet::setBrainDataOnly(int v)
{
    setBrainDataOnlyX = v;
    // The column is cleared for either value of v; the channels come back below only when v is
    // nonzero. The order matters, as clearing afterwards would wipe them again.
    setAllstate(0);
    if (v) {
        setAllX = 0;
        setPreferenceOnlyX = 0;
        channelsByLayout(kLoadChannels, 1);
    }
}

void SetPreSet::setPreferenceOnly(int v)
{
    setPreferenceOnlyX = v;
    setAllstate(v);
    if (v) {
        setAllX = 0;
        setBrainDataOnlyX = 0;
        // setAllstate(v) has just switched on the channels of the layout, so they must be cleared
        // after it. The direct loop also works when the layout is out of range.
        for (auto* c : kLoadChannels)
            *c = 0;
    }
}

void SetPreSet::setAllSave(int v)
{
    setAllSaveX = v;
    setAllstateSave(v);
    if (v) {
        setBrainDataOnlySaveX = 0;
        setPreferenceOnlySaveX = 0;
    }
}

void SetPreSet::setBrainDataOnlySave(int v)
{
    setBrainDataOnlySaveX = v;
    // Same order as in the load column: empty everything, then switch on the channels that the
    // layout has.
    setAllstateSave(0);
    if (v) {
        setAllSaveX = 0;
        setPreferenceOnlySaveX = 0;
        channelsByLayout(kSaveChannels, 1);
    }
}

void SetPreSet::setPreferenceOnlySave(int v)
{
    setPreferenceOnlySaveX = v;
    setAllstateSave(v);
    if (v) {
        setAllSaveX = 0;
        setBrainDataOnlySaveX = 0;
        for (auto* c : kSaveChannels)
            *c = 0;
    }
}

// Takes the channel count from the announcement and does not read DeviceConfig. n = 2 gives 1, 1,
// 0, 0 in both columns; group switches and other items keep their values.
void SetPreSet::SevDevConfig(int n)
{
    for (int k = 0; k < 4; ++k) {
        *kSaveChannels[k] = k < n ? 1 : 0;
        *kLoadChannels[k] = k < n ? 1 : 0;
    }
}

bool SetPreSet::selectOpen()
{
    // Any answer but the default button counts as a cancel, and the document is not called.
    if (platform::appkit::runAlertPanel(
            QStringLiteral("Are you sure to load a preference file for current setup ?"),
            QStringLiteral("The current preference setup will overwrite by a preference file. Can not undo.")) !=
        platform::appkit::AlertDefaultReturn)
        return false;
    return VELM4DrawDocument::sharedVELM4DrawDocument().openDataForAllPreference(outputPath_);
}

bool SetPreSet::selectSave()
{
    if (platform::appkit::runAlertPanel(QStringLiteral("Are you sure to save a preference file as current setup ?"),
                                        QStringLiteral("The file will overwrite to current preference setup. Can "
                                                       "not undo.")) != platform::appkit::AlertDefaultReturn)
        return false;
    QString error;
    if (VELM4DrawDocument::sharedVELM4DrawDocument().saveDataForAllPreference(outputPath_, &error)) {
        std::printf("Preferences saved: %s\n", outputPath_.toUtf8().constData());
        std::fflush(stdout);
        return true;
    }
    std::printf("%s\n", error.toUtf8().constData());
    std::fflush(stdout);
    // The error goes to the console and to a panel, because the menu's observer drops the returned
    // bool and the user would otherwise see nothing.
    platform::appkit::runAlertPanel(QStringLiteral("Preferences"), error, QStringLiteral("OK"), QString());
    return false;
}

} // namespace studio
