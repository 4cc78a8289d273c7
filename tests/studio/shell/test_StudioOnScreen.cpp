// velmstudio in velmhost on a private virtual screen. The screen layouts as
// the X server shows them: the layout is chosen from the Window menu on a
// screen of its size, and the five windows' frames are read from the server
// with xwininfo (the layouts count from the bottom-left corner, y up; the
// server from the top-left, y down). Modal dialogs: the run goes on while
// one is up, and --control answers it. And the preferences file saved by one
// run and loaded by the next, each set up through the windows.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../../support/EegsimProcess.h"
#include "../../support/HostPaths.h"
#include "../../support/SavedPreferences.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <array>
#include <optional>
#include <string>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Frame {
    int x, y, w, h;  // bottom-left origin, y up
};

struct Layout {
    const char* item;  // Window/Screen Layout/<item>
    int screenW, screenH;
    Frame preferences, rawwave, bargraph, waterfall, waterfallBS;
};

// The screens are those the layouts are named for; 1900 B puts windows
// below the bottom edge on purpose (negative y).
const Layout kLayouts[] = {
    {"1900", 1920, 1200, {0, 24, 790, 143}, {0, 721, 821, 451}, {825, 720, 976, 451}, {0, 154, 790, 564}, {792, 24, 1007, 702}},
    {"1900 B", 1920, 1200, {0, -116, 790, 143}, {0, 581, 821, 451}, {825, 580, 976, 451}, {0, 14, 790, 574}, {792, -116, 1007, 702}},
    {"1600", 1600, 1200, {0, 0, 790, 143}, {0, 696, 821, 296}, {825, 695, 775, 296}, {0, 129, 770, 564}, {772, 0, 827, 692}},
    {"1440", 1440, 900, {0, 0, 550, 143}, {0, 600, 640, 300}, {640, 600, 740, 300}, {0, 145, 550, 455}, {550, 0, 830, 600}},
    {"1280", 1280, 1024, {0, 0, 550, 143}, {0, 600, 640, 400}, {640, 600, 640, 400}, {0, 145, 550, 455}, {550, 0, 730, 600}},
    {"1280 B", 1280, 960, {0, 0, 550, 143}, {0, 600, 640, 282}, {640, 600, 640, 282}, {0, 145, 550, 455}, {550, 0, 730, 600}},
    {"1024", 1024, 768, {0, 0, 430, 143}, {0, 470, 510, 282}, {510, 470, 510, 282}, {0, 125, 430, 345}, {430, 0, 592, 470}},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.item << " on " << l.screenW << "x" << l.screenH; }

// A private X server with one screen of the size asked for, ended with the test.
// It must not reset when its last client leaves: the readiness probe is that
// client, and a busy machine's reset outlasts the gap before velmhost
// connects, which then fails. A server nobody can reach is replaced.
class XServer {
public:
    XServer(int w, int h)
    {
        for (int attempt = 0; attempt < 3 && display_.isEmpty(); ++attempt) {
            start(w, h);
            if (!display_.isEmpty() && !answers()) {
                stop();
                display_.clear();
            }
        }
    }
    ~XServer() { stop(); }
    QString display() const { return display_; }

private:
    bool answers() const
    {
        QProcess p;
        p.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display_});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    void start(int w, int h)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "+extension", "GLX",
                   "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = QStringLiteral(":") + QString::fromStdString(number);
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    QString display_;
};

// Title -> top-left frame of every top-level window xwininfo lists.
std::map<QString, QRect> windowsOnServer(const QString& display)
{
    QProcess p;
    // Titles in UTF-8 whatever the run's locale: in a bare one (no LANG, as a
    // fresh chroot has) xwininfo prints a conversion failure in place of any
    // title beyond ASCII, velmhost's own among them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                         QStringLiteral("-children")});
    p.waitForFinished(30000);
    std::map<QString, QRect> out;
    // 0x200003 "Title": ("velmhost" "velmhost")  821x451+0+0  +0+0
    static const QRegularExpression line(
        QStringLiteral("^\\s*0x[0-9a-f]+ \"(.*)\": \\(.*\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            out[m.captured(1)] = QRect(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(2).toInt(),
                                       m.captured(3).toInt());
    }
    return out;
}

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty();
}

// velmhost on the studio composition with a fresh home and no devices.
void prepareHost(QProcess& host, const QString& display, const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + "/config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + "/data");
    // Private, as a session's is: a run killed at the end leaves what it
    // put there in the home, which goes with the test.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + "/run");
    QDir(home.path()).mkpath(QStringLiteral("run"));
    ::chmod(QFile::encodeName(home.path() + "/run").constData(), 0700);
    QDir(home.path()).mkpath(QStringLiteral("devices"));
    env.insert(QStringLiteral("VELM4_DEVICE_DIR"), home.path() + "/devices");
    env.remove(QStringLiteral("VELM4_RECORD_ALERTS"));
    host.setProcessEnvironment(env);
}

QStringList studioArguments(const QStringList& more)
{
    return QStringList{velmtest::kComposition, QStringLiteral("--plugins"),
                       QStringLiteral(VELM4_BINARY_DIR "/plugins")} +
           more;
}

const QString kHost = velmtest::kBin + QStringLiteral("velmhost");

class ScreenLayoutsOnScreen : public ::testing::TestWithParam<Layout> {};

TEST_P(ScreenLayoutsOnScreen, WindowsSitWhereTheLayoutPutsThem)
{
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xwininfo";
    const Layout& l = GetParam();
    XServer server(l.screenW, l.screenH);
    ASSERT_FALSE(server.display().isEmpty());

    QTemporaryDir home;
    QProcess host;
    prepareHost(host, server.display(), home);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.setStandardOutputFile(QProcess::nullDevice());
    // Long enough for any machine; the test ends it once it has looked.
    host.start(kHost, studioArguments({QStringLiteral("--menu"),
                                       QStringLiteral("Window/Screen Layout/%1").arg(QString::fromLatin1(l.item)),
                                       QStringLiteral("--seconds"), QStringLiteral("600")}));
    ASSERT_TRUE(host.waitForStarted());

    const std::pair<QStringList, Frame> expected[] = {
        {{QStringLiteral("Control Panel"), QStringLiteral("Preferences")}, l.preferences},
        {{QStringLiteral("Raw Wave"), QStringLiteral("Rawwave Window")}, l.rawwave},
        {{QStringLiteral("Bar Graph"), QStringLiteral("Bargraph Window")}, l.bargraph},
        {{QStringLiteral("Waterfall Window")}, l.waterfall},
        {{QStringLiteral("WaterfallBS Window")}, l.waterfallBS},
    };
    const auto topLeft = [&](const Frame& f) { return QRect(f.x, l.screenH - f.y - f.h, f.w, f.h); };
    // Waits for the windows, not for a time: the bound only stops a run
    // that never shows them.
    std::map<QString, QRect> seen;
    bool all = false;
    for (int tries = 0; tries < 1200 && !all && host.state() == QProcess::Running; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = windowsOnServer(server.display());
        all = true;
        for (const auto& [titles, frame] : expected) {
            bool found = false;
            for (const QString& t : titles)
                found = found || (seen.count(t) && seen[t] == topLeft(frame));
            all = all && found;
        }
    }
    host.kill();
    host.waitForFinished();
    for (const auto& [titles, frame] : expected) {
        QRect at;
        for (const QString& t : titles)
            if (seen.count(t)) at = seen[t];
        const QRect want = topLeft(frame);
        EXPECT_EQ(at, want) << titles.first().toStdString() << ": on the server " << at.x() << "," << at.y() << " "
                            << at.width() << "x" << at.height() << ", the layout " << want.x() << "," << want.y()
                            << " " << want.width() << "x" << want.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenLayoutsOnScreen, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& i) {
                             QString n = QString::fromLatin1(i.param.item);
                             n.remove(' ');
                             return "Layout" + n.toStdString();
                         });

using velmtest::field;
using velmtest::readPreferences;

// Share of the pixels of two pictures of one size that differ visibly.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size()) return 1.0;
    long differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48)
                ++differ;
        }
    return double(differ) / (double(a.width()) * a.height());
}

// Dark pixels (text, lines) in the picture's rows from top to bottom - margin.
long darkPixelsBelow(const QImage& image, int top, int margin)
{
    long n = 0;
    for (int y = top; y < image.height() - margin; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 90) ++n;
    return n;
}

// What a user saved comes back as they left it in a new process. The first
// run sets the device kind on the Device tab, looks at the Display, MIDI and
// Internet tabs, opens the raw-wave and bar-graph windows, puts the bar
// graph in Full View and saves the preferences (the PreSet tab opens from
// the menu for it); the second run has a raw-wave window open, ticks the
// PreSet pane's box that loads the device's port settings, loads the file,
// opens the same panes of the preferences window the file reopens, ending
// on the Analyze tab, and saves again: nothing changed, so every record is
// written as it was read.
class PreferencesInANewRun : public ::testing::Test {
protected:
    static constexpr int kScreenW = 1280, kScreenH = 1024;
    void SetUp() override
    {
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xwininfo";
        server.emplace(kScreenW, kScreenH);
        ASSERT_FALSE(server->display().isEmpty());
    }
    QString prefsFile() const { return home.path() + "/config/VELM4/com.tarnwick.VELM4.prefs.plist"; }
    QString shots(int run) const { return home.path() + "/shots" + QString::number(run); }
    // The first window's composition with the build's bundles.
    static QStringList analyzerArguments(const QStringList& more)
    {
        return QStringList{QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/analyzer.json"),
                           QStringLiteral("--plugins"), QStringLiteral(VELM4_BINARY_DIR "/plugins")} +
               more;
    }
    // velmhost on this screen and home, run to the end of its --seconds as a
    // user's run ends, which it must reach whole; what it printed goes to out.
    ::testing::AssertionResult runToTheEnd(const QStringList& args, const char* run, QString* out = nullptr) const
    {
        QProcess host;
        prepareHost(host, server->display(), home);
        host.start(kHost, args);
        if (!host.waitForFinished(240000))
            return ::testing::AssertionFailure() << "the " << run << " did not end at --seconds";
        if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0)
            return ::testing::AssertionFailure() << "the " << run << " ended with " << host.exitCode() << ": "
                                                 << host.readAllStandardError().toStdString();
        if (out)
            *out = QString::fromUtf8(host.readAllStandardOutput());
        return ::testing::AssertionSuccess();
    }

    const QString saveQuestion = QStringLiteral("Are you sure to save a preference file as current setup ?");
    const QString loadQuestion = QStringLiteral("Are you sure to load a preference file for current setup ?");
    std::optional<XServer> server;
    QTemporaryDir home;
};

TEST_F(PreferencesInANewRun, WhatWasSavedComesBackAsItWasLeft)
{
    const QStringList firstArgs = studioArguments({"--menu", "Window/Preferences/Device@0.5", "--control",
                                                   "Preferences/setDeviceSelect=Wired, two channels@1", "--control",
                                                   "Preferences/multipleNibTabView=Display@1.05", "--control",
                                                   "Preferences/multipleNibTabView=Brain peak MIDI@1.08", "--control",
                                                   "Preferences/multipleNibTabView=Brain rhythm MIDI@1.11", "--control",
                                                   "Preferences/multipleNibTabView=Internet@1.14", "--menu",
                                                   "Window/Raw Wave@1.2", "--menu", "Window/Bar Graph@1.4", "--control",
                                                   "Bar Graph/popup2=Full View@2", "--menu",
                                                   "Window/Preferences/Save Preferences@2.5", "--control",
                                                   saveQuestion + "/OK@3", "--window-snapshots", shots(1),
                                                   "--seconds", "4"});
    ASSERT_TRUE(runToTheEnd(firstArgs, "first run"));
    const auto saved = readPreferences(prefsFile());
    ASSERT_TRUE(saved) << "no preferences file after the first run";
    ASSERT_TRUE(QFile::copy(prefsFile(), home.path() + "/first.plist"));
    ASSERT_EQ(field(*saved, "VELM4Device", 5), "2");       // wired, two channels
    ASSERT_EQ(field(*saved, "VELM4data", 33), "1");        // the bar graph's Full View
    // What the Display tab showed: "use raw wave peak", "peak real time".
    ASSERT_EQ(field(*saved, "VELM4Display", 26), "1");
    ASSERT_EQ(field(*saved, "VELM4Display", 27), "0");
    ASSERT_NE(field(*saved, "VELM4data", 20), "0");        // raw wave open
    ASSERT_NE(field(*saved, "VELM4data", 21), "0");        // bar graph open
    ASSERT_NE(field(*saved, "VELM4data", 19), "0");        // a preferences window open
    // The preferences window's frame is the full window's, room for any tab's
    // pane, not the PreSet tab's strip; width, height, x, y, counted from the
    // bottom left.
    const int w = std::stoi(field(*saved, "VELM4data", 68)), h = std::stoi(field(*saved, "VELM4data", 69));
    const int x = std::stoi(field(*saved, "VELM4data", 70)), y = std::stoi(field(*saved, "VELM4data", 71));
    EXPECT_GE(h, 400) << "the saved preferences frame is " << w << "x" << h;
    const QRect fullWindow(x, kScreenH - y - h, w, h);

    QProcess second;
    prepareHost(second, server->display(), home);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(kHost, studioArguments({"--menu", "Window/Raw Wave@0.5", "--menu", "Window/Preferences/PreSet@0.7",
                                         "--control", "Preferences/setDeviceportsetup@1", "--menu",
                                         "Window/Preferences/Load Preferences@1.5", "--control",
                                         loadQuestion + "/OK@2", "--control",
                                         "Preferences/multipleNibTabView=Display@2.5", "--control",
                                         "Preferences/multipleNibTabView=Brain peak MIDI@2.6", "--control",
                                         "Preferences/multipleNibTabView=Brain rhythm MIDI@2.7", "--control",
                                         "Preferences/multipleNibTabView=Internet@2.8", "--control",
                                         "Preferences/multipleNibTabView=Analyze@3", "--menu",
                                         "Window/Preferences/Save Preferences@3.5", "--control",
                                         saveQuestion + "/OK@4", "--window-snapshots", shots(2), "--seconds", "6"}));
    ASSERT_TRUE(second.waitForStarted());
    // The PreSet strip whose Load was pressed becomes the one preferences
    // window, at the saved frame; waited for, not timed: the bound only stops
    // a run that never shows it.
    std::map<QString, QRect> seen;
    for (bool shown = false; !shown && second.state() != QProcess::NotRunning;) {
        if (second.waitForFinished(100)) break;
        seen = windowsOnServer(server->display());
        shown = seen.count("Preferences") && seen["Preferences"] == fullWindow;
    }
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(240000))
        << "the second run did not end at --seconds";
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(out.contains("Preferences loaded: ")) << out.toStdString();
    const QRect at = seen.count("Preferences") ? seen["Preferences"] : QRect();
    EXPECT_EQ(at, fullWindow) << "on the server " << at.x() << "," << at.y() << " " << at.width() << "x"
                              << at.height();

    // The tab chosen after the load shows its whole pane.
    const QImage prefs(shots(2) + "/Preferences.png");
    EXPECT_EQ(prefs.size(), fullWindow.size());
    EXPECT_GT(darkPixelsBelow(prefs, 60, 40), 1000) << "the Analyze pane is not shown";
    // The windows the file had open. The raw-wave window open before the
    // load gives way to the file's: one raw-wave window, not a second beside
    // it. The bar graph is in Full View as the first run left it.
    EXPECT_TRUE(QFile::exists(shots(2) + "/Raw Wave.png"));
    EXPECT_FALSE(QFile::exists(shots(2) + "/Raw Wave 2.png"));
    EXPECT_FALSE(QFile::exists(shots(2) + "/Bar Graph 2.png"));
    const double changed =
        differingShare(QImage(shots(1) + "/Bar Graph.png"), QImage(shots(2) + "/Bar Graph.png"));
    EXPECT_LT(changed, 0.02) << "the bar graph differs from its Full View in " << changed * 100 << "% of its pixels";
    // The device's port settings were loaded on the Device tab of that
    // window: no second preferences window beside it.
    for (const char* other : {"/Device.png", "/Control Panel.png", "/PreSet.png", "/Preferences 2.png"})
        EXPECT_FALSE(QFile::exists(shots(2) + other)) << other;

    // Saved again, the file holds what the first run saved (but the date).
    auto again = readPreferences(prefsFile());
    ASSERT_TRUE(again);
    auto before = readPreferences(home.path() + "/first.plist");
    ASSERT_TRUE(before);
    for (auto* file : {&*again, &*before})
        (*file->dictionary()->at("VELM4data").array())[1] = platform::foundation::PropertyList("date");
    EXPECT_EQ(field(*again, "VELM4Device", 5), "2");
    EXPECT_EQ(field(*again, "VELM4data", 33), "1");
    // One raw-wave window and one preferences window are open, as in the
    // first run; opening the two MIDI tabs set up their players, which the
    // file records.
    EXPECT_EQ(field(*again, "VELM4data", 19), "1");
    EXPECT_EQ(field(*again, "VELM4data", 20), "1");
    EXPECT_EQ(field(*before, "VELM4data", 20), "1");
    for (auto* file : {&*again, &*before})
        (*file->dictionary()->at("VELM4data").array())[19] = platform::foundation::PropertyList("open count");
    for (int i : {16, 17}) {
        EXPECT_EQ(field(*again, "VELM4data", i), "1") << i;
        for (auto* file : {&*again, &*before})
            (*file->dictionary()->at("VELM4data").array())[i] = platform::foundation::PropertyList("MIDI set up");
    }
    for (const auto& [key, value] : *before->dictionary()) {
        const auto* other = again->find(key);
        ASSERT_TRUE(other) << key;
        if (!value.array() || !other->array() || value.array()->size() != other->array()->size()) {
            EXPECT_EQ(value, *other) << key;
            continue;
        }
        for (size_t i = 0; i < value.array()->size(); ++i)
            EXPECT_EQ(value.array()->at(i), other->array()->at(i)) << key << " element " << i << ": first "
                                                                   << field(*before, key, i) << ", again "
                                                                   << field(*again, key, i);
    }
}

// The preferences file is the user's link to a file kept elsewhere: Save
// Preferences writes that file, for the owner alone though it was readable
// by others, and the link stays. A new run loads it through the link (the
// device's settings with it) and saves what it loaded under another name.
TEST_F(PreferencesInANewRun, APreferencesFileThatIsALinkIsSavedThroughIt)
{
    const QString kept = home.path() + "/dotfiles/velm.plist";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/dotfiles") && QDir().mkpath(home.path() + "/config/VELM4"));
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("{ VELM4 = 493; }") > 0);
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(kept, prefsFile()));

    const QStringList firstArgs = studioArguments({"--menu", "Window/Preferences/Device@0.5", "--control",
                                                   "Preferences/setDeviceSelect=Wired, two channels@1", "--menu",
                                                   "Window/Preferences/Save Preferences@1.5", "--control",
                                                   saveQuestion + "/OK@2", "--seconds", "3"});
    ASSERT_TRUE(runToTheEnd(firstArgs, "first run"));
    EXPECT_EQ(QFileInfo(prefsFile()).symLinkTarget(), kept);
    EXPECT_EQ(QDir(home.path() + "/config/VELM4").entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"com.tarnwick.VELM4.prefs.plist"});
    const auto saved = readPreferences(kept);
    ASSERT_TRUE(saved) << "the linked file was not saved";
    EXPECT_EQ(field(*saved, "VELM4Device", 5), "2"); // wired, two channels
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const QStringList secondArgs = studioArguments({"--menu", "Window/Preferences/PreSet@0.3", "--control",
                                                    "Preferences/setDeviceportsetup@0.5", "--menu",
                                                    "Window/Preferences/Load Preferences@0.8", "--control",
                                                    loadQuestion + "/OK@1.2", "--menu", "Window/Preferences/PreSet@1.5",
                                                    "--control", "Preferences/outputPathTextField=again.plist@2",
                                                    "--menu",
                                                    "Window/Preferences/Save Preferences@2.5", "--control",
                                                    saveQuestion + "/OK@3", "--seconds", "4"});
    QString out;
    ASSERT_TRUE(runToTheEnd(secondArgs, "second run", &out));
    EXPECT_TRUE(out.contains("Preferences loaded: " + prefsFile())) << out.toStdString();
    const auto again = readPreferences(home.path() + "/config/VELM4/again.plist");
    ASSERT_TRUE(again) << out.toStdString();
    EXPECT_EQ(field(*again, "VELM4Device", 5), "2");
}

// Pixels of a picture that are plainly red.
long redPixels(const QImage& image)
{
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80) ++n;
        }
    return n;
}

// The bar graph's grid set to red on the Display tab and saved: a new run
// that loads the file draws the reopened bar graph's grid red, although
// that is the window's first opening in the run.
TEST_F(PreferencesInANewRun, TheBarGraphsGridColourComesBack)
{
    const QStringList firstArgs = studioArguments({"--menu", "Window/Bar Graph@0.5", "--menu",
                                                   "Window/Preferences/Display@0.8",
                                                   "--control", "Preferences/gridColorWell=#ff0000@1.3", "--menu",
                                                   "Window/Preferences/Save Preferences@1.8", "--control",
                                                   saveQuestion + "/OK@2.3", "--window-snapshots", shots(1), "--seconds",
                                                   "3"});
    ASSERT_TRUE(runToTheEnd(firstArgs, "first run"));
    const auto saved = readPreferences(prefsFile());
    ASSERT_TRUE(saved) << "no preferences file after the first run";
    ASSERT_NE(field(*saved, "VELM4data", 21), "0"); // the bar graph open
    const char* red[] = {"1.000000", "0.000000", "0.000000", "1.000000"};
    for (size_t i = 0; i < 4; ++i)
        ASSERT_EQ(field(*saved, "VELM4Display", 12 + i), red[i]) << "grid colour component " << i;
    const long redBefore = redPixels(QImage(shots(1) + "/Bar Graph.png"));
    ASSERT_GT(redBefore, 100) << "the first run's bar graph shows no red grid";

    const QStringList secondArgs = studioArguments({"--menu", "Window/Preferences/Load Preferences@0.5", "--control",
                                                    loadQuestion + "/OK@1", "--window-snapshots", shots(2), "--seconds",
                                                    "3"});
    QString secondOut;
    ASSERT_TRUE(runToTheEnd(secondArgs, "second run", &secondOut));
    ASSERT_TRUE(secondOut.contains("Preferences loaded: ")) << secondOut.toStdString();
    const QImage bar(shots(2) + "/Bar Graph.png");
    ASSERT_FALSE(bar.isNull()) << "the file did not reopen the bar graph";
    EXPECT_GT(redPixels(bar), redBefore / 2) << "the reopened bar graph's grid is not red";
}

// Share of a picture's pixels within a small distance of a colour.
double shareNear(const QImage& image, const QColor& c)
{
    if (image.isNull()) return 0;
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - c.red()) <= 6 && std::abs(qGreen(p) - c.green()) <= 6 &&
                std::abs(qBlue(p) - c.blue()) <= 6)
                ++n;
        }
    return double(n) / (double(image.width()) * image.height());
}

// Every kind of window keeps its own settings: the raw wave, the bar graph
// and both waterfalls, each set through its own controls to a colour, a
// channel or display choice, a view and a size of its own, are saved; a new
// run started as velmhost starts by itself (its composition loads the file
// saved last) shows each as it was saved, in its own colour and in no other
// kind's, and saving again writes each kind's values as the first run did.
// The raw wave takes its colour before the bar graph opens, as in a run
// that started without preferences.
TEST_F(PreferencesInANewRun, EachWindowKindComesBackWithItsOwnSettings)
{
    struct Kind {
        QString title, menu;
        QColor colour;
        QStringList controls; // in order, each as --control "TITLE/..."
        QSize size;
        int colourField;  // first field of its background in the display colour record
        int frameField;   // first field of its frame in the data record
        // Its picture is live, not compared by pixels. A waterfall's is: its
        // scene grows a row of history with each frame it draws, and the
        // strip of drawer buttons above it lies on the scene's background,
        // which a busy machine may not have drawn anew at the window's
        // restored size when the run ends. Its size and the settings
        // saved again below, its colour among them, show it came back.
        bool live = false;
    };
    const Kind kinds[] = {
        {"Raw Wave", "Raw Wave", QColor(0x80, 0x20, 0x20), {"popup=CH 1 (L)", "popup2=Full View"}, {700, 500}, 13, 52},
        {"Bar Graph", "Bar Graph", QColor(0x20, 0x30, 0x40), {"popup=LR 2D BarGarph:Mirror"}, {760, 520}, 9, 56},
        {"Waterfall Window", "3D Waterfall", QColor(0x20, 0x60, 0x20), {"popup=CH 2 (R)", "popup3=Full View"},
         {720, 560}, 1, 60, true},
        {"WaterfallBS Window", "BS Mix Waterfall", QColor(0x60, 0x20, 0x60), {"popup=Coherence"}, {880, 640}, 5, 64,
         true},
    };
    // Channel and display choices, alpha choices and views of the four kinds.
    const int choiceFields[] = {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    QStringList first = analyzerArguments({});
    first << "--menu" << "Window/Raw Wave@0.5" << "--control" << "Raw Wave/backgroundColorWell=#802020@0.8";
    double at = 1.0;
    const auto next = [&at] { return "@" + QString::number(at += 0.05); };
    for (const Kind& k : kinds)
        if (k.title != "Raw Wave") first << "--menu" << "Window/" + k.menu + next();
    at = 2.0;
    for (const Kind& k : kinds) {
        if (k.title != "Raw Wave")
            first << "--control" << k.title + "/backgroundColorWell=" + k.colour.name() + next();
        for (const QString& c : k.controls) first << "--control" << k.title + "/" + c + next();
        first << "--resize" << QStringLiteral("%1=%2x%3").arg(k.title).arg(k.size.width()).arg(k.size.height()) + next();
    }
    first << "--menu" << "Window/Preferences/Save Preferences@3" << "--control" << saveQuestion + "/OK@3.5"
          << "--window-snapshots" << shots(1) << "--seconds" << "5";
    ASSERT_TRUE(runToTheEnd(first, "first run"));
    const auto saved = readPreferences(prefsFile());
    ASSERT_TRUE(saved) << "no preferences file after the first run";
    ASSERT_TRUE(QFile::copy(prefsFile(), home.path() + "/first.plist"));
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.title.toStdString());
        const QImage shot(shots(1) + "/" + k.title + ".png");
        ASSERT_EQ(shot.size(), k.size);
        if (!k.live)
            ASSERT_GT(shareNear(shot, k.colour), 0.2) << "the first run did not show the window in its colour";
        ASSERT_EQ(field(*saved, "VELM4DisplayColor", k.colourField + 3), QString::number(k.colour.redF(), 'f', 6).toStdString());
    }
    // The choices made are the ones saved: no kind's channel or display is
    // its first item, and the raw wave and the 3D waterfall are in Full View.
    for (int i : {24, 25, 26, 27})
        ASSERT_NE(field(*saved, "VELM4data", i), "0") << "choice field " << i;
    for (int i : {32, 34})
        ASSERT_EQ(field(*saved, "VELM4data", i), "1") << "view field " << i;

    const QStringList twoArgs = analyzerArguments({"--window-snapshots", shots(2), "--menu",
                                                   "Window/Preferences/Save Preferences@3", "--control",
                                                   saveQuestion + "/OK@3.5", "--seconds", "5"});
    QString twoOut;
    ASSERT_TRUE(runToTheEnd(twoArgs, "second run", &twoOut));
    ASSERT_TRUE(twoOut.contains("Preferences loaded: ")) << twoOut.toStdString();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.title.toStdString());
        const QImage before(shots(1) + "/" + k.title + ".png"), after(shots(2) + "/" + k.title + ".png");
        ASSERT_FALSE(after.isNull()) << "the file did not reopen the window";
        EXPECT_EQ(after.size(), k.size);
        // A live scene's colour is its setting, which the file saved again
        // below holds: a busy machine may not have drawn the scene anew in it
        // when the run ends.
        if (!k.live)
            EXPECT_GT(shareNear(after, k.colour), shareNear(before, k.colour) * 0.8) << "not in its own colour";
        for (const Kind& other : kinds)
            if (other.title != k.title)
                EXPECT_LT(shareNear(after, other.colour), 0.005) << "in the colour of the " << other.title.toStdString();
        const double changed = k.live ? 0.0 : differingShare(before, after);
        EXPECT_LT(changed, 0.02) << "differs from the saved window in " << changed * 100 << "% of its pixels";
    }
    const auto again = readPreferences(prefsFile());
    ASSERT_TRUE(again);
    for (int i = 1; i < 17; ++i)
        EXPECT_EQ(field(*again, "VELM4DisplayColor", i), field(*saved, "VELM4DisplayColor", i)) << "colour field " << i;
    for (int i : choiceFields)
        EXPECT_EQ(field(*again, "VELM4data", i), field(*saved, "VELM4data", i)) << "choice field " << i;
    for (const Kind& k : kinds)
        for (int i = k.frameField; i < k.frameField + 4; ++i)
            EXPECT_EQ(field(*again, "VELM4data", i), field(*saved, "VELM4data", i))
                << k.title.toStdString() << " frame field " << i;
}

// A choice made on a window as it opens, before it has ticked, is the one
// kept: the requests every kind is left with at start-up (choice 0, "Normal
// View") are applied on a window's first ticks, which a busy machine gives
// after a user's choice, and must not undo it. Each window is opened and
// chosen on in one instant, so that its ticks come after the choice on any
// machine; a new run on the saved file reopens each in its view.
TEST_F(PreferencesInANewRun, AChoiceMadeAsTheWindowOpensIsKept)
{
    struct Kind {
        QString title, menu, channel, viewPopup;
        int channelField, viewField;
    };
    const Kind kinds[] = {
        {"Raw Wave", "Raw Wave", "CH 1 (L)", "popup2", 24, 32},
        {"Bar Graph", "Bar Graph", "LR 2D BarGarph:Mirror", "popup2", 25, 33},
        {"Waterfall Window", "3D Waterfall", "CH 2 (R)", "popup3", 26, 34},
        {"WaterfallBS Window", "BS Mix Waterfall", "Coherence", "popup3", 27, 35},
    };
    QStringList first = analyzerArguments({});
    double at = 1.0;
    for (const Kind& k : kinds) {
        const QString when = "@" + QString::number(at += 0.2);
        first << "--menu" << "Window/" + k.menu + when << "--control" << k.title + "/popup=" + k.channel + when
              << "--control" << k.title + "/" + k.viewPopup + "=Full View" + when;
    }
    first << "--menu" << "Window/Preferences/Save Preferences@2.5" << "--control" << saveQuestion + "/OK@3"
          << "--seconds" << "4";
    ASSERT_TRUE(runToTheEnd(first, "first run"));
    const auto saved = readPreferences(prefsFile());
    ASSERT_TRUE(saved) << "no preferences file after the first run";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.title.toStdString());
        EXPECT_EQ(field(*saved, "VELM4data", k.viewField), "1") << "Full View undone";
        EXPECT_NE(field(*saved, "VELM4data", k.channelField), "0") << "the channel choice undone";
    }

    const QStringList twoArgs = analyzerArguments({"--menu", "Window/Preferences/Save Preferences@3", "--control",
                                                   saveQuestion + "/OK@3.5", "--seconds", "5"});
    ASSERT_TRUE(runToTheEnd(twoArgs, "second run"));
    const auto again = readPreferences(prefsFile());
    ASSERT_TRUE(again);
    for (const Kind& k : kinds)
        for (int i : {k.channelField, k.viewField})
            EXPECT_EQ(field(*again, "VELM4data", i), field(*saved, "VELM4data", i)) << k.title.toStdString() << " field " << i;
}

// A preferences file of generated values for every field each graph window
// kind owns (its background colour, its channel and view choices, its frame
// on the screen, the waterfalls' display tables per display, the grid and
// peak colours) is loaded at the start of a run, as velmhost loads it by
// itself, and saved: the file holds each value as generated. A new run on
// that file saves the same again. Both runs show each window in its own
// colour and in no other kind's.
TEST_F(PreferencesInANewRun, GeneratedPreferencesComeBackFieldForField)
{
    struct Kind {
        QString title;
        int colourField, frameField;
    };
    const Kind kinds[] = {
        {"Raw Wave", 13, 52}, {"Bar Graph", 9, 56}, {"Waterfall Window", 1, 60}, {"WaterfallBS Window", 5, 64}};
    using platform::foundation::PropertyList;
    std::mt19937 random(20261217);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const auto component = [&](int k) { return QString::number(k / 255.0, 'f', 6).toStdString(); };
    // Records of `fields` fields, `setups` setups each, every element "0";
    // the count in field 0. A record shorter than the reader knows leaves
    // the fields past it as they are.
    const auto record = [](int fields, int setups) {
        PropertyList::Array r(size_t(fields * setups), PropertyList(std::string("0")));
        for (int s = 0; s < setups; ++s) r[size_t(s)] = PropertyList(std::to_string(fields));
        return r;
    };
    PropertyList::Array data = record(68, 1), display = record(20, 1), colour = record(17, 1);
    data[1] = PropertyList(std::string("Thu 17/12/2026 05:00:00 PM"));
    data[5] = PropertyList(std::string("4.9.3"));
    data[10] = PropertyList(std::string("432000"));
    data[12] = PropertyList(std::string("1"));
    for (int i = 40; i <= 43; ++i) data[size_t(i)] = PropertyList(std::string("1.000000")); // gains, opacities
    for (int i = 48; i < 52; ++i) data[size_t(i)] = PropertyList(std::to_string(std::array<int, 4>{655, 552, 400, 400}[size_t(i - 48)]));
    std::vector<QColor> colours;
    std::vector<QSize> sizes;
    while (colours.size() < 4) {
        const QColor c(32 + below(192), 32 + below(192), 32 + below(192));
        bool apart = true;
        for (const QColor& o : colours)
            apart = apart && std::abs(c.red() - o.red()) + std::abs(c.green() - o.green()) +
                                     std::abs(c.blue() - o.blue()) > 90;
        if (apart) colours.push_back(c);
    }
    for (size_t n = 0; n < 4; ++n) {
        const Kind& k = kinds[n];
        const QColor& c = colours[n];
        // Alpha, blue, green, red.
        const std::string parts[] = {"1.000000", component(c.blue()), component(c.green()), component(c.red())};
        for (size_t p = 0; p < 4; ++p) colour[size_t(k.colourField) + p] = PropertyList(parts[p]);
        const int w = 640 + below(200), h = 460 + below(160);
        const int x = below(kScreenW - w), y = below(kScreenH - h - 40);
        sizes.push_back(QSize(w, h));
        for (size_t p = 0; p < 4; ++p)
            data[size_t(k.frameField) + p] = PropertyList(std::to_string(std::array<int, 4>{w, h, x, y}[p]));
        data[20 + n] = PropertyList(std::string("1"));
    }
    for (int i = 32; i <= 35; ++i) data[size_t(i)] = PropertyList(std::to_string(below(2)));
    data[26] = PropertyList(std::to_string(below(12)));
    data[30] = PropertyList(std::to_string(below(11)));
    for (int i = 1; i <= 7; ++i) display[size_t(i)] = PropertyList(std::to_string(below(2)));
    for (int i = 8; i <= 19; ++i)
        display[size_t(i)] = PropertyList(i % 4 == 3 ? std::string("1.000000") : component(below(256)));
    PropertyList::Dictionary prefs{{"VELM4", PropertyList(std::string("493"))},
                                   {"VELM4data", PropertyList(data)},
                                   {"VELM4Display", PropertyList(display)},
                                   {"VELM4DisplayColor", PropertyList(colour)}};
    for (const char* table : {"VELM4DisplayWaterfall", "VELM4DisplayBS"}) {
        PropertyList::Array t = record(13, 12);
        for (size_t i = 12; i < t.size(); ++i) t[i] = PropertyList(std::to_string(below(2)));
        prefs[table] = PropertyList(t);
    }
    const PropertyList generated{prefs};
    const PropertyList* file = &generated;
    ASSERT_TRUE(QDir().mkpath(home.path() + "/config/VELM4"));
    const std::string text = platform::foundation::propertyListText(*file);
    {
        QFile out(prefsFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.data(), qint64(text.size()));
    }

    // Each record of a window kind, field for field, as generated.
    const auto sameFields = [&](const platform::foundation::PropertyList& saved, const char* run) {
        for (const char* record : {"VELM4DisplayColor", "VELM4Display", "VELM4DisplayWaterfall", "VELM4DisplayBS"}) {
            const auto* a = generated.find(record);
            if (!a || !a->array()) continue;
            for (size_t i = 1; i < a->array()->size(); ++i)
                EXPECT_EQ(field(saved, record, i), field(generated, record, i)) << run << " " << record << " " << i;
        }
        for (int i : {20, 21, 22, 23, 26, 30, 32, 33, 34, 35})
            EXPECT_EQ(field(saved, "VELM4data", size_t(i)), field(generated, "VELM4data", size_t(i)))
                << run << " VELM4data " << i;
        for (const Kind& k : kinds)
            for (int i = k.frameField; i < k.frameField + 4; ++i)
                EXPECT_EQ(field(saved, "VELM4data", size_t(i)), field(generated, "VELM4data", size_t(i)))
                    << run << " " << k.title.toStdString() << " frame field " << i;
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const QStringList hostArgs = analyzerArguments({"--window-snapshots", shots(run), "--menu",
                                                        "Window/Preferences/Save Preferences@2.5", "--control",
                                                        saveQuestion + "/OK@3", "--seconds", "3.5"});
        QString hostOut;
        ASSERT_TRUE(runToTheEnd(hostArgs, "run", &hostOut));
        ASSERT_TRUE(hostOut.contains("Preferences loaded: ")) << hostOut.toStdString();
        const auto saved = readPreferences(prefsFile());
        ASSERT_TRUE(saved);
        sameFields(*saved, run == 1 ? "loaded at the start and saved" : "saved again by a new run");
        for (size_t n = 0; n < 4; ++n) {
            const QImage shot(shots(run) + "/" + kinds[n].title + ".png");
            ASSERT_FALSE(shot.isNull()) << kinds[n].title.toStdString() << " did not open";
            EXPECT_EQ(shot.size(), sizes[n]) << kinds[n].title.toStdString();
            EXPECT_GT(shareNear(shot, colours[n]), 0.1) << kinds[n].title.toStdString() << " not in its own colour";
            for (size_t m = 0; m < 4; ++m)
                if (m != n)
                    EXPECT_LT(shareNear(shot, colours[m]), 0.005)
                        << kinds[n].title.toStdString() << " in the colour of the " << kinds[m].title.toStdString();
        }
    }
}

// The Device tab opens as the full window. Moved and resized there, its
// frame is what Save Preferences keeps, and a new run that loads the file
// reopens the preferences window at that frame. The window is moved on the
// X server while the save's question waits, and the question is answered
// from the keyboard once the move has arrived.
TEST_F(PreferencesInANewRun, AFullSizeTabComesBackAtItsFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";
    const auto xdotool = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), server->display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QRect given(500, 200, 800, 600);

    QProcess first;
    prepareHost(first, server->display(), home);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(home.path() + "/first.out");
    // Long enough for any machine; the run ends once the file is saved.
    first.start(kHost, studioArguments({"--menu", "Window/Preferences/Device@0.5", "--menu",
                                        "Window/Preferences/Save Preferences@1", "--seconds", "600"}));
    ASSERT_TRUE(first.waitForStarted());
    // Waited for, not timed: the bounds only stop a run that never shows them.
    std::map<QString, QRect> seen;
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int tries = 0; tries < 1200 && first.state() == QProcess::Running; ++tries) {
            seen = windowsOnServer(server->display());
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return seen.count("Preferences") && seen.count(saveQuestion); }))
        << "the Device tab or the save question never showed";
    const QString device = xdotool({"search", "--name", "^Preferences$"}).section('\n', 0, 0);
    ASSERT_FALSE(device.isEmpty());
    xdotool({"windowmove", device, QString::number(given.x()), QString::number(given.y())});
    xdotool({"windowsize", device, QString::number(given.width()), QString::number(given.height())});
    ASSERT_TRUE(waitFor([&] { return seen["Preferences"] == given; }))
        << "moved to " << seen["Preferences"].x() << "," << seen["Preferences"].y();
    const QString question = xdotool({"search", "--name", "^Are you sure to save a preference file"}).section('\n', 0, 0);
    ASSERT_FALSE(question.isEmpty());
    const QString prefs = prefsFile();
    // The program hears the move before the key: the server sends it its
    // events in order.
    xdotool({"windowfocus", "--sync", question});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(prefs); })) << "the question was not answered";
    first.kill();
    first.waitForFinished();
    const auto saved = readPreferences(prefs);
    ASSERT_TRUE(saved);
    // Width, height, x, y of the full window, counted from the bottom left.
    const QRect kept(std::stoi(field(*saved, "VELM4data", 70)),
                     kScreenH - std::stoi(field(*saved, "VELM4data", 71)) - std::stoi(field(*saved, "VELM4data", 69)),
                     std::stoi(field(*saved, "VELM4data", 68)), std::stoi(field(*saved, "VELM4data", 69)));
    EXPECT_EQ(kept, given) << "saved " << kept.x() << "," << kept.y() << " " << kept.width() << "x"
                           << kept.height();

    QProcess second;
    prepareHost(second, server->display(), home);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(kHost, studioArguments({"--menu", "Window/Preferences/Load Preferences@0.5", "--control",
                                         loadQuestion + "/OK@1", "--seconds", "600"}));
    ASSERT_TRUE(second.waitForStarted());
    QRect at;
    for (int tries = 0; tries < 1200 && second.state() == QProcess::Running && at != given; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = windowsOnServer(server->display());
        // The PreSet strip Load Preferences opened becomes the one full window.
        if (now.count("Preferences")) at = now.at("Preferences");
    }
    second.kill();
    second.waitForFinished();
    EXPECT_EQ(at, given) << "reopened at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
}

// The studio on a 1280 x 1024 server of its own, with a fresh home.
class DialogsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xwininfo";
        server.emplace(1280, 1024);
        ASSERT_FALSE(server->display().isEmpty());
        prepareHost(host, server->display(), home);
    }

    std::optional<XServer> server;
    QTemporaryDir home;
    QProcess host;
};

// Long texts a user writes, a serial output command of 700 bytes and a MIDI
// setup name of 600, are saved whole, and a new run that loads them and
// saves again keeps them whole: neither is cut to a buffer's size.
TEST_F(PreferencesInANewRun, LongTextsAUserWritesComeBackWhole)
{
    QString command, name;
    for (int i = 0; i < 100; ++i)
        command += QStringLiteral("CMD%1,").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 0; i < 100; ++i)
        name += QStringLiteral("Setup%1").arg(i % 10);
    ASSERT_EQ(command.size(), 700);
    ASSERT_EQ(name.size(), 600);
    const auto holdsBoth = [&](const char* run) {
        QFile file(prefsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run;
        const QByteArray saved = file.readAll();
        EXPECT_TRUE(saved.contains(command.toLatin1())) << run << ": the serial command is not whole";
        EXPECT_TRUE(saved.contains(name.toLatin1())) << run << ": the MIDI setup name is not whole";
    };
    const QStringList firstArgs = studioArguments({"--menu", "Window/Preferences/Device@0.5", "--control",
                                                   "Preferences/OptionOutputMode@1", "--control",
                                                   "Serial Output Mode/OptionOutputSendBS0Str=" + command + "@1.5",
                                                   "--control",
                                                   "Preferences/multipleNibTabView=Brain peak MIDI@2", "--control",
                                                   "Preferences/SetupNstringField=" + name + "@2.5", "--menu",
                                                   "Window/Preferences/Save Preferences@3", "--control",
                                                   saveQuestion + "/OK@3.5", "--seconds", "5"});
    ASSERT_TRUE(runToTheEnd(firstArgs, "first run"));
    holdsBoth("first run");

    const QStringList secondArgs = studioArguments({"--menu", "Window/Preferences/Load Preferences@0.5", "--control",
                                                    loadQuestion + "/OK@1", "--menu",
                                                    "Window/Preferences/Save Preferences@2.5",
                                                    "--control", saveQuestion + "/OK@3", "--seconds", "4"});
    QString out;
    ASSERT_TRUE(runToTheEnd(secondArgs, "second run", &out));
    ASSERT_TRUE(out.contains("Preferences loaded: ")) << out.toStdString();
    holdsBoth("second run");
}

// A relay address typed with a password into the Internet pane: Save
// Preferences writes the address without it, and the run prints it nowhere.
TEST_F(PreferencesInANewRun, PasswordInTheRelayAddressIsNotSaved)
{
    QProcess host;
    prepareHost(host, server->display(), home);
    // No session bus: the password stays in the run's memory, never in a keyring of the machine's.
    QProcessEnvironment env = host.processEnvironment();
    // A bus that is not there: with none named, the display would get one
    // started, which leaves its socket in /tmp.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + home.filePath(QStringLiteral("no-bus")));
    host.setProcessEnvironment(env);
    host.start(kHost, studioArguments({"--menu", "Window/Preferences/Internet@0.5", "--control",
                                       "Preferences/DownloadHTTPaddress=http://velm:secret@127.0.0.1:9/relay/@1",
                                       "--menu", "Window/Preferences/Save Preferences@1.5", "--control",
                                       saveQuestion + "/OK@2", "--seconds", "3"}));
    ASSERT_TRUE(host.waitForFinished(240000)) << "the run did not end at --seconds";
    const QString out = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    QFile file(prefsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("http://velm@127.0.0.1:9/relay/")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("secret")) << saved.toStdString();
    EXPECT_FALSE(out.contains("secret")) << out.toStdString();
}

// Save Preferences, then Load Preferences: each asks first in a modal alert.
// The questions are answered by --control seconds later, the frames going on
// meanwhile, and the run ends at --seconds with the file saved and loaded.
TEST_F(DialogsOnScreen, PreferencesQuestionsAnsweredWhileTheRunGoesOn)
{
    const QString saveQuestion = QStringLiteral("Are you sure to save a preference file as current setup ?");
    const QString loadQuestion = QStringLiteral("Are you sure to load a preference file for current setup ?");
    host.start(kHost, studioArguments({"--menu", "Window/Preferences/Save Preferences@0.5", "--control",
                                       saveQuestion + "/OK@1", "--menu", "Window/Preferences/Load Preferences@1.5",
                                       "--control", loadQuestion + "/OK@2.5", "--seconds", "4", "--print-outputs"}));
    // Bounded only so that a run that never ends fails instead of hanging.
    ASSERT_TRUE(host.waitForFinished(240000)) << "the run did not end at --seconds";
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("ended before its time")) << err.toStdString();
    EXPECT_FALSE(err.contains("--control")) << err.toStdString();
    const qsizetype saved = out.indexOf("Preferences saved: "), loaded = out.indexOf("Preferences loaded: ");
    EXPECT_GE(saved, 0) << out.toStdString();
    EXPECT_GT(loaded, saved) << out.toStdString();
    EXPECT_TRUE(QFile::exists(home.path() + "/config/VELM4/com.tarnwick.VELM4.prefs.plist"));
    // Outputs are printed at the end, after four seconds of frames.
    EXPECT_TRUE(out.contains("studio.")) << out.toStdString();
}

// Every window of the Window menu opened in one run, each through its own
// controller: no action a window's file names and no outlet is left without
// its other side ("Could not connect ..."). Items that open no window (closing,
// layouts, preference files, another program, switches) are left out.
TEST_F(DialogsOnScreen, EveryWindowMenuItemOpensWithEveryActionConnected)
{
    QProcess list;
    list.setProcessEnvironment(host.processEnvironment());
    list.start(kHost, studioArguments({"--list-menus"}));
    ASSERT_TRUE(list.waitForFinished(240000));
    const QStringList items = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QStringList notOpenings = {"Window/Close",          "Window/Screen Layout/",  "Window/Preferences/Load",
                                     "Window/Preferences/Save", "Window/Hoverlune",      "Window/Audio Monitor/Play",
                                     "Window/Send Brain",      "Window/Phone Auto"};
    QStringList args;
    for (const QString& item : items) {
        if (!item.startsWith("Window/") ||
            std::any_of(notOpenings.begin(), notOpenings.end(), [&](const QString& p) { return item.startsWith(p); }))
            continue;
        args << "--menu" << item + "@0.5";
    }
    ASSERT_GE(args.size(), 2 * 20) << items.join('\n').toStdString();
    host.start(kHost, studioArguments(args + QStringList{"--seconds", "1.5"}));
    ASSERT_TRUE(host.waitForFinished(240000)) << "the run did not end at --seconds";
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    QStringList unconnected;
    for (const QString& line : out.split('\n'))
        if (line.startsWith("Could not connect the ") || line.startsWith("Failed to load "))
            unconnected << line;
    EXPECT_TRUE(unconnected.isEmpty()) << unconnected.join('\n').toStdString();
}

// xdotool on the test's own X server; its output, trimmed.
QString xdotoolOn(const QString& display, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The event monitor of a run on a display of its own, driven through the X
// server as a person would: with "Key down" and "Mouse down" ticked and
// "This application too" off, a click and a key in another program's window
// (xev) print their lines, a click in the monitor's own window none; with it
// ticked (by a click) and the program in front, its own click prints one line.
TEST_F(DialogsOnScreen, EventMonitorReportsOtherProgramsInputAndItsOwnOnlyWhenAsked)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty())
        GTEST_SKIP() << "needs xdotool and xev";
    host.start(kHost, studioArguments({"--menu", "Window/Video Mixer@0.5", "--control", "Event Monitor/checkKYDN=1@1",
                                       "--control", "Event Monitor/checkMODN=1@1.2", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    QString err;
    // Waits for a line, not for a time: the bound only stops a run that never prints it.
    auto printed = [&](const QString& text, qsizetype after = 0) {
        for (int tries = 0; tries < 1200 && host.state() == QProcess::Running; ++tries) {
            host.waitForReadyRead(100);
            err += QString::fromUtf8(host.readAllStandardError());
            if (err.indexOf(text, after) >= 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(printed("commandID is MODN")) << err.toStdString();
    const QString display = server->display();
    const QString monitor = xdotoolOn(display, {"search", "--sync", "--name", "^Event Monitor$"}).section('\n', 0, 0);
    ASSERT_FALSE(monitor.isEmpty());

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("xev"), {"-geometry", "200x200+1070+814"});
    ASSERT_TRUE(other.waitForStarted());
    const QString otherWindow = xdotoolOn(display, {"search", "--sync", "--name", "^Event Tester$"}).section('\n', 0, 0);
    ASSERT_FALSE(otherWindow.isEmpty());

    qsizetype from = err.size();
    xdotoolOn(display, {"mousemove", "--sync", "1170", "914", "click", "1"});
    EXPECT_TRUE(printed("event class = Mouse, kind = MouseDown\n", from)) << err.mid(from).toStdString();
    from = err.size();
    xdotoolOn(display, {"windowfocus", "--sync", otherWindow, "key", "a"});
    EXPECT_TRUE(printed("keycode - 0 - event class = Keyboard, kind = KeyDown\n", from)) << err.mid(from).toStdString();
    // Keys beyond the Latin letters have the codes the program's own windows
    // give them: the keypad, Insert, a letter of a second layout group.
    const bool russian = !QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty();
    if (russian) {
        QProcess layouts;
        layouts.setProcessEnvironment(env);
        layouts.start(QStringLiteral("setxkbmap"), {"-layout", "us,ru"});
        layouts.waitForFinished(60000);
    }
    const struct {
        const char* keysym;
        int code;
    } keys[] = {{"KP_1", 83}, {"Insert", 114}, {"Cyrillic_ya", 6}};
    for (const auto& k : keys) {
        if (k.code == 6 && !russian)
            continue; // a symbol of no layout would be typed on a key remapped for the moment
        from = err.size();
        xdotoolOn(display, {"windowfocus", "--sync", otherWindow, "key", k.keysym});
        EXPECT_TRUE(printed(QStringLiteral("keycode - %1 - event class = Keyboard, kind = KeyDown\n").arg(k.code), from))
            << k.keysym << "\n" << err.mid(from).toStdString();
    }

    // The monitor's own window, raised above the mixer's: its help text,
    // then its "This application too" box (the grid's last cell).
    xdotoolOn(display, {"windowraise", monitor});
    const QString geometry = xdotoolOn(display, {"getwindowgeometry", "--shell", monitor});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : geometry.split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) x = value.toInt();
        if (line.startsWith("Y=")) y = value.toInt();
        if (line.startsWith("WIDTH=")) width = value.toInt();
        if (line.startsWith("HEIGHT=")) height = value.toInt();
    }
    ASSERT_GT(width, 0) << geometry.toStdString();
    xdotoolOn(display, {"windowfocus", "--sync", monitor});
    from = err.size();
    xdotoolOn(display, {"mousemove", "--sync", QString::number(x + 20), QString::number(y + 12), "click", "1"});
    xdotoolOn(display, {"mousemove", "--sync", QString::number(x + width / 2 + 10), QString::number(y + height - 22),
                        "click", "1"});
    ASSERT_TRUE(printed("commandID is FORE", from)) << err.mid(from).toStdString();
    EXPECT_EQ(err.indexOf("MouseDown", from), -1) << "its own clicks, before 'FORE'\n" << err.mid(from).toStdString();
    from = err.size();
    xdotoolOn(display, {"mousemove", "--sync", QString::number(x + 20), QString::number(y + 12), "click", "1"});
    const QString line = QStringLiteral("event class = Mouse, kind = MouseDown\n");
    ASSERT_TRUE(printed(line, from)) << err.mid(from).toStdString();
    for (int n = 0; n < 10; ++n) { // a second line would come within a second
        host.waitForReadyRead(100);
        err += QString::fromUtf8(host.readAllStandardError());
    }
    EXPECT_EQ(err.indexOf(line, err.indexOf(line, from) + line.size()), -1) << "reported once\n"
                                                                              << err.mid(from).toStdString();
    other.kill();
    other.waitForFinished();
    host.kill();
    host.waitForFinished();
}

// A question nobody answers does not hold the run: --seconds ends it.
TEST_F(DialogsOnScreen, SecondsEndTheRunWhileAQuestionIsUp)
{
    host.start(kHost, studioArguments({"--menu", "Window/Preferences/Load Preferences@0.5", "--seconds", "2"}));
    ASSERT_TRUE(host.waitForFinished(240000)) << "the run did not end at --seconds";
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_FALSE(host.readAllStandardOutput().contains("Preferences loaded: "));
}

// The drawers as the X server shows them, on a 1280 x 1024 screen: each
// window waits for its drawers to be listed, with the bound only stopping a
// run that never shows them. `said` is what the run wrote (and how it ended,
// if it ended of itself), for the message of a failed check.
struct DrawersShown {
    std::map<QString, QRect> seen;
    std::string said;
};

DrawersShown drawersShown(QProcess& host, const QString& display, const QStringList& titles)
{
    DrawersShown out;
    QByteArray said;
    // Waiting on the run also empties its pipes, which would hold it once full.
    for (int tries = 0; tries < 1200 && !host.waitForFinished(100); ++tries) {
        said += host.readAllStandardOutput() + host.readAllStandardError();
        out.seen = windowsOnServer(display);
        bool all = true;
        for (const QString& t : titles) all = all && out.seen.count(t);
        if (all) break;
    }
    if (host.state() == QProcess::NotRunning)
        said += QStringLiteral("\n[velmhost ended of itself, exit code %1]").arg(host.exitCode()).toUtf8();
    host.kill();
    host.waitForFinished();
    said += host.readAllStandardOutput() + host.readAllStandardError();
    out.said = "velmhost said:\n" + said.toStdString();
    return out;
}

// The BS mix window with all four drawers open on a screen too narrow for
// window and drawers side by side: each drawer stays on the screen at the
// width of its contents (the nib's 300, 180 and 170 points, the panel's frame
// on top), none over another, and none over the row of drawer buttons at the
// window's top, so that each can be closed again. (The one opened last hangs
// beside the window; the screen leaves the others no room but over the
// window's edge.)
TEST_F(DialogsOnScreen, BSMixDrawersStayWholeOnTheScreen)
{
    host.start(kHost, studioArguments({"--menu", "Window/BS Mix Waterfall@0.5", "--control",
                                       "WaterfallBS Window/toggleBottom@1", "--control",
                                       "WaterfallBS Window/toggleUpperRight@1.2", "--control",
                                       "WaterfallBS Window/toggleLowerRight@1.4", "--control",
                                       "WaterfallBS Window/toggleLeft@1.6", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    const QStringList drawers{"leftDrawer", "bottomDrawer", "upperRightDrawer", "lowerRightDrawer"};
    const auto [seen, said] = drawersShown(host, server->display(), QStringList{"WaterfallBS Window"} + drawers);
    ASSERT_TRUE(seen.count("WaterfallBS Window")) << said;
    const QRect window = seen.at("WaterfallBS Window");
    const QRect buttons(window.x(), window.y(), 460, 24);
    const std::map<QString, int> contentsWidth{{"leftDrawer", 300}, {"upperRightDrawer", 180}, {"lowerRightDrawer", 170}};
    for (const QString& d : drawers) {
        ASSERT_TRUE(seen.count(d)) << d.toStdString() << "\n" << said;
        const QRect r = seen.at(d);
        const auto where = [&] {
            return QString("%1 at %2,%3 %4x%5, window at %6,%7 %8x%9")
                .arg(d).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height()).toStdString();
        };
        EXPECT_FALSE(r.intersects(buttons)) << where();
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(r)) << where();
        if (contentsWidth.count(d))
            EXPECT_GT(r.width(), contentsWidth.at(d)) << where();
        for (const QString& other : drawers)
            if (other != d && seen.count(other))
                EXPECT_FALSE(r.intersects(seen.at(other))) << where() << " over " << other.toStdString();
    }
    EXPECT_FALSE(seen.at("leftDrawer").intersects(window)) << "the drawer opened last hangs beside its window";
}

// A silent 16-bit mono WAV of a tenth of a second.
bool writeSilentWav(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const quint32 rate = 8000, samples = 800, data = samples * 2;
    QByteArray b;
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF)); };
    const auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)); b.append(char(v >> 8)); };
    b.append("RIFF");
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(data);
    b.append(QByteArray(int(data), '\0'));
    return f.write(b) == b.size();
}

// What a drawer's panel adds around its contents' area across its edge: its
// margins, the handle on its outer edge and a scroll bar.
constexpr int kDrawerFrame = 30;

// A sound window opened from the media browser, its left and bottom drawers
// open: the left one, sized from contents wider than its 400 x 400 maximum,
// keeps within it across the edge and runs along the window's whole height;
// the bottom one, at most 100 high, runs from 50 points in to 700 points
// from the window's right edge (650 long), whatever its maximum says.
TEST_F(DialogsOnScreen, SoundWindowLeftDrawerKeepsItsMaximum)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("sounds"));
    const QString sound = home.path() + "/sounds/tone.wav";
    ASSERT_TRUE(writeSilentWav(sound));
    const QString window = QStringLiteral("tone.wav (1 sounds bank)");
    host.start(kHost, studioArguments({"--menu", "Window/Media Browser@0.5", "--control",
                                       "Media Browser/fsBrowser=" + sound + "@1", "--control",
                                       "Media Browser/setOpenSoundX@1.5", "--control",
                                       window + "/toggleLeftButton@2.5", "--control",
                                       window + "/toggleBottomButton@2.7", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    const QString bottom = QStringLiteral("bottomDrawerContentDrawer");
    const auto [seen, said] = drawersShown(host, server->display(), {window, "leftDrawer", bottom});
    ASSERT_TRUE(seen.count(window)) << said;
    ASSERT_TRUE(seen.count("leftDrawer")) << said;
    ASSERT_TRUE(seen.count(bottom)) << said;
    const QRect w = seen.at(window), left = seen.at("leftDrawer"), below = seen.at(bottom);
    EXPECT_LE(left.width(), 400 + kDrawerFrame);
    EXPECT_EQ(left.height(), w.height());
    EXPECT_FALSE(left.intersects(w));
    EXPECT_LE(below.height(), 100 + kDrawerFrame);
    EXPECT_EQ(below.width(), 650);
    EXPECT_EQ(below.left(), w.left() + 50);
    EXPECT_FALSE(below.intersects(w));
}

// The cubic tunnel's bottom drawer with the shape buttons runs from 50
// points in to 670 points from the window's right edge (620 long), though
// its content size is at most 100 x 100.
TEST_F(DialogsOnScreen, CubicTunnelBottomDrawerRunsAlongItsOffsets)
{
    host.start(kHost, studioArguments({"--menu", "Window/Cubic Tunnel@0.5", "--control",
                                       "Cubic Tunnel/bottomDrawerButton@1.5", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    const auto [seen, said] = drawersShown(host, server->display(), {"Cubic Tunnel", "bottomDrawer"});
    ASSERT_TRUE(seen.count("Cubic Tunnel")) << said;
    ASSERT_TRUE(seen.count("bottomDrawer")) << said;
    const QRect w = seen.at("Cubic Tunnel"), below = seen.at("bottomDrawer");
    EXPECT_EQ(below.width(), 620);
    EXPECT_EQ(below.left(), w.left() + 50);
    EXPECT_LE(below.height(), 100 + kDrawerFrame);
    EXPECT_FALSE(below.intersects(w));
}

// The first window beside a device folder full of names that are no
// devices (plain files, links to the controlling terminal and the console,
// a loop, a link to nothing) and one simulated wireless unit: the unit is
// opened, no such name is, and the window with its status line stays on a
// 1280x1024 screen, read from the server.
TEST(DeviceFolderOnScreen, PassedOverNamesKeepTheFirstWindowOnTheScreen)
{
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xwininfo";
    const struct {
        int files;
        bool links;
    } cases[] = {{0, false}, {20, true}, {1000, true}};
    const QString composition = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/analyzer.json");
    const QString title = QStringLiteral("velmhost \u2014 analyzer.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files" + (c.links ? " and links" : ""));
        XServer server(1280, 1024);
        ASSERT_FALSE(server.display().isEmpty());
        QTemporaryDir home;
        QProcess host;
        prepareHost(host, server.display(), home);
        const std::string dir = (home.path() + "/devices").toStdString();
        for (int i = 0; i < c.files; ++i)
            ASSERT_TRUE(velmtest::putPlainFile(dir, "cu.usbserial-" + std::to_string(i)));
        if (c.links) {
            ASSERT_TRUE(velmtest::putLink(dir, "cu.USA19tty", "/dev/tty"));
            ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-console", "/dev/console"));
            ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-loop", "cu.usbserial-loop"));
            ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-gone"));
        }
        velmtest::Eegsim sim({"--kind", "0", "--dir", dir, "--name", "Wendr-sim"});
        ASSERT_FALSE(sim.ttyPath.empty()) << "eegsim named no terminal";
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(kHost, {composition, QStringLiteral("--plugins"), QStringLiteral(VELM4_BINARY_DIR "/plugins"),
                           QStringLiteral("--seconds"), QStringLiteral("600")});
        ASSERT_TRUE(host.waitForStarted());
        // Waits for the device and the window, not for a time: the bound, in
        // time (the run's output may wake a wait at any pace), only stops a
        // run that never shows them within the test's own limit.
        QByteArray said;
        std::map<QString, QRect> seen;
        for (QDeadlineTimer bound(std::chrono::seconds(90)); !bound.hasExpired();) {
            if (host.waitForFinished(100))
                break;
            said += host.readAllStandardOutput();
            seen = windowsOnServer(server.display());
            if (said.contains("Device Wendr-sim connected") && seen.count(title)) break;
        }
        host.kill();
        host.waitForFinished();
        said += host.readAllStandardOutput();
        EXPECT_TRUE(said.contains("Device Wendr-sim connected"));
        std::string titles;
        for (const auto& [t, r] : seen) titles += " \"" + t.toStdString() + "\"";
        ASSERT_TRUE(seen.count(title)) << "windows on the server:" << titles << "; the run said: " << said.right(2000).toStdString();
        const QRect w = seen.at(title);
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(w))
            << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
        // The listing names each port it found: the unit alone.
        for (const QByteArray& line : said.split('\n'))
            if (line.startsWith("out : "))
                EXPECT_TRUE(line.endsWith("/cu.Wendr-sim")) << line.toStdString() << " was listed";
    }
}

}  // namespace
