// The menu controller's window openers, preference tabs, screen layouts,
// audio monitors, phone-link switches and Window menu.
#include "studio/shell/NQAppController.h"

#include "platform/foundation/NotificationCenter.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowController.h"
#include "studio/shell/WindowOpeners.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace studio;
using platform::appkit::Rect;

namespace {

std::string closeScript(const std::string& title)
{
    return "tell application \"VELM4\"\ntry\nclose the window \"" + title + "\"\nend try\nend tell";
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripts.clear();
        loads.clear();
        // Scripts reach the real runner, which runs nothing and answers -50.
        NQAppController::scriptRunner = [this](const std::string& s) {
            scripts.push_back(s);
            const int status = SimpleRunAppleScript(s);
            EXPECT_EQ(status, -50);
            return status;
        };
        c.loadWindowNibHook = [this](const char* nib) {
            loads.push_back(nib);
            return loadResult;
        };
        numberPreferences = 0;
        ShowWindowPreference = 0;
        closeAllWindowX = 0;
        for (const char* f : {"ShowWindowRawwave", "ShowWindowBargraph", "ShowWindow3DWaterFall",
                              "ShowWindow3DWaterFallBS", "ShowQTWindow", "Open3DWaterFall", "sendToIphoneY"})
            windowFlag(f) = 0;
        windowFlag("iPhoneAutoReconnect") = 1;
        setDisableMultiApModeWhenOpenX = 0;
        setMultiApModeWhenOpenFileSaveX = 0;
    }
    void TearDown() override
    {
        NQAppController::scriptRunner = nullptr;
        // The tests after this one, in any order, find the flags at their start values.
        for (const auto& row : NQAppController::windowOpeners())
            if (row.flag && std::string_view(row.flag) != "WindowMode")
                windowFlag(row.flag) = 0;
        windowFlag("firstTimeOpenpreference") = 1;
    }

    NQAppController c;
    std::vector<std::string> scripts, loads;
    bool loadResult = true;
};

TEST_F(Windows, EachOpenerSetsItsFlagThenLoadsItsNib)
{
    struct Row {
        const char* action;
        const char* nib;
        const char* flag; // null: none
        int value;
    };
    const Row rows[] = {
        {"showFrontWindowWave", "NQRoundWindow", "WindowMode", 0},
        {"showFrontWindowWaveB", "NQRoundWindowB", "WindowMode", 0},
        {"showFrontWindowWaveC", "NQRoundWindow", "WindowMode", 1},
        {"showFrontWindowWaveD", "NQRoundWindow", "WindowMode", 2},
        {"showFrontWindowWaveE", "NQRoundWindow", "WindowMode", 3},
        {"showAboutPanel", "aboutTobel", nullptr, 0},
        {"showNQVideo", "MainMenuTV", nullptr, 0},
        {"showVideoMixer", "NQVideoMixer", nullptr, 0},
        {"showNQRawwaveGraph", "NQRawwaveGraph", "showNQRawwaveGraphFront", 0},
        {"showNQRawwaveGraphFront", "NQRawwaveGraph", "showNQRawwaveGraphFront", 1},
        {"showNQ2DBarGarph", "NQ2DBarGraph", "showNQ2DBarGarphFront", 0},
        {"showNQ2DBarGarphFront", "NQ2DBarGraph", "showNQ2DBarGarphFront", 1},
        {"showNQ2DSpectrum", "NQ2DSpectrum", "showNQ2DSpectrumFront", 0},
        {"showNQ2DSpectrumFront", "NQ2DSpectrum", "showNQ2DSpectrumFront", 1},
        {"showFFTPanel", "NQ3DSpectrum", "showFFTPanelFront", 0},
        {"showFFTPanelFront", "NQ3DSpectrum", "showFFTPanelFront", 1},
        {"showNQStrasBrain", "NQStrasBrain", nullptr, 0},
        {"showSelectDrawWindow", "DrawWindow", nullptr, 0},
        {"showSelectFileRunPanel", "MainMenuC", "fsPath", 0},
        {"showSelectFilePanel", "MainMenuB", "fsPath", 0},
        {"showSelectCLPanel", "MainMenuCL", nullptr, 0},
        {"showSelectDotPanel", "MainMenuDot", nullptr, 0},
        {"showSelectBezierPath", "MainMenuBezierPath", nullptr, 0},
        {"showSelectDrawer", "MyDocument", nullptr, 0},
        {"showSelectNQtobellogo", "NQtobellogo", nullptr, 0},
        {"showSelectEasyExportBrainData", "MainExportdata", nullptr, 0},
        {"showSelectNQnewave", "NQnewave", nullptr, 0},
        {"showNQEEGSpectrum", "NQEEGSpectrumSetting", nullptr, 0},
        {"showIphoneServer", "NQDrawerSoundXA", nullptr, 0},
    };
    auto flagValue = [](const char* flag) {
        return std::string(flag) == "WindowMode" ? WindowMode : windowFlag(flag).load();
    };
    ASSERT_EQ(std::size(rows), NQAppController::windowOpeners().size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        if (r.flag) {
            // A value no opener writes, to see the write happen before the load.
            if (std::string(r.flag) == "WindowMode")
                WindowMode = 7;
            else
                windowFlag(r.flag) = 7;
        }
        int seen = -1;
        c.loadWindowNibHook = [&](const char* nib) {
            loads.push_back(nib);
            if (r.flag)
                seen = flagValue(r.flag);
            return true;
        };
        loads.clear();
        EXPECT_TRUE(c.showWindowAction(r.action));
        EXPECT_EQ(loads, std::vector<std::string>{r.nib});
        if (r.flag) {
            EXPECT_EQ(seen, r.value);
            EXPECT_EQ(flagValue(r.flag), r.value);
        }
    }
    EXPECT_FALSE(c.showWindowAction("showNothing"));
}

TEST_F(Windows, MissingNibLogsTheFailureAndChangesNothingElse)
{
    c.loadWindowNibHook = nullptr;
    // Two of the nibs that are only loaded and never built.
    const auto before = QApplication::topLevelWidgets().size();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.showWindowAction("showSelectCLPanel"));
    EXPECT_FALSE(c.showWindowAction("showNQStrasBrain"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to load MainMenuCL.nib\nFailed to load NQStrasBrain.nib\n");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_TRUE(scripts.empty());
}

TEST_F(Windows, RegisteredOpenerServesItsNib)
{
    c.loadWindowNibHook = nullptr;
    std::vector<platform::appkit::NibObject*> owners;
    registerWindowOpener(QStringLiteral("NQtobellogo"), [&](platform::appkit::NibObject* owner) -> QWidget* {
        owners.push_back(owner);
        auto* w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("Logo"));
        return w;
    });
    ASSERT_TRUE(c.showWindowAction("showSelectNQtobellogo"));
    ASSERT_EQ(owners, std::vector<platform::appkit::NibObject*>{&c});
    QWidget* shown = velmtest::shownWindow(QStringLiteral("Logo"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->property("nibName").toString(), QStringLiteral("NQtobellogo"));
    shown->close();
    registerWindowOpener(QStringLiteral("NQtobellogo"), nullptr);
}

TEST(WindowFlags, StartValuesThenTheVariableItsSubsystemBinds)
{
    EXPECT_EQ(windowFlag("firstTimeOpenpreference").load(), 1);
    EXPECT_EQ(windowFlag("iPhoneAutoReconnect").load(), 1);
    EXPECT_EQ(windowFlag("showFFTPanelFront").load(), 0);
    static std::atomic<int> front{5}; // outlives the test: the binding stays
    bindWindowFlag("showFFTPanelFront", front);
    EXPECT_EQ(&windowFlag("showFFTPanelFront"), &front);
    NQAppController c;
    c.loadWindowNibHook = [](const char*) { return true; };
    c.showWindowAction("showFFTPanelFront");
    EXPECT_EQ(front.load(), 1);
}

TEST(PreferencesFrame, CascadesByTabSlotAndScreen)
{
    struct Case {
        int tab, slot, screen;
        Rect frame;
    };
    const Case cases[] = {
        {0, 0, 900, {200, 300, 789, 515}},
        {0, 15, 900, {200, 300, 789, 515}}, // y = 0 <= 9: back to the first position
        {3, 2, 1024, {240, 384, 789, 515}},
        {8, 1, 610, {200, 10, 789, 515}},  // y = -10: the first position
        {4, 0, 610, {200, 10, 789, 515}},   // y = 10 stays
        {5, 0, 609, {200, 9, 789, 515}},    // y = 9 falls back, to the same place
        {7, 1, 619, {200, 19, 789, 515}},   // y = -1 -> (200, 19)
        {0, 0, 500, {200, 0, 789, 515}},    // lower than 600 points
        {1, 15, 900, {100, 350, 789, 124}},
        {2, 15, 900, {100, 577, 789, 58}},
        {6, 15, 900, {100, 644, 789, 72}},
        {1, 0, 300, {100, 350, 789, 124}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << k.tab << " slot " << k.slot << " screen " << k.screen);
        EXPECT_EQ(NQAppController::preferencesFrame(k.tab, k.slot, k.screen), k.frame);
    }
}

TEST_F(Windows, PanelActionsHandTabAndFrameToThePreferencesWindow)
{
    const int h = QGuiApplication::primaryScreen()->geometry().height();
    ASSERT_GT(h, 700);
    numberPreferences = 2;
    testing::internal::CaptureStdout();
    c.setAnalyzeAction();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "windowLocationDelta = 40\n");
    EXPECT_EQ(loads, std::vector<std::string>{"Preferences"});
    EXPECT_EQ(TabNX, 4);
    EXPECT_EQ(NQpreferenceX, (Rect{240, float(h - 640), 789, 515}));
    EXPECT_EQ(setWframeCotrolPreferenceX, 1);

    using Action = void (NQAppController::*)();
    const Action tabs[8] = {&NQAppController::setControlPanelAction, &NQAppController::setPreSetAction,
                            &NQAppController::setDeviceAction,       &NQAppController::setAnalyzeAction,
                            &NQAppController::setDisplayAction,      &NQAppController::setInternetAction,
                            &NQAppController::setBrainPeakMIDIAction, &NQAppController::setBrainRhythmAction};
    testing::internal::CaptureStdout();
    for (int tab = 1; tab <= 8; ++tab) {
        (c.*tabs[tab - 1])();
        EXPECT_EQ(TabNX, tab);
    }
    c.showPanel();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TabNX, 0);
    EXPECT_NE(out.find("showPanel \nwindowLocationDelta = 40\n"), std::string::npos) << out;
    EXPECT_EQ(loads.size(), 10u);
}

TEST_F(Windows, PreferenceLoadAndSaveSetUpThePresetPaneOnce)
{
    std::vector<std::string> posted;
    auto& centre = platform::foundation::NotificationCenter::defaultCenter();
    int token = 0;
    for (const char* n : {"loadPreference", "savePreference"})
        token = centre.addObserver(n, [&posted, n] { posted.push_back(n); }, this);
    (void)token;

    windowFlag("firstTimeOpenpreference") = 1;
    c.setLoadPreferenceAction();
    EXPECT_EQ(loads, std::vector<std::string>{"Preferences"});
    EXPECT_EQ(TabNX, 2);
    EXPECT_EQ(scripts, std::vector<std::string>{closeScript("PreSet")});
    EXPECT_EQ(posted, std::vector<std::string>{"loadPreference"});

    // Once the pane has been set up, only the notification.
    windowFlag("firstTimeOpenpreference") = 0;
    c.setSavePreferenceAction();
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_EQ(posted, (std::vector<std::string>{"loadPreference", "savePreference"}));
    centre.removeObserversOf(this);
}

TEST_F(Windows, CloseAllWindowScriptsTheShownWindowsInOrder)
{
    struct Case {
        std::map<std::string, int> shown;
        int disableMulti, multiSave, preference;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, {}},
        {{{"ShowWindowRawwave", 1}, {"ShowWindowBargraph", 1}, {"ShowWindow3DWaterFall", 1},
          {"ShowWindow3DWaterFallBS", 1}, {"ShowQTWindow", 1}},
         0, 0, 1,
         {"Rawwave Window", "Bargraph Window", "Waterfall Window", "WaterfallBS Window", "Preferences",
          "Control Panel", "Movie Window"}},
        // The raw-wave window stays when the document keeps multi-application mode.
        {{{"ShowWindowRawwave", 1}}, 0, 1, 0, {}},
        {{{"ShowWindowRawwave", 1}}, 1, 1, 0, {"Rawwave Window"}},
        {{{"ShowWindow3DWaterFallBS", 1}}, 0, 1, 0, {"WaterfallBS Window"}},
    };
    for (const Case& k : cases) {
        SetUp();
        for (const auto& [flag, v] : k.shown)
            windowFlag(flag) = v;
        setDisableMultiApModeWhenOpenX = k.disableMulti;
        setMultiApModeWhenOpenFileSaveX = k.multiSave;
        ShowWindowPreference = k.preference;
        testing::internal::CaptureStdout();
        c.closeAllWindow();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "closeAllWindow \n");
        EXPECT_EQ(closeAllWindowX, 1);
        std::vector<std::string> expected;
        for (const std::string& t : k.titles)
            expected.push_back(closeScript(t));
        EXPECT_EQ(scripts, expected);
        EXPECT_TRUE(loads.empty());
    }
}

// No script runs here, so close-all closes the windows its scripts name
// itself: each shown window of the nib, the preferences windows only under
// the two titles the scripts name (a tab's strip stays), and only while its
// window's flag says it is shown.
TEST_F(Windows, ScreenLayoutsCloseAllThenOpenFiveWindowsAtTheirFrames)
{
    std::vector<std::pair<std::string, Rect>> frames;
    for (const char* nib : {"NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum", "NQ3DSpectrum"})
        registerWindowFrameSetter(QString::fromLatin1(nib), [&frames, nib](const Rect& r) { frames.push_back({nib, r}); });
    windowFlag("ShowWindowBargraph") = 1;
    loadResult = false; // layouts go on whatever loads

    testing::internal::CaptureStdout();
    c.showAll1440();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scripts, std::vector<std::string>{closeScript("Bargraph Window")});
    EXPECT_EQ(loads, (std::vector<std::string>{"Preferences", "NQ2DSpectrum", "NQ3DSpectrum", "NQRawwaveGraph",
                                               "NQ2DBarGraph"}));
    EXPECT_EQ(NQpreferenceX, (Rect{0, 0, 550, 143}));
    EXPECT_EQ(frames, (std::vector<std::pair<std::string, Rect>>{{"NQ2DSpectrum", {0, 145, 550, 455}},
                                                                 {"NQ3DSpectrum", {550, 0, 830, 600}},
                                                                 {"NQRawwaveGraph", {0, 600, 640, 300}},
                                                                 {"NQ2DBarGraph", {640, 600, 740, 300}}}));

    loads.clear();
    frames.clear();
    testing::internal::CaptureStdout();
    c.showAll1900B();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(loads, (std::vector<std::string>{"Preferences", "NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum",
                                               "NQ3DSpectrum"}));
    EXPECT_EQ(NQpreferenceX, (Rect{0, -116, 790, 143}));
    EXPECT_EQ(frames.back(), (std::pair<std::string, Rect>{"NQ3DSpectrum", {792, -116, 1007, 702}}));
    for (const char* nib : {"NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum", "NQ3DSpectrum"})
        registerWindowFrameSetter(QString::fromLatin1(nib), nullptr);
}

TEST_F(Windows, PhoneLinkSwitchesToggleTickAndPost)
{
    QAction rhythm, reconnect;
    c.setsendBrainRhythmToIphoneMenuItem = &rhythm;
    c.setsendIphoneAutoConnectionMenuItem = &reconnect;
    int rhythmPosts = 0, reconnectPosts = 0;
    auto& centre = platform::foundation::NotificationCenter::defaultCenter();
    centre.addObserver("needSendMIDIbandIphoneNotification", [&] { ++rhythmPosts; }, this);
    centre.addObserver("needsetIphoneAutoConnectionNotification", [&] { ++reconnectPosts; }, this);

    c.sendBrainRhythmToIphone();
    EXPECT_EQ(windowFlag("sendToIphoneY").load(), 1);
    EXPECT_TRUE(rhythm.isChecked());
    // Switching on sets up brain-rhythm easy play: setups 1 and 2 on CH1, CH2.
    EXPECT_EQ(MIDIoutONEX[0].load(), 1);
    EXPECT_EQ(MIDIoutONEX[1].load(), 1);
    EXPECT_EQ(VELMchannelEX[1].load(), 1);
    MIDIoutONEX[0] = 0;
    MIDIoutONEX[1] = 0;
    c.sendBrainRhythmToIphone();
    EXPECT_EQ(windowFlag("sendToIphoneY").load(), 0);
    EXPECT_FALSE(rhythm.isChecked());
    EXPECT_EQ(MIDIoutONEX[0].load(), 0) << "only on the switch to 1";
    EXPECT_EQ(rhythmPosts, 2);

    c.sendiPhoneAutoConnection();
    EXPECT_EQ(windowFlag("iPhoneAutoReconnect").load(), 0);
    EXPECT_FALSE(reconnect.isChecked());
    windowFlag("iPhoneAutoReconnect") = 5; // any other value is left
    c.sendiPhoneAutoConnection();
    EXPECT_EQ(windowFlag("iPhoneAutoReconnect").load(), 5);
    EXPECT_EQ(reconnectPosts, 2);
    centre.removeObserversOf(this);
}

TEST_F(Windows, SoundWaterfallOpensItsWindowFirstUntilBothLoaded)
{
    firsttimeOpenSoundWaterfall = 1;
    std::vector<std::string> failing{"NQ2DSpectrumSound"};
    c.loadWindowNibHook = [&](const char* nib) {
        loads.push_back(nib);
        return std::find(failing.begin(), failing.end(), nib) == failing.end();
    };
    c.startAudioSpectrumMonitor();
    EXPECT_EQ(loads, (std::vector<std::string>{"NQ2DSpectrum", "NQ2DSpectrumSound"}));
    EXPECT_EQ(firsttimeOpenSoundWaterfall.load(), 1);
    EXPECT_TRUE(scripts.empty());

    failing.clear();
    loads.clear();
    c.startAudioSpectrumMonitor();
    EXPECT_EQ(loads, (std::vector<std::string>{"NQ2DSpectrum", "NQ2DSpectrumSound"}));
    EXPECT_EQ(scripts, std::vector<std::string>{closeScript("Waterfall Window")});
    EXPECT_EQ(firsttimeOpenSoundWaterfall.load(), 0);

    loads.clear();
    c.startAudioSpectrumMonitor();
    EXPECT_EQ(loads, std::vector<std::string>{"NQ2DSpectrumSound"});

    // With the 3D waterfall open the first time goes straight to the monitor.
    firsttimeOpenSoundWaterfall = 1;
    windowFlag("Open3DWaterFall") = 1;
    loads.clear();
    c.startAudioSpectrumMonitor();
    EXPECT_EQ(loads, std::vector<std::string>{"NQ2DSpectrumSound"});
    EXPECT_EQ(firsttimeOpenSoundWaterfall.load(), 1);

    loads.clear();
    c.startAudioMonitor();
    c.startAudioRawwaveMonitor();
    c.startAudioBargraphMonitor();
    EXPECT_EQ(loads, (std::vector<std::string>{"PlayThroughNQ", "NQRawwaveSoundGraph", "NQ2DBarGraphSound"}));
}

TEST_F(Windows, WindowMenuItemsReachTheirActions)
{
    QWidget parent;
    const QList<QMenu*> menus = c.buildMenus(&parent);
    QMenu* window = nullptr;
    for (QMenu* m : menus)
        if (m->title() == QLatin1String("Window"))
            window = m;
    ASSERT_NE(window, nullptr);
    auto find = [](QMenu* menu, const QString& title) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == title)
                return a;
        return nullptr;
    };
    struct Case {
        const char* sub;
        const char* title;
        const char* nib;
    };
    const Case cases[] = {
        {nullptr, "Raw Wave", "NQRawwaveGraph"},       {nullptr, "Bar Graph", "NQ2DBarGraph"},
        {nullptr, "3D Waterfall", "NQ2DSpectrum"},     {nullptr, "BS Mix Waterfall", "NQ3DSpectrum"},
        {nullptr, "Cubic Tunnel", "NQnewave"},         {nullptr, "Round Wave D", "NQRoundWindow"},
        {nullptr, "Logo", "NQtobellogo"},              {nullptr, "Brain Note", "DrawWindow"},
        {nullptr, "Phone Link", "NQDrawerSoundXA"},    {nullptr, "Preferences\u2026", "Preferences"},
        {"Preferences", "Device", "Preferences"},      {"Audio Monitor", "Sound Raw Wave", "NQRawwaveSoundGraph"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        QMenu* in = window;
        if (k.sub) {
            QAction* s = find(window, QString::fromLatin1(k.sub));
            ASSERT_TRUE(s && s->menu());
            in = s->menu();
        }
        QAction* a = find(in, QString::fromUtf8(k.title));
        ASSERT_NE(a, nullptr);
        loads.clear();
        testing::internal::CaptureStdout();
        a->trigger();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(loads, std::vector<std::string>{k.nib});
    }
    EXPECT_EQ(WindowMode, 2);
    EXPECT_EQ(TabNX, 3);
    // Openers whose nib nothing of the system fills are not offered.
    for (const char* unbuilt : {"Stras Brain", "CL Panel", "Dot Panel", "Drawer"})
        EXPECT_EQ(find(window, QString::fromLatin1(unbuilt)), nullptr) << unbuilt;
    QAction* hoverlune = find(window, QStringLiteral("Hoverlune"));
    ASSERT_NE(hoverlune, nullptr);
    QAction on, off;
    off.setCheckable(true);
    off.setChecked(true);
    c.setDistributeONMenuItem = &on;
    c.setDistributeOFFMenuItem = &off;
    int distributeOn = 0;
    platform::foundation::NotificationCenter::defaultCenter().addObserver(
        setDistributeONXNotification, [&] { ++distributeOn; }, this);
    hoverlune->trigger();
    EXPECT_EQ(scripts.back(), "tell application \"Hoverlune\"\ntry\nactivate\nend try\nend tell");
    EXPECT_EQ(windowFlag("LRVX").load(), 1);
    EXPECT_EQ(distributeOn, 1);
    EXPECT_TRUE(on.isChecked());
    EXPECT_FALSE(off.isChecked());
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    QAction* layout = find(find(window, QStringLiteral("Screen Layout"))->menu(), QStringLiteral("1024"));
    ASSERT_NE(layout, nullptr);
    testing::internal::CaptureStdout();
    layout->trigger();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NQpreferenceX, (Rect{0, 0, 430, 143}));

    // The phone push is one item in the Outputs and Window menus: one check mark.
    QMenu* outputs = nullptr;
    for (QMenu* m : menus)
        if (m->title() == QLatin1String("Outputs"))
            outputs = m;
    ASSERT_NE(outputs, nullptr);
    QAction* push = find(window, QStringLiteral("Send Brain Rhythm to Phone"));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(find(outputs, QStringLiteral("Send Brain Rhythm to Phone")), push);
    EXPECT_EQ(c.setsendBrainRhythmToIphoneMenuItem, push);
    push->trigger();
    EXPECT_TRUE(push->isChecked());
    EXPECT_EQ(windowFlag("sendToIphoneY").load(), 1);
    push->trigger();
    EXPECT_FALSE(push->isChecked());
    EXPECT_EQ(windowFlag("sendToIphoneY").load(), 0);
}

} // namespace
