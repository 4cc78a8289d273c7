// The acquisition workers: start and stop, the serial-read thread against
// eegsim, the hand-over of packet batches, the backup counter, the end of the
// store on the main thread and the "velm" listener on the session bus.
#include "NQSerialFFT/NQInputStream.h"

#include "NQSerialFFT/NQController.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "EegsimProcess.h"
#include "tests/support/PtyPair.h"
#include "NQSerialFFT/StudioDecoders.h"
#include "tests/NQSerialFFT/PacketRecording.h"

#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/serial/UnreadInput.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace studio;
using namespace std::chrono_literals;

namespace {

class NQInputStreamTest : public ::testing::Test {
protected:
    NQSerialPort& port = NQSerialPort::sharedNQSerialPort();
    NQInputStream& hub = NQInputStream::sharedNQInputStream();

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_NQInputStream";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives for the process
    }

    void SetUp() override
    {
        velmtest::startPacketRecording(port, 432000);
        SampleSpeed = 120;
        DeviceConfig = 3;
        openPort = openPort2 = openPort3 = openPort4 = 0;
        fileDescriptor = fileDescriptor2 = fileDescriptor3 = fileDescriptor4 = -1;
        AutoSaveX = 0;
        // Only the listener test goes on the session bus.
        hub.listenerHook = [] {};
    }
    void TearDown() override
    {
        hub.stopThreads();
        hub.listenerHook = nullptr;
    }

    // Records what eegsim sends until it hangs up, through the real workers.
    struct Result {
        long samples = 0;
        long bytes = 0;
        long posted = 0;
        long decoded = 0;
    };
    Result recordFromEegsim(std::vector<std::string> args, std::chrono::seconds limit)
    {
        velmtest::DeviceFolder folder;
        args.insert(args.end(), {"--dir", folder.path, "--name", "Wendr-acq"});
        velmtest::Eegsim sim(args);
        EXPECT_FALSE(sim.ttyPath.empty());
        const int fd = port.OpenSerialPort((folder.path + "/cu.Wendr-acq").c_str());
        EXPECT_GE(fd, 0);
        const long bytes0 = port.bytesPosted, posted0 = port.batchesPosted, decoded0 = port.batchesDecoded;
        fileDescriptor = fd;
        openPort = 1;
        hub.initializeThred();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!sim.exited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // The packet reader switches a failed port off; the others keep polling.
        while (SelectDevice == DevicePacket && openPort && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(sim.exited());
        if (SelectDevice == DevicePacket) {
            EXPECT_EQ(openPort.load(), 0) << "the reader did not notice the hang-up";
        }
        hub.stopThreads();
        port.CloseSerialPort(fd);
        fileDescriptor = -1;
        return {ploop.load(), port.bytesPosted - bytes0, port.batchesPosted - posted0,
                port.batchesDecoded - decoded0};
    }
};

using velmtest::haveEegsim;

// The main thread's event loop runs in the application; here the test turns it.
void spinMainLoop(std::chrono::milliseconds d)
{
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
}


// Two one-byte adapters on terminals as ports 1 and 2 of a new recording,
// and the data string their reads publish; closed again at the end.
struct TwoOneByteAdapters {
    velmtest::PtyPair one, two;
    std::optional<engine::DataStringPublisher> published;
    explicit TwoOneByteAdapters(NQSerialPort& port)
    {
        velmtest::startPacketRecording(port, 432000);
        SelectDevice = DeviceOneByte;
        fileDescriptor = one.fd;
        fileDescriptor2 = two.fd;
        openPort = openPort2 = 1;
        rawDeviceText.clear();
        published.emplace(rawDeviceText);
    }
    ~TwoOneByteAdapters()
    {
        openPort = openPort2 = 0;
        fileDescriptor = fileDescriptor2 = -1;
    }
    // CH1 and CH2 of each line published so far.
    std::vector<std::pair<int, int>> lines(std::string* text = nullptr)
    {
        std::string all;
        while (const auto next = published->next())
            all += engine::dataStringText(*next);
        std::vector<std::pair<int, int>> out;
        int ch1, ch2, ch3, ch4;
        for (std::size_t at = 0; at + 16 <= all.size(); at += 16)
            if (std::sscanf(all.c_str() + at, "%3X %3X %3X %3X", &ch1, &ch2, &ch3, &ch4) == 4)
                out.emplace_back(ch1, ch2);
        if (text)
            *text = all;
        return out;
    }
};

} // namespace

TEST_F(NQInputStreamTest, StartsTheEightWorkersOnceInOrderAndStops)
{
    hub.initializeThred();
    hub.initializeThred();
    const std::vector<std::string> expected = {
        "runSecondarySerialThread", "runSecondaryPlaySerialThread", "runThiredSerialThread",
        "runAutoPortThread",        "runPublishThread",             "runSerialOutThread",
        "runSerialOutSLThread",     "runSecondaryAutoSaveThread"};
    EXPECT_EQ(hub.startedWorkers(), expected);
    EXPECT_EQ(firstTimeRun.load(), 0);
    const auto t0 = std::chrono::steady_clock::now();
    hub.stopThreads();  // wakes every sleeper: the 60 s backup tick and the 2 s movement sleep too
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
    EXPECT_FALSE(hub.running());
    EXPECT_EQ(firstTimeRun.load(), 1);
}

TEST_F(NQInputStreamTest, RateTables)
{
    const long publish[] = {1000000, 500000, 333000, 250000, 200000, 100000, 10000, 1000000, 1000000};
    const long movement[] = {2000000, 1000000, 500000, 333000, 250000, 200000, 100000, 10000, 1000000};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NQInputStream::publishSleepMicros(i), publish[i]);
        EXPECT_EQ(NQInputStream::movementSleepMicros(i), movement[i]);
    }
    EXPECT_EQ(NQInputStream::publishSleepMicros(-1), 1000000);
    EXPECT_EQ(NQInputStream::movementSleepMicros(-1), 1000000);
    EXPECT_EQ(NQInputStream::playbackStepMicros(120), 33000);
    EXPECT_EQ(NQInputStream::playbackStepMicros(1920), 2062);
}

TEST_F(NQInputStreamTest, OutputLoopsTickOnlyWhileRunning)
{
    std::atomic<int> ticks{0};
    hub.publishTickHook = [&] { ++ticks; };
    hub.publishRateHook = [] { return 6; };  // 10 ms
    setPauseX = 1;
    hub.initializeThred();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(ticks.load(), 0);
    setPauseX = 0;
    std::this_thread::sleep_for(150ms);
    hub.stopThreads();
    EXPECT_GT(ticks.load(), 3);
    hub.publishTickHook = nullptr;
    hub.publishRateHook = nullptr;
}

// Once analysis ticks come, a level goes out with the tick that computed it:
// the publisher passes on a tick its rate allows, not on a sleep of its own.
TEST_F(NQInputStreamTest, OnceTicksComeThePublisherPassesOnTheTick)
{
    std::atomic<int> passes{0};
    hub.publishTickHook = [&] { ++passes; };
    hub.publishRateHook = [] { return 6; };  // 10 ms
    hub.tickWaitMicros = 600'000'000;         // no pass without a tick here
    setPauseX = 0;
    hub.analysisTicked();
    hub.initializeThred();
    auto waitForPasses = [&](int n) {
        // Ticks every millisecond until the pass comes (bounded).
        for (int i = 0; i < 5000 && passes.load() < n; ++i) {
            std::this_thread::sleep_for(1ms);
            hub.analysisTicked();
        }
    };
    for (int i = 0; i < 5000 && passes.load() < 1; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(passes.load(), 1);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(passes.load(), 1) << "no tick, no pass (the old sleep passed every 10 ms)";
    waitForPasses(2);
    EXPECT_EQ(passes.load(), 2);
    waitForPasses(3);
    EXPECT_EQ(passes.load(), 3);
    hub.stopThreads();
    hub.tickWaitMicros = 100000;
    hub.publishTickHook = nullptr;
    hub.publishRateHook = nullptr;
}

TEST_F(NQInputStreamTest, BackupEveryIntervalPlusOneMinutesWhileRecording)
{
    std::vector<int> written;
    int tick = 0;
    port.saveDataBackupHook = [&] { written.push_back(tick); };
    timeMX = 1;
    BackupTimer = 0;
    for (tick = 1; tick <= 7; ++tick)
        hub.timerUpdateBackup();
    EXPECT_EQ(written, (std::vector<int>{3, 5, 7}));

    written.clear();
    setRecModeX = 0;
    for (tick = 1; tick <= 4; ++tick)
        hub.timerUpdateBackup();
    timeMX = 0;
    setRecModeX = 1;
    for (tick = 1; tick <= 4; ++tick)
        hub.timerUpdateBackup();
    EXPECT_TRUE(written.empty());
    port.saveDataBackupHook = nullptr;
}

TEST_F(NQInputStreamTest, HandedOverBatchIsDecodedExactlyOnce)
{
    auto& controller = NQController::sharedNQController();
    controller.stop();
    onBuffer = 1;
    controller.doSomethingSlow(1);  // no server yet: nothing happens
    EXPECT_EQ(onBuffer.load(), 1);
    onBuffer = 0;
    controller.init();
    for (int i = 0; i < 100 && !controller.serverReady(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(controller.serverReady());

    // The reader thread and the server race for each batch.
    const std::string line = "201 3FF 200 000\r";
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const int token = center.addObserver("needUpdateDataBuffer", [&] { port.needUpdateDataBuffer(); });
    port.doSomethingSlowHook = [] { NQController::sharedNQController().doSomethingSlow(1); };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const long decoded0 = port.batchesDecoded;
    constexpr int kBatches = 200;
    for (int b = 0; b < kBatches; ++b) {
        for (int r = 0; r < 8; ++r) {
            ASSERT_EQ(write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
            port.getFromModemNew(fds[0], 1);
        }
        if (b == kBatches / 2)
            center.removeObserver(token);  // from here on only the server decodes
        // The device needs 120 ms for the next batch; give the server as long.
        for (int i = 0; i < 200 && onBuffer; ++i)
            std::this_thread::sleep_for(1ms);
    }
    for (int i = 0; i < 200 && onBuffer; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(port.batchesDecoded - decoded0, kBatches);
    EXPECT_EQ(ploop.load(), kBatches * 8);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(NQInputStreamTest, FiveSecondsOfKindZeroAt120)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    // Both decoders race: the observer of a handshake and the server thread.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const int token = center.addObserver("needUpdateDataBuffer", [&] { port.needUpdateDataBuffer(); });
    const Result r = recordFromEegsim({"--kind", "0", "--rate", "120", "--seconds", "5"}, 20s);
    center.removeObserver(token);
    EXPECT_EQ(r.samples, 600);
    EXPECT_EQ(r.bytes, 600 * 16);
    EXPECT_GT(r.posted, 0);
    EXPECT_EQ(r.decoded, r.posted);
    // A real signal, not silence.
    int nonzero = 0;
    for (int i = 0; i < 600; ++i)
        nonzero += port.getIntFromBuffer(1, i) != 0;
    EXPECT_GT(nonzero, 300);
}

// Every kind's eegsim stream of a known length is rate x seconds samples
// through the reader and its decoder: no frame counted twice, one sample a
// frame (kind 2's nine bytes), the simulator's rate as told.
TEST_F(NQInputStreamTest, SecondsOfEveryKindAreRateTimesSecondsSamples)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    const struct {
        const char* kind;
        const char* rate;
        long samples;
    } cases[] = {{"0", "120", 360}, {"1", "120", 360}, {"2", "120", 360}, {"2", "240", 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind + " at " + c.rate);
        SetUp();
        SelectDevice = std::atoi(c.kind);
        DeviceConfig = 1;
        auto& center = platform::foundation::NotificationCenter::defaultCenter();
        const int token = center.addObserver("needUpdateDataBuffer", [&] { port.needUpdateDataBuffer(); });
        const Result r = recordFromEegsim({"--kind", c.kind, "--rate", c.rate, "--seconds", "3"}, 30s);
        center.removeObserver(token);
        hub.stopThreads();
        // Within a frame: the last one may be cut by the hang-up.
        EXPECT_NEAR(static_cast<double>(r.samples), static_cast<double>(c.samples), 1.0);
    }
    SelectDevice = DevicePacket;
}

// While recording, bytes on an open port wake the reader at once: with its
// tick ten minutes away, the samples still reach the store (and a stop
// still ends the reader while it waits on the port).
TEST_F(NQInputStreamTest, RecordingReaderWakesWhenBytesArrive)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    SelectDevice = DeviceOneByte;
    setNoPortAccess = 0;
    const int fd = port.SerialOpenPort(::ptsname(master));
    ASSERT_GE(fd, 0);
    fileDescriptor = fd;
    openPort = 1;
    hub.readIntervalMicros = 600'000'000;
    hub.initializeThred();
    const unsigned char bytes[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ASSERT_EQ(::write(master, bytes, sizeof bytes), 5);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (ploop.load() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ploop.load(), 5);
    hub.stopThreads();
    hub.readIntervalMicros = 15000;
    openPort = 0;
    fileDescriptor = -1;
    port.mainCloseSerial(fd);
    ::close(master);
    SelectDevice = DevicePacket;
}

// Two one-byte adapters as ports 1 and 2: the data string carries each
// sample of port 2 beside port 1's, whether port 2's byte is read in port 1's
// tick or in the next one (the usual case: two devices never send at once).
// It once carried CH2 as it was when port 1's byte was read: zeros. Each case
// is a new recording, which takes nothing held back from the one before.
TEST_F(NQInputStreamTest, DataStringCarriesPortTwoBesidePortOne)
{
    const struct {
        const char* why;
        bool sameTick;
    } cases[] = {{"port 2 read a tick after port 1", false}, {"both read in one tick", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TwoOneByteAdapters adapters(port);
        velmtest::PtyPair& one = adapters.one;
        velmtest::PtyPair& two = adapters.two;
        ASSERT_GE(one.fd, 0);
        ASSERT_GE(two.fd, 0);
        // Waits until the terminal holds what its master side was given.
        const auto arrived = [](int fd) {
            pollfd p{fd, POLLIN, 0};
            return ::poll(&p, 1, 20000) == 1;
        };
        const auto field = [](unsigned char b) { return static_cast<int>(studioBitRev8(b)) - 128 + 512; };
        constexpr int kRounds = 24;
        std::vector<std::pair<int, int>> sent;
        for (int i = 0; i < kRounds; ++i) {
            const unsigned char a = static_cast<unsigned char>(0x11 + i), b = static_cast<unsigned char>(0xC3 - 3 * i);
            sent.emplace_back(field(a), field(b));
            ASSERT_EQ(::write(one.master, &a, 1), 1);
            ASSERT_TRUE(arrived(one.fd));
            if (!c.sameTick)
                port.getFromPortNew();
            ASSERT_EQ(::write(two.master, &b, 1), 1);
            ASSERT_TRUE(arrived(two.fd));
            port.getFromPortNew();
        }
        for (int i = 0; i < 8; ++i)
            port.getFromPortNew(); // ticks with nothing read publish what is gathered
        std::string text;
        const auto lines = adapters.lines(&text);
        // Port 1's last read may wait for its next one.
        ASSERT_GE(lines.size(), std::size_t(kRounds - 1)) << text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, sent[i].first) << "sample " << i;
            EXPECT_EQ(lines[i].second, sent[i].second) << "sample " << i;
        }
    }
    SelectDevice = DevicePacket;
}

// Two one-byte adapters whose reads do not pair up: port 1's reads come late
// (nothing for some ticks, then several samples at once) while port 2 keeps
// sending, or port 2 sends more or less than port 1 in a tick. Every sample
// port 2's device sent is in CH2 once, in order, beside port 1's of the same
// index: in the store, in its mirror bytes and in the data string. Port 2
// once wrote each read beside port 1's latest read, over its own samples of
// the tick before, leaving zeros where port 1 had read more.
TEST_F(NQInputStreamTest, PortTwoKeepsEverySampleWhenReadsDoNotPairUp)
{
    // Bytes put on each line before a tick: {port 1, port 2}.
    const struct {
        const char* why;
        std::vector<std::pair<int, int>> ticks;
    } cases[] = {
        {"port 1's reads delayed while port 2 keeps sending",
         {{0, 1}, {0, 1}, {0, 1}, {4, 1}, {0, 1}, {0, 2}, {3, 0}, {0, 1}, {0, 1}, {3, 1}, {1, 1}, {0, 0}}},
        {"port 2 reads more, then less, than port 1",
         {{1, 2}, {1, 3}, {2, 0}, {1, 1}, {3, 1}, {0, 2}, {2, 1}, {1, 2}, {1, 0}, {0, 0}}},
        {"port 2 behind for a while", {{1, 1}, {2, 0}, {3, 0}, {1, 2}, {2, 1}, {0, 4}, {1, 1}, {0, 1}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TwoOneByteAdapters adapters(port);
        velmtest::PtyPair& one = adapters.one;
        velmtest::PtyPair& two = adapters.two;
        ASSERT_GE(one.fd, 0);
        ASSERT_GE(two.fd, 0);
        const auto arrived = [](int fd, int count) {
            for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
                 std::this_thread::sleep_for(1ms)) {
                if (platform::serial::unreadInput(fd) >= count)
                    return true;
            }
            return false;
        };
        std::vector<unsigned char> sent1, sent2;
        for (const auto& [n1, n2] : c.ticks) {
            for (int i = 0; i < n1; ++i)
                sent1.push_back(static_cast<unsigned char>(0x11 + 5 * sent1.size()));
            for (int i = 0; i < n2; ++i)
                sent2.push_back(static_cast<unsigned char>(0xC3 - 3 * sent2.size()));
            ASSERT_EQ(::write(one.master, sent1.data() + sent1.size() - n1, n1), n1);
            ASSERT_EQ(::write(two.master, sent2.data() + sent2.size() - n2, n2), n2);
            ASSERT_TRUE(arrived(one.fd, n1));
            ASSERT_TRUE(arrived(two.fd, n2));
            port.getFromPortNew();
        }
        ASSERT_EQ(sent1.size(), sent2.size());
        const long n = static_cast<long>(sent1.size());
        for (int i = 0; i < 8; ++i)
            port.getFromPortNew(); // ticks with nothing read publish what is gathered
        EXPECT_EQ(ploop.load(), n);
        const auto value = [](unsigned char b) { return (static_cast<int>(studioBitRev8(b)) - 128) * 4; };
        for (long i = 0; i < n; ++i) {
            EXPECT_EQ(port.getIntFromBuffer(1, i), value(sent1[i])) << "CH1 sample " << i;
            EXPECT_EQ(port.getIntFromBuffer(2, i), value(sent2[i])) << "CH2 sample " << i;
            EXPECT_EQ(port.getCharFromBuffer(1, i), sent1[i]) << "CH1 mirror " << i;
            EXPECT_EQ(port.getCharFromBuffer(2, i), sent2[i]) << "CH2 mirror " << i;
        }
        std::string text;
        const auto lines = adapters.lines(&text);
        const auto field = [](unsigned char b) { return static_cast<int>(studioBitRev8(b)) - 128 + 512; };
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(n)) << text;
        for (long i = 0; i < n; ++i)
            EXPECT_EQ(lines[i], std::make_pair(field(sent1[i]), field(sent2[i]))) << "line " << i;
    }
    SelectDevice = DevicePacket;
}

TEST_F(NQInputStreamTest, AMinuteOfKindZeroAt120LosesNothing)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    const Result r = recordFromEegsim({"--kind", "0", "--rate", "120", "--seconds", "60"}, 90s);
    EXPECT_EQ(r.samples, 7200);
    EXPECT_EQ(r.bytes, 7200 * 16);
    EXPECT_EQ(r.decoded, r.posted);
}

TEST_F(NQInputStreamTest, GarbledDeviceThatHangsUpKeepsWhatWasDecoded)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    struct Case {
        const char* kind;
        const char* firmware;
    } cases[] = {{"0", "new"}, {"0", "old"}, {"1", "new"}, {"2", "new"}};
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.firmware);
        SetUp();
        SelectDevice = std::atoi(c.kind);
        oldBluetooth = std::strcmp(c.firmware, "old") == 0;
        const Result r = recordFromEegsim(
            {"--kind", c.kind, "--firmware", c.firmware, "--garble", "0.2", "--hangup-after", "1"}, 10s);
        EXPECT_GT(r.samples, 0);
        // The hang-up closes nothing of the store: the samples are still there.
        int nonzero = 0;
        for (long i = 0; i < r.samples; ++i)
            nonzero += port.getIntFromBuffer(1, i) != 0;
        EXPECT_GT(nonzero, 0);
        EXPECT_EQ(ploop.load(), r.samples);
        EXPECT_EQ(maxploop.load(), 432000);
    }
    SelectDevice = DevicePacket;
    oldBluetooth = 0;
}

TEST_F(NQInputStreamTest, EndOfStoreMessageRunsOnTheMainThread)
{
    port.initMalloc(100);
    port.saveMessageDelayMs = 50;
    struct Case {
        bool clearDuringWait;
        int alerts;
    } cases[] = {{false, 1}, {true, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.clearDuringWait);
        std::vector<std::thread::id> alertThreads;
        std::string title;
        port.saveMessageAlertHook = [&](const std::string& t, const std::string&) {
            alertThreads.push_back(std::this_thread::get_id());
            title = t;
        };
        ploop = 100;
        setPauseX = 0;
        setRecModeX = 1;
        AutoSaveX = 1;
        OpenQT = 0;
        ploopSyncX = 0;
        std::thread reader([&] { port.getFromPortNew(); });
        reader.join();
        // The reader went on at once: paused at the end, nothing asked yet.
        EXPECT_EQ(setPauseX.load(), 1);
        EXPECT_EQ(ploop.load(), 100);
        EXPECT_TRUE(alertThreads.empty());
        EXPECT_EQ(OpenQT.load(), 1);
        if (c.clearDuringWait)
            AutoSaveX = 0;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline && (AutoSaveX || OpenQT == 1)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(alertThreads.size(), static_cast<size_t>(c.alerts));
        if (c.alerts) {
            EXPECT_EQ(alertThreads[0], std::this_thread::get_id());
            EXPECT_EQ(title, "Get to Max brain data recording time.");
        }
        EXPECT_EQ(AutoSaveX.load(), 0);
        EXPECT_EQ(OpenQT.load(), 0);
        EXPECT_EQ(ploopSyncX.load(), 0);
    }
    port.saveMessageAlertHook = nullptr;
    port.saveMessageDelayMs = 1000;
}

TEST_F(NQInputStreamTest, VelmAcknowledgementIsAcceptedOnlyFromThisProcess)
{
    using platform::foundation::DistributedNotificationCenter;
    auto& center = DistributedNotificationCenter::defaultCenter();
    if (!center.isConnected())
        GTEST_SKIP() << "no session bus";
    hub.listenerHook = nullptr;
    hub.initializeThred();
    for (int i = 0; i < 1000 && !hub.listenerSubscribed(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(hub.listenerSubscribed());

    // Our own "velm" drops the waiting batch.
    onBuffer = 1;
    for (int i = 0; i < 100 && onBuffer; ++i) {
        ASSERT_TRUE(
            center.postNotification(kVelmLevelNotification, "velm", {{kVelmSymbolKey, "velm"}, {kVelmLevelKey, 1.0}}));
        spinMainLoop(100ms);
    }
    EXPECT_EQ(onBuffer.load(), 0);

    // Another program's does not.
    std::atomic<int> foreignSeen{0};
    const int token = center.addObserver(kVelmLevelNotification, {}, [&](const auto& n) {
        if (!n.fromThisProcess)
            ++foreignSeen;
    });
    ASSERT_NE(token, 0);
    onBuffer = 1;
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "velm-test-other");
    ASSERT_TRUE(other.isConnected());
    QDBusArgument info;
    info.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    info.beginMapEntry();
    info << QString(kVelmSymbolKey) << QDBusVariant(QString("velm"));
    info.endMapEntry();
    info.endMap();
    QDBusMessage m = QDBusMessage::createSignal("/org/velm4/DistributedNotificationCenter",
                                                "org.velm4.DistributedNotificationCenter", "Notification");
    m << QString(kVelmLevelNotification) << QString("velm") << QVariant::fromValue(info);
    for (int i = 0; i < 100 && !foreignSeen; ++i) {
        ASSERT_TRUE(other.send(m));
        spinMainLoop(100ms);
    }
    EXPECT_GE(foreignSeen.load(), 1);
    EXPECT_EQ(onBuffer.load(), 1);
    center.removeObserver(token);
    QDBusConnection::disconnectFromBus("velm-test-other");
    onBuffer = 0;
}
