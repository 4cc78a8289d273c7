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
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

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
                                      "--menu", "Test/Counters/Add One"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLog = \"A=10@0,Add One@1,A=7@30,L/R@30,Add One@30\"\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputSum = 9\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("p.outputLabel = \"a@b Bonjour\"\n")) << r.out.toStdString();
}

TEST_P(Velmhost, ListsMenuItemsByPath)
{
    const HostRun r = run(QStringList{kFixtures + "menus.json", "--list-menus"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "Test/Open Window\nTest/Counters/Add One\nTest/Counters/L/R\n");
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
        {{kFixtures + "menus.json", "--list-menus"}, "Test/Open Window\n",
         "Test/Open Window\nTest/Counters/Add One\nTest/Counters/L/R\n"},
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
    // Two windows of one title; the host's own window is not among them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"Test Window 2.png", "Test Window.png"}));
    for (const QString& path : {folder + "/Test Window.png", folder + "/Test Window 2.png", one}) {
        const QImage shot(path);
        ASSERT_EQ(shot.size(), QSize(200, 100)) << path.toStdString();
        EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(255, 0, 0)) << path.toStdString();
        EXPECT_EQ(QColor(shot.pixel(150, 50)), QColor(0, 255, 0)) << path.toStdString();
    }

    const HostRun missing = run(QStringList{kFixtures + "menus.json", "--frames", "2", "--window-snapshot",
                                            "Nothing=" + dir.filePath("x.png"), "--menu", "Test/Open Window@9"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("no shown window is titled \"Nothing\" (shown: none)")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("--menu Test/Open Window@9: the run ended before its time")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

INSTANTIATE_TEST_SUITE_P(Modes, Velmhost, ::testing::Values(Mode::Window, Mode::Offscreen, Mode::NoDisplay),
                         [](const auto& info) {
                             return info.param == Mode::Window      ? "window"
                                    : info.param == Mode::Offscreen ? "offscreen"
                                                                    : "nodisplay";
                         });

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

// File > Quit ends the run at once, whatever patch windows are open, and
// the end goes through the normal finish (outputs printed, composition saved).
TEST(VelmhostQuit, QuitEndsTheRunWithPatchWindowsOpen)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    const HostRun r = velmhost({kFixtures + "menus.json", "--seconds", "30", "--print-outputs", "--save", saved,
                                "--menu", "Test/Open Window", "--menu", "File/Quit@0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 30 s would be 1800 frames; the quit comes after about 30.
    const qsizetype at = r.out.indexOf("p.outputExecutions = ");
    ASSERT_GE(at, 0) << r.out.toStdString();
    const int executions = r.out.mid(at + 21).section('\n', 0, 0).toInt();
    EXPECT_GT(executions, 20);
    EXPECT_LT(executions, 600);
    EXPECT_TRUE(QFile::exists(saved));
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
