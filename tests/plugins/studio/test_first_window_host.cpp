// The first window (host/compositions/analyzer.json, all three bundles) on a
// simulated USB adapter chosen by hand in the Device tab: velmimage's bars
// and velmsolid's waterfall show the adapter's channel, as they do for a
// wireless unit.
#include "../../support/HostOnDevice.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <map>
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
