// velmstudio in velmhost on a simulated device: host/compositions/studio.json
// with the device's 10 Hz on CH1 shows Alpha as the largest band of source 0,
// a peak near 10 Hz and a sample count that advances with the device; a
// charged device records on; --save-document saves the Brain Note drawn in;
// a video recording saves itself as a dated Brain Note when it ends.
#include "../../support/HostOnDevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <map>
#include <string>

#include <unistd.h>

namespace {

using velmtest::kComposition;
using velmtest::outputNumber;

class VelmStudioHost : public velmtest::HostOnDevice {
protected:
    VelmStudioHost() : HostOnDevice({"libvelmstudio.so"}) {}

    // battery: eegsim's --battery value; empty: the simulator's default.
    void startDevice(const QString& battery = QStringLiteral("4.6"))
    {
        QStringList options{"--channels", "10:40;20:30"};
        if (!battery.isEmpty())
            options << "--battery" << battery;
        HostOnDevice::startDevice("Wendr-studio", options);
    }
    std::map<std::string, std::string> run(double seconds, const QStringList& extra = {"--no-window"},
                                           bool givePaths = true)
    {
        printed_ = runWell((givePaths ? bundleArgs(kComposition) : QStringList()) + deviceArgs(seconds) +
                           QStringList{"--print-outputs"} + extra);
        return velmtest::printedOutputs(printed_, "studio.");
    }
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
    EXPECT_EQ(velmtest::largestBand(out, "studio.output"), "alpha");
    EXPECT_NEAR(outputNumber(out, "studio.outputPeakF"), 10.0, 1.0);
    // About 120 samples a second, those the device sent before the port
    // opened included: never more than it sent since it started.
    const double count = outputNumber(out, "studio.outputploopcount");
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
    EXPECT_GT(outputNumber(out, "studio.outputploopcount"), 0.0);
}

// The list alone on standard output, though the studio logs as it starts.
TEST_F(VelmStudioHost, ListMenusPrintsTheMenuListAlone)
{
    const QString list = QString::fromUtf8(runWell(bundleArgs(kComposition) + QStringList{"--list-menus"}));
    EXPECT_TRUE(list.startsWith(QStringLiteral("File/Save Composition As\u2026\nFile/Quit\n"))) << list.toStdString();
    EXPECT_TRUE(list.contains("\nWindow/Preferences/Brain Peak MIDI\n")) << list.toStdString();
}

TEST_F(VelmStudioHost, WithoutADeviceThePortStaysOffAndTheInputStringPassesThrough)
{
    const auto out = run(1.0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "false");
    EXPECT_EQ(out.at("studio.outputString"), "\"VELM4 Data String Input\"");
    EXPECT_EQ(outputNumber(out, "studio.outputalphaPeak"), 0.0);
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
    EXPECT_GT(outputNumber(out, "studio.outputploopcount"), 800.0);
    EXPECT_GT(outputNumber(out, "studio.outputbatteryMonitor"), 5.1);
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
        if (std::string(c.how) == "store full") {
            EXPECT_EQ(samples, 240);
        }
        // The transport stood still from the save on: the count is the
        // recording (a batch read as the pause came may sit past it).
        EXPECT_NEAR(outputNumber(out, "studio.outputploopcount"), double(samples), 60.0);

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

// The dated note of a video recording is made new: a link standing at its
// name, even one that leads nowhere, is kept and the recording gets the next
// number, never written through the link out of the documents folder.
TEST_F(VelmStudioHost, AVideoRecordingNeverSavesThroughALinkAtItsName)
{
    startDevice();
    const QString home = dir_.filePath("linked");
    const QString outside = dir_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(home + "/config") && QDir().mkpath(home + "/Documents") && QDir().mkpath(outside));
    env_.insert("HOME", home);
    env_.insert("XDG_CONFIG_HOME", home + "/config");
    env_.insert("XDG_DATA_HOME", home + "/data");
    env_.insert("VELM4_RECORD_ALERTS", "1");
    // A dangling link at every name the recording may take (its start second
    // is somewhere in the next minute).
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 2; t < now + 60; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char name[64];
        std::strftime(name, sizeof name, "VELM%d%m%Y-%I%M%S%p.brainnote", &local);
        const QString link = home + "/Documents/" + name;
        ASSERT_EQ(::symlink((outside + "/" + name).toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    }
    run(4.5, QStringList{"--no-window", "--menu", "Window/Video with Brainwave@0.3", "--control",
                         "Video with Brainwave/recordButton@0.6", "--control",
                         "Video with Brainwave/stopRecordButton@2.6"});
    const int at = printed_.indexOf("Recording saved: ");
    ASSERT_GE(at, 0) << printed_.right(2000).toStdString();
    const QByteArray line = printed_.mid(at, printed_.indexOf('\n', at) - at);
    const QString path = QString::fromUtf8(line.mid(line.indexOf(" saved to ") + 10));
    EXPECT_TRUE(path.startsWith(home + "/Documents/VELM")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(" 2.brainnote")) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_TRUE(QDir(outside).isEmpty()) << QDir(outside).entryList(QDir::Files).join(", ").toStdString();
}
