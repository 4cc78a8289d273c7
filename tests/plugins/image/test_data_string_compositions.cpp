// Compositions of velmsolid and velmimage patches on one data string, run
// in-process by the host's runner: each patch shows its own channel, and the
// string brings every record to them whatever the frame rate.
#include "plugins/image/VelmImagePlugIn.h"
#include "plugins/solid/VelmSolidPlugIn.h"

#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"
#include "engine/RawTextStream.h"
#include "host/CompositionRunner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace platform::qc;

namespace {

// Sines of the four channels.
constexpr double kChannelHz[4] = {12.0, 18.0, 8.0, 24.0};

// A text device read in batches, published as the analyzer's patches publish
// it: every batch read since the last execution, numbered. Time is the
// composition's: 120 records a second, batches of up to 14 records.
class DevicePublisher final : public QCPlugIn {
public:
    explicit DevicePublisher(bool flat) : flat_(flat)
    {
        addInputPort("inputUpdate", PortType::Boolean);
        addOutputPort("outputString", PortType::String);
    }
    PlugInAttributes attributes() const override { return {"Device text", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    bool execute(QCPlugInContext*, double time, const QVariantMap&) override
    {
        const long due = static_cast<long>(std::floor(time * 120.0));
        while (records < due) {
            std::string batch;
            for (int n = 0; n < 14 && records < due; ++n, ++records) {
                int v[4];
                for (int c = 0; c < 4; ++c)
                    v[c] = flat_ ? 512 : 512 + static_cast<int>(std::lround(
                                             100.0 * std::sin(2 * M_PI * kChannelHz[c] * records / 120.0)));
                char line[24];
                std::snprintf(line, sizeof line, "%03X %03X %03X %03X\r", v[0], v[1], v[2], v[3]);
                batch += line;
            }
            stream_.append(batch.data(), batch.size());
        }
        if (const auto p = publisher_.next())
            setOutputString("outputString", QString::fromLatin1(p->data(), static_cast<qsizetype>(p->size())));
        return true;
    }
    long records = 0;

private:
    bool flat_;
    engine::RawTextStream stream_;
    engine::DataStringPublisher publisher_{stream_};
};

// What one reader patch is and shows.
struct Reader {
    const char* bundle;  // "solid" or "image"
    unsigned channel;    // Set Brain Channel
};

struct Composition {
    const char* name;
    std::vector<Reader> readers;
    int framesPerSecond;
    bool flat = false;
};

void PrintTo(const Composition& c, std::ostream* os)
{
    *os << c.name;
}

// Frequency of the tallest column of a waterfall mesh's newest row.
double ridgeHz(const velmsolid::SpringMesh& m)
{
    const int g = velmsolid::griddb;
    int best = -1;
    float top = 0.0f;
    for (int k = 2; k < g; ++k) {
        const float h = m.positdb[0][g - 1 - k];
        if (h > top)
            top = h, best = k;
    }
    return best * 120.0 / engine::fftp;
}

class DataStringCompositions : public ::testing::TestWithParam<Composition> {
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "data_string_compositions";
        static char* argv[] = {name, nullptr};
        velmhost::setHostGLDefaults();
        // Left for the process's end, as the other GL tests of this program do.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        engine::SelectDevice = 0;
        engine::oldBluetooth = 0;
        engine::openPort = 0;
        QString error;
        ASSERT_TRUE(runner.initializeGL(&error)) << error.toStdString();
        runner.setFrameSize(QSize(64, 48));
    }
    velmhost::CompositionRunner runner;
};

TEST_P(DataStringCompositions, EachPatchShowsItsChannelAndSeesEveryRecord)
{
    const Composition& c = GetParam();
    auto device = std::make_unique<DevicePublisher>(c.flat);
    DevicePublisher* pub = device.get();
    runner.addPatch("device", std::move(device));
    QString error;
    ASSERT_TRUE(runner.addToggle({"device", "inputUpdate"}, 30, &error)) << error.toStdString();
    std::vector<QCPlugIn*> patches;
    for (size_t i = 0; i < c.readers.size(); ++i) {
        const Reader& r = c.readers[i];
        const QString id = QStringLiteral("%1%2").arg(r.bundle).arg(i);
        std::unique_ptr<QCPlugIn> p;
        if (std::string(r.bundle) == "solid")
            p = std::make_unique<velmsolid::VelmSolidPlugIn>();
        else
            p = std::make_unique<velmimage::VelmImagePlugIn>();
        patches.push_back(p.get());
        runner.addPatch(id, std::move(p));
        ASSERT_TRUE(runner.setInput(id, "inputSetBrainChannel", r.channel, &error)) << error.toStdString();
        ASSERT_TRUE(runner.connect({"device", "outputString"}, {id, "inputVELM4DataString"}, &error));
        // velmimage publishes on every execution, which each new text brings.
        if (std::string(r.bundle) == "image") {
            ASSERT_TRUE(runner.setInput(id, "inputUpdate", true, &error));
        }
    }
    const int before = engine::ploop;
    // Four seconds of composition time at the composition's frame rate.
    const int step = 60 / c.framesPerSecond;
    while (runner.frameCount() < 4 * 60) {
        ASSERT_TRUE(runner.renderFrame());
        runner.skipTo(runner.frameCount() + step - 1);
    }
    // Every record reached the bundle's store once, however they were
    // batched, equal batches of a flat signal included.
    EXPECT_EQ(engine::ploop - before, pub->records);
    if (c.flat)
        return;
    for (size_t i = 0; i < c.readers.size(); ++i) {
        const Reader& r = c.readers[i];
        SCOPED_TRACE(::testing::Message() << r.bundle << i << " on " << r.channel);
        if (std::string(r.bundle) == "image") {
            auto* img = static_cast<velmimage::VelmImagePlugIn*>(patches[i]);
            const int left = 2 * static_cast<int>(r.channel);
            EXPECT_NEAR(std::get<double>(img->valueForOutputKey("outputPeakFL")), kChannelHz[left], 0.6);
            EXPECT_NEAR(std::get<double>(img->valueForOutputKey("outputPeakFR")), kChannelHz[left + 1], 0.6);
            // Its clock within one batch of the device's.
            const long count = std::get<unsigned>(img->valueForOutputKey("outputploopcount"));
            EXPECT_NEAR(count - before, pub->records, 14);
        } else {
            auto& scene = static_cast<velmsolid::VelmSolidPlugIn*>(patches[i])->scene();
            // Single channels show on mesh A; a pair shows left on A, right on B.
            if (r.channel < 4) {
                EXPECT_NEAR(ridgeHz(scene.surface.mesh(0)), kChannelHz[r.channel], 1.0);
            } else {
                const int left = 2 * static_cast<int>(r.channel - 4);
                EXPECT_NEAR(ridgeHz(scene.surface.mesh(0)), kChannelHz[left], 1.0);
                EXPECT_NEAR(ridgeHz(scene.surface.mesh(1)), kChannelHz[left + 1], 1.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneString, DataStringCompositions,
    ::testing::Values(
        Composition{"TwoSolidsCh1Ch2", {{"solid", 0}, {"solid", 1}}, 60},
        Composition{"TwoSolidsCh2Ch1AtTen", {{"solid", 1}, {"solid", 0}}, 10},
        Composition{"SolidsCh3Ch4PairAndCh1", {{"solid", 5}, {"solid", 0}, {"solid", 3}}, 60},
        Composition{"TwoImagesBothPairs", {{"image", 0}, {"image", 1}}, 60},
        Composition{"FourMixedAtTen", {{"solid", 2}, {"image", 1}, {"solid", 4}, {"image", 0}}, 10},
        Composition{"OneImageAtTen", {{"image", 1}}, 10},
        Composition{"FlatSignalAtSixty", {{"solid", 0}, {"image", 0}}, 60, true}),
    [](const ::testing::TestParamInfo<Composition>& info) { return std::string(info.param.name); });

} // namespace
