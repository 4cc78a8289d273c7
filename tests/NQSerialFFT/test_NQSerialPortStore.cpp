// The sample store: clamping accessors, clears, test sine, bulk reads and loads.
#include "NQSerialFFT/NQSerialPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace studio;

namespace {

// The store is one object shared by the whole process, and so are maxploop and ploopStart, so
// SetUp gives each test a length of 1000 and cleared samples. Entry 1000 is outside that clear and
// may still hold a value from an earlier test.
class NQSerialPortStoreTest : public ::testing::Test {
protected:
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    void SetUp() override
    {
        // A load starts at ploopStart when it is not zero, and the placed-load test leaves it at
        // 990; without this line a later whole load would be placed instead.
        ploopStart = 0;
        store.initMalloc(1000);
        store.recCleare();
    }
};

std::vector<uint8_t> words(std::initializer_list<int32_t> w)
{
    std::vector<uint8_t> out(w.size() * 4);
    std::memcpy(out.data(), std::data(w), out.size());
    return out;
}

} // namespace

TEST_F(NQSerialPortStoreTest, AccessorsClampIndexAndIgnoreBadBuffers)
{
    store.putIntToBuffer(1, 0, 11);
    // Index 1000 equals maxploop, one past the last sample: the parking entry that too large
    // indexes are clamped to.
    store.putIntToBuffer(1, 1000, 22);
    store.putCharToBuffer(3, 0, 0x33);
    store.putCharToBuffer(3, 1000, 0x44);

    EXPECT_EQ(store.getIntFromBuffer(1, -5), 11);
    EXPECT_EQ(store.getIntFromBuffer(1, 1000 + 7), 22);
    EXPECT_EQ(store.getCharFromBuffer(3, -1), 0x33);
    EXPECT_EQ(store.getCharFromBuffer(3, 5000), 0x44);

    // Writes past the end land on the parking entry maxploop, nowhere else.
    store.putIntToBuffer(2, 1'000'000, 7);
    EXPECT_EQ(store.getIntFromBuffer(2, 1000), 7);
    EXPECT_EQ(store.getIntFromBuffer(2, 999), 0);

    // Buffers are numbered 0 to 4. Unlike an index, a bad buffer number is not clamped: the write
    // is dropped and the read gives 0.
    for (int bad : {5, -1, 100}) {
        SCOPED_TRACE(bad);
        store.putIntToBuffer(bad, 3, 99);
        store.putCharToBuffer(bad, 3, 99);
        EXPECT_EQ(store.getIntFromBuffer(bad, 3), 0);
        EXPECT_EQ(store.getCharFromBuffer(bad, 3), 0);
    }
    // A number clamped to a neighbouring buffer would show up here as 99. The check is not for 0,
    // since a cleared buffer 0 holds 49.
    for (int b = 0; b < 5; ++b)
        EXPECT_NE(store.getIntFromBuffer(b, 3), 99);
    // The allocation keeps 2000 spare entries beyond the length.
    EXPECT_GE(store.bufferEntries(0), 1000 + 2000);
}

TEST_F(NQSerialPortStoreTest, ClearsFillMarkersZeroAndSpaceMirror)
{
    store.putIntToBuffer(1, 1000, 5);  // index maxploop is not cleared
    store.recCleare();
    for (long i : {0L, 500L, 999L}) {
        EXPECT_EQ(store.getIntFromBuffer(0, i), 49);
        for (int b = 1; b < 5; ++b)
            EXPECT_EQ(store.getIntFromBuffer(b, i), 0);
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(store.getCharFromBuffer(b, i), 0x20);
    }
    EXPECT_EQ(store.getIntFromBuffer(1, 1000), 5);

    for (int b = 0; b < 5; ++b) {
        store.putIntToBuffer(b, 10, 7);
        store.putCharToBuffer(b, 10, 7);
    }
    // Resets buffer 0 alone, both its integers and its bytes; the 7s in the other buffers must
    // survive.
    store.recCleare0();
    EXPECT_EQ(store.getIntFromBuffer(0, 10), 49);
    EXPECT_EQ(store.getCharFromBuffer(0, 10), 0x20);
    EXPECT_EQ(store.getIntFromBuffer(1, 10), 7);
    EXPECT_EQ(store.getCharFromBuffer(4, 10), 7);

    // The clear runs from its argument up to maxploop, so 1000 to 1000 is an empty range.
    store.recCleareX(1000);  // nothing
    EXPECT_EQ(store.getIntFromBuffer(1, 10), 7);
}

TEST_F(NQSerialPortStoreTest, GrowthKeepsContentsAndClearsOnlyTheAddedPart)
{
    store.putIntToBuffer(1, 999, 123);
    store.putCharToBuffer(1, 999, 0x9a);
    // Growing moves the old samples over, and recCleareX(1000) then gives entries 1000 to 1999
    // their cleared values. Starting it lower would wipe recorded samples; 999 is the last one to
    // keep.
    store.initMalloc(2000);
    store.recCleareX(1000);
    EXPECT_EQ(maxploop.load(), 2000);
    EXPECT_EQ(store.getIntFromBuffer(1, 999), 123);
    EXPECT_EQ(store.getCharFromBuffer(1, 999), 0x9a);
    EXPECT_EQ(store.getIntFromBuffer(0, 1500), 49);
    EXPECT_EQ(store.getCharFromBuffer(2, 1999), 0x20);
    EXPECT_GE(store.bufferEntries(4), 4000);
}

TEST_F(NQSerialPortStoreTest, TestSine)
{
    store.sinwaveTest(10.0f, 0);
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(store.getIntFromBuffer(b, 0), 0);
        // Entry i is the amplitude times sin(i / 10), truncated. With an amplitude a little over
        // 184, sin(0.1) = 0.0998 gives 18, and sin(1.6) = 0.9996 gives 184, next to the peak.
        EXPECT_EQ(store.getIntFromBuffer(b, 1), 18);
        EXPECT_EQ(store.getIntFromBuffer(b, 16), 184);
    }
    // The second argument delays each buffer against the one before it: buffer 2 starts the wave
    // at entry 100, and buffer 4 is 300 behind buffer 1, so its entry 316 matches entry 16.
    store.sinwaveTest(10.0f, 100);
    EXPECT_EQ(store.getIntFromBuffer(2, 100), store.getIntFromBuffer(1, 0));
    EXPECT_EQ(store.getIntFromBuffer(4, 316), store.getIntFromBuffer(1, 16));

    store.sinwaveTestPower(5.0f);
    EXPECT_FLOAT_EQ(store.PPvolt.load(), 30.72f);
    EXPECT_FLOAT_EQ(store.frequencyZ.load(), 10.0f);
    EXPECT_EQ(store.getIntFromBuffer(3, 16), 30);  // trunc(30.72 * sin(1.6))

    store.sinwaveTest(0.0f, 0);  // a zero divisor gives silence, not garbage
    EXPECT_EQ(store.getIntFromBuffer(1, 0), 0);
}

TEST_F(NQSerialPortStoreTest, BulkRead)
{
    for (int i = 0; i < 30; ++i)
        store.putIntToBuffer(1, i, i * 3);
    // The end index is exclusive: 0 to 10 gives ten words of four bytes. Byte 36 starts word 9,
    // which holds 9 * 3 = 27.
    auto all = store.getDataFromBuffer(1, 0, 10);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 40u);
    int32_t w;
    std::memcpy(&w, all->data() + 36, 4);
    EXPECT_EQ(w, 27);

    auto mid = store.getDataFromBuffer(1, 20, 25);
    ASSERT_TRUE(mid);
    ASSERT_EQ(mid->size(), 20u);
    std::memcpy(&w, mid->data(), 4);
    EXPECT_EQ(w, 60);

    // A reversed range gives a present but empty result, while a bad buffer number gives no
    // result, so callers can tell the two apart.
    auto none = store.getDataFromBuffer(1, 20, 10);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(store.getDataFromBuffer(7, 0, 10));
    // Both ends are clamped to 0 and 1000, which leaves out the parking entry.
    EXPECT_EQ(store.getDataFromBuffer(2, -10, 5000)->size(), 1000u * 4);
}

TEST_F(NQSerialPortStoreTest, WholeLoadSetsLengthAndGrows)
{
    std::vector<uint8_t> data(4000 * 4 + 3);  // a ragged tail is ignored
    for (int i = 0; i < 4000; ++i) {
        int32_t v = i - 7;
        std::memcpy(data.data() + i * 4, &v, 4);
    }
    // With ploopStart at 0 the load replaces the recording: maxploop becomes the number of whole
    // words, here 16003 / 4 = 4000, and all five buffers grow with it.
    store.putDataToBuffer(2, 0, data, 0);
    EXPECT_EQ(maxploop.load(), 4000);
    EXPECT_EQ(store.getIntFromBuffer(2, 3999), 3992);
    for (int b = 0; b < 5; ++b)
        EXPECT_GE(store.bufferEntries(b), 6000);

    std::vector<uint8_t> small(4000);
    // 4000 bytes are 1000 words, so a shorter load also brings the length down.
    store.putDataToBuffer(1, 0, small, 0);
    EXPECT_EQ(maxploop.load(), 1000);
}

TEST_F(NQSerialPortStoreTest, WholeLoadKeepsWithinTheCapAndNeverEmptiesTheStore)
{
    // SetUp does not reset MAXbuffer, so it is put back at the end. The checks between are
    // EXPECTs, which do not leave the test early.
    const int savedCap = MAXbuffer;
    MAXbuffer = 3000;
    std::vector<uint8_t> big(5000 * 4, 0);
    // Only the low byte is set, so on a little-endian machine the word equals i & 0x7f. Entry 2999
    // holds 55, which a cleared entry could not be mistaken for.
    for (int i = 0; i < 5000; ++i)
        big[i * 4] = static_cast<uint8_t>(i & 0x7f);
    store.putDataToBuffer(1, 0, big, 0);
    EXPECT_EQ(maxploop.load(), 3000);
    EXPECT_EQ(store.getIntFromBuffer(1, 2999), 2999 & 0x7f);
    EXPECT_LE(store.bufferEntries(1), 5000 + 2000);

    // An empty (or shorter than one word) file leaves the store as it was.
    for (size_t bytes : {0u, 3u}) {
        SCOPED_TRACE(bytes);
        std::vector<uint8_t> empty(bytes);
        store.putDataToBuffer(2, 0, empty, 0);
        EXPECT_EQ(maxploop.load(), 3000);
        EXPECT_EQ(store.getIntFromBuffer(1, 2999), 2999 & 0x7f);
    }
    MAXbuffer = savedCap;
}

TEST_F(NQSerialPortStoreTest, PlacedLoadWritesFromLoopStartWithinTheStore)
{
    ploopStart = 100;
    std::vector<uint8_t> data(50 * 4, 0);
    for (int i = 0; i < 50; ++i)
        data[i * 4] = static_cast<uint8_t>(i + 1);
    store.putDataToBuffer(3, 5, data, 0);
    EXPECT_EQ(maxploop.load(), 1000);
    // Entries 99 and 150 border the 50 loaded words at 100 to 149 and must stay cleared.
    EXPECT_EQ(store.getIntFromBuffer(3, 99), 0);
    EXPECT_EQ(store.getIntFromBuffer(3, 100), 1);
    EXPECT_EQ(store.getIntFromBuffer(3, 149), 50);
    EXPECT_EQ(store.getIntFromBuffer(3, 150), 0);

    // Swapped words, and more data than room before the end.
    ploopStart = 990;
    auto swapped = words({0x01000000, 0x02000000, 0x03000000, 0x04000000, 0x05000000, 0x06000000,
                          0x07000000, 0x08000000, 0x09000000, 0x0a000000, 0x0b000000, 0x0c000000});
    // Twelve words from 990 have room for ten, 990 to 999. The -1 shows that words 11 and 12 are
    // dropped rather than clamped into the parking entry.
    store.putIntToBuffer(4, 1000, -1);
    store.putDataToBuffer(4, 0, swapped, 1);
    EXPECT_EQ(store.getIntFromBuffer(4, 990), 1);
    EXPECT_EQ(store.getIntFromBuffer(4, 999), 10);
    EXPECT_EQ(store.getIntFromBuffer(4, 1000), -1);  // parking entry untouched
    EXPECT_EQ(maxploop.load(), 1000);
}

TEST_F(NQSerialPortStoreTest, ReadersSurviveReallocation)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        // The values are dropped; what matters is reading while the other thread reallocates.
        // Indexes up to 2999 exceed both lengths, so clamping is exercised against a changing
        // length too.
        while (!stop) {
            for (long i = 0; i < 3000; i += 97)
                (void)store.getIntFromBuffer(1, i);
            (void)store.getDataFromBuffer(1, 0, 2500);
        }
    });
    for (int round = 0; round < 50; ++round) {
        // Even rounds shrink to 500, where index 2499 is clamped to the parking entry. The last
        // round, 49, is odd, so the store ends at 2500 and entry 2499 holds 49.
        store.initMalloc(round % 2 ? 2500 : 500);
        store.putIntToBuffer(1, 2499, round);
    }
    stop = true;
    // The thread must be joined before it goes out of scope, or the program terminates.
    reader.join();
    EXPECT_EQ(store.getIntFromBuffer(1, 2499), 49);
}

TEST_F(NQSerialPortStoreTest, RecordedEndFollowsRecordingLoadsAndClears)
{
    EXPECT_EQ(recordedEnd(), 0);  // a cleared store holds no recording
    noteRecordedTo(300);
    noteRecordedTo(200);  // a later, lower position never takes it back
    EXPECT_EQ(recordedEnd(), 300);
    noteRecordedTo(5000);  // never past the store
    EXPECT_EQ(recordedEnd(), 1000);
    store.recCleareX(400);  // a clear from 400 on leaves 0..399
    EXPECT_EQ(recordedEnd(), 400);
    store.initMalloc(100);  // a shorter store holds less
    EXPECT_EQ(recordedEnd(), 100);
    // Growing again comes before the clear so that the sine below fills 1000 entries, not 100.
    store.initMalloc(1000);
    store.recCleare();
    EXPECT_EQ(recordedEnd(), 0);
    store.sinwaveTest(10.0f, 0);  // the test signal fills the store
    EXPECT_EQ(recordedEnd(), 1000);
    store.recCleare();
}
