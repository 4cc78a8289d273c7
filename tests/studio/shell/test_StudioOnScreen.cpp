// velmstudio in velmhost on a private virtual screen. The screen layouts as
// the X server shows them: the layout is chosen from the Window menu on a
// screen of its size, and the five windows' frames are read from the server
// with xwininfo (the layouts count from the bottom-left corner, y up; the
// server from the top-left, y down). And modal dialogs: the run goes on
// while one is up, and --control answers it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../../support/HostPaths.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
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
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + "/run");
    QDir(home.path()).mkpath(QStringLiteral("run"));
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
// run that never shows them.
std::map<QString, QRect> drawersShown(QProcess& host, const QString& display, const QStringList& titles)
{
    std::map<QString, QRect> seen;
    for (int tries = 0; tries < 1200 && host.state() == QProcess::Running; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = windowsOnServer(display);
        bool all = true;
        for (const QString& t : titles) all = all && seen.count(t);
        if (all) break;
    }
    host.kill();
    host.waitForFinished();
    return seen;
}

// The BS mix window with all four drawers open on a screen too narrow for
// window and drawers side by side: no drawer lies over the window (the
// "Display" button at its left included), and each stays on the screen.
TEST_F(DialogsOnScreen, BSMixDrawersLeaveTheWindowUncovered)
{
    host.start(kHost, studioArguments({"--menu", "Window/BS Mix Waterfall@0.5", "--control",
                                       "WaterfallBS Window/toggleBottom@1", "--control",
                                       "WaterfallBS Window/toggleUpperRight@1.2", "--control",
                                       "WaterfallBS Window/toggleLowerRight@1.4", "--control",
                                       "WaterfallBS Window/toggleLeft@1.6", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    const QStringList drawers{"leftDrawer", "bottomDrawer", "upperRightDrawer", "lowerRightDrawer"};
    const auto seen = drawersShown(host, server->display(), QStringList{"WaterfallBS Window"} + drawers);
    ASSERT_TRUE(seen.count("WaterfallBS Window"));
    const QRect window = seen.at("WaterfallBS Window");
    for (const QString& d : drawers) {
        ASSERT_TRUE(seen.count(d)) << d.toStdString();
        const QRect r = seen.at(d);
        EXPECT_FALSE(r.intersects(window)) << d.toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
                                           << "x" << r.height() << " over the window at " << window.x() << ","
                                           << window.y() << " " << window.width() << "x" << window.height();
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(r)) << d.toStdString();
    }
}

// The sound window's left drawer, sized from its contents, keeps within its
// 400 x 400 maximum.
TEST_F(DialogsOnScreen, SoundWindowLeftDrawerKeepsItsMaximum)
{
    host.start(kHost, studioArguments({"--menu", "Window/Phone Link@0.5", "--control",
                                       "Phone Link/toggleLeftDrawerButton@1", "--seconds", "600"}));
    ASSERT_TRUE(host.waitForStarted());
    const auto seen = drawersShown(host, server->display(), {"Phone Link", "leftDrawer"});
    ASSERT_TRUE(seen.count("leftDrawer"));
    const QRect r = seen.at("leftDrawer");
    EXPECT_LE(r.width(), 400);
    EXPECT_LE(r.height(), 400);
    EXPECT_FALSE(r.intersects(seen.at("Phone Link")));
}

}  // namespace
