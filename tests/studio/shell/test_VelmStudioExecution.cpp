// Per-call work of the patch: transport and port switching, brain-switch
// inputs, the analysis outputs and the string outputs. The neighbours are
// replaced by recorders; the analysis runs on the real store and engine.
#include "studio/shell/VelmStudioPlugIn.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/Decoders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/qc/QCPlugInContext.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/shell/NQAppController.h"

#include "../../NQSerialFFT/EegsimProcess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace studio;
using platform::qc::Value;

namespace {

// Drives the patch as its host would: set input ports, execute once, read output ports. The patch
// compares its inputs with those of the previous call, so the number and order of run() calls are
// part of what each test states. Calls collects what the patch asks of its neighbours, while the
// analysis tests fill the real sample store with alphaStore() and let the engine compute. Port
// flags, neighbours, the brain-switch table and the store are shared by the whole process; the
// fixture resets the first two around each test, and the tests prepare the others as they need
// them.
struct Calls {
    int autoPortON = 0, off1 = 0, off2 = 0, play = 0, rec = 0;
    std::vector<int> loop, evaluations;
    std::vector<std::string> sent, prefs, nibs;
};

// Each test gets a new patch, so the last-seen input values it compares against start afresh.
class Execution : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetVelmStudioNeighbours();
        auto& n = velmStudioNeighbours();
        n.setAutoPortON = [this] { ++calls.autoPortON; };
        // The two closing recorders also clear the port flag, because the patch looks at it on the
        // next change to decide what to do.
        n.setoffSerialX = [this] { ++calls.off1; openPort = 0; };
        n.setoffSerial2X = [this] { ++calls.off2; openPort2 = 0; };
        n.setPlay = [this] { ++calls.play; };
        n.setRec = [this] { ++calls.rec; };
        n.setLoopModeX = [this](int v) { calls.loop.push_back(v); };
        n.sendSerialOutBS = [this](const std::string& s) { calls.sent.push_back(s); };
        n.autoLoadPreference = [this](const std::string& p) { calls.prefs.push_back(p); };
        n.waven3DBSQC = [this](int m) { calls.evaluations.push_back(m); };
        // No window is made, so the patch has to manage with a null widget.
        n.loadNib = [this](const QString& name, platform::appkit::NibObject*) -> QWidget* {
            calls.nibs.push_back(name.toStdString());
            return nullptr;
        };
        openPort = 0;
        openPort2 = 0;
        // Inputs a test does not set keep these defaults; the switch tests count on an upper level
        // of 20 and frequencies from 0 to 60.
        p.applyPortDefaults();
    }
    void TearDown() override
    {
        // The recorders captured this fixture and must not outlive it.
        resetVelmStudioNeighbours();
        openPort = 0;
        openPort2 = 0;
    }
    void set(const char* key, const Value& v) { ASSERT_TRUE(p.setValueForInputKey(key, v)); }
    void run() { ASSERT_TRUE(p.execute(&ctx, 0.0, {})); }
    // std::get throws when the port holds another type, so reading an output also checks its type.
    double out(const char* key) const { return std::get<double>(p.valueForOutputKey(key)); }
    QString outText(const char* key) const { return std::get<QString>(p.valueForOutputKey(key)); }

    // A store holding a 10 Hz test wave on every channel, analysed at ploop.
    static void alphaStore()
    {
        // The sizes belong together: 256 points are 2 to the power 8, and the 8 is given to
        // fftinit too. The position set at the end, 2000, lies inside the 4000 allocated, and at
        // 120 samples a second it stands for 16.67 s.
        SampleSpeed = 120;
        fftp = 256;
        fftpX = 8;
        NQFFT::fftinit(8, 'n');
        NQSerialPort::sharedNQSerialPort().initMalloc(4000);
        NQSerialPort::sharedNQSerialPort().frequencyZ = 0.0f;
        NQAppController().setAlphaSinWave();
        ploop = 2000;
    }

    Calls calls;
    VelmStudioPlugIn p;
    platform::qc::QCPlugInContext ctx;
};

} // namespace

TEST_F(Execution, PortOnOffClosesOnlyTheOpenInputPorts)
{
    openPort2 = 1; // only port 2 open
    set("inputPortON", Value(true));
    run();
    EXPECT_EQ(calls.autoPortON, 0); // a port is open: turning on does nothing
    set("inputPortON", Value(false));
    run();
    EXPECT_EQ(calls.off1, 0);
    // Only port 2 was open, so only it is closed; its recorder clears the flag, and the next rise
    // finds no open port.
    EXPECT_EQ(calls.off2, 1);

    set("inputPortON", Value(true)); // nothing open now: auto detection
    run();
    EXPECT_EQ(calls.autoPortON, 1);
    // Plays the part of a detection that found a device, since the recorder opens nothing.
    openPort = 1;
    set("inputPortON", Value(false));
    run();
    EXPECT_EQ(calls.off1, 1);
    EXPECT_EQ(calls.off2, 1);
    run(); // no change, no action
    EXPECT_EQ(calls.off1, 1);
}

TEST_F(Execution, PortOnWithoutADeviceSaysSoUntilItIsTurnedOff)
{
    // Kept to the end of the test, so that both runs look into the empty folder.
    velmtest::DeviceFolder empty;
    resetVelmStudioNeighbours(); // the real detection
    set("inputPortON", Value(true));
    run();
    EXPECT_EQ(openPort.load(), 0);
    // Said with what to do about it.
    EXPECT_EQ(p.statusMessage().toStdString(),
              "No EEG device found: connect one; it is opened when it appears (else Recorder \u25B8 Port ON)");
    set("inputPortON", Value(false));
    run();
    EXPECT_EQ(p.statusMessage().toStdString(), "");
}

// What is no device in the device folder is named in the status line,
// whether a device was found beside it or not; a port that did not open is
// said beside the device; and the line stays one line whatever a name holds.
TEST_F(Execution, TheStatusLineNamesWhatIsNoDeviceAndEachPortThatFailed)
{
    if (!velmtest::haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    const std::string file = "cu.usbserial-file passed over (a regular file, not a serial device)";
    // A pseudo-terminal not yet unlocked: a terminal that cannot be opened.
    const int locked = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(locked, 0);
    // ptsname returns a static buffer, so the name is copied at once. The master stays open until
    // the cases are done, because its node disappears when it is closed.
    const std::string lockedNode = ::ptsname(locked);
    // Each line ends with the plain file that the loop puts into every folder. A line break in a
    // device name is shown as a backslash and an n. With two devices only the first is named; the
    // second port is mentioned only when it fails to open, as in the last case.
    const struct {
        std::vector<std::pair<std::string, std::string>> devices; // eegsim kind, name
        std::vector<std::pair<std::string, std::string>> links;   // entry, target
        std::string line;
    } cases[] = {
        {{}, {}, "No EEG device found: " + file},
        {{{"0", "Wendr-1"}}, {}, "Device Wendr-1 connected; " + file},
        {{{"0", "Wendr-1\nDevice FAKE"}}, {}, "Device Wendr-1\\nDevice FAKE connected; " + file},
        {{{"1", "usbserial-0"}, {"1", "usbserial-1"}},
         {{"cu.usbserial-00", "/dev/null"}},
         "Device usbserial-0 connected; cu.usbserial-00 passed over (/dev/null: no terminal, not a serial device); " +
             file},
        {{{"1", "usbserial-0"}},
         {{"cu.usbserial-1", lockedNode}},
         "Device usbserial-0 connected; Port 2 usbserial-1 not opened: cannot open " + lockedNode +
             ": Input/output error; " + file},
    };
    resetVelmStudioNeighbours(); // the real detection
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Declared before the simulators and so destroyed after them: each case starts with a new
        // folder that stays until its devices are gone.
        velmtest::DeviceFolder folder;
        std::vector<std::unique_ptr<velmtest::Eegsim>> sims;
        for (const auto& [kind, name] : c.devices)
            sims.push_back(std::make_unique<velmtest::Eegsim>(
                std::vector<std::string>{"--kind", kind, "--dir", folder.path, "--name", name}));
        for (const auto& [entry, target] : c.links)
            ASSERT_EQ(::symlink(target.c_str(), (folder.path + "/" + entry).c_str()), 0);
        ::close(::open((folder.path + "/cu.usbserial-file").c_str(), O_CREAT | O_WRONLY, 0600));
        set("inputPortON", Value(true));
        run();
        EXPECT_EQ(p.statusMessage().toStdString(), c.line);
        set("inputPortON", Value(false));
        // Runs with the input off, so that the next case is again a change from off to on and
        // detection starts over.
        run();
    }
    ::close(locked);
}

TEST_F(Execution, TransportAndSerialTextActOnChangesOnly)
{
    set("inputAutoPlay", Value(true));
    set("inputLoopMode", Value(true));
    set("inputSendStringToOutport", Value(true));
    run();
    // Nothing has changed since the run before, so a repeated action would show as a double in the
    // counts below.
    run();
    set("inputAutoPlay", Value(false));
    set("inputLoopMode", Value(false));
    set("inputSendStringToOutport", Value(false));
    run();
    // One rise and one fall of the auto-play input give one play and one record. Loop mode passes
    // on both of its values, but the serial text goes out once for the whole rise and fall.
    EXPECT_EQ(calls.play, 1);
    EXPECT_EQ(calls.rec, 1);
    EXPECT_EQ(calls.loop, (std::vector<int>{1, 0}));
    EXPECT_EQ(calls.sent, (std::vector<std::string>{"AHB50000"}));
}

TEST_F(Execution, SwitchNumberAloneWritesNothingUntilALevelChanges)
{
    run(); // levels differ from the zero last-seen copies: written into BS1 of CH1
    EXPECT_FLOAT_EQ(brainSWX[0].PH(1), 20.0f);
    // Written straight into the table, past the patch, so that an unwanted write by the next run
    // would be seen.
    brainSWX[0].setPL(3, 7.5f);
    set("inputBrainSWNumber", Value(2u));
    run();
    // Number 2 addresses entry 3. The number changed but no level did, so the planted 7.5 must
    // stand.
    EXPECT_FLOAT_EQ(brainSWX[0].PL(3), 7.5f);
    set("inputLV", Value(3.0));
    run();
    // One changed level writes all four: the new 3 replaces 7.5, and the other three come from the
    // inputs as they are, here still the defaults.
    EXPECT_FLOAT_EQ(brainSWX[0].PL(3), 3.0f);
    EXPECT_FLOAT_EQ(brainSWX[0].PH(3), 20.0f);
    EXPECT_FLOAT_EQ(brainSWX[0].FL(3), 0.0f);
    EXPECT_FLOAT_EQ(brainSWX[0].FH(3), 60.0f);
}

TEST_F(Execution, CoherenceSourcesStorePowerLevelsDividedByTen)
{
    // Source 1 stores the levels as given, sources 5 and 9 a tenth of them: 20 becomes 2 and 40
    // becomes 4.
    struct Case {
        unsigned source;
        float pl, ph;
    } const cases[] = {{1, 20.0f, 40.0f}, {5, 2.0f, 4.0f}, {9, 2.0f, 4.0f}};
    int posted = 0;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const int token = center.addObserver("didchangeBSfromBrainNote", [&] { ++posted; });
    for (const auto& c : cases) {
        set("inputSetBrainChannel", Value(c.source));
        set("inputLV", Value(20.0));
        set("inputHV", Value(40.0));
        set("inputLF", Value(static_cast<double>(c.source)));
        // The levels were set one by one but are taken over in this single run, which posts one
        // notification.
        run();
        EXPECT_FLOAT_EQ(brainSWX[c.source].PL(1), c.pl) << c.source;
        EXPECT_FLOAT_EQ(brainSWX[c.source].PH(1), c.ph) << c.source;
        set("inputLV", Value(0.0));
        // Takes the low level back to 0, so that setting 20 in the next case is a change again.
        // This run posts as well.
        run();
    }
    center.removeObserver(token);
    // Three cases with two changing runs each.
    EXPECT_EQ(posted, 6);
}

TEST_F(Execution, OutOfRangeSourceAndSwitchStayInsideTheTables)
{
    set("inputSetBrainChannel", Value(200u));
    set("inputBrainSWNumber", Value(50u));
    set("inputLV", Value(30.0));
    set("inputUpdate", Value(true));
    run();
    // Source 200 is held at row 9 and switch 50 at entry 8; row 9 stores tenths, so 30 arrives as
    // 3.
    EXPECT_FLOAT_EQ(brainSWX[9].PL(8), 3.0f);
    // The evaluation is asked for the limited source, not for the 200 that was set.
    EXPECT_EQ(calls.evaluations, (std::vector<int>{9}));
}

TEST_F(Execution, OutputsFollowTheAnalysisAndKeepTheirValuesWhileUpdateIsOff)
{
    alphaStore();
    set("inputUpdate", Value(true));
    set("inputOutputGain", Value(2.0));
    run();
    EXPECT_EQ(calls.evaluations, (std::vector<int>{0}));
    const double alpha = out("outputalphaPeak");
    // The expected value is the engine's own answer for this band times the gain of 2, so the
    // check covers the patch's query and scaling and not the engine's arithmetic.
    EXPECT_FLOAT_EQ(alpha, NQFFT::sharedNQFFT().peakFFTband(0, 8.0f, 11.9f, 0) * 2.0);
    // The test wave is at 10 Hz, inside 8 to 11.9 Hz, so the other bands must come out smaller.
    for (const char* k : {"outputeyePeak", "outputthetaPeak", "outputlowbetaPeak", "outputacPeak"})
        EXPECT_LT(out(k), alpha) << k;
    EXPECT_EQ(std::get<unsigned>(p.valueForOutputKey("outputploopcount")), 2000u);
    // 2000 / 120 is 16.6667 s; the milliseconds are cut, not rounded, which gives .666.
    EXPECT_EQ(outText("outputTime"), QStringLiteral(" 00:00:16.666"));

    // Sources 4..9 keep the peak outputs.
    const double peakV = out("outputPeakV");
    set("inputSetBrainChannel", Value(4u));
    run();
    EXPECT_EQ(out("outputPeakV"), peakV);

    // Update off: analysis outputs stay, port state and data string refresh.
    set("inputUpdate", Value(false));
    set("inputSetBrainChannel", Value(0u));
    // Moved on so that a refreshed count would read 3000; with update off it must still read 2000.
    ploop = 3000;
    set("inputVELM4DataString", Value(QStringLiteral("other")));
    run();
    EXPECT_EQ(std::get<unsigned>(p.valueForOutputKey("outputploopcount")), 2000u);
    EXPECT_EQ(outText("outputString"), QStringLiteral("other"));
    EXPECT_FALSE(std::get<bool>(p.valueForOutputKey("outputportON")));
}

TEST_F(Execution, RhythmModesAskTheirQueryModeAndScale)
{
    alphaStore();
    set("inputUpdate", Value(true));
    set("inputOutputGain", Value(3.0));
    auto& fft = NQFFT::sharedNQFFT();

    set("inputMultiPeakPowerMode", Value(1u)); // peak-voltage queries
    run();
    // The last argument is 1 here and 0 in the default mode; it selects the kind of query.
    EXPECT_FLOAT_EQ(out("outputalphaPeak"), fft.peakFFTband(0, 8.0f, 11.9f, 1) * 3.0);

    const char* seven[] = {"outputdeltaPeak", "outputthetaPeak", "outputalphaPeak", "outputlowbetaPeak",
                           "outputmidbetaPeak", "outputhighbetaPeak", "outputgammaPeak"};
    set("inputMultiPeakPowerMode", Value(2u)); // fractions of the largest of Delta..Gamma
    run();
    double largest = 0;
    for (const char* k : seven)
        largest = std::max(largest, out(k));
    // The largest of the seven is divided by itself and gives 1, which the gain turns into 3.
    EXPECT_DOUBLE_EQ(largest, 3.0);
    // The two bands outside the seven are set to zero in this mode, not left at the values of the
    // run before.
    EXPECT_EQ(out("outputeyePeak"), 0.0);
    EXPECT_EQ(out("outputacPeak"), 0.0);
    // The member carries the gain as well, and the full 3 shows that alpha is the largest band for
    // the 10 Hz wave.
    EXPECT_DOUBLE_EQ(p.alphaPeakX, 3.0);

    set("inputMultiPeakPowerMode", Value(3u)); // fractions of the largest of all nine
    run();
    EXPECT_DOUBLE_EQ(out("outputalphaPeak"), 3.0);
    // In this mode the eye band is among those scaled, so it is no longer zero.
    EXPECT_GT(out("outputeyePeak"), 0.0);
}

TEST_F(Execution, RhythmModeTwoLeavesBandsAloneWithoutSignal)
{
    SampleSpeed = 120;
    NQFFT::fftinit(8, 'n');
    NQSerialPort::sharedNQSerialPort().initMalloc(4000);
    // An empty recording makes the largest band 0. Dividing by it would give NaN, which is not
    // equal to 0.0 and would fail the checks below.
    NQSerialPort::sharedNQSerialPort().recCleare();
    ploop = 2000;
    set("inputUpdate", Value(true));
    set("inputMultiPeakPowerMode", Value(2u));
    run();
    for (const char* k : {"outputeyePeak", "outputalphaPeak", "outputgammaPeak", "outputacPeak"})
        EXPECT_EQ(out(k), 0.0) << k;
}

TEST(TimeStamp, TextsAtTheSamplingRate)
{
    // Milliseconds are cut: 121 / 120 is 1.00833 s and reads 01.008. Hours do not wrap at 24, a
    // negative index reads as zero, and a rate of 0 counts as 120, so 256 gives 2.133 s.
    struct Case {
        long i;
        int r;
        const char* text;
    } const cases[] = {
        {432000, 120, " 01:00:00.000"}, {121, 120, " 00:00:01.008"}, {0, 120, " 00:00:00.000"},
        {120 * 3600 * 30 + 60, 120, " 30:00:00.500"}, {-5, 120, " 00:00:00.000"}, {256, 0, " 00:00:02.133"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeStampText(c.i, c.r), QString::fromLatin1(c.text)) << c.i;
}

TEST_F(Execution, DataStringPassesThroughAndItsCopyStaysInsideTheBuffer)
{
    run();
    EXPECT_EQ(outText("outputString"), QStringLiteral("VELM4 Data String Input"));
    EXPECT_EQ(p.text(), QStringLiteral("VELM4 Data String Input"));

    // Longer than the fixed buffer: the output passes it on whole, while the copy is cut to leave
    // room for the closing zero.
    const QString huge(70000, QLatin1Char('D'));
    set("inputVELM4DataString", Value(huge));
    run();
    EXPECT_EQ(outText("outputString"), huge);
    {
        // The scope gives the mutex back before post() below takes the same one.
        std::lock_guard lock(bufferInputMutex);
        EXPECT_EQ(bufferInputPointXN, kRawTextSize - 1);
        EXPECT_EQ(bufferInputZ[kRawTextSize - 1], 0);
    }

    // Port 1 open: every batch read since the last publication, joined in
    // order and numbered after its C text; a batch is cut at the buffer
    // however large its size claims, and ends at its first zero byte.
    auto post = [](const char* bytes, int n) {
        // The batch is added with the buffer's mutex held, and it is the caller who takes it.
        std::lock_guard lock(bufferInputMutex);
        postRawDeviceText(reinterpret_cast<const uint8_t*>(bytes), n);
    };
    // Cuts off the zero and the number behind it. Without a zero indexOf gives -1, for which left
    // returns the whole string.
    auto deviceText = [](const QString& s) { return s.left(s.indexOf(QChar(0))); };
    // The text waiting for publication is a global, so leftovers are dropped before batches are
    // counted.
    rawDeviceText.clear();
    std::string big(kRawTextSize + 5000, 'R');
    big[kRawTextSize - 1] = '\r'; // the last byte the buffer takes ends a line
    // The claimed size exceeds even this array, so only the cut at kRawTextSize keeps the read
    // inside it.
    post(big.data(), 1000000);
    openPort = 1;
    // With port 1 open the output changes from the input string to the device text.
    run();
    EXPECT_EQ(deviceText(outText("outputString")).size(), kRawTextSize);
    EXPECT_TRUE(std::get<bool>(p.valueForOutputKey("outputportON")));
    // 13 bytes: eight of text, the zero and "junk". What follows the zero must not turn up in
    // front of the next batch.
    post("1A0 200\r\0junk", 13);
    post("1A1 200\r", 8);
    run();
    const QString joined = outText("outputString");
    EXPECT_EQ(deviceText(joined), QStringLiteral("1A0 200\r1A1 200\r"));
    EXPECT_EQ(p.text(), QStringLiteral("1A0 200\r1A1 200\r"));
    run(); // nothing read since: the output stands
    EXPECT_EQ(outText("outputString"), joined);
    // The same device text twice (a flat signal) is two publications.
    post("1A1 200\r", 8);
    run();
    const QString once = outText("outputString");
    post("1A1 200\r", 8);
    run();
    EXPECT_EQ(deviceText(outText("outputString")), deviceText(once));
    // The number behind the zero differs, so whoever compares the whole output sees a change
    // although the text is the same.
    EXPECT_NE(outText("outputString"), once);

    // The notification publishes only while "Port ON" is set; what was read
    // meanwhile goes out with it.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        set("inputPortON", Value(on));
        // The first pass posts 3C with the port input off, and the old text stays; the second
        // posts 2B with it on, and both go out in the order they were read.
        post(on ? "2B\r\0" : "3C\r\0", 4);
        // Called directly with no run in between, so the value just set on the input decides.
        p.needUpdateQCDataBuffer();
        EXPECT_EQ(deviceText(outText("outputString")), on ? QStringLiteral("3C\r2B\r") : QStringLiteral("1A1 200\r"));
        EXPECT_EQ(p.text(), deviceText(outText("outputString")));
    }
}

TEST_F(Execution, PreferenceFileIsABareNameInsideThePreferencesFolder)
{
    // A name with a folder in it, "." or "..", or an empty one is refused outright: nothing is
    // loaded in its place.
    struct Case {
        const char* name;
        bool accepted;
    } const cases[] = {
        {"com.tarnwick.VELM4.prefs.plist", true}, {"mine.plist", true}, {"../../.ssh/authorized_keys", false},
        {"/etc/passwd", false}, {"sub/x.plist", false}, {"..", false}, {".", false}, {"", false},
    };
    for (const auto& c : cases) {
        calls.prefs.clear();
        set("inputPrefFilePath", Value(QString::fromLatin1(c.name)));
        set("inputAutoLoadPreferance", Value(true));
        run();
        set("inputAutoLoadPreferance", Value(false));
        // Lets the input fall, so that the next name meets a new rise; loading happens on the
        // change and not while the input stays on.
        run();
        if (c.accepted)
            EXPECT_EQ(calls.prefs, (std::vector<std::string>{platform::foundation::preferencesDir() + c.name}));
        else
            EXPECT_TRUE(calls.prefs.empty()) << c.name;
    }
}

TEST_F(Execution, WindowInputsLoadOnRiseAndPostCloseOnFall)
{
    std::vector<std::string> posted;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    std::vector<int> tokens;
    // Each observer keeps its own copy of the name, because the loop variable is gone when the
    // notice comes.
    for (const char* n : {"PreferenceCloseWindowNotification", "WaterfallCloseWindowNotification",
                          "AutoIphoneConnectionCloseWindowNotification"})
        tokens.push_back(center.addObserver(n, [&posted, n] { posted.push_back(n); }));
    for (const char* k : {"inputPreferences", "inputRawdata", "inputWaterFall", "inputAutoIphoneConnection"})
        set(k, Value(true));
    run();
    EXPECT_EQ(calls.nibs, (std::vector<std::string>{"Preferences", "NQRawwaveGraph", "NQ2DSpectrum", "NQDrawerSoundX"}));
    {
        // The lock ends with this scope, before the run that publishes the text.
        std::lock_guard lock(bufferInputCXMutex);
        std::strcpy(bufferInputCX, "connected");
    }
    run();
    EXPECT_EQ(outText("outputIPhoneConnectionString"), QStringLiteral("connected"));
    for (const char* k : {"inputPreferences", "inputRawdata", "inputWaterFall", "inputAutoIphoneConnection"})
        set(k, Value(false));
    run();
    // Read right after the run: on the main thread the notices arrive within the call, with no
    // event loop needed.
    EXPECT_EQ(posted, (std::vector<std::string>{"PreferenceCloseWindowNotification", "WaterfallCloseWindowNotification",
                                                "AutoIphoneConnectionCloseWindowNotification"}));
    for (int t : tokens)
        center.removeObserver(t);
}

TEST_F(Execution, CloseNotificationsFromAnotherThreadArriveOnTheMainThread)
{
    // Atomic because a notice delivered wrongly would be counted on the worker thread.
    std::atomic<int> onMain{0}, elsewhere{0};
    QThread* const mainThread = QCoreApplication::instance()->thread();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const int token = center.addObserver("WaterfallBSCloseWindowNotification", [&] {
        (QThread::currentThread() == mainThread ? onMain : elsewhere)++;
    });
    set("inputBSWaterFall", Value(true));
    run();
    set("inputBSWaterFall", Value(false));
    // The run that sees the input fall takes place here, so the close notice starts on the worker.
    std::thread worker([this] { p.execute(&ctx, 0.0, {}); });
    // The main thread is blocked until the worker ends, so the worker may not wait for delivery.
    // The notice arrives afterwards, while qWaitFor runs the event loop.
    worker.join();
    (void)QTest::qWaitFor([&] { return onMain.load() == 1; }, 60000);
    ASSERT_EQ(onMain.load(), 1);
    EXPECT_EQ(elsewhere.load(), 0);
    // The observer refers to local variables of this test and has to go before they do.
    center.removeObserver(token);
}

TEST_F(Execution, RisingInputOpensTheWindowOnceAndFallingClosesIt)
{
    resetVelmStudioNeighbours();
    // The real loader is back in place, so the graph window's classes must be known before the
    // input rises.
    registerGraphNibClasses();
    auto& n = velmStudioNeighbours();
    // The evaluation stays replaced; only the window's opening and closing is wanted here.
    n.waven3DBSQC = [](int) {};
    Open2DBarGraph = 0;
    set("inputBarGraph", Value(true));
    testing::internal::CaptureStdout();
    run();
    run(); // still on: not loaded again
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Open2DBarGraph=1"), std::string::npos);
    // Equal first and last positions mean that the second run with the input on opened nothing
    // more.
    EXPECT_EQ(log.find("Open2DBarGraph="), log.rfind("Open2DBarGraph="));
    set("inputBarGraph", Value(false));
    run(); // posts the close notification
    (void)QTest::qWaitFor([&] { return Open2DBarGraph.load() == 0; }, 60000);
    ASSERT_EQ(Open2DBarGraph.load(), 0);
}
