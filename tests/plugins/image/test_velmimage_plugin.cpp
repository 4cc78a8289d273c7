// The "VELM4 QC Out" patch and its brain-wave image, driven in-process into an
// offscreen compatibility-profile context.
#include "plugins/image/GLImage.h"
#include "plugins/image/VelmImagePlugIn.h"

#include "engine/Band512.h"
#include "engine/DeviceInput.h"
#include "platform/serial/SerialPorts.h"

#include "tests/support/OffscreenGL.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace velmimage;
using platform::qc::Color;
using platform::qc::PortType;
using platform::qc::Value;

namespace {

// ---- port tables -------------------------------------------------------------

struct PortRow {
    const char* key;
    PortType type;
    const char* name;
    // An empty optional means the port must publish no default at all, which is not the same as a
    // default of false or 0. The comparison is between optionals, so a default added to such a
    // port fails the table test. The same holds for max.
    std::optional<Value> def;
    std::optional<double> max;
    QStringList menu;
};

// The rows stand in the order in which the patch declares its ports, as the test walks both lists
// by position. Where a port has a menu, its maximum is the last menu index: five windowing names
// give 4.0, seven FFT sizes give 6.0. Menu texts and names are compared exactly, so their spelling
// here has to match the patch letter for letter.
const std::vector<PortRow> kInputs = {
    {"inputVELM4DataString", PortType::String, "VELM4 Data String Input",
     Value(QString("VELM4 Data String Input")), {}, {}},
    {"inputWidth", PortType::Index, "Image Pixels Width", Value(256u), 1024.0, {}},
    {"inputHeight", PortType::Index, "Image Pixels Height", Value(256u), 1024.0, {}},
    {"inputTopColor", PortType::Color, "Top Line Color", Value(Color{1, 1, 1, 1}), {}, {}},
    {"inputCenterColor", PortType::Color, "Center Line Color", Value(Color{1, 1, 1, 1}), {}, {}},
    {"inputStartColor", PortType::Color, "Top Color", Value(Color{1, 0, 0, 1}), {}, {}},
    {"inputEndColor", PortType::Color, "Bottom Color", Value(Color{0, 0, 1, 1}), {}, {}},
    {"inputWireFrame", PortType::Boolean, "Wireframe Mode", {}, {}, {}},
    {"inputFFTwindowing", PortType::Index, "FFT Windowing", Value(3u), 4.0,
     {"Rectunguler", "Triangle", "Hamming", "Hanning", "blackman"}},
    {"inputFFTpoint", PortType::Index, "FFT Point", Value(1u), 6.0,
     {"128 Point FFT", "256 Point FFT", "512 Point FFT", "1024 Point FFT", "2048 Point FFT",
      "4096 Point FFT", "8192 Point FFT"}},
    {"inputMultiPeakPowerMode", PortType::Index, "Brain Rhythm Mode", Value(0u), 3.0,
     {"Band Power", "Peak Voltage", "Band Power Percent No Eye and AC",
      "Band Power Percent All Frequency"}},
    {"inputBatteryTrigger", PortType::Boolean, "Battery Trigger", {}, {}, {}},
    {"inputOutputGain", PortType::Number, "Output Gain", Value(1.0), 100.0, {}},
    {"inputImageOutput", PortType::Index, "Image Output Mode", Value(2u), 4.0,
     {"---", "---", "Holizontal Bar", "---", "---"}},
    {"inputSetBrainChannel", PortType::Index, "Set Brain Channel", Value(0u), 1.0,
     {"CH 1 (Left) & CH 2 (Right)", "CH 3 (Left) & CH 4 (Right)"}},
    {"inputPortON", PortType::Boolean, "Port ON", {}, {}, {}},
    {"inputUpdate", PortType::Boolean, "Output Update", {}, {}, {}},
};

// Key and shown name of the outputs, again in declaration order; they follow the inputs in the
// patch's port list. There is no type column, so the table test checks the types of four of them
// on their own.
const std::vector<std::pair<const char*, const char*>> kOutputs = {
    {"outputVELM4Image", "Brain Wave Image"}, {"outputString", "VELM4 Data String Output"},
    {"outputPeakVR", "Peak Voltage R"},       {"outputPeakFR", "Peak Frequency R"},
    {"outputacPeakR", "AC R"},                {"outputgammaPeakR", "Gamma R"},
    {"outputhighbetaPeakR", "High Beta R"},   {"outputmidbetaPeakR", "Mid Beta R"},
    {"outputlowbetaPeakR", "Low Beta R"},     {"outputalphaPeakR", "Alpha R"},
    {"outputthetaPeakR", "Theta R"},          {"outputdeltaPeakR", "Delta R"},
    {"outputeyePeakR", "Eye R"},              {"outputPeakVL", "Peak Voltage L"},
    {"outputPeakFL", "Peak Frequency L"},     {"outputacPeakL", "AC L"},
    {"outputgammaPeakL", "Gamma L"},          {"outputhighbetaPeakL", "High Beta L"},
    {"outputmidbetaPeakL", "Mid Beta L"},     {"outputlowbetaPeakL", "Low Beta L"},
    {"outputalphaPeakL", "Alpha L"},          {"outputthetaPeakL", "Theta L"},
    {"outputdeltaPeakL", "Delta L"},          {"outputeyePeakL", "Eye L"},
    {"outputbatteryMonitor", "Battery Monitor"}, {"outputTime", "Time Monitor"},
    {"outputploopcount", "Sample Count"},     {"outputportON", "Port Active"},
};

TEST(VelmImagePorts, TablesAsPublished)
{
    VelmImagePlugIn p;
    EXPECT_EQ(p.attributes().name, "VELM4 QC Out");
    EXPECT_EQ(p.executionMode(), platform::qc::ExecutionMode::Processor);
    EXPECT_EQ(p.timeMode(), platform::qc::TimeMode::None);
    EXPECT_EQ(p.plugInKeys(), QStringList{"text"});
    EXPECT_EQ(p.text(), "Bonjour");

    // This has to stop the test on failure: the loops below index ports() without a bounds check,
    // so a shorter list would be read past its end. With 17 inputs and 28 outputs the patch must
    // have 45 ports.
    ASSERT_EQ(p.ports().size(), kInputs.size() + kOutputs.size());
    // Shared by both loops and not reset between them, so the first output is expected at index
    // 17, right after the last input.
    size_t i = 0;
    for (const PortRow& row : kInputs) {
        SCOPED_TRACE(row.key);
        const platform::qc::Port& port = p.ports()[i++];
        EXPECT_EQ(port.key, row.key);
        EXPECT_TRUE(port.input);
        EXPECT_EQ(port.type, row.type);
        const auto a = p.attributesForPropertyPortWithKey(row.key);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->name, row.name);
        EXPECT_EQ(a->defaultValue, row.def);
        EXPECT_EQ(a->maximumValue, row.max);
        EXPECT_EQ(a->menuItems, row.menu);
    }
    for (const auto& [key, name] : kOutputs) {
        SCOPED_TRACE(key);
        const platform::qc::Port& port = p.ports()[i++];
        EXPECT_EQ(port.key, key);
        EXPECT_FALSE(port.input);
        const auto a = p.attributesForPropertyPortWithKey(key);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->name, name);
    }
    EXPECT_EQ(p.port("outputploopcount")->type, PortType::Index);
    EXPECT_EQ(p.port("outputportON")->type, PortType::Boolean);
    EXPECT_EQ(p.port("outputTime")->type, PortType::String);
    EXPECT_EQ(p.port("outputVELM4Image")->type, PortType::Image);
    EXPECT_FALSE(p.attributesForPropertyPortWithKey("inputNothing").has_value());
}

TEST(VelmImagePorts, DescriptionText)
{
    VelmImagePlugIn p;
    EXPECT_EQ(p.attributes().description.toStdString(),
              "Produces Brain wave OpenGL image and data (Brain wave Peak Voltage and Frequency, Brain wave "
              "Rhythm spectrum power).  Update: This trigger update output.  Port ON: Make Port ON / OFF.  "
              "Set Brain Channel: Set Brain channel 1 & 2 and/or 3 & 4.  Image Output Mode: Raw wave, Bar "
              "graph, WaterFall, Waterfall BS.  Output Gain: This Gain effect to all brain rhythm power "
              "output number ( not effect to peaks of V & F ).  Battery Trigger: Update Battery Monitor.  "
              "MultiPeakPower Mode:Peak Power, Power, Percent.  FFT Point:set FFT calculation Point.  FFT "
              "Windowing: set FFT windowing.  Bottom Color: set bottom color of brain wave image.  Top "
              "Color: set Top color of brain wave image.  Image Pixels Height: set pixels height of brain "
              "wave image.  Image Pixels Width: set pixels width of brain wave image.  Port Active: Show "
              "port active.  Sample Count: show sampling number since QC is start.  Time Monitor: show "
              "time since QC is start.  Battery Monitor: Show battery voltage.  Eye, Delta, Theta, Alpha, "
              "Low Beta, Mid Beta, High Beta, AC: Show each brain rhythm power.  Peak Frequency: Show peak "
              "frequency.  Peak Voltage: Show peak voltage.  VELM4 Data String: Send Sampling brain wave "
              "data string directory from VELM hardware. This can connect to other patch to re-analyze.  "
              "Brain Wave Image: OpenGl brain wave image output.");
}

// ---- band values and time text ----------------------------------------------------

TEST(VelmImageBands, SmallValuesAndRelativeModes)
{
    // Band order is the index: 0 is eye, 1 to 7 run from delta to gamma, 8 is AC. The modes differ
    // in whether the two ends take part.
    struct Case {
        unsigned mode;
        double in[kBands];
        double out[kBands];
    };
    // In the first mode 2 row the divisor is 8, the largest of indices 1 to 7; the 9s at both ends
    // are ignored and then cleared, so 4 gives 0.5 and 2 gives 0.25. In mode 3 all nine count, so
    // 0.25 / 8 gives 0.03125. The row of tiny values shows that they are cleared and not scaled
    // up: 5e-7 over 9e-7 would otherwise publish about 0.56. The last row has a largest value of
    // 0, where a division would give NaN.
    const Case cases[] = {
        // Below 1e-6 publishes 0.
        {0, {5e-7, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // Mode 2: delta..gamma over their largest, eye and AC 0.
        {2, {9, 4, 8, 2, 2, 2, 2, 2, 9}, {0, 0.5, 1.0, 0.25, 0.25, 0.25, 0.25, 0.25, 0}},
        // Mode 3: all nine over the largest.
        {3, {1, 2, 4, 8, 4, 2, 1, 0.5, 0.25}, {0.125, 0.25, 0.5, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125}},
        // Mode 3 with everything below 1e-6: all 0.
        {3, {5e-7, 5e-7, 0, 0, 0, 0, 0, 0, 9e-7}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Mode 2 with delta..gamma all 0: nothing scaled, eye and AC kept.
        {2, {3, 0, 0, 0, 0, 0, 0, 0, 4}, {3, 0, 0, 0, 0, 0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        double v[kBands];
        // relativeBands changes its array in place, so it gets a copy and the table stays
        // constant.
        std::copy(c.in, c.in + kBands, v);
        relativeBands(v, c.mode);
        for (int b = 0; b < kBands; ++b)
            EXPECT_DOUBLE_EQ(v[b], c.out[b]) << "mode " << c.mode << " band " << b;
    }
}

TEST(VelmImageBands, TimeText)
{
    // 437999 samples at 120 a second are 3649 whole seconds, or 1 h 0 min 49 s, with 119 samples
    // left. 119 * 1000 / 120 is 991.67, and the text cuts it to 991 instead of rounding. The
    // leading space is part of the published text.
    EXPECT_EQ(timeText(437999, 120), " 01:00:49.991");
    EXPECT_EQ(timeText(0, 120), " 00:00:00.000");
    // Another rate shows that the fraction follows the rate argument: 128 of 256 samples are 500
    // ms.
    EXPECT_EQ(timeText(256 * 3600 * 2 + 128, 256), " 02:00:00.500");
}

// ---- rendering ----------------------------------------------------------------

class VelmImageRender : public velm4test::OffscreenGLTest {
protected:
    // Runs once before the first test of this suite. The device folder is set for the whole
    // process, and the folder object is static so that it outlives the tests that depend on its
    // path.
    static void SetUpTestSuite()
    {
        velm4test::startGuiApp("velmimage_plugin_test");
        // No device of this machine is ever opened: an empty private folder.
        static const velmtest::EmptyFolder devices("velmimage-devXXXXXX");
        if (!devices.path.empty())
            platform::serial::setDeviceDir(devices.path);
    }

    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function. Without this macro
        // the next line would go on to build a context from a GL context that may not exist.
        ASSERT_NO_FATAL_FAILURE(OffscreenGLTest::SetUp());
        context = platform::qc::QCPlugInContext(gl.get(), QRectF(0, 0, 256, 256));
    }

    // Renders the provider as the host does, onto a projection the host left
    // behind (a provider must not draw through it). Rows of the result are in
    // GL order: pixel(x, y) is GL pixel (x, y).
    QImage render(GLImage& img)
    {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // On an identity matrix this puts 0.5 in element 0 and 0.25 in element 5, the two values
        // read back after the render. As neither is 1, a provider that leaves its own projection
        // or an identity behind is noticed, and one that draws through this matrix lands its bars
        // at the wrong pixels.
        glScaled(0.5, 0.25, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        EXPECT_TRUE(img.canRenderWithCGLContext(gl.get()));
        EXPECT_TRUE(img.renderWithCGLContext(gl.get(), QRectF(0, 0, 256, 256)));
        glFinish();
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLdouble proj[16];
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        EXPECT_EQ(proj[0], 0.5);
        EXPECT_EQ(proj[5], 0.25);
        // false asks Qt not to flip the image, so row 0 is the bottom row of the frame and the
        // tests can use GL's y directly.
        return fbo->toImage(false);
    }

    // Four clearly different colours let a pixel tell which part drew it: red and blue for the
    // gradient, green for the top line, yellow for the centre line. They are locals that end when
    // this function returns, while the image is rendered later, so a pointer to them must not be
    // kept by the image.
    static std::shared_ptr<GLImage> make(unsigned mode, const double* left, const double* right)
    {
        const velmsolid::Rgba top{{1, 0, 0, 1}}, bottom{{0, 0, 1, 1}}, topLine{{0, 1, 0, 1}},
            centre{{1, 1, 0, 1}};
        return GLImage::create(QColorSpace(QColorSpace::SRgb), 256, 256, &top, &bottom, &topLine,
                               &centre, mode, 0, left, 1, right);
    }

    platform::qc::QCPlugInContext context;
};

// The tolerance applies to each channel separately and includes its limit. Alpha is not compared,
// so tests that depend on it check it themselves.
bool isColour(const QColor& c, int r, int g, int b, int tol = 3)
{
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol;
}

TEST_F(VelmImageRender, BarGraphPixels)
{
    // Rows left at 0 have no bar and show only the dimmed gradient, which the checks on rows 0 and
    // 2 use. A row is 256 / 11 = 23 pixels high; eleven of them fill y 0 to 252 and leave the
    // three-pixel strip on top.
    double left[kImageValues] = {};
    double right[kImageValues] = {};
    left[3] = 50;   // alpha: x 78..128
    right[5] = 200; // mid beta: 133..333, clipped at 256
    left[8] = 200;  // AC: clipped at 0
    const auto img = make(2, left, right);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->imageBounds(), QRectF(0, 0, 256, 256));
    const QImage shot = render(*img);

    // The remainder strip 253..256 in the top-line colour; row 10 below it.
    for (int y : {253, 255})
        EXPECT_TRUE(isColour(shot.pixelColor(20, y), 0, 255, 0)) << y;
    EXPECT_FALSE(isColour(shot.pixelColor(20, 252), 0, 255, 0));
    // The centre line covers x 128..133 over the full height.
    for (int y : {0, 100, 255}) {
        for (int x = 128; x < 133; ++x)
            EXPECT_TRUE(isColour(shot.pixelColor(x, y), 255, 255, 0)) << x << "," << y;
        // The neighbours on both sides are checked too, so a line that is wider or shifted by one
        // pixel fails.
        EXPECT_FALSE(isColour(shot.pixelColor(127, y), 255, 255, 0));
        EXPECT_FALSE(isColour(shot.pixelColor(133, y), 255, 255, 0));
    }
    // Row 3 is y 69..92 (step 23): the alpha bar, blue at its foot, red at its head.
    const QColor foot = shot.pixelColor(100, 69), head = shot.pixelColor(100, 91);
    // x 100 lies inside the alpha bar, which spans 78 to 127. The gradient runs over the height of
    // each single row, not over the whole image, so blue and red are both found within the 23
    // pixels of row 3.
    EXPECT_GT(foot.blue(), 200);
    EXPECT_LT(foot.red(), 30);
    EXPECT_GT(head.red(), 200);
    EXPECT_LT(head.blue(), 30);
    EXPECT_GT(shot.pixelColor(79, 80).red() + shot.pixelColor(79, 80).blue(), 200);
    // Left of the bar: the dimmed, inverted gradient (every component of the
    // bottom colour / 3 at the top, alpha included).
    const QColor dim = shot.pixelColor(76, 91);
    // A third of full alpha is 255 / 3 = 85. Blue is also stored as 85, but toImage gives
    // premultiplied pixels and pixelColor divides the alpha out again: 85 / 85 reads back as full
    // blue, hence the limit of 240 in the next check.
    EXPECT_NEAR(dim.alpha(), 85, 3);
    EXPECT_GT(dim.blue(), 240);
    EXPECT_LT(dim.red(), 10);
    // Alpha separates bar from background: 255 in the bar, about 85 in the dimmed gradient. The
    // checks for rows without a bar therefore ask for an alpha below 90.
    EXPECT_EQ(shot.pixelColor(100, 91).alpha(), 255);
    // Row boundaries: row 2 (y 46..68) has no bar at x 100.
    EXPECT_LT(shot.pixelColor(100, 68).alpha(), 90);
    // Row 5 (y 115..137) on the right: the bar reaches the edge.
    EXPECT_GT(shot.pixelColor(255, 126).red() + shot.pixelColor(255, 126).blue(), 200);
    // Row 8 (y 184..206) on the left: the clipped bar reaches x 0.
    EXPECT_GT(shot.pixelColor(0, 195).red() + shot.pixelColor(0, 195).blue(), 200);
    // Row 0 with value 0: the dimmed gradient over the whole half row.
    EXPECT_LT(shot.pixelColor(127, 11).alpha(), 90);
}

TEST_F(VelmImageRender, OnlyTheMeshImageChangesFromRenderToRender)
{
    // A host keeps what a provider rendered when it says each render is the
    // same: true of the bars and the empty modes, not of the moving mesh.
    const double left[kImageValues] = {3, 40, 7, 90, 0, 12, 5, 130, 60, 22, 9};
    const double right[kImageValues] = {70, 2, 33, 0, 180, 14, 8, 1, 45, 11, 30};
    for (unsigned mode : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(mode);
        const auto img = make(mode, left, right);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->rendersSameImageEachTime(), mode != 3);
        if (mode == 3)
            continue;
        // render clears the frame first, so two equal images mean that the second call drew the
        // whole picture again and did not lean on pixels left by the first.
        const QImage once = render(*img);
        EXPECT_EQ(render(*img), once);
    }
}

TEST_F(VelmImageRender, StripsLeftOutUnderLaterRowsChangeNoPixel)
{
    // The image as drawn against every row drawn whole, strips included.
    auto drawWhole = [&](GLImage& img, const QRectF& b) {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The row drawing below sets no projection of its own, so this maps the image bounds onto
        // the full viewport. It has to agree with the projection that renderWithCGLContext sets
        // up, or the two images would differ for reasons unrelated to the strips.
        glOrtho(b.x(), b.x() + b.width(), b.y(), b.y() + b.height(), -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Rows go from the bottom up, and the order matters: a later row paints over what an
        // earlier one drew beyond its own height. Nothing else is called here, so the bars, lines
        // and gradients all come from this one method.
        for (int k = 0; k < kImageValues; ++k) {
            img.renderHolizontalBar(k, 0, img.value(0, k));
            img.renderHolizontalBar(k, 1, img.value(1, k));
        }
        glFinish();
        return fbo->toImage(false);
    };
    auto drawn = [&](GLImage& img, const QRectF& b) {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        img.renderWithCGLContext(gl.get(), b);
        glFinish();
        return fbo->toImage(false);
    };
    const double nan = std::nan("");
    struct Case {
        const char* what;
        unsigned w, h;
        std::array<double, kImageValues> left, right;
        // The expected answer of rowsCoverStrips: true where later rows hide the strips and these
        // may be left out. Where it is false, the image must still match the one drawn whole.
        bool covered;
        bool blend = false;
    };
    // The limits of the shortcut: values of 1e6 still count as covered, 1e9 and NaN do not. At 301
    // x 97 the rows are 97 / 11 = 8 pixels high with 9 left over; at 7 x 5 the height is 5 / 11 =
    // 0. Lists shorter than eleven values are filled up with zeros.
    const Case cases[] = {
        {"zeros", 256, 256, {}, {}, true},
        {"mixed", 256, 256, {3, 40, 7, 90, 0, 12, 5, 130, 60, 22, 9}, {70, 2, 33, 0, 180, 14, 8, 1, 45, 11, 30}, true},
        {"past the edges", 256, 256, {200, 500, 128, 127.5, 129, 1e6, 3, 3, 3, 3, 3},
         {123, 124, 122, 400, 1e6, 0.5, 0, 0, 0, 0, 0}, true},
        {"negative and fractional", 256, 256, {-3, -0.5, 0.5, -200, -1e6, 7.9, -7.9, 0, 0, 0, 0},
         {-3, -0.5, 0.5, -200, -1e6, 7.9, -7.9, 0, 0, 0, 0}, true},
        {"odd size", 301, 97, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, {5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105},
         true},
        {"rows of no height", 7, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        {"a single pixel", 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"huge value", 256, 256, {1e9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
        {"not a number", 256, 256, {nan, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
        {"blending", 256, 256, {3, 40, 7, 90, 0, 12, 5, 130, 60, 22, 9}, {}, false, true},
    };
    // The bottom and top-line colours are translucent on purpose for the blending case: there,
    // what lies under a later row shines through, and leaving it out would change the pixel.
    const velmsolid::Rgba top{{1, 0, 0, 1}}, bottom{{0, 0.5f, 1, 0.8f}}, topLine{{0, 1, 0, 0.6f}},
        centre{{1, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto img = GLImage::create(QColorSpace(QColorSpace::SRgb), c.w, c.h, &top, &bottom, &topLine,
                                         &centre, 2, 0, c.left.data(), 1, c.right.data());
        ASSERT_TRUE(img);
        // Blending is switched on before rowsCoverStrips is asked, since its answer depends on the
        // current GL state: the left values of this case are those of "mixed", which is covered.
        // It is switched off again at the end of each case so that the next one starts without it.
        if (c.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        EXPECT_EQ(img->rowsCoverStrips(), c.covered);
        const QRectF b(0, 0, c.w, c.h);
        const QImage whole = drawWhole(*img, b);
        EXPECT_EQ(drawn(*img, b), whole);
        glDisable(GL_BLEND);
    }
}

TEST_F(VelmImageRender, OtherModesDrawNothingAndMissingColoursMakeNoImage)
{
    const double v[kImageValues] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    for (unsigned mode : {0u, 1u, 4u}) {
        const auto img = make(mode, v, v);
        ASSERT_TRUE(img);
        const QImage shot = render(*img);
        // Steps of 15 reach from 0 to exactly 255, so the outermost rows and columns are sampled
        // as well. Black is the colour of the cleared frame.
        for (int y = 0; y < 256; y += 15)
            for (int x = 0; x < 256; x += 15)
                ASSERT_TRUE(isColour(shot.pixelColor(x, y), 0, 0, 0)) << mode;
    }
    const velmsolid::Rgba c{{1, 1, 1, 1}};
    // Each call has just one bad argument, so each refusal has one cause: no top colour, no bottom
    // colour, a default-constructed and therefore invalid colour space, and a width of 0.
    EXPECT_FALSE(GLImage::create(QColorSpace(QColorSpace::SRgb), 256, 256, nullptr, &c, &c, &c, 2, 0, v, 1, v));
    EXPECT_FALSE(GLImage::create(QColorSpace(QColorSpace::SRgb), 256, 256, &c, nullptr, &c, &c, 2, 0, v, 1, v));
    EXPECT_FALSE(GLImage::create(QColorSpace(), 256, 256, &c, &c, &c, &c, 2, 0, v, 1, v));
    EXPECT_FALSE(GLImage::create(QColorSpace(QColorSpace::SRgb), 0, 256, &c, &c, &c, &c, 2, 0, v, 1, v));
}

TEST_F(VelmImageRender, MeshImagesShowTheWaterfallOfTheirPatch)
{
    const double v[kImageValues] = {};
    // The patch hands each provider it makes its own waterfall: a provider
    // shows the rows entered before, whether or not its frame brings a new
    // row; the providers of another patch show that patch's rows.
    engine::ploop = 0;
    auto waterfall = std::make_shared<velmsolid::OwnHistoryFeed>(GLImage::bundleEngine());
    auto first = make(3, v, v);
    ASSERT_TRUE(first);
    first->useWaterfall(waterfall);
    EXPECT_EQ(first->inputDisplaySize, 3.0);
    EXPECT_EQ(first->inputWaveMode, 10.0);
    render(*first);
    // Only checked after the first render, because the set-up of the mesh happens there and not
    // when the image is made.
    EXPECT_EQ(firstTimeinitGL, 0);
    EXPECT_EQ(velmsolid::griddb, 64);
    for (int k = 0; k < 64; ++k)
        (*waterfall->grid('A'))[5][k] = 3.0;
    auto second = make(3, v, v);
    second->useWaterfall(waterfall);
    render(*second);
    // The marked row must still be at index 5, so rendering the second provider has not moved the
    // history on. The whole row holds 3.0, so both ends can be checked without regard to the
    // direction in which columns are stored.
    EXPECT_FLOAT_EQ(second->surface()->mesh(0).positdb[5][63], 3.0f);
    EXPECT_FLOAT_EQ(second->surface()->mesh(0).positdb[5][0], 3.0f);
    auto other = make(3, v, v); // a waterfall of its own
    render(*other);
    EXPECT_FLOAT_EQ(other->surface()->mesh(0).positdb[5][63], 0.0f);
}

// ---- the patch -----------------------------------------------------------------

TEST_F(VelmImageRender, FirstExecutionPublishesTheInputTextAndABarImage)
{
    VelmImagePlugIn patch;
    patch.applyPortDefaults();
    platform::qc::QCPlugInContext none;
    // A context without GL is refused, and the same patch must still start afterwards with a
    // proper one.
    EXPECT_FALSE(patch.startExecution(&none));
    ASSERT_TRUE(patch.startExecution(&context));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    EXPECT_EQ(std::get<QString>(patch.valueForOutputKey("outputString")), "VELM4 Data String Input");
    EXPECT_EQ(patch.text(), "VELM4 Data String Input");
    EXPECT_EQ(std::get<bool>(patch.valueForOutputKey("outputportON")), false);
    // The default windowing index 3, Hanning, reaches the engine's global during the execution.
    EXPECT_EQ(engine::windSape, 'n');
    const auto image = std::get<platform::qc::OutputImage>(patch.valueForOutputKey("outputVELM4Image"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageBounds(), QRectF(0, 0, 256, 256));
    EXPECT_EQ(static_cast<GLImage*>(image.get())->graphMode(), 2u);

    // Mode 0 keeps the last image; width 0 sets none.
    patch.setValueForInputKey("inputImageOutput", Value(0u));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    // Compares pointers: the output still holds the very same image object, not an equal new one.
    EXPECT_EQ(std::get<platform::qc::OutputImage>(patch.valueForOutputKey("outputVELM4Image")), image);
    // The bar mode has to come back before the width is set to 0. In mode 0 the old image would
    // simply stay, and the check would say nothing about the width.
    patch.setValueForInputKey("inputImageOutput", Value(2u));
    patch.setValueForInputKey("inputWidth", Value(0u));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    // No image can be an empty value or a null pointer. The first test has to come first, as
    // std::get throws when the variant holds another type.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(patch.valueForOutputKey("outputVELM4Image")) ||
                !std::get<platform::qc::OutputImage>(patch.valueForOutputKey("outputVELM4Image")));
}

TEST_F(VelmImageRender, OutputUpdateGatesBandsAndClock)
{
    VelmImagePlugIn patch;
    patch.applyPortDefaults();
    ASSERT_TRUE(patch.startExecution(&context));
    engine::ploop = 437999;
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    // Output Update has no default and counts as off, so the count stays at 0 although the engine
    // has already counted 437999 samples.
    EXPECT_EQ(std::get<unsigned>(patch.valueForOutputKey("outputploopcount")), 0u);
    patch.setValueForInputKey("inputUpdate", Value(true));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    EXPECT_EQ(std::get<unsigned>(patch.valueForOutputKey("outputploopcount")), 437999u);
    // The time passed to execute is 0.0 throughout, so this text can only come from the sample
    // count.
    EXPECT_EQ(std::get<QString>(patch.valueForOutputKey("outputTime")), " 01:00:49.991");
    // The counter is global to the process; it is put back so that later tests do not start from
    // this value.
    engine::ploop = 0;
}

TEST_F(VelmImageRender, EachInputTextIsDecodedOnce)
{
    // The host executes the patch whenever Output Update toggles, while the
    // text on its input stays the same batch until the next one arrives.
    VelmImagePlugIn patch;
    patch.applyPortDefaults();
    ASSERT_TRUE(patch.startExecution(&context));
    patch.setValueForInputKey("inputVELM4DataString", Value(QString("200 200 200 200\r201 201 200 200\r")));
    // Taken as a difference because the global counter carries over from other tests. Each record
    // ends with a carriage return and counts as one sample, so the two records of this text add 2.
    const int before = engine::ploop;
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    EXPECT_EQ(engine::ploop, before + 2);
    patch.setValueForInputKey("inputUpdate", Value(true));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    EXPECT_EQ(engine::ploop, before + 2);
    // Skipping the decoding must not clear the output: the text is still passed on.
    EXPECT_EQ(std::get<QString>(patch.valueForOutputKey("outputString")), "200 200 200 200\r201 201 200 200\r");
    patch.setValueForInputKey("inputVELM4DataString", Value(QString("202 200 200 200\r")));
    ASSERT_TRUE(patch.execute(&context, 0.0, {}));
    EXPECT_EQ(engine::ploop, before + 3);
}

TEST_F(VelmImageRender, NumberedPublicationsAreDecodedOnceEachEvenWhenTheirTextRepeats)
{
    // A publishing patch numbers its publications after the text's zero
    // byte: the same device text again (a flat signal) is a new publication
    // and is decoded; the same publication seen again is not.
    VelmImagePlugIn patch;
    patch.applyPortDefaults();
    ASSERT_TRUE(patch.startExecution(&context));
    const std::string rec = "200 200 200 200\r";
    struct Step { std::string input; int decoded; };
    // The number decides, not the text: publication 1 seen again adds nothing, while the same
    // record under number 2 is decoded. Number 3 holds two records and adds 2. The bare record
    // counts once even though its text equals that of earlier numbered publications.
    const Step steps[] = {
        {engine::dataStringPublication(rec, 1), 1}, {engine::dataStringPublication(rec, 1), 0},
        {engine::dataStringPublication(rec, 2), 1}, {engine::dataStringPublication(rec + rec, 3), 2},
        {rec, 1}, {rec, 0}, // a text nobody numbered: once per distinct text
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(::testing::Message() << st.input.size());
        // The length is passed explicitly because the number follows a zero byte. Without it the
        // conversion would stop at that byte and the publications would lose their numbers.
        const QString in = QString::fromLocal8Bit(st.input.data(), static_cast<qsizetype>(st.input.size()));
        patch.setValueForInputKey("inputVELM4DataString", Value(in));
        const int before = engine::ploop;
        ASSERT_TRUE(patch.execute(&context, 0.0, {}));
        EXPECT_EQ(engine::ploop, before + st.decoded);
        // The number travels along, so a patch chained to this output can also tell a new
        // publication from a repeated one. The text property, checked next, holds only the part
        // before the zero byte.
        EXPECT_EQ(std::get<QString>(patch.valueForOutputKey("outputString")), in); // passed on whole
        EXPECT_EQ(patch.text(), QString::fromStdString(std::string(engine::dataStringText(st.input))));
    }
}

} // namespace
