// Decoding the three device protocols into the sample store.
#include "NQSerialFFT/NQSerialPort.h"

#include "engine/Decoders.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/NQSerialFFT/PacketRecording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

using namespace studio;

namespace {

// Expected values of all four channels at store index `at`. A channel the config leaves out is
// listed as 0, so a stray write to it fails the comparison.
struct Sample {
    long at;
    int ch1, ch2, ch3, ch4;
};

// All cases share the one process-wide store, so each starts from SetUp. Table-driven tests call
// SetUp again for each row to get the same fresh start inside one test.
class NQSerialPortDecodingTest : public ::testing::Test {
protected:
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();

    void SetUp() override
    {
        // The end-of-store and upload cases are built on this size of 100: samples go to 0 to 99,
        // and index 100 is one further entry that writes can be parked on.
        velmtest::startPacketRecording(store, 100);
        // Config 3 stores CH1 to CH4. Tests that want fewer channels lower it after SetUp, because
        // this line would put it back.
        DeviceConfig = 3;
        UploadStartZ = 0;
        ploopRockNet = 0;
        gAsmPhase = -1;
    }

    // One call stands for one batch handed straight to the decoder, with no pipe or gathering of
    // reads. The size is passed along, so a batch may end in the middle of a line and the next
    // call carries on from there.
    void feed(const std::string& bytes)
    {
        store.printNumberSTR(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    // The port number picks the channel the bytes go to. Port 1 moves the write position on, and
    // ports 2 to 4 fill in beside the samples it has already stored.
    void feedOneByte(std::initializer_list<uint8_t> bytes, int port)
    {
        std::vector<uint8_t> b(bytes);
        store.printXNumberSTR(b.data(), static_cast<int>(b.size()), port);
    }
    void feedWired(std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> b(bytes);
        store.printXWiredNumberSTR(b.data(), static_cast<int>(b.size()), 1);
    }
    // Compares all four channels, including those expected to stay 0. Buffer 0, which old-firmware
    // records also fill, is not looked at here.
    void expectSample(const Sample& s)
    {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(store.getIntFromBuffer(1, s.at), s.ch1);
        EXPECT_EQ(store.getIntFromBuffer(2, s.at), s.ch2);
        EXPECT_EQ(store.getIntFromBuffer(3, s.at), s.ch3);
        EXPECT_EQ(store.getIntFromBuffer(4, s.at), s.ch4);
    }
};

// New-firmware data lines: (hex - 512) * 2.
const std::string kLineA = "201 3FF 200 000\r";  // 2, 1022, 0, -1024
// Commas separate the fields just as spaces do in kLineA. Both lines are 16 bytes with their line
// end, which the batch test relies on when it expects 8 * 16 bytes.
const std::string kLineB = "1FF,400,3FE,201\r";  // -2, 1024, 1020, 2

} // namespace

TEST_F(NQSerialPortDecodingTest, PacketNewFirmwareBatches)
{
    // `batches` are fed one after another, and `advance` is where ploop must stand afterwards,
    // counted from 0. Lines that are not data must leave it alone.
    struct Case {
        const char* name;
        std::vector<std::string> batches;
        int config;
        int advance;
        std::vector<Sample> expect;
    };
    // The unknown-digit row works out as follows: G counts as 0, so G01 is 0x001, and (1 - 512) *
    // 2 = -1022. The bad digit costs neither the sample nor the other three channels.
    const Case cases[] = {
        {"one line", {kLineA}, 3, 1, {{0, 2, 1022, 0, -1024}}},
        {"config 1 fills CH1 and CH2 only", {kLineA}, 1, 1, {{0, 2, 1022, 0, 0}}},
        {"config 2 adds CH3", {kLineB}, 2, 1, {{0, -2, 1024, 1020, 0}}},
        {"two lines", {kLineA + kLineB}, 3, 2, {{0, 2, 1022, 0, -1024}, {1, -2, 1024, 1020, 2}}},
        {"line split across batches is carried", {kLineA.substr(0, 9), kLineA.substr(9) + kLineB}, 3, 2,
         {{0, 2, 1022, 0, -1024}, {1, -2, 1024, 1020, 2}}},
        {"line split before its line end", {kLineA.substr(0, 15), "\r" + kLineB.substr(0, 1), kLineB.substr(1)}, 3, 2,
         {{0, 2, 1022, 0, -1024}, {1, -2, 1024, 1020, 2}}},
        {"line split byte by byte", {"2", "0", "1", " 3FF 200 000", "\r"}, 3, 1, {{0, 2, 1022, 0, -1024}}},
        {"garbage and replies between lines", {"\r\rxx\rfr 0.3333\r" + kLineA + "ov 12345\rsr 120\r" + kLineB}, 3, 2,
         {{0, 2, 1022, 0, -1024}, {1, -2, 1024, 1020, 2}}},
        {"overlong garbage without line ends", {std::string(200, 'z') + "\r" + kLineA}, 3, 1,
         {{0, 2, 1022, 0, -1024}}},
        {"unknown digits count as zero", {"G01 3FF 200 000\r"}, 3, 1, {{0, -1022, 1022, 0, -1024}}},
        {"a short sr reply is not data", {"sr 120\r"}, 3, 0, {{0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recording for each row puts ploop back to 0 and clears the samples. The last row
        // depends on it, expecting zeros at index 0 right after the row before stored values
        // there.
        SetUp();
        DeviceConfig = c.config;
        for (const auto& b : c.batches)
            feed(b);
        EXPECT_EQ(ploop.load(), c.advance);
        for (const auto& s : c.expect)
            expectSample(s);
    }
}

TEST_F(NQSerialPortDecodingTest, PacketMirrorsFollowTheSamples)
{
    feed(kLineA);
    // This loop only ties the mirror to the stored sample through mirrorByteOfSample. The literal
    // bytes below pin the format itself, so a change to that function cannot pass unnoticed.
    for (int b = 1; b <= 4; ++b)
        EXPECT_EQ(store.getCharFromBuffer(b, 0), mirrorByteOfSample(store.getIntFromBuffer(b, 0)));
    EXPECT_EQ(store.getCharFromBuffer(1, 0), 1);      // 2/4 + 128 = 128, reversed
    EXPECT_EQ(store.getCharFromBuffer(4, 0), 0x80);   // -1024/4 + 128 = -128: out of range, low byte unreversed
    EXPECT_EQ(store.getCharFromBuffer(2, 0), 0x7F);   // 1022/4 + 128 = 383: likewise
}

TEST(NQSerialPortMirrorByte, Format)
{
    // The byte is sample / 4 + 128 with its bits reversed while it lies in 0 to 255. For 4 that is
    // 129, or 0x81, which reads the same both ways. The division truncates toward zero: -3 / 4 is
    // 0, giving 128 and so 0x01, where rounding down would give 127 and 0xFE.
    struct Case {
        int sample;
        uint8_t byte;
    } cases[] = {{0, 0x01}, {-512, 0x00}, {508, 0xFF}, {4, 0x81}, {-3, 0x01}, {1022, 383 & 0xFF}, {-1024, 0x80}};
    for (auto c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(mirrorByteOfSample(c.sample), c.byte);
    }
}

TEST_F(NQSerialPortDecodingTest, PacketReplies)
{
    feed("bl 140\r");
    EXPECT_DOUBLE_EQ(engine::batteryMonitor.load(), 5.0);
    // A reply between two data lines updates its monitor without taking up a sample, so ploop ends
    // at 2 and not 3.
    feed(kLineA + "bl 100\r" + kLineB);
    EXPECT_DOUBLE_EQ(engine::batteryMonitor.load(), 4.0);
    EXPECT_EQ(ploop.load(), 2);
    feed("sr 12\r");
    EXPECT_EQ(engine::rsMonitor.load(), 12);
    // An unknown line in front of the reply is skipped, and a three-digit number is read as well
    // as the two-digit one above.
    feed("xx\rsr 240\r");
    EXPECT_EQ(engine::rsMonitor.load(), 240);
}

TEST_F(NQSerialPortDecodingTest, PacketOldFirmwareRecords)
{
    // An old-firmware record is 20 bytes: five fields of three hex digits, each followed by one
    // byte. The fields are 12-bit two's complement, so FFF is -1 and 800 is -2048. The first field
    // goes to buffer 0 and the other four to CH1 to CH4, which is why the values noted here begin
    // with the second field.
    const std::string rec0 = "800 FFF 000 7FF 123\r";  // -1, 0, 2047, 291
    const std::string rec1 = "7FF,001,800,000,FFF\r";  // 1, -2048, 0, -1
    const std::string rec2 = "000 000 000 000 000\r";
    const Sample s0{0, -1, 0, 2047, 291}, s1{0, 1, -2048, 0, -1}, s2{0, 0, 0, 0, 0};
    // Takes the sample by value and returns the changed copy, so s0 to s2 keep index 0 and can be
    // used again at other places.
    auto at = [](Sample s, long i) { return s.at = i, s; };
    // A record is the next 20 bytes whatever the last one holds.
    auto endedBy = [](std::string r, char last) { return r[19] = last, r; };
    const std::string other0 = endedBy(rec0, ' '), other1 = endedBy(rec1, '\n'), other2 = endedBy(rec2, 'Q');
    // An index of -1 makes the checking loop pass over the values, but the entry still counts in
    // the size that ploop is compared with.
    const Sample anySample{-1, 0, 0, 0, 0};  // stored, its values not looked at
    struct Case {
        const char* name;
        std::vector<std::string> batches;
        std::vector<Sample> expect;  // in store order; ploop ends at its size
    };
    // Damage is never allowed to spread past the record it hits. With an extra byte, the damaged
    // record still takes a place and rec2 follows at index 2; with a byte lost it takes none, and
    // rec2 lands at index 1. A tail from joining mid-record is dropped, so the first whole record
    // is stored at index 0. Of 59 bytes, 40 make two samples and 19 wait.
    const Case cases[] = {
        {"one record", {rec0}, {s0}},
        {"three records", {rec0 + rec1 + rec2}, {s0, at(s1, 1), at(s2, 2)}},
        {"records that end in other bytes", {other0 + other1 + other2}, {s0, at(s1, 1), at(s2, 2)}},
        {"records that end in other bytes, cut anywhere", {other0.substr(0, 13), other0.substr(13) + other1.substr(0, 3),
                                                           other1.substr(3) + other2}, {s0, at(s1, 1), at(s2, 2)}},
        {"the unfinished record waits", {(rec0 + rec1 + rec2).substr(0, 59)}, {s0, at(s1, 1)}},
        {"30 bytes: the record in them, the rest waits", {other0 + other1.substr(0, 10), other1.substr(10)},
         {s0, at(s1, 1)}},
        {"not 20 bytes yet", {rec0.substr(0, 19)}, {}},
        {"joined mid-record", {rec0.substr(7) + rec1 + rec2}, {s1, at(s2, 1)}},
        {"joined mid-record, the tail in the next batch", {rec0.substr(13), rec1.substr(0, 5), rec1.substr(5)}, {s1}},
        {"a byte too many", {rec0 + rec1.substr(0, 8) + "7" + rec1.substr(8) + rec2}, {s0, anySample, at(s2, 2)}},
        {"a byte lost", {rec0 + rec1.substr(0, 8) + rec1.substr(9) + rec2}, {s0, at(s2, 1)}},
        {"a stray line end", {rec0.substr(0, 6) + "\r" + rec0.substr(6) + rec1}, {s1}},
        {"replies between records", {rec0 + "sr 120\r" + rec1}, {s0, at(s1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Selects the 20-byte record format, and is set again after SetUp for each row.
        oldBluetooth = 1;
        for (const auto& b : c.batches)
            feed(b);
        EXPECT_EQ(ploop.load(), static_cast<long>(c.expect.size()));
        for (const auto& e : c.expect)
            if (e.at >= 0)
                expectSample(e);
    }

    SetUp();
    oldBluetooth = 1;
    feed(rec0 + rec1);
    // The first fields, 800 and 7FF, are checked here directly because expectSample does not read
    // buffer 0.
    EXPECT_EQ(store.getIntFromBuffer(0, 0), -2048);
    EXPECT_EQ(store.getIntFromBuffer(0, 1), 2047);

    SetUp();
    oldBluetooth = 1;
    // With config 1 the record's CH3 and CH4 values, 2047 and 291, must not reach the store.
    DeviceConfig = 1;
    feed(rec0);
    expectSample({0, -1, 0, 0, 0});

    // Records cut anywhere across batches keep their places, from whichever
    // byte the stream was joined at.
    for (size_t join = 0; join < rec0.size(); ++join) {
        SCOPED_TRACE(join);
        SetUp();
        oldBluetooth = 1;
        // The stream is fed in pieces of 7 bytes. As 7 and 20 share no factor, the cuts fall at a
        // different place in each record. The last piece may be shorter, since substr stops at the
        // end.
        const std::string stream = rec0.substr(join) + rec1 + rec2 + rec0;
        for (size_t from = 0; from < stream.size(); from += 7)
            feed(stream.substr(from, 7));
        // Joined at byte 0, the leading rec0 is whole and stored, so there are 4 samples and the
        // rest move up by one. Joined at 1 to 19, its tail is dropped and 3 remain.
        const long first = join == 0 ? 1 : 0;
        EXPECT_EQ(ploop.load(), 3 + first);
        expectSample(at(s1, first));
        expectSample(at(s2, first + 1));
        expectSample(at(s0, first + 2));
    }
}

TEST_F(NQSerialPortDecodingTest, OneByteDevice)
{
    // Bit-reversed byte - 128, times 4.
    feedOneByte({0x01, 0x00, 0xFF}, 1);
    // 0x01 reversed is 0x80, so (128 - 128) * 4 = 0; 0x00 gives -512 and 0xFF gives 508. The
    // mirror keeps the byte as the device sent it, already reversed.
    EXPECT_EQ(store.getIntFromBuffer(1, 0), 0);
    EXPECT_EQ(store.getIntFromBuffer(1, 1), -512);
    EXPECT_EQ(store.getIntFromBuffer(1, 2), 508);
    EXPECT_EQ(store.getCharFromBuffer(1, 1), 0x00);
    EXPECT_EQ(ploop.load(), 3);

    // Four ports: one byte each lands at the same index.
    for (int config : {3, 1}) {
        SCOPED_TRACE(config);
        SetUp();
        DeviceConfig = config;
        feedOneByte({0x81}, 1);  // 4
        feedOneByte({0x41}, 2);  // 2*128+... reversed 0x82 = 130: 8
        feedOneByte({0xC1}, 3);  // reversed 0x83 = 131: 12
        feedOneByte({0x21}, 4);  // reversed 0x84 = 132: 16
        // Four bytes came in but ploop moved by one, because only port 1 advances it. Under config
        // 1 the CH3 and CH4 samples stay 0, yet their mirror bytes are expected just as under
        // config 3.
        EXPECT_EQ(ploop.load(), 1);
        expectSample({0, 4, 8, config == 3 ? 12 : 0, config == 3 ? 16 : 0});
        EXPECT_EQ(store.getCharFromBuffer(1, 0), 0x81);
        EXPECT_EQ(store.getCharFromBuffer(2, 0), 0x41);
        EXPECT_EQ(store.getCharFromBuffer(3, 0), 0xC1);
        EXPECT_EQ(store.getCharFromBuffer(4, 0), 0x21);
    }

    // Empty and failed reads decode nothing; port 0 (the first read after
    // opening) stores nothing.
    SetUp();
    store.printXNumberSTR(nullptr, -1, 1);
    store.printXNumberSTR(nullptr, 0, 1);
    // A stored 0x81 would read back as 4, so the 0 expected below shows that nothing was written.
    feedOneByte({0x81, 0x81}, 0);
    EXPECT_EQ(ploop.load(), 0);
    EXPECT_EQ(store.getIntFromBuffer(1, 0), 0);
}

TEST_F(NQSerialPortDecodingTest, WiredNibbleFrames)
{
    // Each value comes as two nibbles, the low one first, and 0x20 or 0x21 starts a frame while
    // carrying CH1's low nibble. Here 0x20, 0x08 make 0x80, reversed 0x01, so (1 - 128) * 4 =
    // -508. Then 0x01, 0x04 make 0x41, reversed 0x82, so (130 - 128) * 4 = 8.
    feedWired({0x20, 0x08, 0x01, 0x04});
    EXPECT_EQ(store.getIntFromBuffer(1, 0), -508);
    EXPECT_EQ(store.getIntFromBuffer(2, 0), 8);
    EXPECT_EQ(ploop.load(), 1);

    // Bytes before the first frame start are ignored; five bytes follow each
    // sample unexamined; the next frame decodes.
    SetUp();
    feedWired({0x03, 0x0F, 0x20, 0x08, 0x01, 0x04, 9, 9, 9, 9, 9, 0x21, 0x00, 0x02, 0x00});
    EXPECT_EQ(ploop.load(), 2);
    expectSample({0, -508, 8, 0, 0});
    // CH1 0x01 -> reversed 0x80: 0; CH2 0x02 -> 0x40: -256.
    expectSample({1, 0, -256, 0, 0});

    // A frame cut before its CH2 value keeps the previous CH2.
    SetUp();
    feedWired({0x20, 0x08, 0x01, 0x04, 9, 9, 9, 9, 9, 0x21, 0x00});
    // The cut frame still counts as a sample, since its CH1 value was complete: 0x21, 0x00 make
    // 0x01, which decodes to 0.
    EXPECT_EQ(ploop.load(), 2);
    EXPECT_EQ(store.getIntFromBuffer(1, 1), 0);
    EXPECT_EQ(store.getIntFromBuffer(2, 1), 8);

    // Garbage only: nothing stored.
    SetUp();
    feedWired({0x00, 0x0F, 0x1F, 0x10});
    EXPECT_EQ(ploop.load(), 0);
}

TEST_F(NQSerialPortDecodingTest, EndOfStoreRules)
{
    // Three frames, with the five unexamined bytes after each of the first two. Started at index
    // 98, the third is the one that runs past the end. Their CH1 values are -508, 0 and -512.
    auto twoFrames = std::vector<uint8_t>{0x20, 0x08, 0x01, 0x04, 9, 9, 9, 9, 9, 0x21, 0x00, 0x02, 0x00, 9, 9, 9, 9, 9,
                                          0x20, 0x00, 0x00, 0x00};
    // Each row stores three samples from index 98. When looping they go to 98, 99 and 10, leaving
    // ploop at 11 and recording unpaused. Without looping the packet decoder parks at 100, while
    // the other two stop at 99; all three set the pause.
    struct Case {
        const char* name;
        int kind;
        int loop;
        int startAt;
        int endAt;
        int paused;
    } cases[] = {
        {"packet stops on maxploop", 0, 0, 98, 100, 1},
        {"packet wraps to loop start", 0, 1, 98, 11, 0},
        {"one-byte stops on maxploop - 1", 1, 0, 98, 99, 1},
        {"one-byte wraps to loop start", 1, 1, 98, 11, 0},
        {"wired stops on maxploop - 1", 2, 0, 98, 99, 1},
        {"wired wraps to loop start", 2, 1, 98, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setLoopModeX = c.loop;
        ploopStart = 10;
        ploop = c.startAt;
        // A marker no decoder here produces. The wired case expects 0 at index 99, which a cleared
        // entry would show even if nothing had been written.
        store.putIntToBuffer(1, 99, 7777);
        if (c.kind == 0) {
            feed(kLineA + kLineB + kLineA);
            if (!c.loop)
                expectSample({100, 2, 1022, 0, -1024});  // parked writes land on maxploop
        } else if (c.kind == 1) {
            feedOneByte({0x81, 0x41, 0xC1}, 1);
            if (!c.loop)
                EXPECT_EQ(store.getIntFromBuffer(1, 99), 8);  // the last sample is not overwritten
            else
                EXPECT_EQ(store.getIntFromBuffer(1, 10), 12);
        } else {
            store.printXWiredNumberSTR(twoFrames.data(), static_cast<int>(twoFrames.size()), 1);
            if (!c.loop)
                EXPECT_EQ(store.getIntFromBuffer(1, 99), 0);
            else
                EXPECT_EQ(store.getIntFromBuffer(1, 10), -512);
        }
        EXPECT_EQ(ploop.load(), c.endAt);
        EXPECT_EQ(setPauseX.load(), c.paused);
    }
}

// Port 2's bytes are handled after port 1 has already wrapped, so they must start at 98, where
// port 1's read began, and take the same jump from 99 to 10.
TEST_F(NQSerialPortDecodingTest, OneByteSecondPortFollowsAcrossTheLoopWrap)
{
    setLoopModeX = 1;
    ploopStart = 10;
    ploop = 98;
    // Clears the entry past the end first, so that an 8 found there at the end could only come
    // from this test's port 2 bytes.
    store.putIntToBuffer(2, 100, 0);
    feedOneByte({0x81, 0x81, 0x81, 0x81}, 1);  // 98, 99, 10, 11
    feedOneByte({0x41, 0x41, 0x41, 0x41}, 2);
    EXPECT_EQ(ploop.load(), 12);
    for (long at : {98L, 99L, 10L, 11L}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(store.getIntFromBuffer(1, at), 4);
        EXPECT_EQ(store.getIntFromBuffer(2, at), 8);
        EXPECT_EQ(store.getCharFromBuffer(2, at), 0x41);
    }
    EXPECT_NE(store.getIntFromBuffer(2, 100), 8);  // nothing piled up on the parking entry
}

TEST_F(NQSerialPortDecodingTest, UploadMirror)
{
    // A ramp of 4 per index raises the mirror value by one each sample, so a copy taken from the
    // wrong index gives a different byte.
    for (int i = 0; i < 100; ++i)
        store.putIntToBuffer(1, i, i * 4);
    UploadStartZ = 1;
    ploopRockNet = 5;
    // Fills the buffer with a known byte first, so entries the copy leaves out do not pass as
    // zeros.
    std::memset(bufferLX, 0xAA, sizeof bufferLX);
    feed(kLineA);
    // The copy starts at ploopRockNet, so byte 0 is sample 5, with the value 20. Byte 999 would be
    // sample 1004, past the end of the store, and is expected to hold entry 100 instead. CH2 goes
    // to bufferRX with the same offset: byte 3 is sample 8.
    EXPECT_EQ(bufferLX[0], mirrorByteOfSample(20));
    EXPECT_EQ(bufferLX[999], mirrorByteOfSample(store.getIntFromBuffer(1, 100)));
    EXPECT_EQ(bufferRX[3], mirrorByteOfSample(store.getIntFromBuffer(2, 8)));
}

TEST_F(NQSerialPortDecodingTest, NoPortAccessDecodesNothing)
{
    setNoPortAccess = 1;
    feed(kLineA);
    feedOneByte({0x81}, 1);
    EXPECT_EQ(ploop.load(), 0);
}

TEST_F(NQSerialPortDecodingTest, PacketBatchIsGatheredOverEightReadsAndDecodedOnce)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    int observers = 0;
    // Two observers ask for the same batch, so a decoder that did not mark it as taken would store
    // 16 samples instead of 8. This one counts into a local variable and must be removed before
    // the test returns.
    const int t1 = center.addObserver("needUpdateDataBuffer", [&] { ++observers; store.needUpdateDataBuffer(); });
    const int t2 = center.addObserver("needUpdateDataBuffer", [&] { store.needUpdateDataBuffer(); });
    for (int read = 0; read < 8; ++read) {
        const std::string& line = read % 2 ? kLineB : kLineA;
        ASSERT_EQ(write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        store.getFromModemNew(fds[0], 1);
        if (read < 7) {
            EXPECT_EQ(ploop.load(), 0) << "decoded before the batch was complete";
        }
    }
    EXPECT_EQ(observers, 1);
    EXPECT_EQ(ploop.load(), 8);  // decoded once, not once per observer
    expectSample({7, -2, 1024, 1020, 2});
    {
        // The input buffer is shared with the decoders, so it is read under its mutex. The block
        // ends the lock before putToData is called below.
        std::lock_guard lock(bufferInputMutex);
        EXPECT_EQ(bufferInputSizeXN, 8 * 16);
        EXPECT_EQ(std::memcmp(bufferInputX, kLineA.data(), 16), 0);
    }
    EXPECT_EQ(k.load(), 0);
    store.putToData();  // the hand-over thread comes late: nothing left to do
    EXPECT_EQ(ploop.load(), 8);
    center.removeObserver(t1);
    center.removeObserver(t2);

    // A failed read while recording switches port 1 off and asks for reopening.
    int off = 0, reopen = 0;
    auto savedOff = store.setoffSerialXHook;
    auto savedRe = store.autoReONportHook;
    // The store outlives this test, so the hooks that write to these local variables are swapped
    // back at the end.
    store.setoffSerialXHook = [&](int v) { off = v; };
    store.autoReONportHook = [&](int v) { reopen = v; };
    close(fds[0]);
    close(fds[1]);
    // Reading from the closed descriptor fails at once. This single call must report port 1 to
    // both hooks, without waiting for eight reads to complete a batch.
    store.getFromModemNew(fds[0], 1);
    EXPECT_EQ(off, 1);
    EXPECT_EQ(reopen, 1);
    store.setoffSerialXHook = savedOff;
    store.autoReONportHook = savedRe;
}

// A decoder that comes late (the server thread on a loaded machine) loses no
// batch: the reader decodes the one still waiting before the next takes its
// place, so both are recorded in the order they were read.
TEST_F(NQSerialPortDecodingTest, ABatchNoDecoderTookIsDecodedBeforeTheNextTakesItsPlace)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A port opened earlier in this process left the store's one observer,
    // which decodes each batch as it is posted. It and the hook are put back
    // however the case ends, and the observer holds the store itself, never
    // this fixture: it outlives the case and hears every later port's batches.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The destructor also runs when an ASSERT leaves the test early. The old hook and observer
    // state are captured before the lines below clear them, and an observer is added back only if
    // there was one.
    struct PutBack {
        NQSerialPort* store;
        std::function<void()> hook;
        bool observed;
        ~PutBack()
        {
            store->doSomethingSlowHook = hook;
            if (observed)
                platform::foundation::NotificationCenter::defaultCenter().addObserver(
                    "needUpdateDataBuffer", [s = store] { s->needUpdateDataBuffer(); }, store);
        }
    } putBack {&store, store.doSomethingSlowHook, center.observerCount("needUpdateDataBuffer") > 0};
    store.doSomethingSlowHook = nullptr;  // no observer, no server thread: nobody takes a batch
    center.removeObserversOf(&store);
    // An observer left over would decode each batch as it was posted, and the waiting batch this
    // test is about would never occur.
    ASSERT_EQ(center.observerCount("needUpdateDataBuffer"), 0);
    for (const std::string* line : {&kLineA, &kLineB})
        for (int read = 0; read < 8; ++read) {
            ASSERT_EQ(write(fds[1], line->data(), line->size()), static_cast<ssize_t>(line->size()));
            store.getFromModemNew(fds[0], 1);
        }
    EXPECT_EQ(ploop.load(), 8) << "the first batch, decoded as the second came";
    // The first batch gave the 8 samples, and the second now waits in its place until putToData
    // takes it.
    EXPECT_EQ(onBuffer.load(), 1);
    store.putToData();
    EXPECT_EQ(ploop.load(), 16);
    // Indexes 7 and 8 are the seam between the batches: the last kLineA sample, then the first
    // kLineB one, which shows the order was kept.
    expectSample({7, 2, 1022, 0, -1024});
    expectSample({8, -2, 1024, 1020, 2});
    close(fds[0]);
    close(fds[1]);
}

TEST_F(NQSerialPortDecodingTest, GatheringBufferDropsWhatDoesNotFit)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string big(40000, 'z');
    for (int read = 0; read < 8; ++read) {
        // Two chunks of 40000 bytes overfill the gathering buffer. The six lines after them find
        // no room, but their reads still count toward the eight that complete the batch.
        const std::string& chunk = read < 2 ? big : kLineA;
        ASSERT_EQ(write(fds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        store.getFromModemNew(fds[0], 1);
    }
    {
        std::lock_guard lock(bufferInputMutex);
        EXPECT_EQ(bufferInputSizeXN, kRawTextSize);
        // The last byte is still from the big chunks, so nothing was written over it by the later
        // lines.
        EXPECT_EQ(bufferInputX[kRawTextSize - 1], 'z');
    }
    EXPECT_EQ(k.load(), 0);
    // The gathering position is back at 0 even after an overfull batch, so the next one is not
    // gathered behind it.
    EXPECT_EQ(bufferBluetoothPoint.load(), 0);
    close(fds[0]);
    close(fds[1]);
}
