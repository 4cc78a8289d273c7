// The first window (host/compositions/analyzer.json, all three bundles) on a
// simulated USB adapter chosen by hand in the Device tab: velmimage's bars
// and velmsolid's waterfall show the adapter's channel, as they do for a
// wireless unit.
#include "../../support/HostOnDevice.h"
#include "../../support/SavedPreferences.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <map>
#include <signal.h>
#include <thread>
#include <vector>
#include <string>

namespace {

using velmtest::outputNumber;

const QString kAnalyzer = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/analyzer.json");

class FirstWindowHost : public velmtest::HostOnDevice {
protected:
    FirstWindowHost() : HostOnDevice({"libvelmstudio.so", "libvelmimage.so", "libvelmsolid.so"})
    {
        // The first window loads the preferences of its home: a home of its own.
        env_.insert("HOME", dir_.filePath("home"));
        env_.insert("XDG_CONFIG_HOME", dir_.filePath("home/config"));
        env_.insert("XDG_DATA_HOME", dir_.filePath("home/data"));
    }
};

// Pixels of the picture's right half (velmsolid's waterfalls) that are
// neither the background nor the waterfall's plain blue: its spectrum traces.
int tracePixels(const QImage& shot)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = shot.width() / 2; x < shot.width(); ++x)
            if (QColor(shot.pixel(x, y)).green() > 120)
                ++n;
    return n;
}

TEST_F(FirstWindowHost, AUsbAdapterChosenByHandShowsItsChannel)
{
    startDevice("usbserial-0", {"--kind", "1", "--channels", "10:40"});
    const QString png = dir_.filePath("view.png");
    const auto out = velmtest::printedOutputs(runWell(
        bundleArgs(kAnalyzer) + deviceArgs(7) +
        QStringList{"--print-outputs", "--snapshot", png, "--menu", "Window/Preferences/Device@0.5", "--control",
                    "Preferences/setDeviceSelect=USB, one channel per port@1", "--control",
                    "Preferences/popupVelm1P=usbserial-0@1.3", "--control", "Preferences/setonSerialX@1.6"}));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "true");
    EXPECT_NEAR(outputNumber(out, "studio.outputPeakF"), 10.0, 1.0);
    // The data string carries the samples, and velmimage analyses them.
    EXPECT_NE(out.at("studio.outputString"), "\"\"");
    EXPECT_GT(outputNumber(out, "img.outputploopcount"), 240.0);
    EXPECT_EQ(velmtest::largestBand(out, "img.output", "L"), "alpha");
    EXPECT_NEAR(outputNumber(out, "img.outputPeakFL"), 10.0, 1.5);
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(tracePixels(shot), 200) << "velmsolid's waterfall stayed plain";
}

// The device chosen once in the Device tab and saved with Save Preferences
// comes back in the next velmhost process with the same home: its kind, its
// port, and the connection, with no step of the user's. The first run starts
// without a preferences file and says nothing about it.
TEST_F(FirstWindowHost, ADeviceChosenOnceComesBackAtTheNextStart)
{
    startDevice("usbserial-0", {"--kind", "1", "--channels", "10:40"});
    const QByteArray first = runWell(
        bundleArgs(kAnalyzer) + deviceArgs(5) +
        QStringList{"--menu", "Window/Preferences/Device@0.5", "--control",
                    "Preferences/setDeviceSelect=USB, one channel per port@1", "--control",
                    "Preferences/popupVelm1P=usbserial-0@1.3", "--control", "Preferences/setonSerialX@1.6", "--menu",
                    "Window/Preferences/Save Preferences@2.5", "--control",
                    "Are you sure to save a preference file as current setup ?/OK@3"});
    EXPECT_FALSE(first.contains("Preferences not loaded")) << first.toStdString();
    ASSERT_TRUE(QFile::exists(dir_.filePath("home/config/VELM4/com.tarnwick.VELM4.prefs.plist")));
    // Plugged in again for the next session: a real adapter is free once the
    // first program has ended, the simulator's terminal (which it holds open)
    // only when it starts anew.
    sim_.terminate();
    ASSERT_TRUE(sim_.waitForFinished(5000));
    startDevice("usbserial-0", {"--kind", "1", "--channels", "10:40"});

    const auto out = velmtest::printedOutputs(runWell(bundleArgs(kAnalyzer) + deviceArgs(4) + QStringList{"--print-outputs"}));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at("studio.outputportON"), "true");
    EXPECT_NEAR(outputNumber(out, "studio.outputPeakF"), 10.0, 1.0);
}

// Ports chosen once in the Device tab and saved, then started twice more in
// new processes with a Save each: at every start each channel carries its
// own device's signal, the file names the same ports, and the status line
// names the device opened; a device beside them that is listed first, or
// that the serial output holds, is left alone. Port 1's adapter unplugged for
// the second start stays port 1's choice: its pop-up offers it as not found,
// ON opens nothing in its place, the Save keeps it, and plugged in again it
// is port 1 at the third start. Each Save leaves the one preferences window
// it found, and the file says one; its date is the recording's.
TEST_F(FirstWindowHost, SavedPortsKeepTheirDevicesAndChannelsAtEveryStart)
{
    const QString pane = QStringLiteral("Preferences/");
    // The start's own detection may have opened ports of its choice: the
    // user switches them off first, then chooses.
    const QStringList off = {"--menu", "Window/Preferences/Device@0.5", "--control", pane + "setoffSerialX@1",
                             "--control", pane + "setoffSerial2X@1.1"};
    const QStringList twoAdapters = {"--control", pane + "setDeviceSelect=USB, one channel per port@1.3",
                                     "--control", pane + "popupVelm1P=usbserial-1@1.5",
                                     "--control", pane + "popupVelm2P=usbserial-0@1.7",
                                     "--control", pane + "setonSerialX@1.9",
                                     "--control", pane + "setonSerial2X@2.1"};
    const struct {
        const char* why;
        std::vector<std::pair<QString, QStringList>> devices;
        QStringList choose;
        std::string kind, port1, port2, output;  // as saved
        double left;                              // the tone of CH1 (CH2's is another)
        const char* status;
        const char* unplugged = nullptr;          // port 1's device, away for the second start
    } cases[] = {
        {"two adapters saved against the list order",
         {{"usbserial-0", {"--kind", "1", "--channels", "8:100"}}, {"usbserial-1", {"--kind", "1", "--channels", "20:100"}}},
         twoAdapters, "1", "usbserial-1", "usbserial-0", "no port", 20, "Device usbserial-1 connected"},
        {"and a wired unit named as an adapter listed first",
         {{"USA49-wired", {"--kind", "2", "--channels", "12:100;12:100"}},
          {"usbserial-0", {"--kind", "1", "--channels", "8:100"}},
          {"usbserial-1", {"--kind", "1", "--channels", "20:100"}}},
         twoAdapters, "1", "usbserial-1", "usbserial-0", "no port", 20, "Device usbserial-1 connected"},
        {"a wired unit, an adapter as the serial output",
         {{"USA49-wired", {"--kind", "2", "--channels", "20:100;8:100"}},
          {"usbserial-9", {"--kind", "1", "--channels", "12:100"}}},
         {"--control", pane + "setDeviceSelect=Wired, two channels@1.3", "--control",
          pane + "popupVelm1P=USA49-wired@1.5", "--control", pane + "popupOutPort=usbserial-9@1.7", "--control",
          pane + "onSerialOutX@1.9", "--control", pane + "setonSerialX@2.1"},
         // Port 2, named by the first start's own search before the user
         // chose, never opened after: no name of it is kept.
         "2", "USA49-wired", "no port", "usbserial-9", 20, "Device USA49-wired connected"},
        {"two adapters, port 1's unplugged for the second start",
         {{"usbserial-0", {"--kind", "1", "--channels", "8:100"}}, {"usbserial-1", {"--kind", "1", "--channels", "20:100"}}},
         twoAdapters, "1", "usbserial-1", "usbserial-0", "no port", 20, "Device usbserial-1 connected",
         "usbserial-1"},
    };
    const QString prefs = dir_.filePath("home/config/VELM4/com.tarnwick.VELM4.prefs.plist");
    const QStringList save = {"--menu", "Window/Preferences/Save Preferences@3", "--control",
                              "Are you sure to save a preference file as current setup ?/OK@3.5"};
    const QRegularExpression date(QStringLiteral("^[A-Z][a-z]{2} \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d [AP]M$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(prefs);
        for (const auto& [name, options] : c.devices)
            addDevice(name, options);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("start " + std::to_string(run));
            const bool away = c.unplugged && run == 2;
            QStringList act = run == 1 ? off + c.choose : QStringList{};
            if (away) {
                unplugDevice(c.unplugged);
                // The user confirms port 1's choice as its pop-up offers it,
                // presses ON and is told the device is not there.
                const QString gone = QString::fromLatin1(c.unplugged);
                act = QStringList{"--menu", "Window/Preferences/Device@1", "--control",
                                  pane + "popupVelm1P=" + gone + " (not found)@1.5", "--control",
                                  pane + "setonSerialX@2", "--control", "Device " + gone + " not found/OK@2.5"};
            }
            const QString shots = dir_.filePath(QStringLiteral("shots%1").arg(run));
            const QByteArray out = runWell(bundleArgs(kAnalyzer) + deviceArgs(6) + QStringList{"--print-outputs"} +
                                           act + save + QStringList{"--window-snapshots", shots});
            const auto values = velmtest::printedOutputs(out);
            if (away) {
                // Nothing is open as port 1, and nothing else was made port 1.
                EXPECT_EQ(values.count("studio.outputportON") ? values.at("studio.outputportON") : "", "false");
                EXPECT_TRUE(out.contains("Device " + QByteArray(c.unplugged) + " not found: no cu." +
                                         QByteArray(c.unplugged) + " in " + devices().toUtf8()))
                    << out.toStdString();
                EXPECT_FALSE(out.contains("Device usbserial-0 connected")) << out.toStdString();
            } else {
                EXPECT_EQ(values.count("studio.outputportON") ? values.at("studio.outputportON") : "", "true");
                // CH1 carries port 1's tone (a swap gives the other one). Which
                // device each port reads is pinned in-process, by its terminal
                // (PortDevicesTest.SavedPortsKeepTheirDevicesAtEveryStart).
                EXPECT_NEAR(outputNumber(values, "studio.outputPeakF"), c.left, 1.0);
                if (run > 1) {
                    EXPECT_TRUE(out.contains(c.status)) << out.toStdString();
                    // CH2 never carries CH1's tone (port 1's device opened
                    // twice, or the two swapped); its own tone, once
                    // velmimage's window is full, is pinned by
                    // PortTwoOfSavedAdaptersShowsItsOwnToneAfterEachStart.
                    EXPECT_GT(std::abs(outputNumber(values, "img.outputPeakFR") - c.left), 1.5);
                }
            }
            // One preferences window, seen and saved as one.
            const QStringList pictures = QDir(shots).entryList({"*.png"});
            EXPECT_EQ(pictures.filter("Preferences").size() + pictures.filter("PreSet").size(), 1)
                << pictures.join(", ").toStdString();
            const auto saved = velmtest::readPreferences(prefs);
            ASSERT_TRUE(saved);
            EXPECT_EQ(velmtest::field(*saved, "VELM4data", 19), "1");
            EXPECT_TRUE(date.match(QString::fromStdString(velmtest::field(*saved, "VELM4data", 1))).hasMatch())
                << velmtest::field(*saved, "VELM4data", 1);
            EXPECT_EQ(velmtest::field(*saved, "VELM4Device", 5), c.kind);
            EXPECT_EQ(velmtest::field(*saved, "VELM4Device", 20), c.port1);
            EXPECT_EQ(velmtest::field(*saved, "VELM4Device", 21), c.port2);
            EXPECT_EQ(velmtest::field(*saved, "VELM4Device", 25), c.output);
            EXPECT_EQ(velmtest::field(*saved, "VELM4Device", 2), c.port2 == "no port" ? "0" : "1");
            replugDevices();
        }
        stopDevices();
    }
}

// Two adapters saved as ports 1 and 2, started again in new processes: once
// velmimage's spectrum window (512 samples) holds the devices' data, CH2 shows
// port 2's own tone at its device's strength. Port 2's samples land beside
// port 1's read a moment after it; the data string that feeds velmimage once
// carried CH2 as it was before they came (zeros), so CH2 read 0 Hz or a
// stray peak at a fraction of CH1's strength.
TEST_F(FirstWindowHost, PortTwoOfSavedAdaptersShowsItsOwnToneAfterEachStart)
{
    addDevice("usbserial-0", {"--kind", "1", "--channels", "8:100"});
    addDevice("usbserial-1", {"--kind", "1", "--channels", "20:100"});
    const QString pane = QStringLiteral("Preferences/");
    runWell(bundleArgs(kAnalyzer) + deviceArgs(5) +
            QStringList{"--menu", "Window/Preferences/Device@0.5", "--control", pane + "setoffSerialX@1",
                        "--control", pane + "setoffSerial2X@1.1",
                        "--control", pane + "setDeviceSelect=USB, one channel per port@1.3",
                        "--control", pane + "popupVelm1P=usbserial-1@1.5",
                        "--control", pane + "popupVelm2P=usbserial-0@1.7",
                        "--control", pane + "setonSerialX@1.9", "--control", pane + "setonSerial2X@2.1",
                        "--menu", "Window/Preferences/Save Preferences@3", "--control",
                        "Are you sure to save a preference file as current setup ?/OK@3.5"});
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        replugDevices();
        const auto out = velmtest::printedOutputs(runWell(bundleArgs(kAnalyzer) + deviceArgs(8) +
                                                          QStringList{"--print-outputs"}));
        ASSERT_EQ(out.count("studio.outputportON") ? out.at("studio.outputportON") : "", "true");
        // The window is full of the devices' samples (a start slower than
        // that on a loaded machine says so here, not as a wrong peak).
        ASSERT_GT(outputNumber(out, "img.outputploopcount"), 600.0);
        // A bin is 120/512 Hz.
        EXPECT_NEAR(outputNumber(out, "img.outputPeakFL"), 20.0, 0.25);
        EXPECT_NEAR(outputNumber(out, "img.outputPeakFR"), 8.0, 0.25);
        // Both devices send the same amplitude.
        EXPECT_GT(outputNumber(out, "img.outputPeakVR"), 0.5 * outputNumber(out, "img.outputPeakVL"));
    }
}

// A start whose port, saved as the wireless unit, answers as none: the
// status line says what to choose, and doing so (the kind, the port, ON)
// opens the device at once.
TEST_F(FirstWindowHost, OnAfterAStartThatGaveUpOpensTheChosenDevice)
{
    startDevice("usbserial-0", {"--kind", "1", "--channels", "10:40"});
    const QString pane = QStringLiteral("Preferences/");
    runWell(bundleArgs(kAnalyzer) + deviceArgs(5) +
            QStringList{"--menu", "Window/Preferences/Device@0.5", "--control", pane + "popupBvelmP=usbserial-0@1",
                        "--control", pane + "setonSerialX@1.2", "--menu", "Window/Preferences/Save Preferences@3",
                        "--control", "Are you sure to save a preference file as current setup ?/OK@3.5"});
    replugDevices();
    const QByteArray out = runWell(
        bundleArgs(kAnalyzer) + deviceArgs(7) +
        QStringList{"--print-outputs", "--menu", "Window/Preferences/Device@2.5", "--control",
                    pane + "setDeviceSelect=USB, one channel per port@3", "--control", pane + "popupVelm1P=usbserial-0@3.2",
                    "--control", pane + "setonSerialX@3.4"});
    EXPECT_TRUE(out.contains("No EEG device found: usbserial-0 is a USB adapter; choose \"USB, one channel per "
                             "port\" and usbserial-0 as Port 1"))
        << out.toStdString();
    const auto values = velmtest::printedOutputs(out);
    EXPECT_EQ(values.count("studio.outputportON") ? values.at("studio.outputportON") : "", "true");
    EXPECT_NEAR(outputNumber(values, "img.outputPeakFL"), 10.0, 1.0);
}

// Recorded for 5 s with the transport panel's buttons, stopped, the device
// switched off, then played for 10 s: the recording plays to its end and
// stops there, or loops within it, never on into the empty samples of the
// hour the store holds (where CH1's peak was 0). A distinct tone on each
// channel.
TEST_F(FirstWindowHost, ARecordingPlaysToItsEndOrLoopsWithinIt)
{
    startDevice("Wendr1", {"--channels", "10:40;20:40"});
    const QString panel = QStringLiteral("Control Panel/");
    const QStringList record = {"--menu", "Window/Preferences/Control Panel@0.5", "--menu", "Recorder/New Recording@1",
                                "--control", panel + "setPause@6", "--menu", "Recorder/Port OFF@6.2"};
    const struct {
        const char* why;
        QStringList play;
    } cases[] = {
        {"played to its end", {"--control", panel + "setPlay@7"}},
        {"looped", {"--control", panel + "setLoopMode@6.5", "--control", panel + "setPlay@7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto out = velmtest::printedOutputs(
            runWell(bundleArgs(kAnalyzer) + deviceArgs(17) + QStringList{"--print-outputs"} + record + c.play));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.at("studio.outputportON"), "false");
        // About 600 samples were recorded; 10 s of play past them reach 1200.
        const double at = outputNumber(out, "studio.outputploopcount");
        EXPECT_LE(at, 120.0 * 6.5) << "played past the recording";
        EXPECT_NEAR(outputNumber(out, "studio.outputPeakF"), 10.0, 1.0) << "CH1 did not play its recording";
        replugDevices();
    }
}

// A saved file that holds what no save writes (windows far off any screen
// and a hundred thousand points wide, a device kind out of range that asks
// for port 1, a bar graph grid of 1e14 lines) still starts a window that
// draws and answers: each window on the screen at a size it holds, one
// preferences window, the changes said once.
TEST_F(FirstWindowHost, AHostileSavedFileStillStartsAWindowThatAnswers)
{
    const auto record = [](std::vector<std::string> v) {
        std::string t = "(";
        for (std::size_t i = 0; i < v.size(); ++i)
            t += (i ? ", \"" : "\"") + v[i] + "\"";
        return t + ")";
    };
    std::vector<std::string> data(77, "0");
    data[0] = "77";
    data[5] = "4.9.3";
    data[19] = data[20] = data[21] = "1"; // preferences, raw wave, bar graph open
    for (int i = 48; i < 72; ++i)
        data[std::size_t(i)] = (i / 2) % 2 ? "100000" : "-100000";
    std::vector<std::string> device(27, "0");
    device[0] = "27";
    device[1] = "1"; // port 1 was open
    device[5] = "7"; // no kind this program has
    std::vector<std::string> display(57, "99999999999999");
    display[0] = "57";
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("home/config/VELM4")));
    QFile file(dir_.filePath("home/config/VELM4/com.tarnwick.VELM4.prefs.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString("{ VELM4 = 493; VELM4data = " + record(data) + "; VELM4Device = " +
                                         record(device) + "; VELM4Display = " + record(display) + "; }"));
    file.close();
    env_.insert("VELM4_RECORD_ALERTS", "1");

    const QString shots = dir_.filePath("shots");
    const QByteArray out = runWell(bundleArgs(kAnalyzer) + deviceArgs(4) +
                                   QStringList{"--menu", "Window/Preferences/Analyze@1", "--control",
                                               "Preferences/multipleNibTabView=Display@2", "--window-snapshots", shots});
    EXPECT_TRUE(out.contains("Preferences loaded with changes")) << out.toStdString();
    const QStringList pictures = QDir(shots).entryList({"*.png"});
    EXPECT_TRUE(pictures.contains("velmhost — analyzer.json.png")) << pictures.join(", ").toStdString();
    EXPECT_TRUE(pictures.contains("Raw Wave.png")) << pictures.join(", ").toStdString();
    EXPECT_TRUE(pictures.contains("Bar Graph.png")) << pictures.join(", ").toStdString();
    EXPECT_EQ(pictures.filter("Preferences").size() + pictures.filter("Control Panel").size(), 1)
        << pictures.join(", ").toStdString();
    // The test's screen is far smaller than the saved 100000 points.
    for (const QString& name : pictures) {
        const QImage shot(QDir(shots).filePath(name));
        EXPECT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_LE(shot.width(), 4096) << name.toStdString();
        EXPECT_LE(shot.height(), 4096) << name.toStdString();
    }
}

// With the 3D waterfall open, a frame of the program takes longer than 1/60 s
// on a software renderer: timed items still act at their time by the wall
// clock velmhost reports, not when as many frames have been drawn (they came
// at 8.8 s and 16.7 s, six and twelve seconds late). The bound is a frame
// late plus ample room for a loaded machine, where one frame of the 3D
// waterfall can take well over a second.
// Each --control the run printed as it acted, checked against its time by the
// wall clock: a frame late at the earliest, a bound with ample room for a
// loaded machine at the latest. Returns how many acted.
int expectControlsActedOnTime(const QByteArray& out)
{
    const QRegularExpression said(
        R"(velmhost: at (\d+\.\d{3}) s \((\d+\.\d{3}) s of wall time since the first frame began\): --control)");
    int acted = 0;
    for (auto m = said.globalMatch(QString::fromUtf8(out)); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        const double at = one.captured(1).toDouble(), wall = one.captured(2).toDouble();
        ++acted;
        EXPECT_GE(wall, at - 1.0 / 60) << one.captured(0).toStdString();
        EXPECT_LE(wall, at + 3.0) << one.captured(0).toStdString();
    }
    return acted;
}

TEST_F(FirstWindowHost, TimedItemsActOnTimeWithTheWaterfallOpen)
{
    startDevice("Wendr1", {});
    const QByteArray out = runWell(bundleArgs(kAnalyzer) + deviceArgs(6) +
                                   QStringList{"--print-action-times", "--menu", "Window/3D Waterfall@0.5",
                                               "--control", "Waterfall Window/toggleBottom@3", "--control",
                                               "Waterfall Window/toggleBottom@5"});
    EXPECT_EQ(expectControlsActedOnTime(out), 2) << out.toStdString();
}

// Every graph window opened and saved in one run comes back in the next,
// and there the start does not hold the window thread while it restores
// them: timed controls act at their time (they all came together at 6.2 s
// when the start opened every window in its first frame). Twice, so that the
// second start restores what the first saved.
TEST_F(FirstWindowHost, TimedItemsActOnTimeWithEveryGraphWindowSaved)
{
    startDevice("Wendr1", {});
    runWell(bundleArgs(kAnalyzer) + deviceArgs(5) +
            QStringList{"--menu", "Window/Raw Wave@0.3", "--menu", "Window/Bar Graph@0.6", "--menu",
                        "Window/3D Waterfall@0.9", "--menu", "Window/BS Mix Waterfall@1.2", "--menu",
                        "Window/Preferences/Save Preferences@3", "--control",
                        "Are you sure to save a preference file as current setup ?/OK@3.5"});
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        const QString shots = dir_.filePath(QStringLiteral("shots%1").arg(start));
        // velmhost's own window is there from the start, whatever turn a
        // restored window comes in.
        QStringList args{"--print-action-times", "--window-snapshots", shots};
        for (const char* at : {"1", "2", "3"})
            args << "--control" << QStringLiteral("velmhost \u2014 analyzer.json/text=%1@%1").arg(at);
        if (start == 1)
            args << "--menu" << "Window/Preferences/Save Preferences@3.5" << "--control"
                 << "Are you sure to save a preference file as current setup ?/OK@4";
        const QByteArray out = runWell(bundleArgs(kAnalyzer) + deviceArgs(6) + args);
        EXPECT_EQ(expectControlsActedOnTime(out), start == 1 ? 4 : 3) << out.toStdString();
        const QStringList pictures = QDir(shots).entryList({"*.png"});
        for (const char* title : {"Raw Wave.png", "Bar Graph.png", "Waterfall Window.png", "WaterfallBS Window.png"})
            EXPECT_TRUE(pictures.contains(title)) << title << " in " << pictures.join(", ").toStdString();
    }
}

// A start that loads preferences saved with the preferences window open
// restores that window; Window > Preferences > Device asked twice after it
// (another tab chosen between) raises that one window on the Device tab
// rather than opening a second, whose panes would leave the first one
// behind. Two starts, each in a new process, the second from what the
// first saved.
TEST_F(FirstWindowHost, ThePreferencesWindowIsOneHoweverOftenItIsAsked)
{
    startDevice("Wendr1", {});
    const QString save = "Are you sure to save a preference file as current setup ?/OK";
    runWell(bundleArgs(kAnalyzer) + deviceArgs(3) +
            QStringList{"--menu", "Window/Preferences/Device@0.5", "--menu", "Window/Preferences/Save Preferences@1.5",
                        "--control", save + "@2"});
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        const QString shots = dir_.filePath(QStringLiteral("prefs%1").arg(start));
        const QByteArray out = runWell(
            bundleArgs(kAnalyzer) + deviceArgs(5) +
            QStringList{"--window-snapshots", shots, "--menu", "Window/Preferences/Device@1", "--control",
                        "Preferences/multipleNibTabView=Analyze@1.5", "--menu", "Window/Preferences/Device@2",
                        "--menu", "Window/Preferences/Save Preferences@3", "--control", save + "@3.5"});
        const QStringList windows = QDir(shots).entryList({"*.png"});
        EXPECT_EQ(windows.filter(QRegularExpression("^(Preferences|Device|Analyze)")), QStringList{"Preferences.png"})
            << windows.join(", ").toStdString() << "\n" << out.toStdString();
    }
}

// The first opening of the Video Mixer in a new home starts the media
// framework, which scans its plug-ins into a cache first, and counts the
// movie's frames: that work does not hold the window thread (it held it
// 16-22 s), and the cache it made is there afterwards.
TEST_F(FirstWindowHost, TheVideoMixerFirstOpenedInANewHomeDoesNotHoldTheWindow)
{
    // A home of its own with nothing cached: the tests' shared registry is
    // not this home's.
    env_.insert("XDG_CACHE_HOME", dir_.filePath("home/cache"));
    env_.remove("GST_REGISTRY");
    startDevice("Wendr1", {});
    const QByteArray out =
        runWell(bundleArgs(kAnalyzer) + deviceArgs(4) +
                QStringList{"--print-action-times", "--menu", "Window/Video Mixer@0.5", "--control",
                            "Video Mixer/movieFrameButton@1", "--control", "Video Mixer/movieFrameButton@2.5"});
    EXPECT_EQ(expectControlsActedOnTime(out), 2) << out.toStdString();
    EXPECT_FALSE(QDir(dir_.filePath("home/cache/gstreamer-1.0")).entryList({"registry.*"}).isEmpty());
}

} // namespace

// Each bundle has its own analysis engine: a VELM4_SIMD none of them takes
// is refused once for the whole run, its control characters escaped, and
// the run goes on with every vector unit.
TEST_F(FirstWindowHost, AVectorSettingNoneTakesIsRefusedOnceAndEscaped)
{
    env_.insert("VELM4_SIMD", "bad\x1b[2J\nx");
    const velmtest::HostRun r = runHost(bundleArgs(kAnalyzer) + deviceArgs(1) + QStringList{"--no-window"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count("VELM4_SIMD="), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("VELM4_SIMD=bad\\e[2J\\nx is not one of avx512, avx2, avx, none")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains('\x1b'));
}

// velmstudio's data string carries every batch it decodes, once each, however
// seldom frames come (its four windows open slow them down) and however
// alike the batches are (a flat signal): a velmimage patch on it counts the
// samples velmstudio counts and finds each channel's peak. The counts are
// compared once the device has fallen silent (stopped, its line still open)
// and frames have gone on: while samples flow, velmimage counts before it
// decodes the publication of the same frame, which on a busy machine holds
// a quarter second of samples; settled, each sample counted by the one and
// not by the other is a sample lost on the way.
TEST_F(FirstWindowHost, APatchOnTheDataStringCountsEverySampleTheStudioCounts)
{
    struct Case {
        const char* channels;
        bool windows;
    };
    const Case cases[] = {{"12:40;18:40", true}, {"0:0;0:0", false}};
    const QString composition = dir_.filePath("string.json");
    QFile f(composition);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"patches":[
        {"id":"studio","bundle":"velmstudio","inputs":{"inputPortON":true}},
        {"id":"img","bundle":"velmimage","inputs":{"inputPortON":false,"inputFFTpoint":2}}],
        "connections":[{"from":"studio.outputString","to":"img.inputVELM4DataString"}],
        "toggle":{"studio.inputUpdate":30,"img.inputUpdate":30}})");
    f.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        TearDown(); // the device of the case before
        startDevice("Wendr-string", {"--channels", c.channels});
        // Long enough for the device to be read a while and then to be
        // silent for several seconds of frames, however late the run starts.
        QStringList args = bundleArgs(composition) + deviceArgs(14) + QStringList{"--print-outputs", "--no-window"};
        if (c.windows)
            for (const char* w : {"inputRawdata", "inputBarGraph", "inputWaterFall", "inputBSWaterFall"})
                args << "--set" << QStringLiteral("studio.%1=true@0.5").arg(w);
        QProcess host;
        host.setProcessEnvironment(env_);
        host.start(velmtest::kBin + "velmhost", args);
        ASSERT_TRUE(host.waitForStarted());
        // Read for four seconds from the moment the run sets the device's rate.
        QFile log(dir_.filePath("eegsim-Wendr-string.log"));
        bool opened = false;
        for (int i = 0; i < 1800 && !opened && host.state() != QProcess::NotRunning; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            opened = log.open(QIODevice::ReadOnly) && log.readAll().contains("command \"SR ");
            log.close();
        }
        EXPECT_TRUE(opened) << "the run did not set the device's rate";
        std::this_thread::sleep_for(std::chrono::seconds(4));
        ASSERT_EQ(::kill(static_cast<pid_t>(sim_.processId()), SIGSTOP), 0);
        const bool ended = host.waitForFinished(120000);
        ::kill(static_cast<pid_t>(sim_.processId()), SIGCONT);
        if (!ended) host.kill();
        ASSERT_TRUE(ended) << "velmhost timed out";
        ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        const QByteArray printed = host.readAllStandardOutput();
        const auto out = velmtest::printedOutputs(printed);
        ASSERT_FALSE(out.empty()) << printed.toStdString();
        const double studio = outputNumber(out, "studio.outputploopcount");
        EXPECT_GT(studio, 120.0 * 3);
        EXPECT_EQ(outputNumber(out, "img.outputploopcount"), studio) << "samples lost on the data string";
        if (c.channels[0] != '0') {
            EXPECT_NEAR(outputNumber(out, "img.outputPeakFL"), 12.0, 0.5);
            EXPECT_NEAR(outputNumber(out, "img.outputPeakFR"), 18.0, 0.5);
        }
    }
}
