/*
 * Checks how old recordings are decoded from bytes and placed in the sample store. A file is a
 * 4096-byte header, then the CH1 bytes, then equally many CH2 bytes, each bit-reversed; a raw
 * value v decodes to v * 4 - 512. Decoding with repair leaves the last value of each channel in
 * the globals BrainN0 and BrainN1 for the next file, so the fixture resets them along with the
 * store.
 */
#include "NQSerialFFT/OldVELMFile.h"

#include <gtest/gtest.h>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "engine/Decoders.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;

namespace {

// Builds such a file from raw values. extra appends filler bytes, for instance one odd byte that
// belongs to no sample pair.
std::vector<uint8_t> file(const std::vector<int>& ch1Raw, const std::vector<int>& ch2Raw, size_t extra = 0) {
    std::vector<uint8_t> f(4096, 0xAA);
    for (int v : ch1Raw) f.push_back(static_cast<uint8_t>(engine::bitRev8MK(v)));
    for (int v : ch2Raw) f.push_back(static_cast<uint8_t>(engine::bitRev8MK(v)));
    f.resize(f.size() + extra, 0x77);
    return f;
}

class OldFile : public ::testing::Test {
protected:
    void SetUp() override {
        BrainN0 = 0;
        BrainN1 = 0;
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        NQSerialPort::sharedNQSerialPort().recCleare();
    }
};

TEST_F(OldFile, DropoutsAreRepairedOnlyWhenAsked) {
    // CH1: a dropout inside (neighbours 2 and 4) and at the end; CH2: at the start.
    auto f = file({2, 0, 4, 9, 0}, {0, 5, 5, 5, 5}, 1);
    // Stands for the last CH2 value of an earlier file. The decode without repair must neither use
    // nor change it.
    BrainN1 = -100;
    auto plain = decodeOldVELMBytes(f.data(), f.size(), false);
    ASSERT_EQ(plain.samples, 5);
    EXPECT_EQ(plain.ch1[1], -512);
    EXPECT_EQ(plain.ch2[0], -512);
    EXPECT_EQ(BrainN1.load(), -100);

    // Raw 0 marks a dropout. Inside the data it becomes the mean of its neighbours, (2 + 4) / 2 =
    // 3; at the end it repeats the value before it.
    auto repaired = decodeOldVELMBytes(f.data(), f.size(), true);
    EXPECT_EQ(repaired.ch1[1], 3 * 4 - 512);  // -500
    EXPECT_EQ(repaired.ch1[4], 9 * 4 - 512);  // the value stored just before it
    EXPECT_EQ(repaired.ch2[0], -100);         // from the previous file
    EXPECT_EQ(BrainN0.load(), 9 * 4 - 512);
    EXPECT_EQ(BrainN1.load(), 5 * 4 - 512);
}

TEST_F(OldFile, ShortFilesHoldNoSampleAndLeaveTheStore) {
    auto& store = NQSerialPort::sharedNQSerialPort();
    // A marker value that would be overwritten if an empty decode still reached the store.
    store.putIntToBuffer(1, 1, 55);
    // 4097 is the edge case: one byte after the header is half a pair, so (4097 - 4096) / 2 gives
    // 0 samples.
    for (size_t n : {0u, 100u, 4096u, 4097u}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> f(n, 0x40);
        auto d = decodeOldVELMBytes(f.data(), f.size(), true);
        EXPECT_EQ(d.samples, 0);
        EXPECT_EQ(storeOldVELMData(d), 0);
        EXPECT_EQ(maxploop.load(), 432000);
        EXPECT_EQ(store.getIntFromBuffer(1, 1), 55);
    }
    EXPECT_EQ(decodeOldVELMBytes(nullptr, 5000, false).samples, 0);
}

TEST_F(OldFile, FileLoadPlacesTheChannelsOneSampleApart) {
    velm4test::TempDir dir;
    std::vector<int> a(1000, 10), b(1000, 20);
    auto f = file(a, b);
    dir.write("rec.dat", std::string(f.begin(), f.end()));
    EXPECT_EQ(openOldVELMFileAtPath((dir / "rec.dat").string()), 1000);
    auto& store = NQSerialPort::sharedNQSerialPort();
    EXPECT_EQ(maxploop.load(), 1000);
    EXPECT_EQ(store.getIntFromBuffer(1, 0), 0);
    // Raw 10 gives 10 * 4 - 512 = -472 and raw 20 gives -432. CH1 starts at position 1, so its
    // 1000 samples end at position 1000.
    EXPECT_EQ(store.getIntFromBuffer(1, 1), -472);
    EXPECT_EQ(store.getIntFromBuffer(1, 1000), -472);
    EXPECT_EQ(store.getIntFromBuffer(2, 999), -432);
    // A file that can't be opened returns 0 and leaves the length of the previous load in place.
    EXPECT_EQ(openOldVELMFileAtPath((dir / "none.dat").string()), 0);
    EXPECT_EQ(maxploop.load(), 1000);
}

TEST_F(OldFile, OverlongDataIsCutAtTheStagingSize) {
    std::vector<uint8_t> f(static_cast<size_t>(kOldVELMMaxBytes) + 5000, 0x40);
    auto d = decodeOldVELMBytes(f.data(), f.size(), false);
    EXPECT_EQ(d.samples, (kOldVELMMaxBytes - 4096) / 2);
}

} // namespace
