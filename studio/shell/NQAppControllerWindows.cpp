// The menu controller's window openers, preference tabs, screen layouts,
// audio monitors and phone-link switches. Windows open by nib name through
// the opener registry (WindowOpeners.h); the controller keeps no window.
#include "studio/shell/NQAppController.h"

#include "studio/shell/ControllerHelpers.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"
#include "studio/shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace studio {

// Stays 1 until startAudioSpectrumMonitor has loaded both waterfall nibs once. A failed load
// leaves it at 1, so the next call tries the pair again.
std::atomic<int> firsttimeOpenSoundWaterfall{1};

namespace {

using platform::appkit::Rect;

constexpr const char* kCloseScriptHead = "tell application \"VELM4\"\ntry\nclose the window \"";
constexpr const char* kCloseScriptTail = "\"\nend try\nend tell";

// The title goes between the quotes as it is, so it must hold no double quote or backslash. The
// script's try block makes a close of a window that is not there end quietly, which lets callers
// send it without looking first.
std::string closeWindowScript(const char* title)
{
    return std::string(kCloseScriptHead) + title + kCloseScriptTail;
}

// Compares the text of the name, not the pointer. The name must not be null; showWindowAction
// tests row.flag before it calls.
void setFlag(const char* name, int value)
{
    // WindowMode is the display pane's own variable.
    if (std::string_view(name) == "WindowMode")
        WindowMode = value;
    else
        windowFlag(name).store(value);
}

// Gives 0 when there is no screen. preferencesFrame then computes a y below zero and falls back to
// x 200, y 0.
int mainScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->geometry().height()) : 0;
}

} // namespace

// Several actions may share one nib and differ just in the flag value: showFrontWindowWaveC and
// showFrontWindowWaveD both load NQRoundWindow, with WindowMode 1 and 2. A null flag means that
// the action sets none. The count 29 stands in the signature and in the table, so a new row needs
// both changed.
const std::array<NQAppController::WindowOpenerRow, 29>& NQAppController::windowOpeners()
{
    static const std::array<WindowOpenerRow, 29> rows{{
        {"showFrontWindowWave", "NQRoundWindow", "WindowMode", 0, "Round Wave"},
        {"showFrontWindowWaveB", "NQRoundWindowB", "WindowMode", 0, "Round Wave B"},
        {"showFrontWindowWaveC", "NQRoundWindow", "WindowMode", 1, "Round Wave C"},
        {"showFrontWindowWaveD", "NQRoundWindow", "WindowMode", 2, "Round Wave D"},
        {"showFrontWindowWaveE", "NQRoundWindow", "WindowMode", 3, "Round Wave E"},
        {"showAboutPanel", "aboutTobel", nullptr, 0, "About"},
        {"showNQVideo", "MainMenuTV", nullptr, 0, "Video with Brainwave"},
        {"showVideoMixer", "NQVideoMixer", nullptr, 0, "Video Mixer"},
        {"showNQRawwaveGraph", "NQRawwaveGraph", "showNQRawwaveGraphFront", 0, "Raw Wave"},
        {"showNQRawwaveGraphFront", "NQRawwaveGraph", "showNQRawwaveGraphFront", 1, "Raw Wave in Front"},
        {"showNQ2DBarGarph", "NQ2DBarGraph", "showNQ2DBarGarphFront", 0, "Bar Graph"},
        {"showNQ2DBarGarphFront", "NQ2DBarGraph", "showNQ2DBarGarphFront", 1, "Bar Graph in Front"},
        {"showNQ2DSpectrum", "NQ2DSpectrum", "showNQ2DSpectrumFront", 0, "3D Waterfall"},
        {"showNQ2DSpectrumFront", "NQ2DSpectrum", "showNQ2DSpectrumFront", 1, "3D Waterfall in Front"},
        {"showFFTPanel", "NQ3DSpectrum", "showFFTPanelFront", 0, "BS Mix Waterfall"},
        {"showFFTPanelFront", "NQ3DSpectrum", "showFFTPanelFront", 1, "BS Mix Waterfall in Front"},
        {"showNQStrasBrain", "NQStrasBrain", nullptr, 0, nullptr},
        {"showSelectDrawWindow", "DrawWindow", nullptr, 0, "Brain Note"},
        {"showSelectFileRunPanel", "MainMenuC", "fsPath", 0, "Script Browser"},
        {"showSelectFilePanel", "MainMenuB", "fsPath", 0, "Media Browser"},
        {"showSelectCLPanel", "MainMenuCL", nullptr, 0, nullptr},
        {"showSelectDotPanel", "MainMenuDot", nullptr, 0, nullptr},
        {"showSelectBezierPath", "MainMenuBezierPath", nullptr, 0, "Brain Switch Mixer"},
        {"showSelectDrawer", "MyDocument", nullptr, 0, nullptr},
        {"showSelectNQtobellogo", "NQtobellogo", nullptr, 0, "Logo"},
        {"showSelectEasyExportBrainData", "MainExportdata", nullptr, 0, "Export Data"},
        {"showSelectNQnewave", "NQnewave", nullptr, 0, "Cubic Tunnel"},
        {"showNQEEGSpectrum", "NQEEGSpectrumSetting", nullptr, 0, "EEG Spectrum Setting"},
        {"showIphoneServer", "NQDrawerSoundXA", nullptr, 0, "Phone Link"},
    }};
    return rows;
}

// The result tells whether the nib loaded, and window is an optional extra. When the hook answers,
// *window stays null even on success, so a caller that wants the widget must test the pointer and
// not the result.
bool NQAppController::loadWindowNib(const char* nib, bool reportFailure, QWidget** window)
{
    if (window)
        *window = nullptr;
    if (loadWindowNibHook)
        return loadWindowNibHook(nib);
    QWidget* w = openWindowNib(QString::fromLatin1(nib), this, reportFailure);
    // The controller keeps no pointers, so this property is how closeFrontWindowWave and
    // startAudioSpectrumMonitor find their windows again among the top-level widgets.
    if (w)
        w->setProperty("nibName", QString::fromLatin1(nib));
    if (window)
        *window = w;
    return w != nullptr;
}

// Takes the first row whose action matches. False means either an unknown action or a nib that did
// not load; the caller cannot tell which.
bool NQAppController::showWindowAction(std::string_view action)
{
    for (const WindowOpenerRow& row : windowOpeners()) {
        if (action != row.action)
            continue;
        // The flag is stored before the nib loads, because a window may read it while it wakes.
        // Storing it afterwards would open the window with the value of the previous action.
        if (row.flag)
            setFlag(row.flag, row.value);
        const bool loaded = loadWindowNib(row.nib);
        // The media browser reads its root when it wakes; later opens start at "/" too.
        if (row.flag && std::string_view(row.flag) == "fsPath")
            setFlag(row.flag, 0);
        return loaded;
    }
    return false;
}

void NQAppController::startAudioMonitor() { loadWindowNib("PlayThroughNQ"); }
void NQAppController::startAudioRawwaveMonitor() { loadWindowNib("NQRawwaveSoundGraph"); }
void NQAppController::startAudioBargraphMonitor() { loadWindowNib("NQ2DBarGraphSound"); }

void NQAppController::startAudioSpectrumMonitor()
{
    // The first time, with Open3DWaterFall at 0, the plain waterfall is loaded ahead of the sound
    // waterfall and then closed again. If the first nib fails, the second is not tried. In the
    // other cases the sound waterfall is loaded alone.
    if (windowFlag("Open3DWaterFall").load() == 0 && firsttimeOpenSoundWaterfall.load() == 1) {
        if (!loadWindowNib("NQ2DSpectrum") || !loadWindowNib("NQ2DSpectrumSound"))
            return;
        runScript(closeWindowScript("Waterfall Window"));
        // The script does nothing while scripting is off: the sound waterfall
        // is the one window this opens.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->property("nibName").toString() == QLatin1String("NQ2DSpectrum"))
                w->close();
        firsttimeOpenSoundWaterfall = 0;
        return;
    }
    loadWindowNib("NQ2DSpectrumSound");
}

// The nib name must match exactly, so windows made from NQRoundWindowB stay open. topLevelWidgets
// returns a list of its own, and closing a window does not disturb the loop.
void NQAppController::closeFrontWindowWave()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property("nibName").toString() == QLatin1String("NQRoundWindow"))
            w->close();
}

// The result of the script is not looked at: the value, the notification and the two menu marks
// change even when the other application could not be activated.
void NQAppController::showNQHoverlune()
{
    runScript("tell application \"Hoverlune\"\ntry\nactivate\nend try\nend tell");
    setLRV(1);
    postNotificationNamed(setDistributeONXNotification);
    checkMenuItem(setDistributeONMenuItem, true);
    checkMenuItem(setDistributeOFFMenuItem, false);
}

// Flips the flag between 0 and 1 and keeps the menu mark in step. Any other value leaves both as
// they are, yet the notification still goes out. Switching on also calls easyplaySetup(1);
// switching off has no matching call.
void NQAppController::sendBrainRhythmToIphone()
{
    std::atomic<int>& on = windowFlag("sendToIphoneY");
    if (on.load() == 1) {
        on = 0;
        checkMenuItem(setsendBrainRhythmToIphoneMenuItem, false);
    } else if (on.load() == 0) {
        on = 1;
        checkMenuItem(setsendBrainRhythmToIphoneMenuItem, true);
        SetMIDIband::sharedSetMIDIband()->easyplaySetup(1);
    }
    postNotificationNamed("needSendMIDIbandIphoneNotification");
}

void NQAppController::sendiPhoneAutoConnection()
{
    // A reference into the flag registry, so the assignments below change the shared flag itself
    // and observers of the notification can read the new state.
    std::atomic<int>& on = windowFlag("iPhoneAutoReconnect");
    if (on.load() == 1) {
        on = 0;
        checkMenuItem(setsendIphoneAutoConnectionMenuItem, false);
    } else if (on.load() == 0) {
        on = 1;
        checkMenuItem(setsendIphoneAutoConnectionMenuItem, true);
    }
    postNotificationNamed("needsetIphoneAutoConnectionNotification");
}

// Cascades the windows: each slot moves x up and y down by 20. With a height of 1080, slot 2 gives
// x 240 and y 440. Once y would be 9 or less, the offset is dropped: height 800 and slot 10 give y
// 0, so the frame returns to x 200, y 200.
Rect NQAppController::preferencesFrame(int tab, int slot, int screenHeight)
{
    const int d = 20 * slot;
    int x = 200 + d;
    int y = screenHeight - 600 - d;
    if (y <= 9) {
        x = 200;
        y = std::max(0, screenHeight - 600);
    }
    // Tabs 1, 2 and 6 have fixed frames and ignore both the slot and the screen height.
    switch (tab) {
    case 1: return {100, 350, 789, 124};
    case 2: return {100, 577, 789, 58};
    case 6: return {100, 644, 789, 72};
    default: return {float(x), float(y), 789, 515};
    }
}

// The tab and the frame are left with the shared WindowController before the nib loads, since the
// load call carries neither.
void NQAppController::showPanelX(int n)
{
    std::printf("windowLocationDelta = %d\n", 20 * numberPreferences);
    std::fflush(stdout);
    WindowController* shared = WindowController::sharedWindowController();
    shared->setTabN(n);
    shared->setWframe(preferencesFrame(n, numberPreferences, mainScreenHeight()));
    loadWindowNib("Preferences");
}

// Reuses a preferences window that is already shown, after closing the others, and loads a new one
// only when none is shown.
void NQAppController::showPreferencesPane(int n)
{
    if (WindowController* shown = WindowController::shownPreferences()) {
        shown->closeOtherPreferences();
        shown->showAgain(n, nullptr);
    } else {
        showPanelX(n);
    }
}

void NQAppController::showPanel()
{
    std::printf("showPanel \n");
    showPreferencesPane(0);
}

namespace {

// The preset pane exists only once its tab has been shown. A preferences
// window shown takes it in, on the tab it shows: a second window beside the
// one would be saved as a second open one and reopened as such.
void ensurePresetPane(NQAppController& c, const std::function<int(const std::string&)>& run)
{
    if (windowFlag("firstTimeOpenpreference").load() != 1)
        return;
    // When the shown window cannot set up pane 2, control falls through and a window is opened for
    // it after all.
    if (WindowController* shown = WindowController::shownPreferences(); shown && shown->setUpPane(2))
        return;
    c.showPanelX(2);
    // The window was needed just to get the pane built, so it is closed again by its title.
    run(closeWindowScript("PreSet"));
}

} // namespace

// The pane is ensured before the notification is posted; the other way round, there might be no
// preset pane yet to act on it. setSavePreferenceAction keeps the same order.
void NQAppController::setLoadPreferenceAction()
{
    ensurePresetPane(*this, [this](const std::string& s) { return runScript(s); });
    postNotificationNamed("loadPreference");
}

void NQAppController::setSavePreferenceAction()
{
    ensurePresetPane(*this, [this](const std::string& s) { return runScript(s); });
    postNotificationNamed("savePreference");
}

void NQAppController::closeAllWindow()
{
    closeAllWindowX = 1;
    std::printf("closeAllWindow \n");
    std::fflush(stdout);
    // The raw wave window is spared in one case: setDisableMultiApModeWhenOpenX is not 1 and
    // setMultiApModeWhenOpenFileSaveX is not 0.
    if (windowFlag("ShowWindowRawwave").load() &&
        (setDisableMultiApModeWhenOpenX.load() == 1 || setMultiApModeWhenOpenFileSaveX.load() == 0))
        runScript(closeWindowScript("Rawwave Window"));
    if (windowFlag("ShowWindowBargraph").load())
        runScript(closeWindowScript("Bargraph Window"));
    if (windowFlag("ShowWindow3DWaterFall").load())
        runScript(closeWindowScript("Waterfall Window"));
    if (windowFlag("ShowWindow3DWaterFallBS").load())
        runScript(closeWindowScript("WaterfallBS Window"));
    // One flag stands for two possible titles, so both scripts are sent; the one without a
    // matching window does nothing.
    if (ShowWindowPreference) {
        runScript(closeWindowScript("Preferences"));
        runScript(closeWindowScript("Control Panel"));
    }
    if (windowFlag("ShowQTWindow").load())
        runScript(closeWindowScript("Movie Window"));
}

// The five frames follow the order of the nibs array in showScreenLayout, each as x, y, width,
// height. In the 1280 layout the raw wave starts at x 0 and the bar graph at 640, both 640 wide,
// and together they fill the 1280.
const std::array<NQAppController::ScreenLayout, 7>& NQAppController::screenLayouts()
{
    static const std::array<ScreenLayout, 7> layouts{{
        {"showAll1900", "1900",
         {{{0, 24, 790, 143}, {0, 721, 821, 451}, {825, 720, 976, 451}, {0, 154, 790, 564}, {792, 24, 1007, 702}}},
         false},
        {"showAll1900B", "1900 B",
         {{{0, -116, 790, 143}, {0, 581, 821, 451}, {825, 580, 976, 451}, {0, 14, 790, 574}, {792, -116, 1007, 702}}},
         false},
        {"showAll1600", "1600",
         {{{0, 0, 790, 143}, {0, 696, 821, 296}, {825, 695, 775, 296}, {0, 129, 770, 564}, {772, 0, 827, 692}}},
         false},
        {"showAll1440", "1440",
         {{{0, 0, 550, 143}, {0, 600, 640, 300}, {640, 600, 740, 300}, {0, 145, 550, 455}, {550, 0, 830, 600}}},
         true},
        {"showAll1280", "1280",
         {{{0, 0, 550, 143}, {0, 600, 640, 400}, {640, 600, 640, 400}, {0, 145, 550, 455}, {550, 0, 730, 600}}},
         false},
        {"showAll1280B", "1280 B",
         {{{0, 0, 550, 143}, {0, 600, 640, 282}, {640, 600, 640, 282}, {0, 145, 550, 455}, {550, 0, 730, 600}}},
         false},
        {"showAll1024", "1024",
         {{{0, 0, 430, 143}, {0, 470, 510, 282}, {510, 470, 510, 282}, {0, 125, 430, 345}, {430, 0, 592, 470}}},
         false},
    }};
    return layouts;
}

// An index outside the table returns before closeAllWindow, so a wrong number leaves the screen as
// it was.
void NQAppController::showScreenLayout(int layout)
{
    if (layout < 0 || layout >= static_cast<int>(screenLayouts().size()))
        return;
    const ScreenLayout& l = screenLayouts()[layout];
    closeAllWindow();
    static const char* const nibs[5] = {"Preferences", "NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum", "NQ3DSpectrum"};
    static const int usual[5] = {0, 1, 2, 3, 4}, waterfallsFirst[5] = {0, 3, 4, 1, 2};
    // This changes the loading order alone: i picks both nib and frame, so every window keeps its
    // own place. The 1440 layout loads 0, 3, 4, 1, 2.
    for (int i : l.waterfallsFirst ? waterfallsFirst : usual) {
        const Rect& frame = l.frames[i];
        const QString nib = QString::fromLatin1(nibs[i]);
        // Records whether the frame was handed over ahead of loading. If setWindowFrameFor refuses
        // it, the frame is applied to the loaded widget instead, provided the load gave one back.
        bool handed = true;
        if (i == 0)
            WindowController::sharedWindowController()->setWframe(frame);
        else
            handed = setWindowFrameFor(nib, frame);
        // Layouts load without a failure check.
        QWidget* w = nullptr;
        loadWindowNib(nibs[i], false, &w);
        if (w && !handed)
            platform::appkit::setFrame(w, frame);
    }
}

} // namespace studio
