// The "VELM4 QC 3D Out" patch driven as the host drives it, into an offscreen
// compatibility-profile context.
#include "plugins/solid/VelmSolidPlugIn.h"

#include "engine/ChannelAnalysis.h"
#include "engine/DeviceInput.h"
#include "platform/serial/SerialPorts.h"

#include "tests/support/OffscreenGL.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace velmsolid;
using platform::qc::Value;

namespace {

TEST(VelmSolidPorts, AttributesTable)
{
    VelmSolidPlugIn p;
    EXPECT_EQ(p.attributes().name, "VELM4 QC 3D Out");
    EXPECT_EQ(p.executionMode(), platform::qc::ExecutionMode::Consumer);
    EXPECT_EQ(p.plugInKeys(), QStringList{"text"});
    EXPECT_EQ(p.text(), "Bonjour");
    struct Case { const char* key; const char* name; double max; int menu; const char* first; };
    const Case cases[] = {
        {"inputX", "X Offset", 100.0, 0, nullptr},
        {"inputRZ", "Z Rotate", 360.0, 0, nullptr},
        {"inputColorMode", "Color Mode", 11.0, 12, "Power Color 1"},
        {"inputWireFrame", "Wireframe Mode", 4.0, 5, "WIREFRAME"},
        {"inputFFTpoint", "FFT Point", 6.0, 7, "128 Point FFT"},
        {"inputImageOutput", "Image Output Mode", 10.0, 11, "FLAT"},
        {"inputSetBrainChannel", "Set Brain Channel", 9.0, 10, "CH 1 (Left)"},
        {"inputUpdateSpeed", "Update Speed", 100.0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto a = p.attributesForPropertyPortWithKey(c.key);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->name, c.name);
        ASSERT_TRUE(a->maximumValue.has_value());
        EXPECT_EQ(*a->maximumValue, c.max);
        EXPECT_EQ(a->menuItems.size(), c.menu);
        if (c.first) {
            EXPECT_EQ(a->menuItems.front(), c.first);
        }
    }
    EXPECT_FALSE(p.attributesForPropertyPortWithKey("inputNothing").has_value());
    const auto gain = p.attributesForPropertyPortWithKey("inputOutputGain");
    EXPECT_EQ(std::get<double>(*gain->defaultValue), 1.0);
    EXPECT_EQ(std::get<unsigned>(*p.attributesForPropertyPortWithKey("inputImageOutput")->defaultValue), 10u);
    const auto fc = std::get<platform::qc::Color>(*p.attributesForPropertyPortWithKey("inputFrequencyColor1")->defaultValue);
    EXPECT_EQ(fc, (platform::qc::Color{0, 0, 1, 1}));
    EXPECT_EQ(p.ports().size(), 23u);
    EXPECT_EQ(p.ports().front().key, "inputImage");
    EXPECT_EQ(p.ports().back().key, "inputUpdate");
}

// An image source that records what the patch asks of it.
class RecordingImage : public platform::qc::QCPlugInInputImageSource {
public:
    bool shouldColorMatch() const override { return false; }
    QColorSpace imageColorSpace() const override { return QColorSpace(QColorSpace::SRgb); }
    QRectF imageBounds() const override { return QRectF(0, 0, 4, 4); }
    bool lockTextureRepresentationWithColorSpace(const QColorSpace&, const QRectF&) override
    {
        log.push_back("lock");
        return lockOk;
    }
    void unlockTextureRepresentation() override { log.push_back("unlock"); }
    unsigned textureName() const override { return name; }
    unsigned textureTarget() const override { return GL_TEXTURE_2D; }
    unsigned texturePixelsWide() const override { return 4; }
    unsigned texturePixelsHigh() const override { return 4; }
    void bindTextureRepresentationToCGLContext(platform::qc::CGLContextObj, unsigned unit, bool norm) override
    {
        log.push_back("bind" + std::to_string(unit) + (norm ? "n" : ""));
    }
    void unbindTextureRepresentationFromCGLContext(platform::qc::CGLContextObj, unsigned) override
    {
        log.push_back("unbind");
    }
    bool lockOk = true;
    unsigned name = 7;
    std::vector<std::string> log;
};

class VelmSolidRender : public velm4test::OffscreenGLTest {
protected:
    static void SetUpTestSuite()
    {
        velm4test::startGuiApp("velmsolid_plugin_test");
        // No device of this machine is ever opened: an empty private folder.
        static const velmtest::EmptyFolder devices("velmsolid-devXXXXXX");
        if (!devices.path.empty())
            platform::serial::setDeviceDir(devices.path);
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
        context = platform::qc::QCPlugInContext(gl.get(), QRectF(0, 0, 256, 256));
        patch = std::make_unique<VelmSolidPlugIn>();
        patch->applyPortDefaults();
    }

    void TearDown() override
    {
        patch.reset();
        OffscreenGLTest::TearDown();
    }

    // One host frame: identity matrices, the model-view matrix selected.
    QImage frame()
    {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        EXPECT_TRUE(patch->execute(&context, 0.0, {}));
        glFinish();
        return fbo->toImage();
    }

    platform::qc::QCPlugInContext context;
    std::unique_ptr<VelmSolidPlugIn> patch;
};

TEST_F(VelmSolidRender, DefaultFrameIsASmoothShadedWaterfallInPowerColourOne)
{
    platform::qc::QCPlugInContext none;
    EXPECT_FALSE(patch->startExecution(&none));
    ASSERT_TRUE(patch->startExecution(&context));
    EXPECT_EQ(griddb, 64);
    EXPECT_EQ(patch->scene().inputDisplaySize, 3.0);
    const QImage img = frame();
    // No samples yet: a flat waterfall at level 50, lit head-on by light 0.
    EXPECT_TRUE(near(at(img, 0.0, 0.2), 0, 75, 225)) << at(img, 0.0, 0.2).name().toStdString();
    EXPECT_TRUE(near(at(img, 0.0, -0.3), 0, 0, 0));
    EXPECT_EQ(patch->scene().inputImageOutputX, 10u);
    // The host's matrices and matrix mode are as they were.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble proj[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(proj[n], n % 5 == 0 ? 1.0 : 0.0);
    // A second instance finds the engine started and sets up its own surfaces.
    VelmSolidPlugIn second;
    EXPECT_TRUE(second.startExecution(&context));
    EXPECT_EQ(second.scene().inputDisplaySize, 3.0);
}

TEST_F(VelmSolidRender, ImageOutputModeResetsMeshA)
{
    ASSERT_TRUE(patch->startExecution(&context));
    frame();
    patch->setValueForInputKey("inputImageOutput", Value(1u)); // SPIKE
    frame();
    // One spring step after the reset: the spike has started to fall.
    const auto& p = patch->scene().surface.mesh(0).positdb;
    // One spring step at the set-up's time step 0.008 after the reset.
    EXPECT_NEAR(p[32][32], 96.0 - 2 * (4 * 96.0 + 4 * 96.0 / 1.414213562) * 0.008, 1e-3);
    EXPECT_NEAR(p[32][33], 2 * 96.0 * 0.008, 1e-5);
    EXPECT_EQ(p[0][32], 0.0f);
    patch->setValueForInputKey("inputImageOutput", Value(10u));
    frame();
    EXPECT_GT(p[32][32], 0.0f); // 10 resets nothing
}

TEST_F(VelmSolidRender, ImageTextureIsBoundAroundTheDrawAndAlwaysUnlocked)
{
    ASSERT_TRUE(patch->startExecution(&context));
    auto img = std::make_shared<RecordingImage>();
    patch->setValueForInputKey("inputImage", Value(platform::qc::InputImage(img)));
    frame();
    EXPECT_EQ(img->log, (std::vector<std::string>{"lock", "bind0n", "unbind", "unlock"}));
    img->log.clear();
    img->name = 0; // locked without a texture: drawn untextured, still unlocked
    frame();
    EXPECT_EQ(img->log, (std::vector<std::string>{"lock", "unlock"}));
    img->log.clear();
    img->lockOk = false;
    frame();
    EXPECT_EQ(img->log, (std::vector<std::string>{"lock"}));
}

TEST_F(VelmSolidRender, DataStringsReachTheText)
{
    ASSERT_TRUE(patch->startExecution(&context));
    frame(); // Port ON off: the data-string input goes to the engine and the text
    EXPECT_EQ(patch->text(), "VELM4 Data String Input");

    patch->setValueForInputKey("inputPortON", Value(true));
    {
        std::lock_guard<std::mutex> lock(engine::bufferInputMutex);
        std::strcpy(engine::bufferInputX, "12 34\r");
        engine::bufferInputSizeXN = 6;
    }
    frame();
    EXPECT_EQ(patch->text(), "12 34\r");
    EXPECT_EQ(engine::bufferInputSizeXN.load(), 0); // taken once
    {
        std::lock_guard<std::mutex> lock(engine::bufferInputMutex);
        engine::bufferInputX[0] = 'x';
        engine::bufferInputSizeXN = 1;
    }
    frame();
    EXPECT_EQ(patch->text(), "12 34\r"); // a one-byte batch leaves the text
    EXPECT_EQ(engine::bufferInputSizeXN.load(), 0);
    patch->setValueForInputKey("inputPortON", Value(false));
    frame();
}

// Patches of the bundle share its engine, its store and its history: two fed
// one data string store each text once and show the same waterfall, as one
// patch alone does.
TEST_F(VelmSolidRender, TwoPatchesOnOneDataStringShowWhatOneShows)
{
    engine::SelectDevice = 0;
    VelmSolidPlugIn second;
    second.applyPortDefaults();
    ASSERT_TRUE(patch->startExecution(&context));
    ASSERT_TRUE(second.startExecution(&context));
    const auto& a = patch->scene().surface.mesh(0).positdb;
    const auto& b = second.scene().surface.mesh(0).positdb;
    bool rose = false;
    for (int batch = 0; batch < 8; ++batch) {
        SCOPED_TRACE(batch);
        // 30 records of a 10 Hz wave on CH1 at 120 samples a second.
        std::string text;
        for (int n = 0; n < 30; ++n) {
            const int v = 512 + static_cast<int>(300 * std::sin(2 * M_PI * 10 * (batch * 30 + n) / 120.0));
            text += std::to_string(v) + " 512 512 512\r";
        }
        const int before = engine::ploop;
        for (VelmSolidPlugIn* p : {patch.get(), &second})
            p->setValueForInputKey("inputVELM4DataString", Value(QString::fromStdString(text)));
        frame();
        EXPECT_TRUE(second.execute(&context, 0.0, {}));
        frame(); // the same text again on the next frame
        EXPECT_TRUE(second.execute(&context, 0.0, {}));
        EXPECT_EQ(engine::ploop - before, 30) << "each record stored once";
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                ASSERT_EQ(a[r][c], b[r][c]) << "row " << r << ", column " << c;
                rose = rose || a[r][c] > 1.0f;
            }
    }
    EXPECT_TRUE(rose) << "the wave raised the waterfall";
}

TEST_F(VelmSolidRender, Band512FlagAndFftSettingsFollowTheirPorts)
{
    ASSERT_TRUE(patch->startExecution(&context));
    patch->setValueForInputKey("inputFFT512Band", Value(true));
    patch->setValueForInputKey("inputFFTwindowing", Value(2u));
    frame();
    EXPECT_EQ(engine::fftp512Band, 1);
    EXPECT_EQ(engine::windSape, 'm');
    patch->setValueForInputKey("inputFFT512Band", Value(false));
    frame();
    EXPECT_EQ(engine::fftp512Band, 0);
}

} // namespace
