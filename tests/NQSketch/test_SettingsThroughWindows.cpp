// Settings set through the windows' own controls, saved in the preferences
// file or a Brain Note, read back from that file into a state that has lost
// them, and looked at in the windows again.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/PropertyList.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/graphs/NQunderwaterGLView.h"
#include "studio/outputs/MovementOptions.h"
#include "studio/outputs/NQunderwaterAppController.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowController.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#if VELM4_HAVE_SOUND
#include "NQDrawerSound/NQMovieController.h"
#include "NQDrawerSound/SoundWindows.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/ControlActions.h"
#include "tests/support/KeptValues.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

using namespace studio;
using platform::appkit::Rect;
using platform::foundation::PropertyList;

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_TRUE(c) << name;
    return c;
}

using controlactions::choose;
using controlactions::click;
using controlactions::type;

void pickColour(platform::appkit::ColorWell* well, const QColor& c)
{
    ASSERT_TRUE(well);
    well->setColor(c);
    emit well->colorChanged(c);
}

// The shown top-level window holding a nib object of that name (the newest).
QWidget* shownWindowWith(const char* objectName)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QObject*>(QString::fromLatin1(objectName)))
            found = w;
    return found;
}

// No channel or view request of the window-less controllers is pending.
bool requestsSpent()
{
    return setDemoNumberRawBCount.load() == 0 && setDemoNumberBarBCount.load() == 0 &&
           setDemoNumberBarACount.load() == 0 && setDemoNumber3DBCount.load() == 0 &&
           setDemoNumber3DCBDidChanged.load() == 0 && setDemoNumber3DBSBCount.load() == 0 &&
           setDemoNumber3DBSCBDidChanged.load() == 0;
}

bool sameFrame(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class SettingsThroughWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        // What the bundle does when it loads.
        wireOutputs();
        wireGraphWindows();
        wireWaterfallWindow();
        wireBSMixWindow();
#if VELM4_HAVE_SOUND
        wireMediaWindows();
#endif
        registerUnderwaterNibClasses();
        registerUnderwaterControllerNibClass();
        opened_ = applicationisOpened.load();
        applicationisOpened = 1;
        portSetup_ = setDeviceportsetupX;
        setDeviceportsetupX = 0;
    }
    void TearDown() override
    {
        velmtest::closeShownWindows(50);
        applicationisOpened = opened_;
        setDeviceportsetupX = portSetup_;
        setRecordingmodeX = 0;
        setPauseX = 0;
        ploop = 0;
    }
    // Saved as the Save Preferences command does, then read back as Load
    // Preferences does, from the file.
    static void saveAndLoad()
    {
        VELM4DrawDocument& shared = VELM4DrawDocument::sharedVELM4DrawDocument();
        ASSERT_TRUE(shared.saveDataForAllPreference(QStringLiteral("windows.plist")));
        forget();
        ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("windows.plist")));
        QTest::qWait(50);
    }
    static inline std::function<void()> forget = [] {};

    QTemporaryDir dir_;
    int opened_ = 0, portSetup_ = 0;
};

// The movement output's options as a new process starts with them.
void startUpMovementOptions()
{
    openfromFileOutputPortPXZ = 0;
    applyMovementDefaults();
    for (auto& row : OptionOutputElsePXZ)
        for (auto& e : row)
            e = 0;
    setReturnCharPXZ = 1;
    setNewLineCharPXZ = 0;
    SerialOutTimingPXZ = 3;
    brainChannelPXZ = 0;
}

QWidget* openUnderwater()
{
    QWidget* w = platform::appkit::loadNibNamed(QStringLiteral("NQunderwater"), nullptr);
    EXPECT_TRUE(w);
    return w;
}

} // namespace

// The movement output's own options, entry by entry of the pair edited.
TEST_F(SettingsThroughWindows, MovementOptionsComeBackToTheUnderwaterWindow)
{
    setDeviceOutputPortSaveX = 1;
    setDeviceOutputPortX = 1;
    startUpMovementOptions();

    QPointer<QWidget> w = openUnderwater();
    ASSERT_TRUE(w);
    choose(child<QComboBox>(w, "popupBrainChannel"), 1);
    type(child<QLineEdit>(w, "OptionOutputSendBS0Int"), QStringLiteral("77"));
    type(child<QLineEdit>(w, "OptionOutputSendBS4Str"), QStringLiteral("AHX"));
    choose(child<QComboBox>(w, "popupBS2Condition"), 5);
    click(child<QAbstractButton>(w, "setOptionOutputElse3"));
    click(child<QAbstractButton>(w, "setOptionOutputSendBS1"));
    click(child<QAbstractButton>(w, "setReturnChar"));
    click(child<QAbstractButton>(w, "setNewLineChar"));
    choose(child<QComboBox>(w, "popupSerialOutputTiming"), 6);
    delete w.data();

    forget = startUpMovementOptions;
    saveAndLoad();
    forget = [] {};

    w = openUnderwater();
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QComboBox>(w, "popupBrainChannel")->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(w, "OptionOutputSendBS0Int")->text(), QStringLiteral("77"));
    EXPECT_EQ(child<QLineEdit>(w, "OptionOutputSendBS4Str")->text(), QStringLiteral("AHX"));
    EXPECT_EQ(child<QComboBox>(w, "popupBS2Condition")->currentIndex(), 5);
    EXPECT_TRUE(child<QAbstractButton>(w, "setOptionOutputElse3")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>(w, "setOptionOutputSendBS1")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(w, "setReturnChar")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>(w, "setNewLineChar")->isChecked());
    EXPECT_EQ(child<QComboBox>(w, "popupSerialOutputTiming")->currentIndex(), 6);
    // Pair 0 kept its own values.
    choose(child<QComboBox>(w, "popupBrainChannel"), 0);
    EXPECT_EQ(child<QLineEdit>(w, "OptionOutputSendBS0Int")->text(), QStringLiteral("55"));
    EXPECT_FALSE(child<QAbstractButton>(w, "setOptionOutputElse3")->isChecked());
    delete w.data();
    startUpMovementOptions();
}

// View modes of the raw-wave, bar-graph and both waterfall windows, the bar
// graph's channel choice, the movie window's transparency from the display
// pane, and the frame of the preferences window they were set in.
TEST_F(SettingsThroughWindows, ViewModesTransparencyAndPreferencesFrameComeBack)
{
    velm4test::KeptValues keptChoice(selectCHX);
    viewAX = 0, viewABarX = 0, viewA2DX = 0, viewA3DXX = 0;
    auto& app = NQAppController::sharedNQAppController();
    ASSERT_TRUE(app.showWindowAction("showNQRawwaveGraph"));
    ASSERT_TRUE(app.showWindowAction("showNQ2DBarGarph"));
    ASSERT_TRUE(app.showWindowAction("showNQ2DSpectrum"));
    ASSERT_TRUE(app.showWindowAction("showFFTPanel"));
    QTest::qWait(50);
    // A program that has run a while: the window-less controllers' start-up
    // view requests are spent.
    ASSERT_TRUE(QTest::qWaitFor([] { return requestsSpent(); }, 10000));
    QWidget* raw = shownWindowWith("NQRawwaveGraphController");
    QWidget* bar = shownWindowWith("NQ2DBarGraphController");
    QWidget* waterfall = shownWindowWith("NQ2DSpectrumAppController");
    QWidget* bsMix = shownWindowWith("NQ3DSpectrumAppController");
    ASSERT_TRUE(raw && bar && waterfall && bsMix);
    choose(child<QComboBox>(raw, "popup2"), 1);
    choose(child<QComboBox>(bar, "popup"), 1);
    choose(child<QComboBox>(bar, "popup2"), 1);
    choose(child<QComboBox>(waterfall, "popup3"), 1);
    choose(child<QComboBox>(bsMix, "popup3"), 1);
    ASSERT_EQ(viewAX + viewABarX + viewA2DX + viewA3DXX, 4);

    // The full preferences window, on its Display tab.
    WindowController::sharedWindowController()->setTabN(0);
    QWidget* prefs = openWindowNib(QStringLiteral("Preferences"), nullptr, true);
    ASSERT_TRUE(prefs);
    auto* tabs = child<QTabWidget>(prefs, "multipleNibTabView");
    ASSERT_TRUE(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->property("identifier").toString() == QLatin1String("5"))
            tabs->setCurrentIndex(i);
    const Rect prefsFrame{130, 140, 820, 520};
    platform::appkit::setFrame(prefs, prefsFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sameFrame(boundsPreference, prefsFrame); }, 10000));
#if VELM4_HAVE_SOUND
    type(child<QLineEdit>(prefs, "AlphaQTMovieField"), QStringLiteral("0.4"));
    ASSERT_FLOAT_EQ(WQTAlphaValue.load(), 0.4f);
#endif

    forget = [] {
        velmtest::closeShownWindows(50);
        viewAX = 0, viewABarX = 0, viewA2DX = 0, viewA3DXX = 0;
        selectCHX = 0;
        // A new process leaves each graph window a request for its first
        // channel and its normal view, spent by the first window's ticks.
        setDemoNumberRawCB = 0, setDemoNumberRawBCount = 3;
        setDemoNumberBarCB = 0, setDemoNumberBarBCount = 3;
        setDemoNumberBarCA = 0, setDemoNumberBarACount = 3;
        setDemoNumber3DCB = 0, setDemoNumber3DBCount = 3;
#if VELM4_HAVE_SOUND
        WQTAlphaValue = 1.0f;
#endif
    };
    saveAndLoad();
    forget = [] {};

    // The loader reopens what was open; each window shows its view again.
    ASSERT_TRUE(QTest::qWaitFor([] { return requestsSpent(); }, 10000));
    raw = shownWindowWith("NQRawwaveGraphController");
    bar = shownWindowWith("NQ2DBarGraphController");
    waterfall = shownWindowWith("NQ2DSpectrumAppController");
    bsMix = shownWindowWith("NQ3DSpectrumAppController");
    prefs = shownWindowWith("WindowController");
    ASSERT_TRUE(raw && bar && waterfall && bsMix && prefs);
    EXPECT_EQ(child<QComboBox>(raw, "popup2")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(bar, "popup")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(bar, "popup2")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(waterfall, "popup3")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(bsMix, "popup3")->currentIndex(), 1);
    EXPECT_TRUE(sameFrame(platform::appkit::frameOf(prefs), prefsFrame));
#if VELM4_HAVE_SOUND
    // The display pane shows the movie window's transparency again.
    prefs->close();
    QTest::qWait(50);
    WindowController::sharedWindowController()->setTabN(5);
    prefs = openWindowNib(QStringLiteral("Preferences"), nullptr, true);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(child<QLabel>(prefs, "displayHereAlphaQTMovie")->text(), QStringLiteral("0.4"));
    WQTAlphaValue = 1.0f;
#endif
    viewAX = 0, viewABarX = 0, viewA2DX = 0, viewA3DXX = 0;
}

namespace {

// Titles of the shown windows holding a nib object of that name, in order.
std::string titlesOfWindowsWith(const char* objectName)
{
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QObject*>(QString::fromLatin1(objectName)))
            titles << w->windowTitle();
    titles.sort();
    return titles.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// A load brings a graph window the file holds back onto the one of its kind
// already open: no second window, the one shown at the saved frame and in the
// saved view, however often the file is loaded. Windows opened from the Window menu beside it
// still take titles of their own, and a freed title is taken again.
TEST_F(SettingsThroughWindows, ALoadBringsAGraphWindowBackOntoTheOneOpen)
{
    struct Kind {
        const char* opener;
        const char* controller;
        const char* title;
        const char* viewPopup; // item 1: the full view
    };
    const Kind kinds[] = {
        {"showNQRawwaveGraph", "NQRawwaveGraphController", "Raw Wave", "popup2"},
        {"showNQ2DBarGarph", "NQ2DBarGraphController", "Bar Graph", "popup2"},
        {"showNQ2DSpectrum", "NQ2DSpectrumAppController", "Waterfall Window", "popup3"},
        {"showFFTPanel", "NQ3DSpectrumAppController", "WaterfallBS Window", "popup3"},
    };
    const Rect saved{90, 110, 760, 470}, moved{300, 200, 700, 480};
    viewAX = 0, viewABarX = 0, viewA2DX = 0, viewA3DXX = 0;
    auto& app = NQAppController::sharedNQAppController();
    // A program that has run a while: the start-up view requests are spent.
    for (const Kind& k : kinds)
        ASSERT_TRUE(app.showWindowAction(k.opener));
    ASSERT_TRUE(QTest::qWaitFor([] { return requestsSpent(); }, 10000));
    velmtest::closeShownWindows(50);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.title);
        const std::string t = k.title;
        ASSERT_TRUE(app.showWindowAction(k.opener));
        QTest::qWait(20);
        QWidget* open = shownWindowWith(k.controller);
        ASSERT_TRUE(open);
        choose(child<QComboBox>(open, k.viewPopup), 1);
        platform::appkit::setFrame(open, saved);
        QTest::qWait(50);
        // Moved and back in the normal view after the save, and still open
        // when the file is loaded.
        forget = [&] {
            if (QWidget* w = shownWindowWith(k.controller)) {
                choose(child<QComboBox>(w, k.viewPopup), 0);
                platform::appkit::setFrame(w, moved);
            }
            QTest::qWait(20);
        };
        saveAndLoad();
        forget = [] {};
        VELM4DrawDocument& shared = VELM4DrawDocument::sharedVELM4DrawDocument();
        for (int again = 0; again < 3; ++again) {
            SCOPED_TRACE(again);
            if (again > 0) {
                ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("windows.plist")));
                QTest::qWait(50);
            }
            ASSERT_TRUE(QTest::qWaitFor([] { return requestsSpent(); }, 10000));
            EXPECT_EQ(titlesOfWindowsWith(k.controller), t);
            QWidget* shown = shownWindowWith(k.controller);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(sameFrame(platform::appkit::frameOf(shown), saved));
            EXPECT_EQ(child<QComboBox>(shown, k.viewPopup)->currentIndex(), 1);
        }
        ASSERT_TRUE(app.showWindowAction(k.opener));
        EXPECT_EQ(titlesOfWindowsWith(k.controller), t + ", " + t + " 2");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QString::fromLatin1(k.title))
                w->close();
        QTest::qWait(50);
        ASSERT_TRUE(app.showWindowAction(k.opener));
        EXPECT_EQ(titlesOfWindowsWith(k.controller), t + ", " + t + " 2");
        velmtest::closeShownWindows(50);
    }
    viewAX = 0, viewABarX = 0, viewA2DX = 0, viewA3DXX = 0;
}

// A file that does not say a graph window was open (its count 0, refused, or
// its Data record cut before it) leaves the window open now as it is, with
// no second one beside it.
TEST_F(SettingsThroughWindows, AFileWithoutTheWindowLeavesTheOpenOneAlone)
{
    auto& app = NQAppController::sharedNQAppController();
    VELM4DrawDocument& shared = VELM4DrawDocument::sharedVELM4DrawDocument();
    ASSERT_TRUE(app.showWindowAction("showNQRawwaveGraph"));
    QTest::qWait(20);
    ASSERT_TRUE(shared.saveDataForAllPreference(QStringLiteral("windows.plist")));
    const std::optional<std::string> path = preferenceFilePath(QStringLiteral("windows.plist"));
    ASSERT_TRUE(path);
    QFile file(QString::fromStdString(*path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<PropertyList> savedDict = platform::foundation::parsePropertyList(file.readAll().toStdString());
    file.close();
    ASSERT_TRUE(savedDict);
    const struct {
        const char* name;
        const char* count; // field 20, the raw-wave windows; nullptr: the record cut before it
    } cases[] = {{"none open", "0"}, {"refused", "many"}, {"cut short", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList dict = *savedDict;
        PropertyList::Array& data = *(*dict.dictionary())["VELM4data"].array();
        if (c.count) {
            data[20] = PropertyList(std::string(c.count));
        } else {
            data.resize(20);
            data[0] = PropertyList(std::string("20"));
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(platform::foundation::propertyListText(dict)));
        file.close();
        ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("windows.plist")));
        QTest::qWait(50);
        EXPECT_EQ(titlesOfWindowsWith("NQRawwaveGraphController"), "Raw Wave");
    }
}

// Save and Load Preferences leave the PreSet tab open (closing it is a
// script's work, and no script runs). A load shows the preferences window
// the file had open in the one already shown: the PreSet strip becomes the
// full "Preferences" window at the saved frame, and a later load brings that
// one back to the front at the saved frame rather than opening a second
// beside it. Closed, it is opened again, titled "Control Panel" after the
// load's close-all.
TEST_F(SettingsThroughWindows, LoadingAgainOpensNoSecondControlPanel)
{
    velm4test::KeptValues kept(firstTimeOpenPreference, closeAllWindowX, boundsPreference);
    firstTimeOpenPreference = 0;
    closeAllWindowX = 0;
    const Rect saved{130, 140, 820, 520};
    boundsPreference = saved;
    WindowController::sharedWindowController()->setTabN(2);
    ASSERT_TRUE(openWindowNib(QStringLiteral("Preferences"), nullptr, true));
    saveAndLoad();
    EXPECT_EQ(titlesOfWindowsWith("WindowController"), "Preferences");
    QPointer<QWidget> panel = velmtest::shownWindow(QStringLiteral("Preferences"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(sameFrame(platform::appkit::frameOf(panel), saved));

    VELM4DrawDocument& shared = VELM4DrawDocument::sharedVELM4DrawDocument();
    for (int again = 0; again < 3; ++again) {
        SCOPED_TRACE(again);
        platform::appkit::setFrame(panel, Rect{300, 200, 700, 480});
        QTest::qWait(20);
        ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("windows.plist")));
        QTest::qWait(50);
        EXPECT_EQ(titlesOfWindowsWith("WindowController"), "Preferences");
        EXPECT_EQ(velmtest::shownWindow(QStringLiteral("Preferences")), panel.data());
        EXPECT_TRUE(sameFrame(platform::appkit::frameOf(panel), saved));
        EXPECT_EQ(closeAllWindowX, 0);
    }
    panel->close();
    QTest::qWait(50);
    ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("windows.plist")));
    QTest::qWait(50);
    EXPECT_EQ(titlesOfWindowsWith("WindowController"), "Control Panel");
}

// The Data record says whether the recording was paused when the note was
// saved, though the save itself holds the transport paused.
TEST_F(SettingsThroughWindows, BrainNoteTellsWhetherTheRecordingWasPaused)
{
    setRecordingmodeSaveX = 1;
    for (int paused : {0, 1}) {
        setPauseX = paused;
        VELM4DrawDocument d;
        PropertyList dict(d.drawDocumentDictionaryForGraphics({}));
        const PropertyList::Array& data = *(*dict.dictionary())["VELM4data"].array();
        EXPECT_EQ(*data[11].text(), std::to_string(paused));
        EXPECT_EQ(setPauseX.load(), paused);

        setPauseX = 1 - paused;
        setRecordingmodeX = 1;
        VELM4DrawDocument reader;
        doc = &dict;
        reader.readVELM4Data(true);
        doc = nullptr;
        EXPECT_EQ(setPauseX.load(), paused);
    }
}

// The 3D waterfall's background colour and display toggles, and its frame.
TEST_F(SettingsThroughWindows, WaterfallColourTogglesAndFrameComeBack)
{
    setDisplaySaveX = 1;
    setDisplayWaterfallSaveX = 1;
    setDisplayX = 1;
    setDisplayWaterfallX = 1;
    NQ2DSpectrumGLView::initDisplay();
    auto& app = NQAppController::sharedNQAppController();
    ASSERT_TRUE(app.showWindowAction("showNQ2DSpectrum"));
    QTest::qWait(50);
    QWidget* w = shownWindowWith("NQ2DSpectrumAppController");
    ASSERT_TRUE(w);
    choose(child<QComboBox>(w, "popup"), 3);
    const QColor colour(40, 80, 200);
    pickColour(child<platform::appkit::ColorWell>(w, "backgroundColorWell"), colour);
    // Toggle 0 is on by default and 2 off: flip both.
    click(child<QAbstractButton>(w, (std::string("set") + kWaterfallToggleNames[0]).c_str()));
    click(child<QAbstractButton>(w, (std::string("set") + kWaterfallToggleNames[2]).c_str()));
    ASSERT_EQ(displayMode2DX[3][0], 0);
    ASSERT_EQ(displayMode2DX[3][2], 1);
    choose(child<QComboBox>(w, "popup3"), 5); // "Alpha 0.4": the transparency it keeps
    const Rect frame{60, 70, 700, 480};
    platform::appkit::setFrame(w, frame);
    QTest::qWait(50);

    forget = [] {
        velmtest::closeShownWindows(50);
        NQ2DSpectrumGLView::initDisplay();
        W2DAlphaValue = 1.0f;
    };
    saveAndLoad();
    forget = [] {};

    w = shownWindowWith("NQ2DSpectrumAppController");
    ASSERT_TRUE(w);
    EXPECT_TRUE(sameFrame(platform::appkit::frameOf(w), frame));
    EXPECT_FLOAT_EQ(W2DAlphaValue.load(), 0.4f);
    EXPECT_NEAR(w->windowOpacity(), 0.4, 0.01);
    const QColor shown = child<platform::appkit::ColorWell>(w, "backgroundColorWell")->color();
    EXPECT_EQ(shown.rgb(), colour.rgb());
    choose(child<QComboBox>(w, "popup"), 3);
    EXPECT_FALSE(child<QAbstractButton>(w, (std::string("set") + kWaterfallToggleNames[0]).c_str())->isChecked());
    EXPECT_TRUE(child<QAbstractButton>(w, (std::string("set") + kWaterfallToggleNames[2]).c_str())->isChecked());
    NQ2DSpectrumGLView::initDisplay();
    W2DAlphaValue = 1.0f;
}

// The display pane's text-formatting wells colour the BS mix window's
// play-position field and band 1's field of the rhythm MIDI pane.
TEST_F(SettingsThroughWindows, DisplayPaneWellsColourTheirFields)
{
    auto& app = NQAppController::sharedNQAppController();
    ASSERT_TRUE(app.showWindowAction("showFFTPanel"));
    QTest::qWait(50);
    QWidget* bsMix = shownWindowWith("NQ3DSpectrumAppController");
    ASSERT_TRUE(bsMix);
    QLabel* ploopField = child<QLabel>(bsMix, "displayHereploop");
    ASSERT_TRUE(ploopField);

    WindowController::sharedWindowController()->setTabN(8);
    QWidget* rhythm = openWindowNib(QStringLiteral("Preferences"), nullptr, true);
    ASSERT_TRUE(rhythm);
    QLineEdit* bandField = child<QLineEdit>(rhythm, "bandField1");
    ASSERT_TRUE(bandField);

    WindowController::sharedWindowController()->setTabN(5);
    QWidget* prefs = openWindowNib(QStringLiteral("Preferences"), nullptr, true);
    ASSERT_TRUE(prefs);
    ASSERT_NE(prefs, rhythm);
    QWidget* formatting = child<QWidget>(prefs, "textFormatting");
    ASSERT_TRUE(formatting);
    const QColor colour(200, 30, 30);
    pickColour(child<platform::appkit::ColorWell>(formatting, "backgroundColorWell"), colour);
    EXPECT_TRUE(ploopField->autoFillBackground());
    EXPECT_EQ(ploopField->palette().color(ploopField->backgroundRole()).rgb(), colour.rgb());
    const QColor text(20, 120, 40);
    pickColour(child<platform::appkit::ColorWell>(formatting, "textColorWell"), text);
    EXPECT_EQ(bandField->palette().color(QPalette::Text).rgb(), text.rgb());
}
