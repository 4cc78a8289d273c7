/*
 * Tests the exchange of live two-channel sample blocks: a writer packs the newest mirror bytes of
 * both channels and a position into 2200 bytes, and a reader checks such a block and puts its
 * samples into the shared store. The position names the last sample, so a long block covers
 * position - 999 to position and a short one position - 239 to position. Writer, reader and
 * playback meet in global state: numberOutZ holds the last stored position and decides whether a
 * block is new, and ploop is the play position that a live-edge request moves. That state outlives
 * a test, so the test fixture resets it first, and tests set numberOutZ back to 0 when they want
 * the same block stored again.
 */
#include "NQSerialFFT/WebLiveBlock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/Decoders.h"

using namespace studio;

namespace {

// Reads a whole fixture file as raw bytes; the stream buffer iterators skip no whitespace, which
// matters because sample bytes can have any value. A file that can't be opened gives an empty
// vector rather than an error, so a size or store check in the test has to catch it.
std::vector<uint8_t> fixture(const char* name) {
    std::ifstream f(std::string(VELM4_FIXTURES) + "/relay/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class WebLive : public ::testing::Test {
protected:
    void SetUp() override {
        // 432000 is also the highest position the tests here store, the one in the block fixture.
        store().initMalloc(432000);
        store().recCleare();
        numberOutZ = 0;
        BrainN0 = 0;
        BrainN1 = 0;
        ploop = 0;
        // A live-edge request left pending by an earlier test would move ploop at the next store.
        store().LivePlayTimePointSetupX = 0;
    }
    static NQSerialPort& store() { return NQSerialPort::sharedNQSerialPort(); }
    // Sets the writer's input: writeWebLiveBlock takes no samples as arguments but packs these two
    // global mirrors. Both pointers must have 1000 readable bytes.
    static void setMirrors(const uint8_t* ch1, const uint8_t* ch2) {
        std::lock_guard<std::mutex> lock(uploadMirrorMutex);
        std::memcpy(bufferLX, ch1, 1000);
        std::memcpy(bufferRX, ch2, 1000);
    }
};

TEST_F(WebLive, WriterReproducesTheHandMadeBlockByteForByte) {
    auto block = fixture("block_432000.bin");
    ASSERT_EQ(block.size(), 2200u);
    setMirrors(block.data(), block.data() + 1000);
    // Filling with 'c' shows up a byte the writer fails to set, because the whole carrier is
    // compared.
    std::vector<uint8_t> carrier(2200, 'c');
    ASSERT_TRUE(writeWebLiveBlock(carrier.data(), 432000));
    EXPECT_EQ(carrier, block);
    EXPECT_EQ(uploadPoint.load(), 432000);
    // The first sample position of the block, published beside its last one.
    EXPECT_EQ(ploopRockNet.load(), 432000 - 999);
}

TEST_F(WebLive, WriterLeavesTheCarrierBelowPosition1000) {
    struct Case {
        int p;
        bool built;
        const char* digits;
    } cases[] = {{999, false, ""}, {1000, true, "1000\n"}, {6912000, true, "6912000\n"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.p);
        std::vector<uint8_t> carrier(2200, 'c');
        EXPECT_EQ(writeWebLiveBlock(carrier.data(), k.p), k.built);
        // Set even when the block is refused: 999 gives 0.
        EXPECT_EQ(ploopRockNet.load(), k.p - 999);
        if (!k.built) {
            EXPECT_EQ(carrier, std::vector<uint8_t>(2200, 'c'));
            continue;
        }
        // n is the digit count without the line feed. For "1000\n" it is 4: the count byte at 2003
        // is '4', the digits start at 2005, the line feed is at 2009 and the colon filling begins
        // at 2010, running up to 2198 before the closing 0.
        size_t n = std::strlen(k.digits) - 1;
        EXPECT_EQ(carrier[2003], '0' + n);
        EXPECT_EQ(std::string(carrier.begin() + 2005, carrier.begin() + 2005 + n + 1), k.digits);
        EXPECT_EQ(carrier[2006 + n], ':');
        EXPECT_EQ(carrier[2198], ':');
        EXPECT_EQ(carrier[2199], 0);
        EXPECT_EQ(uploadPoint.load(), k.p);
    }
}

TEST_F(WebLive, ReaderStoresTheFixtureWithDropoutsFilled) {
    auto block = fixture("block_432000.bin");
    BrainN1 = -44; // the last CH2 value of an earlier block fills its first dropout
    ASSERT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Stored);
    EXPECT_EQ(downloadPoint.load(), 432000);
    EXPECT_EQ(numberOutZ.load(), 432000);
    const int first = 432000 - 999;
    // Samples next to the edges and to the dropout at 500, all stored straight from their byte by
    // value * 4 - 512.
    for (int i : {0, 1, 498, 999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().getIntFromBuffer(1, first + i), engine::bitRev8MK(block[i]) * 4 - 512);
    }
    EXPECT_EQ(store().getIntFromBuffer(1, first + 500), -108); // ((100 + 103) / 2) * 4 - 512
    EXPECT_EQ(store().getIntFromBuffer(2, first), -44);
    EXPECT_EQ(store().getIntFromBuffer(2, first + 1), engine::bitRev8MK(0x55) * 4 - 512);
    // The last CH2 value is kept so that it can fill a dropout at the start of the next block.
    EXPECT_EQ(BrainN1.load(), engine::bitRev8MK(0x55) * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(1, first - 1), 0); // nothing before the block

    // The same block again is not stored; a newer position is.
    store().putIntToBuffer(1, first, 7);
    // Stored samples are multiples of 4, so the 7 put at the first position can't be mistaken for
    // one: it stays if the block is ignored and goes if it is stored.
    EXPECT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Ignored);
    EXPECT_EQ(store().getIntFromBuffer(1, first), 7);
    numberOutZ = 0; // switching the download off and on
    EXPECT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Stored);
    EXPECT_NE(store().getIntFromBuffer(1, first), 7);
}

TEST_F(WebLive, WriterAndReaderRoundTrip) {
    uint8_t ch1[1000], ch2[1000];
    for (int i = 0; i < 1000; ++i) {
        // Samples move in steps of 4 because one byte step is worth 4, so each survives the trip
        // through a byte. The ranges, -400 to 396 and -296 to 300, stay clear of -512, the bottom
        // of the byte scale, since a 0 byte counts as a dropout.
        ch1[i] = mirrorByteOfSample(-400 + (i % 200) * 4);
        ch2[i] = mirrorByteOfSample(300 - (i % 150) * 4);
    }
    setMirrors(ch1, ch2);
    uint8_t block[2200] = {};
    ASSERT_TRUE(writeWebLiveBlock(block, 5000));
    {
        std::lock_guard<std::mutex> lock(webLiveMutex);
        std::memcpy(bufferLRX, block, sizeof block);
    }
    EXPECT_EQ(openWebLiveVELMFileToBuffer(0), 1);
    for (int i = 0; i < 1000; ++i) {
        // Position 5000 puts the first sample at 5000 - 999 = 4001.
        ASSERT_EQ(mirrorByteOfSample(store().getIntFromBuffer(1, 4001 + i)), ch1[i]) << i;
        ASSERT_EQ(mirrorByteOfSample(store().getIntFromBuffer(2, 4001 + i)), ch2[i]) << i;
    }
}

TEST_F(WebLive, LiveEdgeRequestMovesThePlayPositionOnceAStoreHappens) {
    auto block = fixture("block_432000.bin");
    LivePlayTimePointSetup();
    ploop = 900; // too early for the live edge: nothing moves, the request is used up
    ASSERT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Stored);
    EXPECT_EQ(ploop.load(), 900);
    EXPECT_EQ(store().LivePlayTimePointSetupX.load(), 0);

    // Without this the second, identical block would be ignored and the new request would stay
    // pending.
    numberOutZ = 0;
    ploop = 5000;
    LivePlayTimePointSetup();
    ASSERT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Stored);
    // The live edge lies 1000 behind the block's position: 432000 - 1000.
    EXPECT_EQ(ploop.load(), 431000);
}

// The playback clock sets the position at every step: the live edge must
// hold against it, and playback go on from there.
TEST_F(WebLive, PlaybackGoesOnFromTheLiveEdge) {
    auto block = fixture("block_432000.bin");
    double now = 5000.0;
    // The clock reads now by reference, so changing the variable moves time without waiting.
    setClockSourceForTesting([&now] { return now; });
    const int keptSpeed = tlongE.load(), keptRate = SampleSpeed.load();
    tlongE = 2;
    SampleSpeed = 120;
    {
        std::lock_guard lock(clockMutex);
        TimeSlider = 0.0;
        StartTimeDouble = now - 40.0; // playing for 40 s
        waitTime = 0.0;
    }
    auto& transport = TypeTextHere::sharedTypeTextHere();
    ploop = transport.getLengthofTime();
    // 40 s at 120 samples per second.
    ASSERT_EQ(ploop.load(), 4800);

    LivePlayTimePointSetup();
    ASSERT_EQ(storeWebLiveBlock(block.data(), block.size()), WebLiveStore::Stored);
    EXPECT_EQ(ploop.load(), 431000);
    // No time has passed, yet the clock-derived position agrees with the jump: the store must
    // shift the playback timing as well as ploop, or the next step would put ploop back near 4800.
    EXPECT_EQ(transport.getLengthofTime(), 431000);
    now += 1.0;
    // One second later playback is 120 samples further on.
    EXPECT_EQ(transport.getLengthofTime(), 431120);

    // SetUp resets neither the clock source nor these two settings, so they are put back here for
    // the tests that follow.
    setClockSourceForTesting(nullptr);
    tlongE = keptSpeed;
    SampleSpeed = keptRate;
}

TEST_F(WebLive, BadBlocksAreRejectedWithoutTouchingTheStore) {
    auto good = fixture("block_432000.bin");
    // Each row spoils a good block in one way. The fixture's position has six digits: with count 5
    // the reader finds '0' where the line feed should be, and with count 7 it takes the line feed
    // for a digit, so both end as BadDigits.
    struct Case {
        const char* name;
        size_t length;
        int offset; // byte to change, -1 none
        uint8_t value;
        WebLiveError error;
    } cases[] = {
        {"empty", 0, -1, 0, WebLiveError::Short},
        {"short", 2199, -1, 0, WebLiveError::Short},
        {"no line feed", 2200, 2000, ':', WebLiveError::NoMarker},
        {"no T", 2200, 2001, 'X', WebLiveError::NoMarker},
        {"no colon after count", 2200, 2004, '0', WebLiveError::NoMarker},
        {"count zero", 2200, 2003, '0', WebLiveError::BadCount},
        {"count letter", 2200, 2003, 'x', WebLiveError::BadCount},
        {"count minus", 2200, 2003, '-', WebLiveError::BadCount},
        {"garbage digit", 2200, 2007, 'z', WebLiveError::BadDigits},
        {"minus digit", 2200, 2005, '-', WebLiveError::BadDigits},
        {"count too small", 2200, 2003, '5', WebLiveError::BadDigits},
        {"count too large", 2200, 2003, '7', WebLiveError::BadDigits},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto block = good;
        block.resize(k.length);
        if (k.offset >= 0) block[static_cast<size_t>(k.offset)] = k.value;
        WebLiveError e = WebLiveError::None;
        EXPECT_EQ(storeWebLiveBlock(block.data(), block.size(), &e), WebLiveStore::Rejected);
        EXPECT_EQ(e, k.error);
        EXPECT_EQ(numberOutZ.load(), 0);
        // Position 431500 is byte 499 of the block, which would be stored as 100 * 4 - 512 = -112,
        // so a 0 proves that nothing was written.
        EXPECT_EQ(store().getIntFromBuffer(1, 432000 - 500), 0);
    }
    EXPECT_EQ(storeWebLiveBlock(nullptr, 2200), WebLiveStore::Rejected);
}

TEST_F(WebLive, PositionsBelow1000AreIgnored) {
    uint8_t ch[1000];
    std::memset(ch, 0x55, sizeof ch);
    uint8_t block[2200];
    buildWebLiveBlock(block, ch, ch, 999);
    // Ignored, not Rejected: the block is well formed but its position is too low. downloadPoint
    // still takes the position, while numberOutZ moves only on a store.
    EXPECT_EQ(storeWebLiveBlock(block, sizeof block), WebLiveStore::Ignored);
    EXPECT_EQ(downloadPoint.load(), 999);
    EXPECT_EQ(numberOutZ.load(), 0);
}

// A short block as the reader expects it: 240 bytes of each channel, then
// the position field at 480.
std::vector<uint8_t> shortBlock(const uint8_t* ch1, const uint8_t* ch2, const char* count, const char* digits) {
    // The colons needed at 482 and 484 come from this filling.
    std::vector<uint8_t> b(2200, ':');
    std::memcpy(b.data(), ch1, 240);
    std::memcpy(b.data() + 240, ch2, 240);
    b[480] = '\n';
    b[481] = 'T';
    // The count is passed apart from the digits so that a test can make them disagree.
    b[483] = static_cast<uint8_t>(count[0]);
    const size_t n = std::strlen(digits);
    std::memcpy(b.data() + 485, digits, n);
    b[485 + n] = '\n';
    return b;
}

// Hands a block to the short reader through the shared buffer. The result is 1 for stored, 0 for
// well formed but not stored, and -1 for malformed.
int readShort(const std::vector<uint8_t>& block) {
    {
        std::lock_guard<std::mutex> lock(webLiveMutex);
        std::memcpy(bufferLRX, block.data(), 2200);
    }
    return openWebLiveVELMFileToBufferX(0);
}

TEST_F(WebLive, ShortBlocksStore240SamplesEndingAtTheirPosition) {
    uint8_t ch1[240], ch2[240];
    for (int i = 0; i < 240; ++i) {
        ch1[i] = mirrorByteOfSample(-400 + (i % 200) * 4);
        ch2[i] = mirrorByteOfSample(300 - (i % 150) * 4);
    }
    // Dropouts: inside the block from the raw neighbours, at its start from
    // the channel's last stored value.
    ch1[99] = engine::bitRev8MK(100);
    ch1[100] = 0;
    ch1[101] = engine::bitRev8MK(103);
    ch2[0] = 0;
    BrainN1 = -44;
    testing::internal::CaptureStdout();
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "4", "5000")), 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // the short reader prints nothing
    EXPECT_EQ(downloadPoint.load(), 5000);
    EXPECT_EQ(numberOutZ.load(), 5000);
    const int first = 5000 - 239;
    for (int i = 0; i < 240; ++i) {
        SCOPED_TRACE(i);
        // The two dropouts are left out here, since their stored values are filled in and don't
        // match the 0 byte; they are checked after the loop.
        if (i != 100) {
            EXPECT_EQ(mirrorByteOfSample(store().getIntFromBuffer(1, first + i)), ch1[i]);
        }
        if (i != 0) {
            EXPECT_EQ(mirrorByteOfSample(store().getIntFromBuffer(2, first + i)), ch2[i]);
        }
    }
    EXPECT_EQ(store().getIntFromBuffer(1, first + 100), -108); // ((100 + 103) / 2) * 4 - 512
    EXPECT_EQ(store().getIntFromBuffer(2, first), -44);
    EXPECT_EQ(store().getIntFromBuffer(1, first - 1), 0);
    EXPECT_EQ(store().getIntFromBuffer(1, 5001), 0);

    // Not newer, too early or malformed: nothing stored.
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "4", "5000")), 0);
    // With the last position cleared, 239 is refused for being too early and not for being old,
    // and the malformed blocks at 5000 can't pass as merely not newer.
    numberOutZ = 0;
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "3", "239")), 0);
    EXPECT_EQ(numberOutZ.load(), 0);
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "x", "5000")), -1);
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "5", "5000")), -1);

    // The smallest position stored, and the live edge 240 behind the next.
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "3", "240")), 1);
    // Position 240 puts the first sample at 240 - 239 = 1.
    EXPECT_EQ(mirrorByteOfSample(store().getIntFromBuffer(1, 1)), ch1[0]);
    EXPECT_EQ(mirrorByteOfSample(store().getIntFromBuffer(1, 240)), ch1[239]);
    ploop = 6000;
    LivePlayTimePointSetup();
    EXPECT_EQ(readShort(shortBlock(ch1, ch2, "5", "10000")), 1);
    EXPECT_EQ(ploop.load(), 10000 - 240);
    EXPECT_EQ(store().LivePlayTimePointSetupX.load(), 0);
}

TEST_F(WebLive, LiveBufferToRecStepsTwoSamplesWhileBehindTheLastBlock) {
    numberOutZ = 5000;
    // The comparison comes before the step, so 4999 still moves by two and ends one past the last
    // block, while a position at or beyond 5000 stays put.
    const struct {
        int from, to;
    } cases[] = {{0, 2}, {4990, 4992}, {4999, 5001}, {5000, 5000}, {7000, 7000}};
    for (const auto& k : cases) {
        ploop = k.from;
        LiveBufferToRec();
        EXPECT_EQ(ploop.load(), k.to) << k.from;
    }
}

} // namespace
