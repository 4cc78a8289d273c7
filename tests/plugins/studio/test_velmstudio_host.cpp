// velmstudio in velmhost on a simulated device: host/compositions/studio.json
// with the device's 10 Hz on CH1 shows Alpha as the largest band of source 0,
// a peak near 10 Hz and a sample count that advances with the device; a
// charged device records on; --save-document saves the Brain Note drawn in;
// a video recording saves itself as a dated Brain Note when it ends.
#include "../../support/HostPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

namespace {

using velmtest::kBin;
using velmtest::kComposition;
using velmtest::kStudio;

const char* const kBands[9] = {"eye", "delta", "theta", "alpha", "lowbeta", "midbeta", "highbeta", "gamma", "ac"};

class VelmStudioHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("devices")));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("plugins")));
        ASSERT_TRUE(QFile::link(kStudio, dir_.filePath("plugins/libvelmstudio.so")));
    }
    void TearDown() override
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.terminate();
            if (!sim_.waitForFinished(5000))
                sim_.kill();
            sim_.waitForFinished();
        }
    }
    // battery: eegsim's --battery value; empty: the simulator's default.
    void startDevice(const QString& battery = QStringLiteral("4.6"))
    {
        sim_.setStandardOutputFile(dir_.filePath("eegsim.out"));
        sim_.setStandardErrorFile(dir_.filePath("eegsim.log"));
        QStringList args{"--kind", "0", "--dir", dir_.filePath("devices"), "--name", "Wendr-studio",
                         "--channels", "10:40;20:30"};
        if (!battery.isEmpty())
            args << "--battery" << battery;
        sim_.start(kBin + "eegsim", args);
        ASSERT_TRUE(sim_.waitForStarted());
        for (int i = 0; i < 1200 && !QFile::exists(dir_.filePath("devices/cu.Wendr-studio")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(QFile::exists(dir_.filePath("devices/cu.Wendr-studio")));
    }
    std::map<std::string, std::string> run(double seconds, const QStringList& extra = {"--no-window"},
                                           bool givePaths = true)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        const QStringList paths{kComposition, "--plugins", dir_.filePath("plugins")};
        p.start(kBin + "velmhost", (givePaths ? paths : QStringList()) +
                                       QStringList{"--device-dir", dir_.filePath("devices"), "--seconds",
                                                   QString::number(seconds), "--print-outputs"} +
                                       extra);
        std::map<std::string, std::string> out;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "velmhost timed out";
            return out;
        }
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        printed_ = p.readAllStandardOutput();
        for (const QByteArray& line : printed_.split('\n')) {
            const int eq = line.indexOf(" = ");
            if (line.startsWith("studio.") && eq > 0)
                out[line.left(eq).toStdString()] = line.mid(eq + 3).toStdString();
        }
        return out;
    }
    static double number(const std::map<std::string, std::string>& m, const std::string& key)
    {
        const auto it = m.find(key);
        return it == m.end() ? std::nan("") : std::strtod(it->second.c_str(), nullptr);
    }

    QTemporaryDir dir_;
    QProcess sim_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
    QByteArray printed_; // standard output of the last run
};

} // namespace

TEST_F(VelmStudioHost, AlphaLeadsOnTheDeviceAndTheSampleCountAdvances)
{
    QElapsedTimer streaming;
    streaming.start();
    startDevice();
    const auto out = run(4.0);
    const double sent = 120.0 * (streaming.elapsed() / 1000.0 + 0.5);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "true");
    std::string best;
    double v = -1;
    for (const char* b : kBands) {
        const double x = number(out, std::string("studio.output") + b + "Peak");
        if (x > v) {
            v = x;
            best = b;
        }
    }
    EXPECT_EQ(best, "alpha");
    EXPECT_NEAR(number(out, "studio.outputPeakF"), 10.0, 1.0);
    // About 120 samples a second, those the device sent before the port
    // opened included: never more than it sent since it started.
    const double count = number(out, "studio.outputploopcount");
    EXPECT_GT(count, 120.0);
    EXPECT_LT(count, sent);
    EXPECT_NE(out.at("studio.outputTime"), "\" 00:00:00.000\"");
}

// As the desktop launcher starts it: the bundles and the studio composition
// are found beside the program (here the build folder's layout).
TEST_F(VelmStudioHost, WithNoCompositionOrPluginFolderItRunsTheStudioFromBesideItself)
{
    startDevice();
    const auto out = run(2.0, {"--no-window"}, false);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "true");
    EXPECT_GT(number(out, "studio.outputploopcount"), 0.0);
}

TEST_F(VelmStudioHost, WithoutADeviceThePortStaysOffAndTheInputStringPassesThrough)
{
    const auto out = run(1.0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "false");
    EXPECT_EQ(out.at("studio.outputString"), "\"VELM4 Data String Input\"");
    EXPECT_EQ(number(out, "studio.outputalphaPeak"), 0.0);
}

TEST_F(VelmStudioHost, ADefaultSimulatedDeviceRecordsPastTheBatteryCheck)
{
    // The watchdog compares the battery with the warning voltage once 500
    // samples have passed its first query; below it port 1 is switched off
    // and the sample count stops near 700.
    startDevice(QString());
    const auto out = run(10.0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "true");
    EXPECT_GT(number(out, "studio.outputploopcount"), 800.0);
    EXPECT_GT(number(out, "studio.outputbatteryMonitor"), 5.1);
}

TEST_F(VelmStudioHost, SaveDocumentSavesTheFrontBrainNoteWithItsDrawing)
{
    // The run ends by quitting, which closes the Brain Note's window: the
    // note must be saved before that, not a new empty one after it.
    const QString file = dir_.filePath("note.velm");
    const auto out = run(3.0, {"--set", "studio.inputPortON=false", "--menu", "Window/Brain Note", "--menu",
                               "Brain Note/Tool Palette", "--control", "Tools/boxTool@0.7", "--control",
                               "Untitled/graphicView=drag:100,100,180,160@1", "--save-document", file});
    ASSERT_FALSE(out.empty());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    const qsizetype list = text.indexOf("VELM4graphicsList");
    ASSERT_GE(list, 0);
    const QByteArray graphics = text.mid(list);
    EXPECT_TRUE(graphics.contains("Class = Rectangle;")) << graphics.left(200).toStdString();
    EXPECT_TRUE(graphics.contains("Bounds = \"{{100, 100}, {80, 60}}\";")) << graphics.left(200).toStdString();
}

// The end of a video recording saves it, whether the user presses Stop
// Recording or the recording fills a short store by itself: the dated Brain
// Note in the documents folder holds every recorded sample of CH1.
TEST_F(VelmStudioHost, AVideoRecordingSavesItselfWhenItEnds)
{
    startDevice();
    struct Case {
        const char* how;
        QStringList controls;
    } cases[] = {
        {"stopped", {"--control", "Video with Brainwave/stopRecordButton@2.6"}},
        {"store full", {"--menu", "Recorder/Max Recording Time/Others...@0.9", "--control",
                        "Max Recording Time/SetMaxBufferSSField=2@1.1", "--control",
                        "Max Recording Time/setOKSetMaxBuffer@1.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QString home = dir_.filePath(QString::fromLatin1(c.how).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(home + "/config"));
        env_.insert("HOME", home);
        env_.insert("XDG_CONFIG_HOME", home + "/config");
        env_.insert("XDG_DATA_HOME", home + "/data");
        env_.insert("VELM4_RECORD_ALERTS", "1"); // the "clear all data" question answers OK
        const auto out = run(4.5, QStringList{"--no-window", "--menu", "Window/Video with Brainwave@0.3", "--control",
                                              "Video with Brainwave/recordButton@0.6"} +
                                      c.controls);
        ASSERT_FALSE(out.empty());
        const int at = printed_.indexOf("Recording saved: ");
        ASSERT_GE(at, 0) << printed_.right(2000).toStdString();
        const QByteArray line = printed_.mid(at, printed_.indexOf('\n', at) - at);
        const QList<QByteArray> words = line.split(' ');
        ASSERT_GE(words.size(), 8) << line.toStdString();
        const long samples = words[2].toLong();
        const QString path = QString::fromUtf8(line.mid(line.indexOf(" saved to ") + 10));
        EXPECT_TRUE(path.startsWith(home + "/Documents/VELM")) << path.toStdString();
        EXPECT_TRUE(path.endsWith(".brainnote")) << path.toStdString();
        EXPECT_GT(samples, 120) << line.toStdString();
        if (std::string(c.how) == "store full")
            EXPECT_EQ(samples, 240);
        // The transport stood still from the save on: the count is the
        // recording (a batch read as the pause came may sit past it).
        EXPECT_NEAR(number(out, "studio.outputploopcount"), double(samples), 60.0);

        QFile note(path);
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        const QByteArray text = note.readAll();
        const qsizetype key = text.indexOf("VELM4dataCH1 = <");
        ASSERT_GE(key, 0);
        const qsizetype open = text.indexOf('<', key), close = text.indexOf('>', open);
        QByteArray hex = text.mid(open + 1, close - open - 1);
        hex.replace(" ", "").replace("\n", "");
        EXPECT_EQ(hex.size(), samples * 8); // four bytes a sample
        EXPECT_NE(hex.count('0'), hex.size()); // the device's waves, not an empty store
    }
}
