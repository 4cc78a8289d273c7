/*
 * Loads old two-channel recordings into the shared store, once as they stand and once with a
 * dropout repaired, and compares the entries with the values the fixture was made from. Tests
 * write their bytes to a temporary folder, open that copy and read the store back. Store and
 * MAXbuffer outlive a test, so they are reset before each test and between two loads. A refused
 * input must return 0, give a reason and leave the store unchanged.
 */
#include "NQSerialFFT/OldVELMFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "tests/support/TempPath.h"

using namespace studio;
namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(VELM4_FIXTURES) / "olddata/twochannel_1000.dat";

// Raw (bit-reversed) values the fixture was made from.
int rawCH1(int i) { return i == 499 ? 2 : i == 500 ? 0 : i == 501 ? 4 : (i % 254) + 1; }
int rawCH2(int i) { return 254 - (i % 254); }

class OldData : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetStore();
        std::string templ = velmtest::tempTemplate("velm4-olddata-test-XXXXXX");
        // mkdtemp replaces the X characters in templ itself, so dir can be taken from it only
        // afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        MAXbuffer = 6912000;
    }
    static void resetStore()
    {
        BrainN0 = 0;
        BrainN1 = 0;
        MAXbuffer = 6912000;
        store().initMalloc(432000);
        store().recCleare();
    }
    static NQSerialPort& store() { return NQSerialPort::sharedNQSerialPort(); }
    std::string fixtureBytes()
    {
        std::ifstream f(kFixture, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    fs::path write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(OldData, FixtureLoadsBothChannelsOneSampleApart)
{
    // A sample is one byte per channel, so an odd byte at the end completes no pair and the count
    // stays 1000.
    for (bool extraByte : {false, true}) {
        SCOPED_TRACE(extraByte);
        resetStore();
        std::string bytes = fixtureBytes();
        if (extraByte)
            bytes += '\x55';
        std::string error;
        ASSERT_EQ(openOldFileToBuffer(write("rec.dat", bytes).string(), false, &error), 1000) << error;
        EXPECT_EQ(maxploop.load(), 1000);
        for (int i = 0; i < 1000; ++i) {
            // Raw values become raw * 4 - 512, and channel 1 lands one entry later than channel 2:
            // the first pair, 1 and 254, gives -508 at entry 1 and 504 at entry 0.
            ASSERT_EQ(store().getIntFromBuffer(1, i + 1), rawCH1(i) * 4 - 512) << i;
            ASSERT_EQ(store().getIntFromBuffer(2, i), rawCH2(i) * 4 - 512) << i;
        }
        EXPECT_EQ(store().getIntFromBuffer(1, 501), -512);  // the plain reader keeps the dropout
    }
}

TEST_F(OldData, DropoutBetween0x40And0x20RepairsToMinus500)
{
    ASSERT_EQ(openOldVELMFileAtPath(write("rec.dat", fixtureBytes()).string()), 1000);
    EXPECT_EQ(store().getIntFromBuffer(1, 500), 2 * 4 - 512);
    // Raw sample 500 is 0 and would read -512. Its neighbours 2 and 4, stored bit-reversed as 0x40
    // and 0x20, give -504 and -496, so the repair lands midway.
    EXPECT_EQ(store().getIntFromBuffer(1, 501), -500);
    EXPECT_EQ(store().getIntFromBuffer(1, 502), 4 * 4 - 512);
    // After the load these hold the last sample of each channel: raw 238 gives 440 and raw 17
    // gives -444.
    EXPECT_EQ(BrainN0.load(), rawCH1(999) * 4 - 512);
    EXPECT_EQ(BrainN1.load(), rawCH2(999) * 4 - 512);
}

TEST_F(OldData, BadFilesAreRefusedAndLeaveTheStore)
{
    struct Case {
        const char* name;
        size_t size;
        int maxBuffer;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"empty", 0, 6912000, "too short"},
        {"under the header", 100, 6912000, "too short"},
        {"header and one byte", 4097, 6912000, "too short"},
        {"oversized", static_cast<size_t>(kOldVELMMaxBytes) + 2, 6912000, "too large"},
        {"more samples than the store may hold", 4096 + 2000, 999, "limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().initMalloc(300);
        store().putIntToBuffer(1, 1, 55);
        store().putIntToBuffer(2, 0, 66);
        // Lowered only around the call: 2000 bytes after the 4096-byte header are 1000 samples,
        // one more than 999.
        MAXbuffer = c.maxBuffer;
        std::string error;
        EXPECT_EQ(openOldFileToBuffer(write("bad.dat", std::string(c.size, '\x40')).string(), true, &error), 0);
        MAXbuffer = 6912000;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(maxploop.load(), 300);
        EXPECT_EQ(store().getIntFromBuffer(1, 1), 55);
        EXPECT_EQ(store().getIntFromBuffer(2, 0), 66);
        // Still 300 plus the 2000 spare entries, so a refusal comes before any reallocation.
        EXPECT_EQ(store().bufferEntries(1), 2300);
    }
    // Only regular files are read; a pipe without a writer is not waited on.
    ASSERT_EQ(mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    struct Place {
        fs::path path;
        const char* says;
    } places[] = {
        {dir / "none.dat", "cannot be opened"},
        {dir, "is a folder"},
        {"/dev/zero", "is a device"},
        {dir / "pipe.dat", "is a named pipe"},
    };
    std::string error;
    for (const auto& p : places) {
        // Cleared so that the message of the previous place cannot satisfy this check.
        error.clear();
        EXPECT_EQ(openOldFileToBuffer(p.path.string(), false, &error), 0) << p.path;
        EXPECT_NE(error.find(p.says), std::string::npos) << error;
    }
    EXPECT_EQ(maxploop.load(), 300);
}

} // namespace
