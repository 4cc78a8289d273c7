// The host's execution rules and the plug-in interface, driven in-process.

#include "host/BundleLoader.h"
#include "host/Composition.h"
#include "host/CompositionRunner.h"
#include "host/FramebufferPool.h"
#include "host/HostWindow.h"
#include "host/TimedActions.h"
#include "host/ValueText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cstdlib>

using namespace platform::qc;
using namespace velmhost;

namespace {

// Puts small plug-ins and image providers defined here through a CompositionRunner, then checks
// what they recorded, what errors came back and which pixels the snapshot holds. The HostRunner
// fixture supplies a runner with GL ready and a 64 by 48 frame; a test adds patches, sets inputs
// or connections, renders frames and then looks at a patch through a raw pointer kept from before
// the runner took ownership. Recorder is the common probe, its vectors growing by one entry per
// execution, so their length is the execution count. Other providers and plug-ins draw known
// colours, count renders or switch GL contexts. Plain tests beside the fixture cover value text,
// run lengths, port coercion and composition parsing without rendering a frame.
const QString kTestPlugins = QStringLiteral(VELM4_BINARY_DIR "/test-plugins");

// Records what it saw at each execution.
class Recorder : public QCPlugIn {
public:
    explicit Recorder(ExecutionMode mode) : mode_(mode)
    {
        addInputPort("inputA", PortType::Number);
        addInputPort("inputFlag", PortType::Boolean);
        addInputPort("inputMenu", PortType::Index);
        // The order of these two declarations shows in the text PrintOutputsInPatchAndPortOrder
        // expects: outputA is printed before outputCount.
        addOutputPort("outputA", PortType::Number);
        addOutputPort("outputCount", PortType::Index);
    }
    PlugInAttributes attributes() const override { return {"Recorder", ""}; }
    // The defaults given here feed the expected numbers of several tests: inputA starts at 5, so
    // an untouched Recorder puts out 10, and inputMenu starts at 1. Ports not named here,
    // inputFlag among them, give nullopt.
    std::optional<PortAttributes> attributesForPropertyPortWithKey(const QString& key) const override
    {
        if (key == "inputA") return PortAttributes{"A", 5.0, 10.0, {}};
        if (key == "inputMenu") return PortAttributes{"Menu", 1u, 2.0, {"zero", "one", "two"}};
        return std::nullopt;
    }
    ExecutionMode executionMode() const override { return mode_; }
    QStringList plugInKeys() const override { return {"text"}; }
    // Tests read an execution's effects afterwards from the members it fills. The vectors are
    // appended to together, so one index describes one execution in all of them, while sawContext
    // is overwritten and tells of the latest execution.
    bool execute(QCPlugInContext* ctx, double time, const QVariantMap&) override
    {
        // The handle is tested for null before it is compared; without that, no context in ctx and
        // none current would count as a match.
        sawContext = ctx && ctx->CGLContextObj() && ctx->CGLContextObj() == QOpenGLContext::currentContext();
        times.push_back(time);
        seenA.push_back(inputNumber("inputA"));
        flagChanged.push_back(didValueForInputKeyChange("inputFlag"));
        setOutputNumber("outputA", inputNumber("inputA") * 2);
        // Taken after the time was appended, so the first execution puts out 1, not 0.
        setOutputIndex("outputCount", unsigned(times.size()));
        return true;
    }
    ExecutionMode mode_;
    bool sawContext = false;
    std::vector<double> times, seenA;
    std::vector<bool> flagChanged;
};

class HostRunner : public ::testing::Test {
protected:
    // GoogleTest calls this once for the suite, before its first test. The application and its
    // arguments are static because QApplication keeps references to argc and argv, which must stay
    // valid as long as it lives.
    static void SetUpTestSuite()
    {
        // Qt picks its platform plug-in while QApplication is constructed, so the variable has to
        // be set before that.
        if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "host_test_runner";
        static char* argv[] = {name, nullptr};
        QSurfaceFormat f;
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        f.setDepthBufferSize(24);
        // Set before the application and any context exist, so that contexts made from the default
        // format get the compatibility profile. The providers here draw with glOrtho and glRectd,
        // which a core profile lacks.
        QSurfaceFormat::setDefaultFormat(f);
        static QApplication app(argc, argv);
    }
    // Runs before each test on a newly built fixture, so patches and frame counts do not carry
    // over. A failed assertion here keeps GoogleTest from running the test's body.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(runner.initializeGL(&error)) << error.toStdString();
        runner.setFrameSize(QSize(64, 48));
    }
    // The raw pointer is taken before the move, which leaves p empty. It does not own the patch:
    // the runner does, so it may be used only while the runner keeps that patch.
    Recorder* add(const QString& id, ExecutionMode mode)
    {
        auto p = std::make_unique<Recorder>(mode);
        Recorder* raw = p.get();
        runner.addPatch(id, std::move(p));
        return raw;
    }
    // A failed ASSERT in a helper returns from the helper alone; the calling test records the
    // failure and carries on with its next statement.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(runner.renderFrame());
    }
    CompositionRunner runner;
};

// Both patches see the same three frames: the processor executes in the first one and then rests,
// the consumer executes three times.
TEST_F(HostRunner, ProcessorRunsOnFirstFrameAndOnChangesOnlyConsumerEveryFrame)
{
    Recorder* proc = add("p", ExecutionMode::Processor);
    Recorder* cons = add("c", ExecutionMode::Consumer);
    frames(3);
    EXPECT_EQ(proc->times.size(), 1u);
    EXPECT_EQ(cons->times.size(), 3u);
    EXPECT_TRUE(proc->sawContext);
    EXPECT_TRUE(cons->sawContext);
    // Time is the frame's index over 60, counted from 0, so the third frame is at 2/60 second.
    EXPECT_DOUBLE_EQ(cons->times[2], 2.0 / 60.0);

    QString error;
    // Setting the value it already has is no change.
    ASSERT_TRUE(runner.setInput("p", "inputA", 5.0, &error));
    frames(1);
    EXPECT_EQ(proc->times.size(), 1u);
    ASSERT_TRUE(runner.setInput("p", "inputA", 7.0, &error));
    // Two frames follow one change, yet one execution is expected: the first frame uses the change
    // up and the second finds nothing new.
    frames(2);
    ASSERT_EQ(proc->times.size(), 2u);
    EXPECT_DOUBLE_EQ(proc->seenA.back(), 7.0);
    // The processor ran because of inputA; a change to one input must not mark another as changed.
    EXPECT_FALSE(proc->flagChanged.back());
    EXPECT_FALSE(runner.setInput("p", "inputNope", 1.0, &error));
    EXPECT_TRUE(error.contains("inputNope")) << error.toStdString();
}

TEST_F(HostRunner, ConnectionsCopyBeforeExecutionInDataOrder)
{
    // Listed downstream first: the runner still executes the source first,
    // so the value arrives in the same frame.
    Recorder* down = add("down", ExecutionMode::Processor);
    Recorder* up = add("up", ExecutionMode::Processor);
    QString error;
    ASSERT_TRUE(runner.connect({"up", "outputA"}, {"down", "inputA"}, &error)) << error.toStdString();
    frames(1);
    ASSERT_EQ(down->seenA.size(), 1u);
    EXPECT_DOUBLE_EQ(down->seenA[0], 10.0);  // 5 (default) * 2
    // The new value passes through both patches within one frame: 1.5 goes into up, 3.0 comes out
    // and is copied to down before down executes.
    ASSERT_TRUE(runner.setInput("up", "inputA", 1.5, &error));
    frames(1);
    ASSERT_EQ(up->times.size(), 2u);
    ASSERT_EQ(down->seenA.size(), 2u);
    EXPECT_DOUBLE_EQ(down->seenA[1], 3.0);
    frames(2);  // nothing changed upstream: downstream stays idle
    EXPECT_EQ(down->seenA.size(), 2u);

    struct Bad {
        PortRef from, to;
        const char* message;
    };
    // Each row breaks one rule and is right otherwise, so the message can come from that rule
    // alone. The ghost row aims at inputFlag, which has no source yet, and the last row repeats
    // the connection already made, since an input takes a single source.
    const Bad bad[] = {
        {{"up", "outputNope"}, {"down", "inputA"}, "no output port \"outputNope\""},
        {{"up", "outputA"}, {"down", "inputNope"}, "no input port \"inputNope\""},
        {{"ghost", "outputA"}, {"down", "inputFlag"}, "no patch \"ghost\""},
        {{"up", "outputA"}, {"down", "inputA"}, "already fed"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(runner.connect(b.from, b.to, &error));
        EXPECT_TRUE(error.contains(b.message)) << error.toStdString();
    }
}

TEST_F(HostRunner, ToggleAtThirtyPerSecondExecutesProcessorEveryOtherFrame)
{
    Recorder* proc = add("p", ExecutionMode::Processor);
    QString error;
    // At 60 frames a second, 30 toggles a second means one every second frame.
    ASSERT_TRUE(runner.addToggle({"p", "inputFlag"}, 30, &error));
    EXPECT_FALSE(runner.addToggle({"p", "inputA"}, 30, &error));  // not Boolean
    frames(60);
    // First frame, then a toggle at frames 2, 4, .. 58.
    EXPECT_EQ(proc->times.size(), 30u);
    // Starts at 1 because the first execution comes from the first frame and not from a toggle.
    for (size_t i = 1; i < proc->flagChanged.size(); ++i) EXPECT_TRUE(proc->flagChanged[i]);
}

// A run that follows the wall clock leaves frames out: the next frame has the
// time it jumped to, and a toggle that fell due in the frames left out still
// changes the input, however many fell due (two toggles at 30 a second in a
// jump of four frames would otherwise cancel out and the patch stand still).
TEST_F(HostRunner, FramesLeftOutKeepTimeAndToggles)
{
    Recorder* proc = add("p", ExecutionMode::Processor);
    QString error;
    ASSERT_TRUE(runner.addToggle({"p", "inputFlag"}, 30, &error));
    // Toggles fall due at even frames. Skipping to 4 passes those of 2 and 4, which must still
    // show as one change; frame 9 has none; frame 13 takes up the one due at 12. In the fifth row
    // the next frame is already 10, so the request for 3 has no effect.
    const struct {
        long skipTo;      // before the frame; 0: none
        double time;      // of the frame
        bool executes;    // the toggle changed the input
    } steps[] = {
        {0, 0.0, true},          // the first frame
        {4, 4 / 60.0, true},     // 2 toggles due
        {8, 8 / 60.0, true},     // 2 more
        {0, 9 / 60.0, false},    // none due
        {3, 10 / 60.0, true},    // no jump back: the next frame, one due
        {13, 13 / 60.0, true},   // one due in the frames left out
    };
    size_t executions = 0;
    for (const auto& s : steps) {
        // Time times 60 gives the frame's number, which names the failing step in the output.
        SCOPED_TRACE(s.time * 60);
        if (s.skipTo) runner.skipTo(s.skipTo);
        ASSERT_TRUE(runner.renderFrame());
        executions += s.executes;
        ASSERT_EQ(proc->times.size(), executions);
        // A frame without an execution adds no time, so back() would then still hold that of an
        // earlier frame.
        if (s.executes) EXPECT_DOUBLE_EQ(proc->times.back(), s.time);
    }
    EXPECT_EQ(runner.framesRendered(), long(std::size(steps)));
    // The count follows the timeline and not the work done: six frames were rendered, but the last
    // had index 13, so the next is 14.
    EXPECT_EQ(runner.frameCount(), 14);
}

TEST_F(HostRunner, SetFromTextUsesPortTypeAndMenu)
{
    add("p", ExecutionMode::Processor);
    struct Case {
        const char* assignment;
        bool ok;
        const char* printed;  // outputs of the patch after the set, or the error text
    };
    // The rows run in order on one patch and build on each other. A menu input takes an item's
    // name or a number, and 7 is accepted though the menu has three items.
    const Case cases[] = {
        {"p.inputA=2.5", true, "2.5"},
        {"p.inputMenu=two", true, nullptr},
        {"p.inputMenu=7", true, nullptr},
        {"p.inputFlag=on", true, nullptr},
        {"p.inputA=abc", false, "not a number"},
        {"p.inputMenu=-1", false, "not an index"},
        {"p.inputFlag=maybe", false, "not a Boolean"},
        {"p.inputZ=1", false, "no input port \"inputZ\""},
        {"p.outputA=1", false, "no input port \"outputA\""},
        {"inputA=1", false, "expected id.key=value"},
        {"q.inputA=1", false, "no patch \"q\""},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(runner.setInputFromText(c.assignment, &error), c.ok) << c.assignment;
        // The text is compared for refused rows alone; accepted ones may hold a null pointer
        // there.
        if (!c.ok) {
            EXPECT_TRUE(error.contains(c.printed)) << c.assignment << ": " << error.toStdString();
        }
    }
    // No frame is rendered, so the inputs are read straight from the plug-in. They show the last
    // accepted values: the refused "abc", "-1" and "maybe" came later and must have left 2.5, 7
    // and true as they were.
    const QCPlugIn& p = *runner.patch("p")->plugIn;
    EXPECT_EQ(p.inputNumber("inputA"), 2.5);
    EXPECT_EQ(p.inputIndex("inputMenu"), 7u);
    EXPECT_TRUE(p.inputBool("inputFlag"));
}

// Adding b before a tells the order of adding from the alphabetical one. Patch b keeps the default
// 5 and prints 10, while a gets 0.1 and prints 0.2.
TEST_F(HostRunner, PrintOutputsInPatchAndPortOrder)
{
    add("b", ExecutionMode::Processor);
    add("a", ExecutionMode::Processor);
    QString error;
    ASSERT_TRUE(runner.setInput("a", "inputA", 0.1, &error));
    frames(1);
    EXPECT_EQ(runner.printOutputs().toStdString(),
              "b.outputA = 10\nb.outputCount = 1\na.outputA = 0.2\na.outputCount = 1\n");
}

// Checks the state the host promises a provider, then fills its left half.
class HalfProvider : public QCPlugInOutputImageProvider {
public:
    HalfProvider(QRectF b, bool can) : bounds(b), can(can) {}
    QRectF imageBounds() const override { return bounds; }
    bool canRenderWithCGLContext(CGLContextObj ctx) const override { return can && ctx; }
    bool renderWithCGLContext(CGLContextObj, const QRectF& b) override
    {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // GL stores matrices by column, so elements 0 and 5 are the x and y scales and 12 the x
        // translation. The viewport must have the size of the bounds, here 8 by 4.
        identityAndViewport = projection[0] == 1 && projection[5] == 1 && projection[12] == 0 &&
                              viewport[2] == int(b.width()) && viewport[3] == int(b.height());
        glMatrixMode(GL_PROJECTION);
        // glOrtho multiplies onto the current matrix, so the bounds map to the whole viewport only
        // if the projection was the identity on entry, as checked above.
        glOrtho(b.x(), b.x() + b.width(), b.y(), b.y() + b.height(), -1, 1);
        glColor3f(0, 0, 1);
        // For bounds starting at x 10 and 8 wide this fills 10 to 14: columns 0 to 3 of the image
        // are blue and 4 to 7 keep what the host cleared them to.
        glRectd(b.x(), b.y(), b.x() + b.width() / 2, b.y() + b.height());
        glEnable(GL_LIGHTING);  // must not leak into the host
        return true;
    }
    QRectF bounds;
    bool can;
    bool identityAndViewport = false;
};

// Locking makes the provider render at once, which is why its flag can be read right after. The
// texture name is valid between lock and unlock and is 0 afterwards. Bounds that start at 10, 20
// show that the image begins at the bounds' own corner and not at the origin.
TEST_F(HostRunner, ImageSourceRendersProviderIntoTexture)
{
    auto provider = std::make_shared<HalfProvider>(QRectF(10, 20, 8, 4), true);
    HostImageSource source(provider);
    ASSERT_TRUE(source.lockTextureRepresentationWithColorSpace(QColorSpace(QColorSpace::SRgb), provider->bounds));
    EXPECT_TRUE(provider->identityAndViewport);
    EXPECT_NE(source.textureName(), 0u);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    const QImage image = source.image();
    ASSERT_EQ(image.size(), QSize(8, 4));
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(6, 1)), 0);  // cleared to transparent
    source.unlockTextureRepresentation();
    EXPECT_EQ(source.textureName(), 0u);

    // A provider that refuses, and one of no size, give no texture.
    HostImageSource refusing(std::make_shared<HalfProvider>(QRectF(0, 0, 8, 4), false));
    EXPECT_FALSE(refusing.lockTextureRepresentationWithColorSpace(QColorSpace(), QRectF(0, 0, 8, 4)));
    HostImageSource empty(std::make_shared<HalfProvider>(QRectF(0, 0, 0, 4), true));
    EXPECT_FALSE(empty.lockTextureRepresentationWithColorSpace(QColorSpace(), QRectF(0, 0, 0, 4)));
}

TEST(ValueText, FormatsInCLocale)
{
    struct Case {
        Value v;
        const char* text;
    };
    // The rows sit where a careless format would go wrong: 4000000000 does not fit a signed 32-bit
    // integer, the sum of 0.1 and 0.2 needs 17 digits to read back as the same double, and the
    // string has line ends, quotes and a backslash that must come out escaped within quotes.
    const Case cases[] = {
        {true, "true"},
        {4000000000u, "4000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1e-7, "-1e-07"},
        {QString(" 00:01\r\n\"q\"\\"), "\" 00:01\\r\\n\\\"q\\\"\\\\\""},
        {Color{1, 0, 0.5, 1}, "rgba(1, 0, 0.5, 1)"},
        {std::monostate{}, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatValue(c.v).toStdString(), c.text);
}

// The run's length as --frames and --seconds give it: what is valid runs,
// what is too large says so, what is no such number says what is wanted.
TEST(RunLength, FramesAndSecondsReadAsTheyAreMeant)
{
    struct Case {
        bool seconds;
        const char* text;
        long frames;          // 0: refused
        const char* message;  // part of the refusal
    };
    // A double cannot hold 9223372036854775807 and rounds it to the next number up, so the two
    // neighbouring rows demand an exact reading, although "1e3" is taken too. Seconds are
    // multiplied by 60: 3 gives 180, and 0.01 gives 0.6, which becomes one frame and not none. The
    // printed limit is cut to 1.53e+17 rather than rounded to 1.54e+17, so it lies within the
    // range. Infinity counts as too long, nan as no positive number.
    const Case cases[] = {
        {false, "60", 60, nullptr},
        {false, "+5", 5, nullptr},
        {false, "1e3", 1000, nullptr},
        {false, "9223372036854775807", 9223372036854775807L, nullptr},
        {false, "9223372036854775808", 0, "more frames than a run counts (at most 9223372036854775807)"},
        {false, "1e30", 0, "more frames than a run counts"},
        {false, "0", 0, "needs a whole number of frames, 1 or more"},
        {false, "-3", 0, "needs a whole number of frames, 1 or more"},
        {false, "2.5", 0, "needs a whole number of frames, 1 or more"},
        {false, "many", 0, "needs a whole number of frames, 1 or more"},
        {true, "3", 180, nullptr},
        {true, "0.01", 1, nullptr},
        {true, "1e7", 600000000, nullptr},
        {true, "1e20", 0, "longer than a run counts (at most 1.53e+17 seconds, 9223372036854775807 frames)"},
        {true, "inf", 0, "longer than a run counts"},
        {true, "0", 0, "needs a positive number of seconds"},
        {true, "-1", 0, "needs a positive number of seconds"},
        {true, "nan", 0, "needs a positive number of seconds"},
        {true, "soon", 0, "needs a positive number of seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no row expects, so a parser that reports success without storing a
        // result fails the comparison.
        long frames = -1;
        QString error;
        const bool ok = c.seconds ? velmhost::parseRunSeconds(c.text, &frames, &error, 60.0)
                                  : velmhost::parseRunFrames(c.text, &frames, &error);
        EXPECT_EQ(ok, c.frames > 0) << error.toStdString();
        if (c.frames > 0)
            EXPECT_EQ(frames, c.frames);
        else
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << error.toStdString();
    }
}

TEST(PlugInBase, CoercesValuesAndRoundTripsKeys)
{
    Recorder r(ExecutionMode::Processor);
    // The defaults come from attributesForPropertyPortWithKey; no runner or GL takes part in this
    // test.
    r.applyPortDefaults();
    EXPECT_EQ(r.inputNumber("inputA"), 5.0);
    EXPECT_EQ(r.inputIndex("inputMenu"), 1u);
    EXPECT_TRUE(r.didValueForInputKeyChange("inputFlag"));  // new inputs count as changed
    // Forgets the marks set by creating the inputs and applying their defaults.
    r.clearInputChanges();
    // An index stores whole, non-negative values; a Boolean from a number.
    r.setValueForInputKey("inputMenu", -3.0);
    EXPECT_EQ(r.inputIndex("inputMenu"), 0u);
    // Rounded to the nearest whole number, 1.6 becomes 2; cutting off the fraction would give 1.
    r.setValueForInputKey("inputMenu", 1.6);
    EXPECT_EQ(r.inputIndex("inputMenu"), 2u);
    r.setValueForInputKey("inputFlag", 2.0);
    EXPECT_TRUE(r.inputBool("inputFlag"));
    EXPECT_FALSE(r.setValueForInputKey("outputA", 1.0));  // outputs are not inputs

    r.setValueForPlugInKey("text", "Bonjour \u00e9");
    Recorder copy(ExecutionMode::Processor);
    // What one instance serializes, a second one must read back, an accented letter included.
    copy.setSerializedValueForKey("text", r.serializedValueForKey("text"));
    EXPECT_EQ(copy.valueForPlugInKey("text").toString(), QString("Bonjour \u00e9"));
}

TEST(CompositionFile, RejectsBadFilesWithWhere)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // These errors come from the text alone. The bundle "x" is not looked up and ports such as
    // "a.o" are not checked against a plug-in; such errors appear when a runner builds the
    // composition. A patch is named by its id if it has one, otherwise by its position counted
    // from 1, as are connections.
    const Case cases[] = {
        {"{\n  \"patches\": [\n    {\"id\": \"a\" \"bundle\": \"x\"}\n  ]\n}", "line 3, column"},
        {"[]", "must be a JSON object"},
        {"{\"patches\": [], \"extra\": 1}", "unknown member \"extra\""},
        {"{\"patches\": [{\"id\": \"a\"}]}", "\"bundle\" is missing"},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\"}, {\"id\": \"a\", \"bundle\": \"x\"}]}", "used twice"},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\"}], \"connections\": [{\"from\": \"a.o\", \"to\": \"b.i\"}]}",
         "names patch \"b\""},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\"}], \"connections\": [{\"from\": \"a\", \"to\": \"a.i\"}]}",
         "must be \"patch.port\""},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\"}], \"toggle\": {\"a.i\": 0}}", "above 0"},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\", \"inputs\": []}]}", "\"inputs\" must be an object"},
        // Misspelt members inside a patch or a connection would leave out what they give.
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\", \"inptus\": {\"inputA\": 1}}]}",
         "patch \"a\": unknown member \"inptus\""},
        {"{\"patches\": [{\"id\": \"b\", \"bundle\": \"x\", \"kyes\": {\"text\": \"t\"}}]}",
         "patch \"b\": unknown member \"kyes\""},
        {"{\"patches\": [{\"di\": \"a\", \"bundle\": \"x\"}]}", "patch 1: unknown member \"di\""},
        {"{\"patches\": [{\"id\": \"a\", \"bundle\": \"x\"}], \"connections\": [{\"from\": \"a.o\", \"to\": \"a.i\", "
         "\"via\": 1}]}",
         "connection 1: unknown member \"via\""},
    };
    for (const Case& c : cases) {
        Composition comp;
        QString error;
        EXPECT_FALSE(Composition::parse(c.json, "f.json", &comp, &error)) << c.json;
        // The message has to open with the file name passed to parse, so that a user with several
        // files knows which one is meant.
        EXPECT_TRUE(error.startsWith("f.json: ") && error.contains(c.message)) << error.toStdString();
    }
}

// What ships with the program and the tests' own files stay readable as the
// reader grows stricter.
TEST(CompositionFile, ShippedCompositionsLoad)
{
    QStringList files;
    for (const char* folder : {VELM4_SOURCE_DIR "/host/compositions", VELM4_FIXTURES "/host"})
        for (const QFileInfo& f : QDir(QString::fromUtf8(folder)).entryInfoList({"*.json"}, QDir::Files))
            files << f.absoluteFilePath();
    // Without a minimum, a wrong or empty folder would leave the loop nothing to check and the
    // test would pass.
    ASSERT_GE(files.size(), 8);
    for (const QString& file : files) {
        Composition comp;
        QString error;
        EXPECT_TRUE(Composition::load(file, &comp, &error)) << error.toStdString();
        EXPECT_FALSE(comp.patches.empty()) << file.toStdString();
    }
}

TEST_F(HostRunner, LoadsBundlesThroughTheirEntryPoint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Not a shared object, and a copy of a real bundle: both are reported,
    // neither stops the others from loading.
    QFile junk(dir.filePath("libjunk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    // The file name differs from the original's, so the duplicate has to be recognised by
    // something other than its name.
    ASSERT_TRUE(QFile::copy(kTestPlugins + "/libvelmtestproc.so", dir.filePath("libzcopy.so")));
    BundleLoader loader;
    // The order matters: the real bundles load first, which makes the copy in the temporary folder
    // the one reported.
    loader.loadFolder(kTestPlugins);
    loader.loadFolder(dir.path());
    EXPECT_EQ(loader.names(), QStringList({"velmtestproc", "velmtestquad"}));
    ASSERT_EQ(loader.problems().size(), 2) << loader.problems().join('\n').toStdString();
    EXPECT_TRUE(loader.problems()[0].contains("libjunk.so"));
    EXPECT_TRUE(loader.problems()[1].contains("already loaded"));

    auto patch = loader.create("velmtestproc");
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->attributes().name, "Test Processor");
    EXPECT_EQ(patch->executionMode(), ExecutionMode::Processor);
    EXPECT_EQ(patch->valueForPlugInKey("text").toString(), "Bonjour");
    const auto attrs = patch->attributesForPropertyPortWithKey("inputMode");
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->menuItems, QStringList({"Solid", "Split"}));
    EXPECT_FALSE(patch->attributesForPropertyPortWithKey("inputNoAttributes"));

    // The settings view comes from the bundle's own resources and edits the key.
    QWidget parent;
    // The parent stands on the stack above the view and so outlives its use here.
    QWidget* view = patch->createViewController(&parent);
    ASSERT_TRUE(view);
    auto* line = view->findChild<QLineEdit*>("text");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Bonjour");
    line->setText("Salut");
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // stand for a user's edit.
    emit line->textEdited("Salut");
    EXPECT_EQ(patch->valueForPlugInKey("text").toString(), "Salut");
    EXPECT_FALSE(loader.create("nothing"));
}

TEST_F(HostRunner, BuildReportsCompositionPortErrors)
{
    BundleLoader loader;
    loader.loadFolder(kTestPlugins);
    struct Case {
        const char* json;
        const char* message;
    };
    // Each text is a well-formed composition that parse accepts; the mistake shows once build
    // compares it with the loaded bundles and their ports.
    const Case cases[] = {
        {R"({"patches":[{"id":"a","bundle":"velmnothing"}]})", "no bundle \"velmnothing\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc","inputs":{"inputQ":1}}]})", "no input port \"inputQ\""},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc","inputs":{"inputA":"x"}}]})", "does not fit a Number port"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc","keys":{"nokey":1}}]})", "not a plug-in key"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"},{"id":"b","bundle":"velmtestquad"}],
            "connections":[{"from":"a.outputSum","to":"b.inputImage"}]})", "cannot connect a Number port to a Image port"},
        {R"({"patches":[{"id":"a","bundle":"velmtestproc"}],"show":["a.outputSum"]})", "only image ports"},
    };
    for (const Case& c : cases) {
        Composition comp;
        QString error;
        ASSERT_TRUE(Composition::parse(c.json, "f.json", &comp, &error)) << error.toStdString();
        // A new runner for each row keeps patches from a build that failed halfway out of the
        // next. GL is not initialised, so these mistakes must be found without it.
        CompositionRunner r;
        EXPECT_FALSE(r.build(comp, loader, &error)) << c.json;
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

}  // namespace

// Publishes a new HalfProvider whenever inputA changes.
class ImagePublisher : public QCPlugIn {
public:
    ImagePublisher()
    {
        addInputPort("inputA", PortType::Number);
        addOutputPort("outputImage", PortType::Image);
    }
    PlugInAttributes attributes() const override { return {"ImagePublisher", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    bool execute(QCPlugInContext*, double, const QVariantMap&) override
    {
        // A new object at each execution is what makes the image a new one. The value of inputA is
        // not used; its change merely causes the execution.
        setOutputImage("outputImage", std::make_shared<HalfProvider>(QRectF(0, 0, 64, 48), true));
        return true;
    }
};

TEST_F(HostRunner, FrameChangesOnlyWhenSomethingDrawsAndKeepsShownImages)
{
    // Nothing to draw: only the first frame (cleared) is a change.
    frames(1);
    EXPECT_TRUE(runner.frameChanged());
    frames(1);
    EXPECT_FALSE(runner.frameChanged());

    runner.addPatch("img", std::make_unique<ImagePublisher>());
    QString error;
    ASSERT_TRUE(runner.addShow({"img", "outputImage"}, &error)) << error.toStdString();
    // The provider fills x from 0 to 32 of a 64 wide image, so column 10 is well inside the blue.
    const QPoint imageLeft(10, 24);  // the provider's blue half
    struct Step {
        const char* what;
        double a;           // inputA before the frame
        bool withConsumer;  // a consumer added before the frame
        bool changed;
    };
    // Setting 5 or 6 again is no change, so the publisher rests and the frame stays as it was. The
    // consumer added in the fourth step remains for the fifth, which therefore counts as changed
    // without a new image.
    const Step steps[] = {
        {"new image", 5, false, true},
        {"same image", 5, false, false},
        {"next image", 6, false, true},
        {"consumer draws every frame", 6, true, true},
        {"consumer again, image unchanged", 6, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(runner.setInput("img", "inputA", s.a, &error));
        // This Recorder draws nothing, but a consumer that executes is enough for the frame to
        // count as changed.
        if (s.withConsumer) add("c", ExecutionMode::Consumer);
        frames(1);
        EXPECT_EQ(runner.frameChanged(), s.changed);
        // Whatever was drawn this frame, the shown image stays in the picture.
        EXPECT_EQ(QColor(runner.snapshot().pixel(imageLeft)), QColor(0, 0, 255));
    }
}

// Fills the left part of its image with a colour, half transparent; an
// animating one changes the colour at every render.
class CountingProvider : public QCPlugInOutputImageProvider {
public:
    explicit CountingProvider(bool same) : same(same) {}
    QRectF imageBounds() const override { return QRectF(0, 0, 32, 24); }
    bool canRenderWithCGLContext(CGLContextObj) const override { return true; }
    // This answer lets the host keep the rendered image and reuse it; with false it has to render
    // again for each frame.
    bool rendersSameImageEachTime() const override { return same; }
    bool renderWithCGLContext(CGLContextObj, const QRectF& b) override
    {
        // Reads the counter before it goes up: renders 0, 2 and 4 are blue, 1 and 3 red, provided
        // the provider animates.
        const bool red = !same && renders % 2 == 1;
        ++renders;
        glMatrixMode(GL_PROJECTION);
        glOrtho(b.x(), b.x() + b.width(), b.y(), b.y() + b.height(), -1, 1);
        glColor4f(red ? 0.6f : 0.2f, 0.2f, red ? 0.2f : 0.6f, 0.6f);  // premultiplied
        glRectd(0, 0, 20, 24);
        return true;
    }
    bool same;
    int renders = 0;
};

// Publishes one provider when it first executes.
class OnePublisher : public QCPlugIn {
public:
    explicit OnePublisher(std::shared_ptr<CountingProvider> p) : provider(std::move(p))
    {
        addOutputPort("outputImage", PortType::Image);
    }
    PlugInAttributes attributes() const override { return {"OnePublisher", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    // With no inputs that could change, this runs in the first frame alone, so later renders come
    // from the host showing the image and not from a new publication.
    bool execute(QCPlugInContext*, double, const QVariantMap&) override
    {
        setOutputImage("outputImage", provider);
        return true;
    }
    std::shared_ptr<CountingProvider> provider;
};

// Draws a white square that moves right by its size at every execution.
class Marker : public QCPlugIn {
public:
    static constexpr int kSide = 4;
    PlugInAttributes attributes() const override { return {"Marker", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Consumer; }
    bool execute(QCPlugInContext* ctx, double, const QVariantMap&) override
    {
        const QRectF b = ctx->bounds();
        glOrtho(0, b.width(), b.height(), 0, -1, 1);  // y down, as the snapshot
        glColor3f(1, 1, 1);
        glRecti(at, 0, at + kSide, kSide);
        // Moves on after drawing, so with at set to 0 execution number i, counted from 0, draws at
        // x = 4 * i.
        at += kSide;
        return true;
    }
    int at = 0;
};

TEST_F(HostRunner, ShownImageUnderAConsumerIsKeptUnlessItsProviderAnimates)
{
    struct Case {
        const char* what;
        bool same;
    };
    const Case cases[] = {{"renders the same each time", true}, {"animates", false}};
    const QPoint inImage(10, 40), marker(1, 1);  // the image's left part; the marker's first place
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a runner of its own instead of the fixture's, so no image kept for one
        // provider can serve the other.
        CompositionRunner r;
        QString error;
        ASSERT_TRUE(r.initializeGL(&error)) << error.toStdString();
        r.setFrameSize(QSize(64, 48));
        auto provider = std::make_shared<CountingProvider>(c.same);
        r.addPatch("img", std::make_unique<OnePublisher>(provider));
        auto marking = std::make_unique<Marker>();
        Marker* mark = marking.get();
        r.addPatch("mark", std::move(marking));
        ASSERT_TRUE(r.addShow({"img", "outputImage"}, &error)) << error.toStdString();
        // The patches start (and may draw) in the first frame.
        ASSERT_TRUE(r.renderFrame());
        // Resetting both counters ties them to the loop below: frame i is render i of an animating
        // provider and has its square at 4 * i.
        provider->renders = 0;
        mark->at = 0;
        std::vector<QImage> shots;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(r.renderFrame());
            EXPECT_TRUE(r.frameChanged());
            shots.push_back(r.snapshot());
        }
        // The provider that stays the same is rendered once within these four frames and its image
        // then reused; the animating one is rendered in each.
        EXPECT_EQ(provider->renders, c.same ? 1 : 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QImage& shot = shots[i];
            // Only this frame's square: the last one's is under the image again.
            EXPECT_EQ(QColor(shot.pixel(marker + QPoint(Marker::kSide * i, 0))), QColor(Qt::white));
            if (i > 0) {
                EXPECT_NE(QColor(shot.pixel(marker + QPoint(Marker::kSide * (i - 1), 0))), QColor(Qt::white));
            }
            const bool red = !c.same && i % 2 == 1;
            // The image is premultiplied, so over black its colour parts stay as drawn: 0.2 * 255
            // is 51 and 0.6 * 255 is 153.
            const QColor expected(red ? 153 : 51, 51, red ? 51 : 153);  // over black, opaque
            EXPECT_EQ(QColor(shot.pixel(inImage)), expected);
        }
        // A kept image gives the very pixels drawing it gave: the frames
        // differ only where the squares are.
        QImage first = shots[0], last = shots[3];
        for (int y = 0; y < Marker::kSide; ++y)
            for (int x = 0; x < 4 * Marker::kSide; ++x) first.setPixel(x, y, 0), last.setPixel(x, y, 0);
        // An animating provider is left out because its frames 0 and 3 differ in colour by design.
        if (c.same) {
            EXPECT_EQ(first, last);
        }

        // Another frame size: drawn anew at that size.
        r.setFrameSize(QSize(32, 48));
        ASSERT_TRUE(r.renderFrame());
        EXPECT_EQ(provider->renders, c.same ? 2 : 5);
        EXPECT_EQ(r.snapshot().size(), QSize(32, 48));
        // Blue is right in both cases: the animating provider is at its fifth render, which finds
        // the counter at 4, an even number.
        EXPECT_EQ(QColor(r.snapshot().pixel(5, 24)), QColor(51, 51, 153));
    }
}

TEST_F(HostRunner, ViewShowsTheFramePixelForPixelOrScaled)
{
    auto provider = std::make_shared<CountingProvider>(true);
    runner.addPatch("img", std::make_unique<OnePublisher>(provider));
    runner.addPatch("mark", std::make_unique<Marker>());
    QString error;
    ASSERT_TRUE(runner.addShow({"img", "outputImage"}, &error)) << error.toStdString();
    HostView view(&runner);
    view.setFixedFrameSize(QSize(64, 48));
    view.resize(64, 48);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (!view.isExposed() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // With another device pixel ratio the grabbed image would have more pixels than the frame it
    // is compared with, so the test is skipped, as it is if no window appeared within five
    // seconds.
    if (!view.isExposed() || view.devicePixelRatio() != 1) GTEST_SKIP() << "no window to show the view in";
    struct Case {
        const char* what;
        QSize frame;
    };
    // The frame of the view's size is copied, another size drawn scaled.
    const Case cases[] = {{"the view's size", QSize(64, 48)}, {"half the view's size", QSize(32, 24)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner.setFrameSize(c.frame);
        frames(3);
        bool swapped = false;
        auto connection = QObject::connect(&view, &QOpenGLWindow::frameSwapped, [&] { swapped = true; });
        view.update();
        waited.restart();
        while (!swapped && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The lambda refers to swapped, which ends with this round of the loop, so the connection
        // must not outlast it.
        QObject::disconnect(connection);
        ASSERT_TRUE(swapped);
        const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        // Fast transformation takes the nearest pixel without blending, so the 32 by 24 frame
        // becomes blocks of 2 by 2, and the view has to scale in the same way to be equal.
        const QImage frame = runner.snapshot().scaled(view.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_EQ(shown, frame);
        // Grabbing makes the view's own context current. The runner's is put back before the next
        // round sets a frame size and renders.
        ASSERT_TRUE(runner.context()->makeCurrent(runner.context()->surface()));
    }
}

// Leaves a context of its own current when it starts and executes, as a
// plug-in does that shows a window with a GL view (Qt paints it at once).
class ContextSwitcher : public Recorder {
public:
    ContextSwitcher() : Recorder(ExecutionMode::Consumer)
    {
        own.setFormat(QSurfaceFormat::defaultFormat());
        own.create();
        ownSurface.setFormat(own.format());
        ownSurface.create();
    }
    bool startExecution(QCPlugInContext*) override { return own.makeCurrent(&ownSurface); }
    bool execute(QCPlugInContext* ctx, double time, const QVariantMap& args) override
    {
        // Recording comes first, while the host's context should still be current; after the
        // switch below sawContext would be false.
        Recorder::execute(ctx, time, args);
        return own.makeCurrent(&ownSurface);
    }
    QOpenGLContext own;
    QOffscreenSurface ownSurface;
};

namespace {

struct GLStacks {
    GLenum error;
    GLint attribs, clientAttribs, modelview, projection;
};

GLStacks stacksOf(QOpenGLContext& context, QSurface* surface)
{
    context.makeCurrent(surface);
    // Reading the error first also clears it, so it tells of what happened before this call. The
    // depths start at -1, which no stack can have, so a query that wrote nothing is noticed.
    GLStacks s{glGetError(), -1, -1, -1, -1};
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribs);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.clientAttribs);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projection);
    return s;
}

}  // namespace

TEST_F(HostRunner, StatePushedAroundAPlugInIsPoppedInTheHostsContext)
{
    auto p = std::make_unique<ContextSwitcher>();
    ContextSwitcher* switcher = p.get();
    ASSERT_TRUE(switcher->own.isValid());
    runner.addPatch("s", std::move(p));
    frames(3);
    EXPECT_EQ(switcher->times.size(), 3u);
    EXPECT_TRUE(switcher->sawContext) << "each execution starts in the host's context";
    struct Case {
        const char* which;
        GLStacks stacks;
    };
    // The rows are evaluated in order and stacksOf leaves its context current, so the host's
    // context is the one in place when the test ends.
    const Case cases[] = {
        {"the plug-in's context", stacksOf(switcher->own, &switcher->ownSurface)},
        {"the host's context", stacksOf(*runner.context(), runner.context()->surface())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(c.stacks.error, GLenum(GL_NO_ERROR));
        // An attribute stack at rest has depth 0, a matrix stack 1, since its bottom matrix cannot
        // be popped. A push left behind in one context, or a pop made in the other, shows as
        // another depth or a GL error.
        EXPECT_EQ(c.stacks.attribs, 0);
        EXPECT_EQ(c.stacks.clientAttribs, 0);
        EXPECT_EQ(c.stacks.modelview, 1);
        EXPECT_EQ(c.stacks.projection, 1);
    }
}

TEST_F(HostRunner, FramebufferPoolReusesBySize)
{
    FramebufferPool pool;
    auto a = pool.take(QSize(32, 16));
    ASSERT_TRUE(a);
    // The address serves as identity. The pool keeps the framebuffer alive after give, so the one
    // made for another size cannot reuse the address by chance.
    QOpenGLFramebufferObject* first = a.get();
    pool.give(std::move(a));
    auto b = pool.take(QSize(16, 16));  // another size: a new one
    ASSERT_TRUE(b);
    EXPECT_NE(b.get(), first);
    auto c = pool.take(QSize(32, 16));
    EXPECT_EQ(c.get(), first);
    // The widths all differ, so no framebuffer can serve a later request in this loop, and three
    // more are handed back than the pool may keep.
    for (int i = 0; i < int(FramebufferPool::kMaxSpares) + 3; ++i) pool.give(pool.take(QSize(8 + i, 8)));
    for (int i = 0; i < int(FramebufferPool::kMaxSpares) + 3; ++i) {
        auto spare = pool.take(QSize(8 + i, 8));
        pool.give(std::move(spare));
    }
    EXPECT_LE(pool.spares(), FramebufferPool::kMaxSpares);

    // Image sources of one pool hand their framebuffer on.
    auto pooled = std::make_shared<FramebufferPool>();
    unsigned texture = 0;
    for (int i = 0; i < 3; ++i) {
        auto provider = std::make_shared<HalfProvider>(QRectF(0, 0, 8, 4), true);
        HostImageSource source(provider, pooled);
        ASSERT_TRUE(source.lockTextureRepresentationWithColorSpace(QColorSpace(), provider->bounds));
        if (i == 0) texture = source.textureName();
        // From the second source on, the same texture name shows that the framebuffer came from
        // the pool. That depends on the unlock below, which hands it back before the next source
        // locks.
        EXPECT_EQ(source.textureName(), texture);
        source.unlockTextureRepresentation();
    }
    // Three sources in turn leave one spare, not three, because they shared a single framebuffer.
    EXPECT_EQ(pooled->spares(), 1u);
}
