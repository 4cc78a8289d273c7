// velmhost as a program: bundles from a folder, a composition file, headless
// options, timed inputs and menu items, snapshots of the view and of windows,
// and errors.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

#include <sys/stat.h>

namespace {

const QString kHost = QStringLiteral(VELM4_BINARY_DIR "/bin/velmhost");
const QString kPlugins = QStringLiteral(VELM4_BINARY_DIR "/test-plugins");
const QString kFixtures = QStringLiteral(VELM4_FIXTURES "/host/");

struct HostRun {
    int exitCode = -1;
    QString out, err;
};

HostRun velmhost(const QStringList& args, bool withoutDisplay = false)
{
    QProcess p;
    if (withoutDisplay) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
    }
    p.start(kHost, QStringList{"--plugins", kPlugins} + args);
    HostRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Window, offscreen and display-less runs must give the same results.
enum class Mode { Window, Offscreen, NoDisplay };

class Velmhost : public ::testing::TestWithParam<Mode> {
protected:
    QStringList mode() const { return GetParam() == Mode::Offscreen ? QStringList{"--no-window"} : QStringList{}; }
    HostRun run(const QStringList& args) const { return velmhost(mode() + args, GetParam() == Mode::NoDisplay); }
};

TEST_P(Velmhost, RunsCompositionAndPrintsOutputsInOrder)
{
    QTemporaryDir devices;
    const HostRun r = run(QStringList{kFixtures + "basic.json", "--frames", "60", "--print-outputs",
                                                "--set", "p.inputA=10", "--set", "p.inputColor=0,0.5,1",
                                                "--device-dir", devices.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString expected = QStringLiteral(
                                 "p.outputSum = 14.5\n"
                                 "p.outputExecutions = 30\n"
                                 "p.outputChanged = \"inputUpdate\"\n"
                                 "p.outputLabel = \"hello from file\"\n"
                                 "p.outputUpdate = true\n"
                                 "p.outputColor = rgba(0, 0.5, 1, 1)\n"
                                 "p.outputImage = image 64x32\n"
                                 "p.outputDeviceDir = \"%1\"\n"
                                 "p.outputLog = \"A=10@0\"\n"
                                 "q.outputExecutions = 60\n"
                                 "q.outputImageSize = \"64x32\"\n")
                                 .arg(devices.path());
    EXPECT_EQ(r.out.toStdString(), expected.toStdString());
}

TEST_P(Velmhost, SnapshotShowsImageOutput)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.png");
    const HostRun r = run(QStringList{kFixtures + "image.json", "--frames", "3", "--size", "128x64",
                                                "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(128, 64));
    // The 64x32 image fills the view: red left half, cyan right half.
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(60, 50)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(70, 10)), QColor(0, 255, 255));
    EXPECT_EQ(QColor(shot.pixel(127, 63)), QColor(0, 255, 255));
}

// A composition's "size" is the view's, as --size gives it; --size wins.
TEST_P(Velmhost, CompositionSizeIsTheViewsUnlessSizeIsGiven)
{
    QTemporaryDir dir;
    QFile fixture(kFixtures + "image.json");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(fixture.readAll()).object();
    root["size"] = QJsonArray{96, 48};
    const QString composition = dir.filePath("sized.json");
    QFile f(composition);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(root).toJson());
    f.close();
    const struct {
        QStringList args;
        QSize expected;
    } cases[] = {{{}, {96, 48}}, {{"--size", "50x40"}, {50, 40}}};
    for (const auto& c : cases) {
        const QString png = dir.filePath("shot.png");
        const HostRun r = run(QStringList{composition, "--frames", "3", "--snapshot", png} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QImage(png).size(), c.expected) << c.args.join(' ').toStdString();
    }
}

// "showArea" keeps the shown images to a part of the view: the rest is left
// to the patches that draw into it.
TEST_P(Velmhost, ShownImagesStayInTheShowArea)
{
    QTemporaryDir dir;
    const QString composition = dir.filePath("area.json"), png = dir.filePath("shot.png");
    QFile f(composition);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"patches": [{"id": "p", "bundle": "velmtestproc",
                              "inputs": {"inputMode": 1, "inputWidth": 64, "inputHeight": 32}}],
                "show": ["p.outputImage"], "showArea": [0.5, 0, 0.5, 1]})");
    f.close();
    const HostRun r = run(QStringList{composition, "--frames", "3", "--size", "128x64", "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(128, 64));
    // The right half, 64x64, holds the 64x32 image in its middle.
    EXPECT_EQ(QColor(shot.pixel(10, 32)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(60, 32)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(80, 10)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(70, 32)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(120, 32)), QColor(0, 255, 255));
}

TEST_P(Velmhost, ImageOutputTexturesConsumerInput)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.png");
    const HostRun r = run(QStringList{kFixtures + "textured.json", "--frames", "2", "--size", "100x100",
                                                "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(25, 50)), QColor(0, 0, 0));      // no quad there
    EXPECT_EQ(QColor(shot.pixel(75, 50)), QColor(255, 255, 0));  // the yellow image on the quad
}

TEST_P(Velmhost, BundlesDrawGlutTextInHostContext)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.png");
    const HostRun r = run(QStringList{kFixtures + "textured.json", "--frames", "2", "--size", "100x100", "--set",
                                      "q.inputText=HELLO", "--set", "q.inputX=2", "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    int white = 0;  // the text is the only thing drawn (the quad is off-screen)
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) white += QColor(shot.pixel(x, y)) == QColor(255, 255, 255);
    EXPECT_GT(white, 20);
}

TEST_P(Velmhost, TimedInputsAndMenuItemsRunAtTheirFramesInOrder)
{
    // The test patch logs "A=value@frame" when inputA changed and each menu
    // item at the frame of the execution after it; it executes every frame.
    const HostRun r = run(QStringList{kFixtures + "menus.json", "--frames", "40", "--print-outputs",
                                      "--set", "p.inputA=10", "--set", "p.inputA=7@0.5",
                                      "--set", "p.inputLabel=a@b",
                                      "--menu", "Test/Counters/L/R@0.5", "--menu", "Test/Counters/Add One@0.5",
                                      "--menu", "Test/Counters/Add One", "--print-action-times"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLog = \"A=10@0,Add One@1,A=7@30,L/R@30,Add One@30\"\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputSum = 9\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLabel = \"a@b Bonjour\"\n")) << r.out.toStdString();
    // Each timed action says when it acted, in the order it did: at its time,
    // and by the wall clock since the first frame, not before that time's frame.
    const QRegularExpression said(R"(velmhost: at (\d+\.\d{3}) s \((\d+\.\d{3}) s of wall time since the first frame began\): (.*)\n)");
    QStringList acted;
    for (auto m = said.globalMatch(r.out); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        const double at = one.captured(1).toDouble(), wall = one.captured(2).toDouble();
        acted << one.captured(1) + " " + one.captured(3);
        EXPECT_GE(wall, at - 1.0 / 60) << one.captured(0).toStdString();
    }
    EXPECT_EQ(acted.join(" | ").toStdString(), "0.000 --menu Test/Counters/Add One | 0.500 --set p.inputA=7@0.5 | "
                                                "0.500 --menu Test/Counters/L/R@0.5 | "
                                                "0.500 --menu Test/Counters/Add One@0.5");
}

TEST_P(Velmhost, ListsMenuItemsByPath)
{
    const HostRun r = run(QStringList{kFixtures + "menus.json", "--list-menus"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // velmhost's own File menu first, as in the menu bar.
    EXPECT_EQ(r.out.toStdString(), "File/Save Composition As\u2026\nFile/Quit\nTest/Open Window\nTest/Out of Reach\n"
                                   "Test/Counters/Add One\nTest/Counters/L/R\n");
}

// What was asked for alone in a file; standard output keeps the patches' log.
TEST_P(Velmhost, PrintToWritesTheListOrTheOutputsIntoAFile)
{
    QTemporaryDir dir;
    const struct {
        QStringList args;
        const char* first;     // what the file begins with
        const char* expected;  // and holds
    } cases[] = {
        {{kFixtures + "menus.json", "--list-menus"}, "File/Save Composition As",
         "File/Quit\nTest/Open Window\nTest/Out of Reach\nTest/Counters/Add One\nTest/Counters/L/R\n"},
        {{kFixtures + "menus.json", "--frames", "3", "--print-outputs"}, "p.outputSum = ", "p.outputExecutions = 3\n"},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath("printed.txt");
        const HostRun r = run(c.args + QStringList{"--print-to", file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.args.join(' ').toStdString();
        const QString printed = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(printed.startsWith(QString::fromUtf8(c.first))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.expected))) << printed.toStdString();
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(c.expected))) << r.out.toStdString();
    }
}

TEST_P(Velmhost, WindowSnapshotsShowPatchWindowsWithTheirGLViews)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("windows"), one = dir.filePath("one.png");
    const HostRun r = run(QStringList{kFixtures + "menus.json", "--frames", "5", "--menu", "Test/Open Window",
                                      "--menu", "Test/Open Window@0.05", "--window-snapshots", folder,
                                      "--window-snapshot", "Test Window=" + one});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two windows of one title, and velmhost's own where it shows one.
    QStringList expected{"Test Window 2.png", "Test Window.png"};
    if (GetParam() != Mode::Offscreen) expected << QStringLiteral("velmhost \u2014 menus.json.png");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(r.err.contains("velmhost's own window is not among them (--no-window"), GetParam() == Mode::Offscreen)
        << r.err.toStdString();
    for (const QString& path : {folder + "/Test Window.png", folder + "/Test Window 2.png", one}) {
        const QImage shot(path);
        ASSERT_EQ(shot.size(), QSize(200, 100)) << path.toStdString();
        EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(255, 0, 0)) << path.toStdString();
        EXPECT_EQ(QColor(shot.pixel(150, 50)), QColor(0, 255, 0)) << path.toStdString();
    }

    const HostRun missing = run(QStringList{kFixtures + "menus.json", "--frames", "2", "--window-snapshot",
                                            "Nothing=" + dir.filePath("x.png")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("no shown window is titled \"Nothing\" (shown: ")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

// The first window: velmhost's own, with the view's frame in its place, is
// written with the patches' windows; a run that shows none says so.
TEST_P(Velmhost, WindowSnapshotsWriteVelmhostsOwnWindowWithItsView)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("windows");
    const HostRun r = run(QStringList{kFixtures + "image.json", "--frames", "5", "--window-snapshots", folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = QDir(folder).entryList(QDir::Files);
    if (GetParam() == Mode::Offscreen) {
        EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
        EXPECT_TRUE(r.err.contains("--window-snapshots " + folder + ": no window is shown, none was written "
                                   "(--no-window shows no window of velmhost's own"))
            << r.err.toStdString();
        return;
    }
    ASSERT_EQ(written, QStringList{QStringLiteral("velmhost \u2014 image.json.png")});
    const QImage shot(folder + "/" + written.first());
    ASSERT_GT(shot.width(), 640);
    // The view shows the 64x32 image: a red left half and a cyan right half,
    // each scaled to many pixels; the port panel beside it has neither.
    int red = 0, cyan = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            red += c == QColor(255, 0, 0);
            cyan += c == QColor(0, 255, 255);
        }
    EXPECT_GT(red, 20000);
    EXPECT_GT(cyan, 20000);
}

INSTANTIATE_TEST_SUITE_P(Modes, Velmhost, ::testing::Values(Mode::Window, Mode::Offscreen, Mode::NoDisplay),
                         [](const auto& info) {
                             return info.param == Mode::Window      ? "window"
                                    : info.param == Mode::Offscreen ? "offscreen"
                                                                    : "nodisplay";
                         });

// Composition time follows the wall clock: frame n begins n / 60 s after the
// first. Never ahead of it by more than a frame (a program held up falls
// behind for a while, never ahead), and a run of several seconds on an idle
// program stays within a frame of it: of five actions late in the run, one
// at least acts within a frame of its time.
TEST(VelmhostClock, CompositionTimeFollowsTheWallClock)
{
    QStringList args{"--no-window", kFixtures + "menus.json", "--seconds", "3", "--print-action-times"};
    for (const char* at : {"2.0", "2.2", "2.4", "2.6", "2.8"})
        args << "--set" << QStringLiteral("p.inputA=1@%1").arg(QLatin1String(at));
    const HostRun r = velmhost(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QRegularExpression said(R"(velmhost: at (\d+\.\d{3}) s \((\d+\.\d{3}) s of wall time since the first frame began\))");
    int acted = 0;
    double nearest = 1e9;
    for (auto m = said.globalMatch(r.out); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        const double at = one.captured(1).toDouble(), wall = one.captured(2).toDouble();
        ++acted;
        EXPECT_GE(wall, at - 1.0 / 60) << one.captured(0).toStdString();
        nearest = std::min(nearest, std::abs(wall - at));
    }
    EXPECT_EQ(acted, 5) << r.out.toStdString();
    EXPECT_LE(nearest, 1.0 / 60) << r.out.toStdString();
}

TEST(VelmhostErrors, ReportsBadCompositionsClearly)
{
    QTemporaryDir dir;
    struct Case {
        const char* json;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {R"({"patches":[{"id":"a","bundle":"velmnothing"}]})", {}, "no bundle \"velmnothing\""},
        {"{\n \"patches\": [\n  {\"id\": \"a\",, }\n ]\n}", {}, "line 3, column 15"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"},{"id":"b","bundle":"velmtestproc"}],
             "connections":[{"from":"a.outputSum","to":"b.inputC"}]})",
         {}, "patch \"b\" (velmtestproc) has no input port \"inputC\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--set", "a.inputNope=1"},
         "no input port \"inputNope\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--set", "a.inputA=x"}, "not a number"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--set", "a.inputQ=1@2"},
         "no input port \"inputQ\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--set", "a.inputA=7@-1"},
         "a.inputA=7@-1: the time after '@' must be 0..1000000 seconds"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--menu", "Test/Nope@2"},
         "--menu Test/Nope: no such menu item"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--menu", "Test/Counters"},
         "--menu Test/Counters: no such menu item"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--window-snapshot", "a.png"},
         "--window-snapshot needs TITLE=FILE"},
        // Found out when its time comes, and still an error.
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--control", "Nothing/okButton", "--frames", "5"},
         "--control Nothing/okButton: no shown window \"Nothing\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}],"showArea":[0.5,0,0.6,1]})", {},
         "\"showArea\" must be [left, top, width, height]"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}],"size":[640,0]})", {},
         "\"size\" must be [width, height] of the view in pixels, each 1..8192"},
        // The only frame of the run ends it before anything timed can act.
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}]})", {"--menu", "Test/Counters/Add One"},
         "--menu Test/Counters/Add One: a run of 1 frame ends before anything acts (what is timed acts after a "
         "frame, before the next one): give --frames 2 or more (or --seconds 0.04)"},
        {nullptr, {}, "cannot read"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("c%1.json").arg(n++));
        if (c.json) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.json);
        }
        const HostRun r = velmhost(QStringList({"--no-window", path, "--frames", "1"}) + c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Only a regular file of a composition's size is read: a pipe would hold
// the run before it starts and a device would be read without end.
TEST(VelmhostErrors, RefusesCompositionsThatAreNoFileOrTooLarge)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.json");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath("large.json");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 * 1024 * 1024 + 1, ' '));
    }
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {fifo, "fifo.json: is no regular file (a pipe, device or socket), not a composition file"},
        {"/dev/zero", "/dev/zero: is no regular file"},
        {dir.path(), "is a folder, not a composition file"},
        {large, "large.json: too large for a composition (at most 4 MiB)"},
    };
    for (const auto& c : cases) {
        const HostRun r = velmhost({"--no-window", c.path, "--frames", "3"});
        EXPECT_EQ(r.exitCode, 2) << c.path.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.message << "\nin: " << r.err.toStdString();
    }
}

// A --control or --menu that cannot do what it says fails the run (exit code
// 2) with the reason: found at the start where it can be, else when its time
// comes or at the end.
TEST(VelmhostErrors, ControlsAndMenusThatCannotDoWhatTheySayFail)
{
    const QStringList open{"--menu", "Test/Open Window"};
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {open + QStringList{"--control", "Test Window/box=7@0.2"},
         "--control Test Window/box=7: \"Test Window/box\" is a check box: give Test Window/box=1 or Test Window/box=0, not =7"},
        {open + QStringList{"--control", "Test Window/press=1@0.2"}, "\"Test Window/press\" is a button"},
        {open + QStringList{"--control", "Test Window/pres@0.2"},
         "--control Test Window/pres: no control \"pres\" in \"Test Window\": its controls are box, press\n"},
        {open + QStringList{"--control", "Test Window/press=drag:1,2@0.2"},
         "\"drag:1,2\" is no drag: give Test Window/press=drag:X1,Y1,X2,Y2"},
        {open + QStringList{"--control", "Test Window/press=key:Ctrl+Nokey@0.2"}, "are no keys"},
        {open + QStringList{"--control", "Test Window/press@abc"},
         "--control Test Window/press@abc: \"abc\" after '@' is no time"},
        {{"--menu", "Test/Open Window@abc"}, "--menu Test/Open Window@abc: \"abc\" after '@' is no time"},
        {open + QStringList{"--control", "Test Window/press@9"},
         "--control Test Window/press@9: at 9 s the run has ended: its 60 frames last 1 s and the last time "
         "anything acts is 0.9833 s, before the last frame: give an earlier time, or --frames 541 or more "
         "(or --seconds 9.02)"},
        {{"--menu", "Test/Counters/Add One@9"}, "--menu Test/Counters/Add One@9: at 9 s the run has ended"},
        {{"--set", "p.inputA=1@1"}, "--set p.inputA=1@1: at 1 s the run has ended"},
        {{"--menu", "Test/Out of Reach@0.2"}, "--menu Test/Out of Reach: the item is disabled"},
        // Ended early by File/Quit, before the later item's time.
        {{"--menu", "File/Quit@0.2", "--menu", "Test/Counters/Add One@0.6"},
         "--menu Test/Counters/Add One@0.6: the run ended before its time"},
        {open + QStringList{"--resize", "Test Window=300@0.2"},
         "--resize Test Window=300: \"300\" is no size: give Test Window=WxH, each 1..8192 pixels"},
        {open + QStringList{"--resize", "Test Window=0x100"}, "\"0x100\" is no size"},
        {open + QStringList{"--resize", "Test Window=300x9000"}, "\"300x9000\" is no size"},
        {open + QStringList{"--resize", "Test Window=3.5x100"}, "\"3.5x100\" is no size"},
        {open + QStringList{"--resize", "Test Window"}, "--resize Test Window: give TITLE=WxH"},
        {open + QStringList{"--resize", "Test Window=300x200@x"}, "\"x\" after '@' is no time"},
        {open + QStringList{"--resize", "Test Window=300x200@9"}, "at 9 s the run has ended"},
        {open + QStringList{"--resize", "Test Windo=300x200@0.2"},
         "--resize Test Windo=300x200: no shown window \"Test Windo\": the shown windows are \"Test Window\"\n"},
        {{"--resize", "Test Window=300x200@0.2"}, "no shown window \"Test Window\": no window is shown"},
    };
    for (const auto& c : cases) {
        const HostRun r = velmhost(QStringList{"--no-window", kFixtures + "menus.json", "--seconds", "1"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.message << "\nin: " << r.err.toStdString();
    }
}

// What they should: a check box clicked to a state, a button clicked, by its
// name and by a drag across it (pressed and released on it), File/Quit
// without a window of velmhost's own, and a value holding '@' given a time.
TEST(VelmhostControls, PatchWindowControlsAreOperatedAsByHand)
{
    const HostRun r = velmhost({"--no-window", kFixtures + "menus.json", "--seconds", "3", "--print-outputs",
                                "--menu", "Test/Open Window", "--control", "Test Window/box=1@0.2",
                                "--control", "Test Window/press@0.3", "--control", "Test Window/press=drag:10,8,14,12@0.5",
                                "--set", "p.inputLabel=a@b@0.1", "--menu", "File/Quit@1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("p.outputLog = \"A=1@0,Pressed@\\d+,Pressed@\\d+\"\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLabel = \"a@b Bonjour\"\n")) << r.out.toStdString();
}

// A drag spans frames: an action timed during it waits for its release,
// whatever the machine's load (here the click the release makes comes
// before the menu item due a frame after the press).
TEST(VelmhostControls, ADragIsDoneBeforeTheNextActionRuns)
{
    const HostRun r = velmhost({"--no-window", kFixtures + "menus.json", "--seconds", "3", "--print-outputs",
                                "--menu", "Test/Open Window", "--control", "Test Window/press=drag:10,8,14,12@0.5",
                                "--menu", "Test/Counters/Add One@0.52"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("p.outputLog = \"A=1@0,Pressed@\\d+,Add One@\\d+\"\n")))
        << r.out.toStdString();
}

// --resize: the window takes the size asked for, or its least size when that
// is less, and the run says which; the window's picture is of that size.
TEST(VelmhostControls, ResizeGivesTheSizeAskedForOrTheLeastSize)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("window.png");
    const struct {
        const char* size;
        QSize shown;
        const char* said;
    } cases[] = {
        {"333x171", {333, 171}, "\"Test Window\" is 333x171\n"},
        {"1x1", {120, 60}, "\"Test Window\" is 120x60 (its least size is 120x60)\n"},
        {"90x150", {120, 150}, "\"Test Window\" is 120x150 (its least size is 120x60)\n"},
    };
    for (const auto& c : cases) {
        const QString resize = QStringLiteral("Test Window=%1").arg(c.size);
        const HostRun r = velmhost({"--no-window", kFixtures + "menus.json", "--seconds", "1", "--menu",
                                    "Test/Open Window", "--resize", resize + "@0.3", "--window-snapshot",
                                    "Test Window=" + shot});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("velmhost: --resize " + resize + ": " + c.said)) << r.out.toStdString();
        EXPECT_EQ(QImage(shot).size(), c.shown) << c.size;
    }
}

// File > Quit ends the run at once, whatever patch windows are open, and
// the end goes through the normal finish (outputs printed, composition saved).
TEST(VelmhostQuit, QuitEndsTheRunWithPatchWindowsOpen)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    const HostRun r = velmhost({kFixtures + "menus.json", "--seconds", "30", "--print-outputs", "--save", saved,
                                "--menu", "Test/Open Window", "--menu", "File/Quit@0.5", "--print-action-times"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 30 s would be 1800 frames; the quit comes at 0.5 s, after about 30 (fewer
    // on a loaded machine, where frames that come late are left out).
    EXPECT_TRUE(r.out.contains("velmhost: at 0.500 s (")) << r.out.toStdString();
    const qsizetype at = r.out.indexOf("p.outputExecutions = ");
    ASSERT_GE(at, 0) << r.out.toStdString();
    const int executions = r.out.mid(at + 21).section('\n', 0, 0).toInt();
    EXPECT_GT(executions, 0);
    EXPECT_LT(executions, 600);
    EXPECT_TRUE(QFile::exists(saved));
}

// Without XDG_RUNTIME_DIR velmhost gives Qt a private runtime folder of its
// own, so Qt neither warns on every run nor makes a shared one.
TEST(VelmhostQuiet, NoRuntimeFolderWarningWithoutXdgRuntimeDir)
{
    for (const QStringList& args : {QStringList{"--help"}, QStringList{kFixtures + "menus.json", "--list-menus"}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        p.setProcessEnvironment(env);
        p.start(kHost, QStringList{"--plugins", kPlugins} + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
    }
}

// That private runtime folder (TMPDIR/velm4-XXXXXX) goes however the run
// ends, with what the session bus started for its private display wrote
// into it: at its end, at a failure, on SIGTERM or SIGINT.
TEST(VelmhostQuiet, LeavesNoRuntimeFolderHoweverTheRunEnds)
{
    // A --control that fails halfway says so at once: the run is under way.
    const QStringList underWay{"--control", "Test Window/none@0.3"};
    const struct {
        const char* name;
        QStringList args;
        int signal;  // sent once the run is under way; 0: it ends by itself
        int exitCode;
    } cases[] = {
        {"its end", {"--seconds", "1"}, 0, 0},
        {"a failed control", QStringList{"--seconds", "1", "--menu", "Test/Open Window"} + underWay, 0, 2},
        {"a refused option", {"--seconds", "1", "--size", "0x0"}, 0, 2},
        {"SIGTERM", QStringList{"--seconds", "60"} + underWay, SIGTERM, SIGTERM},
        {"SIGINT", QStringList{"--seconds", "60"} + underWay, SIGINT, SIGINT},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A newcomer's shell outside a desktop session: no display, no bus.
        for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("TMPDIR", tmp.path());
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardError);
        p.start(kHost, QStringList{"--plugins", kPlugins, kFixtures + "menus.json"} + c.args);
        ASSERT_TRUE(p.waitForStarted()) << c.name;
        if (c.signal) {
            QString err;
            const QString said = "--control " + underWay[1].section('@', 0, 0);
            while (!err.contains(said) && p.waitForReadyRead(60000)) err += QString::fromUtf8(p.readAllStandardError());
            ASSERT_TRUE(err.contains(said)) << c.name << ": " << err.toStdString();
            ::kill(pid_t(p.processId()), c.signal);
        }
        ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
        EXPECT_EQ(p.exitStatus(), c.signal ? QProcess::CrashExit : QProcess::NormalExit) << c.name;
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.name << ": " << p.readAllStandardError().toStdString();
        const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << "after " << c.name << ": " << left.join(' ').toStdString();
    }
}

// A runtime folder given that Qt refuses (open to others, or another
// user's, as after su) is replaced as a missing one is: no warning on every
// run, and nothing of the run left behind, in the temporary folder or in
// the folder given.
TEST(VelmhostQuiet, ARuntimeFolderQtRefusesIsReplacedAsAMissingOneIs)
{
    const struct {
        const char* name;
        mode_t mode;
        bool otherUser; // owned by nobody: root alone can make it so
    } cases[] = {
        {"open to others", 0755, false},
        {"another user's", 0700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && ::geteuid() != 0)
            continue;
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        const QString given = top.filePath("run"), tmp = top.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(given) && QDir().mkpath(tmp));
        ASSERT_EQ(::chmod(given.toLocal8Bit().constData(), c.mode), 0);
        if (c.otherUser) {
            ASSERT_EQ(::chown(given.toLocal8Bit().constData(), 65534, 65534), 0);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", given);
        env.insert("TMPDIR", tmp);
        p.setProcessEnvironment(env);
        p.start(kHost, QStringList{"--plugins", kPlugins, kFixtures + "menus.json", "--seconds", "1"});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(err.contains("runtime directory")) << err.toStdString();
        const auto leftIn = [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        EXPECT_TRUE(leftIn(tmp).isEmpty()) << leftIn(tmp).join(' ').toStdString();
        EXPECT_TRUE(leftIn(given).isEmpty()) << leftIn(given).join(' ').toStdString();
    }
}

// With no display and no run without a window asked for, nobody would see
// the window: velmhost says so and how to run instead, and fails.
TEST(VelmhostNoDisplay, SaysHowToRunWithoutOneAndFails)
{
    const HostRun r = velmhost({kFixtures + "basic.json"}, true);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    for (const char* said : {"no display found", "xvfb-run", "--window-snapshots", "--no-window"})
        EXPECT_TRUE(r.err.contains(said)) << said << " in: " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

TEST(VelmhostKeys, SavedCompositionKeepsKeysAndInputs)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    HostRun r = velmhost({"--no-window", kFixtures + "basic.json", "--frames", "2", "--set", "p.inputB=-1", "--save", saved});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject p = root["patches"].toArray()[0].toObject();
    EXPECT_EQ(p["keys"].toObject()["text"].toString(), "from file");
    EXPECT_EQ(p["inputs"].toObject()["inputB"].toDouble(), -1.0);
    EXPECT_EQ(p["inputs"].toObject()["inputMode"].toDouble(), 1.0);
    EXPECT_FALSE(root["patches"].toArray()[1].toObject()["inputs"].toObject().contains("inputImage"));
    EXPECT_EQ(root["connections"], QJsonArray({QJsonObject{{"from", "p.outputImage"}, {"to", "q.inputImage"}}}));

    r = velmhost({"--no-window", saved, "--frames", "1", "--print-outputs"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputSum = 2\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLabel = \"hello from file\"\n")) << r.out.toStdString();
}

}  // namespace
