// velmimage and velmsolid in velmhost against a simulated EEG device: band
// values, peaks, battery and sample clock end to end, chaining through the
// data string, bundles that share no state, and two velmsolid patches.
#include "../../support/HostOnDevice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

using velmtest::kBandNames;

struct HostRun : velmtest::HostRun {
    std::map<std::string, std::string> outputs;

    double number(const std::string& key) const { return velmtest::outputNumber(outputs, key); }
    // The side's largest band.
    std::string largestBand(const std::string& patch, char side) const
    {
        return velmtest::largestBand(outputs, patch + ".output", std::string(1, side));
    }
};

class VelmImageHost : public velmtest::HostOnDevice {
protected:
    // Only the two bundles under test.
    VelmImageHost() : HostOnDevice({"libvelmimage.so", "libvelmsolid.so"}) {}

    // A kind-0 device named Wendr-sim: CH1 10 Hz, CH2 20 Hz.
    void startDevice(double battery)
    {
        HostOnDevice::startDevice("Wendr-sim", {"--channels", "10:40,11:5;20:30", "--battery", QString::number(battery)});
    }

    HostRun run(const QByteArray& composition, double seconds, const QStringList& extra = {})
    {
        const QString file = dir_.filePath("composition.json");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(composition);
        f.close();
        HostRun r{runHost(bundleArgs(file) + deviceArgs(seconds) + QStringList{"--print-outputs"} + extra, 240000), {}};
        r.outputs = velmtest::printedOutputs(r.out);
        return r;
    }
};

TEST_F(VelmImageHost, BandsPeaksBatteryAndClockFollowTheDevice)
{
    startDevice(4.6);
    const HostRun r = run(R"({"patches":[{"id":"img","bundle":"velmimage",
        "inputs":{"inputPortON":true,"inputFFTpoint":2,"inputBatteryTrigger":true}}],
        "toggle":{"img.inputUpdate":30},"show":["img.outputVELM4Image"]})",
                          4);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outputs.at("img.outputportON"), "true");
    EXPECT_EQ(r.largestBand("img", 'L'), "alpha");
    EXPECT_EQ(r.largestBand("img", 'R'), "highbeta");
    EXPECT_NEAR(r.number("img.outputPeakFL"), 10.0, 0.3);
    EXPECT_NEAR(r.number("img.outputPeakFR"), 20.0, 0.3);
    EXPECT_GT(r.number("img.outputPeakVL"), 0.0);
    // The device reports volts x 64; this engine reads the count as x 15/1024 V.
    EXPECT_NEAR(r.number("img.outputbatteryMonitor"), std::round(4.6 * 64) * 15 / 1024, 0.01);
    // 120 samples a second while the host ran (it needs some time to start).
    const double count = r.number("img.outputploopcount");
    EXPECT_GT(count, 120 * 2.0);
    EXPECT_LT(count, 120 * (r.seconds + 1));
    const int n = static_cast<int>(count);
    char text[64];
    std::snprintf(text, sizeof text, "\" %02d:%02d:%02d.%03d\"", n / 120 / 3600, n / 120 % 3600 / 60,
                  n / 120 % 60, n % 120 * 1000 / 120);
    EXPECT_EQ(r.outputs.at("img.outputTime"), text);
    EXPECT_EQ(r.outputs.at("img.outputVELM4Image"), "image 256x256");
}

TEST_F(VelmImageHost, ChainedPatchPublishesTheSameBands)
{
    startDevice(3.5);
    const HostRun r = run(R"({"patches":[
        {"id":"img","bundle":"velmimage","inputs":{"inputPortON":true,"inputBatteryTrigger":true}},
        {"id":"img2","bundle":"velmimage","inputs":{"inputPortON":false}}],
        "connections":[{"from":"img.outputString","to":"img2.inputVELM4DataString"}],
        "toggle":{"img.inputUpdate":30,"img2.inputUpdate":30}})",
                          4);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(r.number("img.outputbatteryMonitor"), std::round(3.5 * 64) * 15 / 1024, 0.01);
    EXPECT_EQ(r.outputs.at("img2.outputportON"), "true"); // the bundle's port is open
    EXPECT_EQ(r.outputs.at("img2.outputString"), r.outputs.at("img.outputString"));
    EXPECT_GT(r.outputs.at("img.outputString").size(), 10u);
    for (const char* b : kBandNames)
        for (const char* side : {"L", "R"}) {
            const std::string key = std::string(".output") + b + "Peak" + side;
            EXPECT_EQ(r.outputs.at("img2" + key), r.outputs.at("img" + key)) << key;
        }
    EXPECT_EQ(r.largestBand("img2", 'L'), "alpha");
    EXPECT_EQ(r.largestBand("img2", 'R'), "highbeta");
}

TEST_F(VelmImageHost, BundlesShareNoAnalysisState)
{
    startDevice(4.6);
    // velmimage analyses 512 points (0.234 Hz bins: 10 Hz shows as 10.08,
    // 20 Hz as 19.92); with velmsolid's 256 points (0.47 Hz bins) they would
    // show as 9.84 and 20.16. velmsolid sets its size after velmimage.
    const HostRun r = run(R"({"patches":[
        {"id":"img","bundle":"velmimage","inputs":{"inputPortON":true,"inputFFTpoint":2}},
        {"id":"solid","bundle":"velmsolid","inputs":{"inputPortON":false,"inputFFTpoint":1}}],
        "connections":[{"from":"img.outputString","to":"solid.inputVELM4DataString"}],
        "toggle":{"img.inputUpdate":30}})",
                          3);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(r.number("img.outputPeakFL"), 10.078125, 0.01);
    EXPECT_NEAR(r.number("img.outputPeakFR"), 19.921875, 0.01);
}

TEST_F(VelmImageHost, LitModesStayLitInEveryFrame)
{
    // The host restores its GL state after each patch call: a shading set-up
    // made only at the start would leave every later frame unlit. velmimage's
    // mesh (filling the view) is lit smooth-shaded; velmsolid's flat-shaded
    // mesh shows its grey material under the light, not the red port colour.
    const QString png = dir_.filePath("lit.png");
    const HostRun r = run(R"({"patches":[
        {"id":"img","bundle":"velmimage","inputs":{"inputImageOutput":3}},
        {"id":"flat","bundle":"velmsolid","inputs":{"inputWireFrame":2,"inputX":-60.0,"inputY":-40.0,
                                                     "inputColor":"1,0,0,1"}}],
        "show":["img.outputVELM4Image"]})",
                          0.3, {"--size", "400x400", "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(400, 400));
    const QColor mesh = shot.pixelColor(300, 300), flat = shot.pixelColor(110, 212);
    EXPECT_GT(std::max({mesh.red(), mesh.green(), mesh.blue()}), 150) << "velmimage's mesh is unlit";
    EXPECT_GT(flat.red(), 150);
    EXPECT_NEAR(flat.green(), flat.red(), 20) << "the flat mesh is unlit";
    EXPECT_NEAR(flat.blue(), flat.red(), 20) << "the flat mesh is unlit";
}

TEST_F(VelmImageHost, TwoVelmsolidPatchesDrawAlike)
{
    // Wireframe meshes, one left and one right of the centre; each instance
    // must set up its own scale and shading.
    const QString png = dir_.filePath("two.png");
    const HostRun r = run(R"({"patches":[
        {"id":"a","bundle":"velmsolid","inputs":{"inputWireFrame":0,"inputX":-60.0,"inputY":-40.0}},
        {"id":"b","bundle":"velmsolid","inputs":{"inputWireFrame":0,"inputX":60.0,"inputY":-40.0}}]})",
                          0.3, {"--size", "400x400", "--snapshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(400, 400));
    // Bounding boxes of the lit pixels of each half.
    struct Box { int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1; };
    Box box[2];
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (qGray(shot.pixel(x, y)) > 60) {
                Box& b = box[x < 200 ? 0 : 1];
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    for (const Box& b : box)
        ASSERT_GE(b.x1, 0) << "a mesh is missing";
    EXPECT_NEAR(box[0].x1 - box[0].x0, box[1].x1 - box[1].x0, 4);
    EXPECT_NEAR(box[0].y1 - box[0].y0, box[1].y1 - box[1].y0, 4);
    EXPECT_NEAR(box[0].y0, box[1].y0, 4);
    EXPECT_LT(box[0].x1, 200);
    EXPECT_GT(box[1].x0, 200);
}

} // namespace
