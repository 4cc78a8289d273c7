// A preferences file is the first input of every start: whatever it holds,
// the load ends, the windows it reopens sit on the screen at a size the
// screen can hold, one preferences window shows, and the user is told once
// what was changed or left out.
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

// Resident memory of this process (a bound, not a measure).
long long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

int shownPreferencesWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QObject*>(QStringLiteral("multipleNibTabView")))
            ++n;
    return n;
}

std::string text(const PropertyList& p) { return platform::foundation::propertyListText(p); }

// Every element of a record replaced by `value`, field count too.
void everyElement(PropertyList::Dictionary& d, const std::string& key, const PropertyList& value)
{
    if (PropertyList::Array* a = d[key].array())
        for (PropertyList& e : *a)
            e = value;
}

// Every element past the field count that holds a number, replaced by `value`.
void everyNumber(PropertyList::Dictionary& d, const std::string& key, const std::string& value)
{
    PropertyList::Array* a = d[key].array();
    if (!a)
        return;
    for (std::size_t i = 1; i < a->size(); ++i)
        if (const std::string* t = (*a)[i].text(); t && !t->empty() && t->find_first_not_of("-0123456789.") == std::string::npos)
            (*a)[i] = PropertyList(value);
}

class PreferencesFileChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        // No devices: a saved port finds nothing to open.
        qputenv("VELM4_DEVICE_DIR", dir_.path().toUtf8());
        // What the bundle does when it loads.
        wireOutputs();
        wireGraphWindows();
        wireWaterfallWindow();
        wireBSMixWindow();
        wireBrainNoteWindows();
        applicationisOpened = 1;
        setDeviceportsetupX = 1;
        for (auto* f : {&setBrainpeakMIDIX, &setBrainrhythmMIDIX, &setDisplayX, &setDisplayWaterfallX, &setDisplayBSX,
                        &setDeviceX, &setDevicePublishX, &setDeviceOutputPortX, &setAnalyzeX, &setInternetX, &setSoundX,
                        &setBrainSwitchMixerSetupX})
            *f = 1;
        platform::appkit::setAlertRecordMode(true);
    }
    void TearDown() override
    {
        platform::appkit::setAlertRecordMode(false);
        velmtest::closeShownWindows(50);
    }

    // The file a user saves with the analyzer's windows open.
    static PropertyList::Dictionary goodFile()
    {
        NQAppController& c = NQAppController::sharedNQAppController();
        c.showPanelX(4);
        c.loadWindowNib("NQRawwaveGraph");
        c.loadWindowNib("NQ2DBarGraph");
        QTest::qWait(50);
        PropertyList::Dictionary d = VELM4DrawDocument::sharedVELM4DrawDocument().saveDicForAllPreference();
        velmtest::closeShownWindows(50);
        return d;
    }

    // Loads the file as a start does and checks what must hold whatever it
    // holds; returns the one alert's message ("" when none).
    static std::string startOn(const std::string& bytes)
    {
        const std::string path = platform::foundation::preferencesDir() + "com.tarnwick.VELM4.prefs.plist";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        platform::appkit::clearRecordedAlerts();
        const auto& load = velmStudioNeighbours().autoLoadPreference;
        EXPECT_TRUE(load);
        if (load)
            load(path);

        // The window thread answers (a bound that only stops a hung run),
        // and the windows the file names have come, each in a turn of its own.
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([] { return !VELM4DrawDocument::reopeningInTurns(); }, 60000));
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            EXPECT_LE(w->width(), room.width()) << w->windowTitle().toStdString();
            EXPECT_LE(w->height(), room.height()) << w->windowTitle().toStdString();
            EXPECT_TRUE(room.intersects(w->geometry())) << w->windowTitle().toStdString();
        }
        EXPECT_LE(shownPreferencesWindows(), 1);
        EXPECT_LT(residentBytes(), 1ll << 30);

        const auto alerts = platform::appkit::recordedAlerts();
        EXPECT_LE(alerts.size(), 1u);
        velmtest::closeShownWindows(20);
        return alerts.empty() ? std::string() : (alerts[0].title + QLatin1Char('\n') + alerts[0].message).toStdString();
    }

    QTemporaryDir dir_;
};

TEST_F(PreferencesFileChecks, AnyFileStartsWithWindowsOnTheScreenAndSaysOnceWhatItLeftOut)
{
    const PropertyList::Dictionary good = goodFile();
    ASSERT_TRUE(good.count("VELM4Device") && good.count("VELM4Display") && good.count("VELM4Sound"));
    const std::string goodBytes = text(PropertyList(good));

    // The good file loads without a word.
    EXPECT_EQ(startOn(goodBytes), "");

    // Cut at every tenth of its length: not read, said so.
    for (int tenth = 0; tenth < 10; ++tenth) {
        SCOPED_TRACE(testing::Message() << "cut at " << tenth << "/10");
        const std::string said = startOn(goodBytes.substr(0, goodBytes.size() * std::size_t(tenth) / 10));
        EXPECT_NE(said.find("The preferences were not read"), std::string::npos) << said;
    }

    // Far larger than any file the program saves (blanks after a good file,
    // which alone would read): not read at all, and said so with the bound.
    {
        const std::string said = startOn(goodBytes + std::string(std::size_t(1) << 20, ' '));
        EXPECT_NE(said.find("The preferences were not read"), std::string::npos) << said;
        EXPECT_NE(said.find("more than a preferences file holds (at most 1 MB"), std::string::npos) << said;
        EXPECT_EQ(startOn(goodBytes + std::string(1000, ' ')), "");
    }

    struct Case {
        std::string name;
        std::function<void(PropertyList::Dictionary&)> change;
        std::vector<std::string> says; // in the one alert
    };
    std::vector<Case> cases;
    for (const auto& [key, record] : good) {
        if (key == "VELM4" || !record.array())
            continue;
        cases.push_back({key + " is a dictionary",
                         [key](auto& d) { d[key] = PropertyList(PropertyList::Dictionary{{"a", "1"}}); },
                         {key + ": not a list of values, left out"}});
        cases.push_back({key + " holds lists",
                         [key](auto& d) { everyElement(d, key, PropertyList(PropertyList::Array{"1"})); },
                         {key + ": no field count, left out"}});
        cases.push_back({key + " holds lists after its count", [key](auto& d) {
                             PropertyList::Array& a = *d[key].array();
                             for (std::size_t i = 1; i < a.size(); ++i)
                                 a[i] = PropertyList(PropertyList::Array{"1"});
                         },
                         {"not a single value, ignored"}});
        if (key != "VELM4Internet") { // texts only: any text is one
            cases.push_back({key + " holds words", [key](auto& d) { everyNumber(d, key, "many"); },
                             {"value \"many\" ignored"}});
            cases.push_back({key + " out of range", [key](auto& d) { everyNumber(d, key, "99999999999999"); },
                             {"ignored"}});
        }
    }
    // Frames past any screen, each way.
    for (const char* far : {"100000", "-100000"}) {
        cases.push_back({std::string("frames at ") + far, [far](auto& d) {
                             PropertyList::Array& a = *d["VELM4data"].array();
                             for (std::size_t i = 48; i <= 71 && i < a.size(); ++i)
                                 a[i] = PropertyList(std::string(far));
                         },
                         {"window's frame", "was held to the screen"}});
    }
    // A device record without its kind, or with one out of range: said, and
    // no port opened as a kind the file does not name.
    cases.push_back({"device record cut short", [](auto& d) { d["VELM4Device"].array()->resize(5); },
                     {"VELM4Device: cut short", "no device kind this program knows", "ports were not opened"}});
    cases.push_back({"device kind out of range", [](auto& d) { (*d["VELM4Device"].array())[5] = PropertyList("7"); },
                     {"VELM4Device field 5: value \"7\" ignored", "no device kind this program knows"}});
    // Records no reader here takes, flat or nested at depth: named, since a
    // save over the file does not keep them.
    cases.push_back({"a record no reader knows", [](auto& d) { d["VELM4Future"] = PropertyList(PropertyList::Array{"1", "2"}); },
                     {"VELM4Future: a record this program does not read, left out"}});
    cases.push_back({"a nested record no reader knows", [](auto& d) {
                         PropertyList deep(std::string("1"));
                         for (int i = 0; i < 30; ++i)
                             deep = i % 2 ? PropertyList(PropertyList::Array{deep})
                                          : PropertyList(PropertyList::Dictionary{{"n", deep}});
                         d["Other"] = deep;
                     },
                     {"Other: a record this program does not read, left out"}});
    // A name that would make lines in the alert comes out escaped.
    cases.push_back({"control characters", [](auto& d) { (*d["VELM4Device"].array())[7] = PropertyList("2\nx\x1b"); },
                     {"VELM4Device field 7: value \"2\\nx\\e\" ignored"}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList::Dictionary changed = good;
        c.change(changed);
        const std::string said = startOn(text(PropertyList(changed)));
        EXPECT_NE(said.find("The preferences were loaded with changes"), std::string::npos) << said;
        for (const std::string& s : c.says)
            EXPECT_NE(said.find(s), std::string::npos) << "\"" << s << "\" not in: " << said;
        EXPECT_EQ(openPort.load(), 0);
    }
}

// A start's load leaves the graph windows the file names to later turns of
// the event loop: it returns with none of them shown, and between one's
// showing and the next's the loop turns (a zero timer fires), so that what
// is timed acts between them. All four come, each once.
TEST_F(PreferencesFileChecks, AStartOpensTheSavedWindowsOneTurnApart)
{
    const QStringList titles{"Raw Wave", "Bar Graph", "Waterfall Window", "WaterfallBS Window"};
    NQAppController& c = NQAppController::sharedNQAppController();
    for (const char* nib : {"NQRawwaveGraph", "NQ2DBarGraph", "NQ2DSpectrum", "NQ3DSpectrum"})
        ASSERT_TRUE(c.loadWindowNib(nib)) << nib;
    QTest::qWait(50);
    const std::string bytes = text(PropertyList(VELM4DrawDocument::sharedVELM4DrawDocument().saveDicForAllPreference()));
    velmtest::closeShownWindows(50);
    const std::string path = platform::foundation::preferencesDir() + "com.tarnwick.VELM4.prefs.plist";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    struct Shown {
        QString title;
        int turn;
    };
    std::vector<Shown> shown;
    struct ShowFilter : QObject {
        std::function<void(QWidget*)> seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
                seen(static_cast<QWidget*>(o));
            return false;
        }
    } filter;
    filter.seen = [&](QWidget* w) {
        if (titles.contains(w->windowTitle()))
            shown.push_back({w->windowTitle(), turns});
    };
    qApp->installEventFilter(&filter);

    velmStudioNeighbours().autoLoadPreference(path);
    EXPECT_TRUE(shown.empty()) << shown.front().title.toStdString() << " opened inside the load";
    EXPECT_TRUE(QTest::qWaitFor([] { return !VELM4DrawDocument::reopeningInTurns(); }, 60000));
    qApp->removeEventFilter(&filter);

    QStringList order;
    for (const Shown& s : shown)
        order << s.title;
    EXPECT_EQ(order, titles);
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].turn, shown[i - 1].turn) << shown[i].title.toStdString() << " came in the turn of "
                                                    << shown[i - 1].title.toStdString();
}

} // namespace
