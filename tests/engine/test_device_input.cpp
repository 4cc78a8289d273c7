// The engine's device input: record splitting and ring positions, the
// data-string input, and the whole path against eegsim devices on
// pseudo-terminals in a private device folder.
#include "engine/Decoders.h"
#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"
#include "platform/serial/SerialPorts.h"
#include "tests/support/EegsimProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef VELM4_TEST_QT
#include <QCoreApplication>
#include <QTimer>
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The engine keeps its state in globals, so each test starts from here. Descriptors are only set
// to -1, not closed: a port opened earlier has to be closed first. The rs, ov and battery monitors
// are left alone, so a test that reads them sets its own start value.
void resetEngine()
{
    engine::SelectDevice = 0;
    engine::DeviceConfig = 1;
    engine::oldBluetooth = 0;
    engine::setNoPortAccess = 0;
    engine::openPort = engine::openPort2 = engine::openPort3 = engine::openPort4 = 0;
    engine::fileDescriptor = engine::fileDescriptor2 = engine::fileDescriptor3 = engine::fileDescriptor4 = -1;
    engine::fileDescriptorBAK = -1;
    engine::k = 0;
    engine::bufferBluetoothPoint = 0;
    engine::bufferInputZN = 0;
    engine::maxploop = engine::kStoreSamples;
    engine::ploop = 0;
    engine::ploopStart = 0;
    engine::setPauseX = 0;
    for (int b = 0; b <= 4; ++b) {
        // The fill covers kStoreEntries, which includes the spare entry at index kStoreSamples
        // that a record can reach before the position wraps.
        std::fill(engine::recBuffer(b), engine::recBuffer(b) + engine::kStoreEntries, 0);
        std::fill(engine::recBufferMirror(b), engine::recBufferMirror(b) + engine::kStoreEntries, 0);
    }
}

void decode(const std::string& batch)
{
    engine::printNumberSTR(batch.data(), static_cast<int>(batch.size()));
}

class RecordDecoding : public testing::Test {
protected:
    void SetUp() override { resetEngine(); }
};

TEST_F(RecordDecoding, BatchesSplitIntoRecordsAndReplies)
{
    struct Row {
        const char* what;
        int oldFirmware;
        std::string batch;
        int records;
    };
    // A new-firmware line is four fields in 16 bytes with its line end; an old record is five
    // fields in 20 bytes. The rows cut and join these lengths, and each record that survives
    // carries the same values, so one set of checks on entry 1 serves them all.
    const std::string line = "200 3FF 000 201\r";
    const std::string rec = "000 800 7FF FFF 001\r";
    const Row rows[] = {
        {"one new line", 0, line, 1},
        {"exactly 16 bytes without a line end", 0, "200 3FF 000 2010", 1},
        {"three lines", 0, line + line + line, 3},
        {"a line cut at the end of the batch", 0, line + line.substr(0, 9), 1},
        {"a line completed only by the batch end", 0, line + line.substr(0, 15), 2},
        {"a fragment, then a line", 0, line.substr(6) + line, 1},
        {"16 bytes and no line end inside a batch", 0, "200 3FF 000 2010" + std::string("\r") + line, 1},
        {"a rate reply between lines", 0, line + "sr 120\r" + line, 2},
        {"an ov reply between lines", 0, line + "ov 12345\r" + line, 2},
        {"one old record", 1, rec, 1},
        {"three old records", 1, rec + rec + rec, 3},
        {"old records without line ends", 1, "000 800 7FF FFF 001 000 800 7FF FFF 001 ", 0},
        {"old record after a fragment is lost too", 1, rec.substr(0, 10) + rec, 0},
        {"old fragment ended by a line end, then a record", 1, rec.substr(10) + rec, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        resetEngine();
        engine::oldBluetooth = r.oldFirmware;
        decode(r.batch);
        EXPECT_EQ(engine::ploop, r.records);
        if (r.records > 0 && !r.oldFirmware) {
            // Field by field: 200 is 512 - 512 = 0, 3FF is 511 x 4 = 2044, 000 is -512 x 4 = -2048
            // and 201 is 1 x 4 = 4. They sit in entry 1 because the position advances before the
            // store.
            EXPECT_EQ(engine::recBufferP1[1], 0);
            EXPECT_EQ(engine::recBufferP2[1], 2044);
            EXPECT_EQ(engine::recBufferP3[1], -2048);
            EXPECT_EQ(engine::recBufferP4[1], 4);
            // mirror = bit reversal of value/4 + 128; out of 0..255 it is
            // stored unreversed, low byte only
            EXPECT_EQ(engine::recBufferP1ch[1], engine::bitRev8MK(128));
            EXPECT_EQ(engine::recBufferP4ch[1], engine::bitRev8MK(129));
            // 2044 / 4 + 128 = 639 keeps 127 as its low byte, and -2048 / 4 + 128 = -384 keeps
            // 128.
            EXPECT_EQ(engine::recBufferP2ch[1], 639 & 0xFF);
            EXPECT_EQ(engine::recBufferP3ch[1], -384 & 0xFF);
        }
        if (r.records > 0 && r.oldFirmware) {
            // The old format fills five buffers from P0 on and reads each field as signed 12 bits,
            // so 800 is -2048 and FFF is -1.
            EXPECT_EQ(engine::recBufferP0[1], 0);
            EXPECT_EQ(engine::recBufferP1[1], -2048);
            EXPECT_EQ(engine::recBufferP2[1], 2047);
            EXPECT_EQ(engine::recBufferP3[1], -1);
            EXPECT_EQ(engine::recBufferP4[1], 1);
        }
    }
}

TEST_F(RecordDecoding, WholeBatchReplies)
{
    engine::rsMonitor = 0;
    decode("sr 60\r");
    EXPECT_EQ(engine::rsMonitor, 60);
    // A reply counts only at the start of a line; after "xx " it is ignored and the rate stays at
    // 60. In the next batch the same reply follows a line end and is taken.
    decode("xx sr 250\r");
    EXPECT_EQ(engine::rsMonitor, 60);
    decode("200 200 200 200\rsr 250\r");
    EXPECT_EQ(engine::rsMonitor, 250);

    engine::batteryMonitor = 0;
    engine::oldBluetooth = 1;
    decode("bl 140\r"); // the old firmware has no battery reply
    EXPECT_EQ(engine::batteryMonitor, 0.0);
    engine::oldBluetooth = 0;
    decode("bl 140\r");
    EXPECT_DOUBLE_EQ(engine::batteryMonitor, 4.6875);
    decode("200 200 200 200\rbl 100\r200 200 200 200\r");
    // 0x100 is 256 counts, or 3.75 V.
    EXPECT_DOUBLE_EQ(engine::batteryMonitor, 256 * 15.0 / 1024);
    // One record came with the "sr 250" batch and two with this one; the replies themselves add
    // none.
    EXPECT_EQ(engine::ploop, 3);
}

TEST_F(RecordDecoding, RingAdvancesThenStoresAndWrapsAfterTheLastEntry)
{
    decode("201 200 200 200\r");
    EXPECT_EQ(engine::ploop, 1);
    EXPECT_EQ(engine::recBufferP1[1], 4);
    EXPECT_EQ(engine::recBufferP1[0], 0);

    // From the last position the record advances to maxploop, is stored there in the spare entry,
    // and only then does the position go back to 0. The following record therefore lands in entry
    // 1, and entry 0 is skipped by this path.
    engine::ploop = engine::maxploop - 1;
    decode("202 200 200 200\r");
    EXPECT_EQ(engine::recBufferP1[engine::kStoreSamples], 8); // the spare entry
    EXPECT_EQ(engine::ploop, 0);
    decode("203 200 200 200\r");
    EXPECT_EQ(engine::recBufferP1[1], 12);

    // A write position moved outside the ring never writes outside the store.
    engine::ploop = engine::kStoreEntries + 5;
    decode("204 200 200 200\r");
    EXPECT_EQ(engine::ploop, 1);
    EXPECT_EQ(engine::recBufferP1[1], 16);
}

TEST_F(RecordDecoding, OneByteDevicePorts)
{
    // The bytes decoded below go through bit reversal, so the tables are set up first.
    engine::initbitrevAndFFT();
    engine::SelectDevice = 1;
    engine::ploop = 10;
    const unsigned char port1[] = {0x01, 0x00, 0xFF};
    const unsigned char port2[] = {0xFF, 0x01};
    // Port 1 leads: it stores from ploop, moves ploop on by its byte count and leaves the start of
    // the block in ploopRock. Port 2 then fills the same block from ploopRock without moving
    // ploop, so the order of these two calls matters.
    engine::printXNumberSTR(port1, 3, 1);
    engine::printXNumberSTR(port2, 2, 2);
    EXPECT_EQ(engine::ploop, 13);
    EXPECT_EQ(engine::ploopRock, 10);
    // A sample is (reversed byte - 128) x 4: 0x01 reverses to 128 and gives 0, 0x00 gives -512,
    // and 0xFF gives 127 x 4 = 508. Unlike text records, the first byte goes into the current
    // entry, here 10, and the mirror keeps the byte as received.
    EXPECT_EQ(engine::recBufferP1[10], 0);
    EXPECT_EQ(engine::recBufferP1[11], -512);
    EXPECT_EQ(engine::recBufferP1[12], 508);
    EXPECT_EQ(engine::recBufferP2[10], 508);
    EXPECT_EQ(engine::recBufferP2[11], 0);
    EXPECT_EQ(engine::recBufferP2[12], 0); // port 1 cleared it; port 2 sent less
    EXPECT_EQ(engine::recBufferP1ch[10], 0x01);
    EXPECT_EQ(engine::recBufferP2ch[10], 0xFF);

    // The read that reaches the end wraps; port 2 never writes past the store.
    engine::ploop = engine::maxploop - 1;
    engine::printXNumberSTR(port1, 3, 1);
    // The three bytes go to maxploop - 1, 0 and 1, which leaves the position at 2.
    EXPECT_EQ(engine::ploop, 2);
    EXPECT_EQ(engine::recBufferP1[engine::maxploop - 1], 0);
    EXPECT_EQ(engine::recBufferP1[0], -512);
    const std::vector<unsigned char> many(10, 0xFF);
    // Port 2 starts at maxploop - 1 again but does not wrap after one byte as port 1 does: its
    // second byte goes into the spare entry.
    engine::printXNumberSTR(many.data(), 10, 2);
    EXPECT_EQ(engine::recBufferP2[engine::maxploop], 508);
}

TEST_F(RecordDecoding, DataStringInputIsAlwaysConsumed)
{
    const std::string lines = "200 201 200 200\r200 202 200 200\r";
    ASSERT_TRUE(engine::putDataInputText(lines.data(), lines.size()));
    EXPECT_FALSE(engine::putDataInputText("x", 1)); // one text at a time
    // This call takes the waiting text and frees the input for the next one; until then a second
    // text is refused.
    engine::getFromDataInput();
    EXPECT_EQ(engine::bufferInputZN, 0);
    EXPECT_EQ(engine::ploop, 2);
    EXPECT_EQ(engine::recBufferP2[2], 8);

    struct Row {
        const char* what;
        size_t length;
        int kind;
    };
    // None of these yields a record, yet each has to empty the input. Otherwise the text would
    // stay waiting and block whatever is put in after it, which the next row's ASSERT_TRUE would
    // show.
    const Row rows[] = {
        {"one byte", 1, 0},
        {"as long as the buffer", engine::kInputBufferBytes, 0},
        {"longer than the buffer", engine::kInputBufferBytes + 10, 0},
        {"device kind 1 chosen", lines.size(), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string text(r.length, '2');
        if (r.kind == 1)
            text = lines;
        engine::SelectDevice = r.kind;
        // The position is already 2 from the lines above, so only a change is looked for.
        const int before = engine::ploop;
        ASSERT_TRUE(engine::putDataInputText(text.data(), text.size()));
        engine::getFromDataInput();
        EXPECT_EQ(engine::bufferInputZN, 0);
        EXPECT_EQ(engine::ploop, before);
    }
}

TEST_F(RecordDecoding, CommandsNeedACommandPort)
{
    int pipeFds[2];
    // A non-blocking pipe stands in for the device: if nothing was written, the read below fails
    // at once instead of hanging the test.
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
    EXPECT_EQ(engine::SampleSpeedSet(120), 120); // no command port: nothing written anywhere
    engine::openPort = 1;
    // openPort alone is not enough. Commands go to fileDescriptorBAK, which is still -1, so this
    // one is dropped.
    engine::sendBL();
    engine::fileDescriptorBAK = pipeFds[1];
    engine::SampleSpeedSet(250);
    engine::sendBL();
    char got[32] = {};
    // "SR 250\r" is 7 bytes and "BL\r" is 3. The earlier rate of 120 and the first BL would make
    // it longer.
    ASSERT_EQ(read(pipeFds[0], got, sizeof got), 10);
    EXPECT_STREQ(got, "SR 250\rBL\r");
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// ---- against eegsim -------------------------------------------------------

struct Sim {
    pid_t pid = -1;
    // Device path, taken from the first line eegsim prints; empty if it did not start.
    std::string slave;
};

// Gives each test a private device folder, the simulators it starts and a clean engine. The
// engine's ports are closed before the simulators are stopped, so teardown itself does not look
// like a hang-up to the engine.
class DeviceOnPty : public testing::Test {
protected:
    void SetUp() override
    {
        resetEngine();
        ASSERT_FALSE(dir_.empty()) << "no device folder";
    }

    void TearDown() override
    {
        engine::CloseSerial();
        // Port 2 is closed here on its own, and only if it is still marked open with a valid
        // descriptor.
        if (engine::openPort2 && engine::fileDescriptor2 >= 0)
            engine::mainCloseSerial(engine::fileDescriptor2);
        engine::openPort2 = 0;
        engine::fileDescriptor2 = -1;
        for (Sim& s : sims_)
            velmtest::stopChild(s.pid);
        if (quietMaster_ >= 0)
            close(quietMaster_);
    }

    // Starts eegsim and waits for its device link.
    Sim start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--dir", dir_});
        // The number is taken before the new entry is added, so log i belongs to sims_[i] and
        // simLog(i) finds it.
        const std::string log = dir_ + "/eegsim" + std::to_string(sims_.size()) + ".log";
        Sim sim;
        int out = -1;
        EXPECT_EQ(velmtest::spawnEegsim(std::move(args), sim.pid, out, log), 0);
        // Stored before the wait for the first line, so TearDown can stop the child even if it
        // never gets ready; the entry is replaced once the path is known.
        sims_.push_back(sim);
        if (out >= 0) {
            sim.slave = velmtest::readFirstLine(out);
            close(out);
        }
        // EXPECT rather than ASSERT, because an ASSERT can return only from a void function.
        EXPECT_FALSE(sim.slave.empty()) << "eegsim did not start";
        sims_.back() = sim;
        return sim;
    }

    std::string simLog(size_t i)
    {
        std::ifstream in(dir_ + "/eegsim" + std::to_string(i) + ".log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // An entry that is listed but never opened.
    // A serial terminal that sends nothing: a pseudo-terminal of its own.
    const std::string& quietTerminal()
    {
        // One terminal is made on first use and shared by all dummy entries. Its master stays open
        // until TearDown, since closing it would hang up the slave that the links point to.
        if (quietMaster_ < 0) {
            quietMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(quietMaster_, 0);
            grantpt(quietMaster_);
            unlockpt(quietMaster_);
            // ptsname returns a static buffer that a later call overwrites, so the name is copied
            // into a string.
            quietSlave_ = ptsname(quietMaster_);
        }
        return quietSlave_;
    }
    void dummy(const std::string& name) { fs::create_symlink(quietTerminal(), dir_ + "/cu." + name); }

    // Polls like the 5 ms timer until done() or the time is up.
    template <class Done>
    bool pollUntil(Done done, std::chrono::milliseconds limit)
    {
        // The steady clock keeps the limit right if the system time changes.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            engine::getDataEventLoopTimer();
            if (done())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        // A last look after the deadline, so a condition met by the final poll still counts.
        return done();
    }

    // Largest absolute value in from..to - 1, or 0 for an empty range. Text records fill entries
    // 1..ploop and are checked up to ploop + 1; one-byte samples start at entry 0.
    static int maxAbs(const int32_t* buffer, int from, int to)
    {
        int m = 0;
        for (int i = from; i < to; ++i)
            m = std::max(m, std::abs(buffer[i]));
        return m;
    }

    velmtest::DeviceFolder folder_;
    // Refers into folder_, so folder_ has to stay declared above it.
    const std::string& dir_ = folder_.path;
    std::vector<Sim> sims_;
    int quietMaster_ = -1;
    std::string quietSlave_;
};

TEST_F(DeviceOnPty, ListsCalloutEntriesByName)
{
    // Created in reverse order, so the list comes out right only if it is sorted by name. The
    // ttyUSB0 link must not show up while callout entries exist.
    dummy("Bbbbb-1");
    dummy("Aaaaa-0");
    fs::create_symlink(quietTerminal(), dir_ + "/ttyUSB0");
    const auto devices = platform::serial::calloutDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Aaaaa-0");
    EXPECT_EQ(devices[1].path, dir_ + "/cu.Bbbbb-1");
    EXPECT_EQ(platform::serial::portName(devices[1].path), "Bbbbb-1");

    char path[1024];
    // The first argument says how many entries to walk and the result how many there were. 0 gives
    // an empty path; 3 with two entries stops at the second and leaves its path.
    EXPECT_EQ(engine::SerialGetPort(0, path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(engine::SerialGetPort(3, path), 2);
    EXPECT_EQ(std::string(path), dir_ + "/cu.Bbbbb-1");

    // Without callout entries the serial ttys are listed as usbserial-N.
    fs::remove(dir_ + "/cu.Aaaaa-0");
    fs::remove(dir_ + "/cu.Bbbbb-1");
    // ttyUSBx has no number and is left out, which makes three with the ttyUSB0 link from above.
    // USB terminals come first, then ACM, then rfcomm.
    for (const char* name : {"/ttyACM3", "/rfcomm0", "/ttyUSBx"})
        fs::create_symlink(quietTerminal(), dir_ + name);
    const auto fallback = platform::serial::calloutDevices();
    ASSERT_EQ(fallback.size(), 3u);
    EXPECT_EQ(fallback[0].path, dir_ + "/ttyUSB0");
    EXPECT_EQ(fallback[1].path, dir_ + "/ttyACM3");
    EXPECT_EQ(fallback[2].name, "usbserial-2");
    // N is the place in the list, not the terminal's own number: ttyACM3 is second and becomes
    // usbserial-1.
    EXPECT_EQ(platform::serial::portName(dir_ + "/ttyACM3"), "usbserial-1");
    engine::setGetINPort();
    // Port names are kept to five characters, the length strComp compares.
    EXPECT_STREQ(engine::strAllport[0], "usbse");
}

TEST_F(DeviceOnPty, WirelessDeviceIsChosenOpenedAndRead)
{
    struct Row {
        const char* name;
        const char* firmware;
        int oldFirmware;
    };
    const Row rows[] = {{"Wendr-sim", "new", 0}, {"Pilax-sim", "old", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetEngine();
        dummy(std::string("Aaaaa-") + r.firmware);
        dummy(std::string("Bbbbb-") + r.firmware);
        start({"--kind", "0", "--firmware", r.firmware, "--name", r.name, "--channels", "10:40,11:5;20:30",
               "--battery", "4.6"});
        // resetEngine leaves the rate alone, so without this the 120 from the first row would
        // satisfy the second.
        engine::rsMonitor = 0;
        engine::setAutoPortON();
        EXPECT_EQ(engine::SelectDevice, 0);
        EXPECT_EQ(engine::DeviceConfig, 1);
        EXPECT_EQ(engine::oldBluetooth, r.oldFirmware);
        // Counted from 0 in the sorted list: the two dummies take 0 and 1, the device 2.
        EXPECT_EQ(engine::setBvelmPNumber, 2);
        EXPECT_EQ(engine::maxploop, 432000);
        ASSERT_EQ(engine::openPort, 1);
        ASSERT_GE(engine::fileDescriptor, 0);
        EXPECT_EQ(engine::fileDescriptorBAK, engine::fileDescriptor);

        // The handshake sent the rate; the device's reply may be cut by a batch
        // boundary, so ask again until it is seen.
        auto lastAsk = std::chrono::steady_clock::now();
        EXPECT_TRUE(pollUntil(
            [&] {
                if (std::chrono::steady_clock::now() - lastAsk > 300ms) {
                    engine::SampleSpeedSet(120);
                    lastAsk = std::chrono::steady_clock::now();
                }
                return engine::rsMonitor == 120 && engine::ploop > 100;
            },
            4000ms));
        EXPECT_NE(simLog(sims_.size() - 1).find("command \"SR 120\""), std::string::npos);

        // 40 + 5 microvolts on CH1 and 30 on CH2 at 0.1953125 microvolt a step.
        const int n = engine::ploop;
        // 45 / 0.1953125 is about 230 steps and 30 / 0.1953125 about 154. The tolerance allows for
        // noise and for peaks that fall between samples.
        EXPECT_NEAR(maxAbs(engine::recBufferP1, 1, n + 1), 45 / 0.1953125, 25);
        EXPECT_NEAR(maxAbs(engine::recBufferP2, 1, n + 1), 30 / 0.1953125, 20);
        EXPECT_LE(maxAbs(engine::recBufferP3, 1, n + 1), 12);
        EXPECT_FALSE(engine::bufferInputText().empty());

        if (!r.oldFirmware) {
            engine::batteryMonitor = 0;
            // Set back by a second so that the first poll asks at once.
            lastAsk = std::chrono::steady_clock::now() - 1s;
            EXPECT_TRUE(pollUntil(
                [&] {
                    if (std::chrono::steady_clock::now() - lastAsk > 300ms) {
                        engine::sendBL();
                        lastAsk = std::chrono::steady_clock::now();
                    }
                    return engine::batteryMonitor > 0;
                },
                3000ms));
            // 4.6 V is 294 counts of 1/64 V; the engine reads 15/1024 V a count.
            EXPECT_DOUBLE_EQ(engine::batteryMonitor, 294 * 15.0 / 1024);
        }
        engine::CloseSerial();
        EXPECT_EQ(engine::openPort, 0);
        EXPECT_EQ(engine::fileDescriptorBAK, -1);
        // Left in place, these would push the next row's device past index 2.
        fs::remove(dir_ + "/cu.Aaaaa-" + r.firmware);
        fs::remove(dir_ + "/cu.Bbbbb-" + r.firmware);
    }
}

TEST_F(DeviceOnPty, TwoAdaptersOpenPortsOneAndTwo)
{
    start({"--kind", "1", "--name", "USA19-a", "--channels", "10:40"});
    start({"--kind", "1", "--name", "USA19-b", "--channels", "20:30"});
    // A nonzero start, since resetEngine has already put 0 here and the reset by port 2 could not
    // be seen otherwise.
    engine::ploop = 77;
    engine::setAutoPortON();
    EXPECT_EQ(engine::SelectDevice, 1);
    EXPECT_EQ(engine::DeviceConfig, 1);
    EXPECT_EQ(engine::setVelm1PNumber, 0);
    EXPECT_EQ(engine::setVelm2PNumber, 1);
    ASSERT_EQ(engine::openPort, 1);
    ASSERT_EQ(engine::openPort2, 1);
    EXPECT_LT(engine::ploop, 77); // reset when port 2 opened

    EXPECT_TRUE(pollUntil([] { return engine::ploop > 150; }, 3000ms));
    const int n = engine::ploop;
    EXPECT_NEAR(maxAbs(engine::recBufferP1, 0, n), 40 / 0.1953125, 25);
    // Port 2 writes from ploopRock and can run ahead of ploop, so its range goes 50 entries
    // further. Entries not yet written are 0 and do not affect the maximum.
    EXPECT_NEAR(maxAbs(engine::recBufferP2, 0, n + 50), 30 / 0.1953125, 25);
}

TEST_F(DeviceOnPty, GarbledStreamDecodesWithinRange)
{
    start({"--kind", "0", "--name", "Wendr-g", "--garble", "0.2"});
    engine::setAutoPortON();
    ASSERT_EQ(engine::openPort, 1);
    EXPECT_TRUE(pollUntil([] { return engine::ploop > 30; }, 4000ms));
    EXPECT_EQ(engine::openPort, 1);
    for (int i = 1; i <= engine::ploop; ++i) {
        // The limits are those of three hex digits: 000 gives -512 x 4 and FFF gives 3583 x 4, so
        // damaged digits can change a sample but not leave this range.
        ASSERT_GE(engine::recBufferP1[i], -2048);
        ASSERT_LE(engine::recBufferP1[i], (4095 - 512) * 4);
    }
}

TEST_F(DeviceOnPty, HangUpClosesThePortAndKeepsTheSamples)
{
    start({"--kind", "0", "--name", "Wendr-h", "--hangup-after", "1"});
    engine::setAutoPortON();
    ASSERT_EQ(engine::openPort, 1);
    std::vector<int32_t> before;
    int decoded = 0;
    // The copy is renewed after each poll that leaves the port open, so it ends as the state just
    // before the hang-up was noticed. Entry 0 is included, hence decoded + 1.
    EXPECT_TRUE(pollUntil(
        [&] {
            if (engine::openPort) {
                decoded = engine::ploop;
                before.assign(engine::recBufferP1, engine::recBufferP1 + decoded + 1);
            }
            return engine::openPort == 0;
        },
        4000ms));
    EXPECT_GT(decoded, 10);
    EXPECT_EQ(engine::fileDescriptor, -1);
    EXPECT_EQ(engine::fileDescriptorBAK, -1);
    engine::getFromPort(); // nothing left to read, nothing changes
    engine::sendBL();
    EXPECT_EQ(engine::ploop, decoded);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), engine::recBufferP1));
}

#ifdef VELM4_TEST_QT
TEST_F(DeviceOnPty, PollTimerRunsOnTheEventLoop)
{
    // QCoreApplication keeps references to argc and argv, so they have to live as long as the
    // application object, which is static too.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    start({"--kind", "0", "--name", "Wendr-t"});
    engine::setAutoPortON();
    ASSERT_EQ(engine::openPort, 1);
    engine::startmainloop();
    engine::startmainloop(); // once only
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    app.exec();
    engine::stopmainloop();
    EXPECT_GT(engine::ploop, 50);
    const int stopped = engine::ploop;
    // Runs the loop for another 100 ms after the stop. A timer still alive, from either start
    // call, would poll about 20 times and move ploop.
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    app.exec();
    EXPECT_EQ(engine::ploop, stopped);
}
#endif

TEST_F(DeviceOnPty, SilentDeviceFailsTheHandshake)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_TRUE(velmtest::putLink(dir_, "cu.Wendr-silent", ptsname(master)));
    engine::setAutoPortON();
    EXPECT_EQ(engine::openPort, 0);
    EXPECT_EQ(engine::fileDescriptor, -1);
    EXPECT_EQ(engine::fileDescriptorBAK, -1);
    // The master is held open until here: closed earlier, the engine would meet a hang-up instead
    // of silence.
    close(master);
}

// The engine opens a device of either kind by its name; an adapter that
// answers as no device, whatever it does, gives the start back within a
// bounded time without a crash, and a device of the kind still connects.
TEST_F(DeviceOnPty, EveryKindOnEveryMisbehavingAdapterGivesTheStartBack)
{
    // The wireless kind needs reply lines before it counts as open, so silence or an echo leaves
    // the port closed. The adapter kind opens even on a silent terminal.
    const struct {
        const char* mode;
        int openAsWireless; // the engine takes any reply lines it gets
        int openAsAdapter;  // -1: the hang-up may come before the open's first reads or after
    } adapters[] = {{"silent", 0, 1},      {"endless", 1, 1},         {"echo", 0, 1}, {"setup-then-silent", 1, 1},
                    {"never-reads", 1, 1}, {"close-mid-setup", 0, -1}, {"dribble", 1, 1}};
    const struct {
        const char* name;
        const char* kind;
    } kinds[] = {{"Wendr-x", "0"}, {"usbserial-x", "1"}};
    for (const auto& k : kinds) {
        for (const auto& a : adapters) {
            SCOPED_TRACE(std::string(k.name) + " on adapter " + a.mode);
            resetEngine();
            start({"--adapter", a.mode, "--name", k.name});
            // The start runs on its own thread so that a hang can be measured. Once the future is
            // ready, the engine's globals can be read here again.
            auto done = std::async(std::launch::async, [] { engine::setAutoPortON(); });
            // Failing the usual way would not help: the future's destructor waits for the thread
            // that hangs. _Exit skips destructors and stdio flushing, so the message is flushed
            // and the simulator stopped by hand before it.
            if (done.wait_for(30s) != std::future_status::ready) {
                std::fprintf(stderr, "%s on adapter %s: the start did not come back within 30 s\n", k.name, a.mode);
                std::fflush(stderr);
                ::kill(sims_.back().pid, SIGTERM);
                std::_Exit(1);
            }
            const int open = std::string(k.kind) == "0" ? a.openAsWireless : a.openAsAdapter;
            if (open >= 0) {
                EXPECT_EQ(engine::openPort, open);
            }
            // Reading what it sends, or its hang-up, is no crash either.
            pollUntil([] { return false; }, 100ms);
            engine::CloseSerial();
            velmtest::stopChild(sims_.back().pid);
            // The next simulator uses the same name, so the link is taken away first.
            fs::remove(dir_ + "/cu." + k.name);
        }
        resetEngine();
        start({"--kind", k.kind, "--name", k.name});
        engine::setAutoPortON();
        EXPECT_EQ(engine::openPort, 1) << k.name;
        EXPECT_TRUE(pollUntil([] { return engine::ploop > 30; }, 4000ms)) << k.name;
        engine::CloseSerial();
        velmtest::stopChild(sims_.back().pid);
    }
}

} // namespace

// The engine's spare routines: the test sine fills its own array only, and
// the brain data of CH1's mirror reaches the file whole.
TEST(SpareRoutines, TestSineAndBrainDataFile)
{
    // No fixture runs here, so the ring length is set directly; the buffers may still hold samples
    // from earlier tests, which is why entry 16 is compared with its own old value.
    engine::maxploop = engine::kStoreSamples;
    const int32_t before = engine::recBufferP1[16];
    engine::sinwaveTest(10.0f);
    // With argument 10 the phase is i / 10, so entry 16 is sin(1.6).
    EXPECT_EQ(engine::sinwaveT[0], 0);
    EXPECT_EQ(engine::sinwaveT[16], 61); // trunc(61.44 x sin(1.6))
    EXPECT_EQ(engine::sinwaveT[47], -61); // trunc(61.44 x sin(4.7))
    EXPECT_EQ(engine::recBufferP1[16], before);
    engine::sinwaveTest(0.0f); // no division by zero: the array stays
    EXPECT_EQ(engine::sinwaveT[16], 61);

    for (int i = 0; i < engine::kStoreSamples; ++i)
        engine::recBufferP1ch[i] = static_cast<uint8_t>(i * 7);
    // The process id keeps test runs at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("velm-braindata-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "brain.dat";
    ASSERT_TRUE(engine::saveBraindata(file.c_str()));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One byte per sample, without the spare entry.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(engine::kStoreSamples));
    // 7000 is 27 x 256 + 88, so the byte is 88.
    EXPECT_EQ(static_cast<uint8_t>(bytes[1000]), static_cast<uint8_t>(7000));
    EXPECT_FALSE(engine::saveBraindata((dir / "missing" / "x.dat").c_str()));
    EXPECT_FALSE(engine::saveBraindata(nullptr));
    std::filesystem::remove_all(dir);
}
