/*
 * Drives the FTP engine against a local test server and checks the files in the server's folder
 * together with the global flags that report the outcome. mainCFFTP's return value covers only the
 * start of a transfer, so the tests block in waitFTPTransfersIdle before they read files or
 * completion flags. ploop decides what an upload sends: at 5000 a live block built from bufferLX
 * and bufferRX, at 999 the carrier file unchanged. The last two tests need no server and call
 * MyUploadRead and MyDirectoryListingParse directly, to check the bytes a MyStreamInfo carries
 * from one call to the next.
 */
#include "NQSerialFFT/NQFTPTransfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

// Every test gets its own server over the folder remote, while local holds the client's files.
// server is declared after both folders, so it is destroyed before them.
class FTPEngine : public ::testing::Test {
protected:
    void SetUp() override {
        velm4test::clearProxyEnvironment();
        server = std::make_unique<ServerProcess>("ftp_server.py",
                                                 std::vector<std::string>{"--root", remote.path().string()});
        // A fatal failure in SetUp makes the framework skip the test body, so nothing is sent to a
        // server that did not come up.
        ASSERT_TRUE(server->running());
        setPlainLoginAllowed(server->base("ftp"), true); // the test server has no TLS
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        carrier = (local / "VELM4up.txt").string();
        // The carrier has the 2200 bytes of a live block but only one letter, so the received file
        // tells which of the two was sent.
        local.write("VELM4up.txt", std::string(2200, 'c'));
        // These flags are globals of the process and would otherwise still hold what the previous
        // test left.
        uploadComplete = 0;
        upComplete = 0;
        UploadStart = 1;
        firsttimemainCFFTP = 1;
    }
    // Runs before the fixture's members are destroyed, so a transfer still under way does not lose
    // its server or its folders.
    void TearDown() override { EXPECT_TRUE(waitFTPTransfersIdle(20s)); }

    std::string dirUrl() const { return server->base("ftp") + "/"; }

    TempDir remote, local;
    std::string carrier;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(FTPEngine, UploadSendsTheLiveBlockAndSetsTheFlags) {
    uint8_t ch[1000];
    std::memset(ch, 0x33, sizeof ch);
    {
        // The engine shares these two buffers with the upload, so they are filled under their
        // mutex.
        std::lock_guard<std::mutex> lock(uploadMirrorMutex);
        std::memcpy(bufferLX, ch, 1000);
        std::memcpy(bufferRX, ch, 1000);
    }
    ploop = 5000;
    // The stream name has a folder part, yet the file is read back below from the root of the
    // server: only the last part of the name counts.
    ASSERT_EQ(mainCFFTP(FTPUpload, dirUrl().c_str(), "live/VELM4up.txt", "velm", "secret", carrier.c_str()), 0);
    // Cleared by the start itself, so it can be checked before the transfer has ended.
    EXPECT_EQ(firsttimemainCFFTP.load(), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    EXPECT_EQ(uploadComplete.load(), 1);
    EXPECT_EQ(upComplete.load(), 1);
    EXPECT_EQ(getNetUpState(), 1);
    EXPECT_EQ(UploadStart.load(), 1);
    std::string sent = remote.read("VELM4up.txt");
    uint8_t expected[2200];
    buildWebLiveBlock(expected, ch, ch, 5000);
    EXPECT_EQ(sent, std::string(reinterpret_cast<char*>(expected), 2200));
    // The position sent is recorded as well, here the 5000 set in ploop.
    EXPECT_EQ(uploadPoint.load(), 5000);
}

TEST_F(FTPEngine, UploadBelowPosition1000SendsTheCarrierAsItIs) {
    ploop = 999;
    ASSERT_EQ(mainCFFTP(FTPUpload, dirUrl().c_str(), "VELM4up.txt", "velm", "secret", carrier.c_str()), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    EXPECT_EQ(remote.read("VELM4up.txt"), std::string(2200, 'c'));
}

TEST_F(FTPEngine, WrongPasswordSwitchesUploadOffAndRearmsTheFirstStart) {
    // The start still returns 0, because the refused login shows only later, in the flags.
    ASSERT_EQ(mainCFFTP(FTPUpload, dirUrl().c_str(), "VELM4up.txt", "velm", "wrong", carrier.c_str()), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    EXPECT_EQ(upComplete.load(), 0);
    EXPECT_EQ(UploadStart.load(), 0);
    EXPECT_EQ(firsttimemainCFFTP.load(), 1);
    // Only a finished upload sets the flag; the pane re-arms it when upload
    // is switched on again.
    EXPECT_EQ(uploadComplete.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(remote / "VELM4up.txt"));
}

// Each case breaks one condition that is checked before a transfer exists, so the answer is -1 at
// once rather than a flag later. Names that end in \"..\" are refused in both directions, since
// they leave no file to write.
TEST_F(FTPEngine, StartFailuresAreReportedAndStartNothing) {
    struct Case {
        const char* name;
        int mode;
        std::string url;
        const char* streamName;
        std::string localPath;
    } cases[] = {
        {"missing carrier", FTPUpload, dirUrl(), "VELM4up.txt", (local / "none.txt").string()},
        {"stream name without a file name", FTPUpload, dirUrl(), "dir/..", carrier},
        {"not an FTP address", FTPUpload, "http://127.0.0.1/", "VELM4up.txt", carrier},
        {"unknown mode", 7, dirUrl(), "VELM4up.txt", carrier},
        {"download of a folder name", FTPDownload, dirUrl() + "..", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(mainCFFTP(k.mode, k.url.c_str(), k.streamName, "velm", "secret", k.localPath.c_str()), -1);
    }
    // One second is enough, as none of the cases may have queued a transfer.
    EXPECT_TRUE(waitFTPTransfersIdle(1s));
}

TEST_F(FTPEngine, DownloadWritesIntoTheWorkingDirectory) {
    remote.write("rec.dat", std::string(5000, 'r'));
    // The working directory belongs to the whole process and decides where the download lands. It
    // is switched before the start and put back only once the transfer is idle.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(local.path());
    downComplete = 0;
    ASSERT_EQ(mainCFFTP(FTPDownload, (server->base("ftp") + "/rec.dat").c_str(), "", "velm", "secret", ""), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    std::filesystem::current_path(previous);
    EXPECT_EQ(downComplete.load(), 1);
    EXPECT_EQ(local.read("rec.dat"), std::string(5000, 'r'));

    // A failed download leaves no file behind.
    std::filesystem::current_path(local.path());
    // The start succeeds although the server has no such file. downComplete is still 1 from the
    // first download and is not reset here, so the 0 expected below has to come from the engine.
    ASSERT_EQ(mainCFFTP(FTPDownload, (server->base("ftp") + "/none.dat").c_str(), "", "velm", "secret", ""), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    std::filesystem::current_path(previous);
    EXPECT_EQ(downComplete.load(), 0);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(local.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2); // the carrier and rec.dat
}

TEST_F(FTPEngine, ListingPrintsEachEntryByItsFields) {
    remote.write("a.dat", "xyz");
    std::filesystem::create_directory(remote / "sub dir");
    // The listing goes to stderr while the transfer runs, so the capture starts before it and is
    // collected only after the wait; otherwise entries could be missing.
    testing::internal::CaptureStderr();
    ASSERT_EQ(mainCFFTP(FTPListing, server->base("ftp").c_str(), "", "velm", "secret", ""), 0);
    EXPECT_TRUE(waitFTPTransfersIdle(20s));
    std::string printed = testing::internal::GetCapturedStderr();
    // mode string, owner and group in 9 columns, size, MM/DD/YY HH:MM, name
    EXPECT_TRUE(std::regex_search(printed, std::regex("\n-rw-[-r][-w]-[-r][-w]-  [ \\S]{9}[ \\S]{9} {8}3 "
                                                      "  \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d a\\.dat\\n")))
        << printed;
    // The size is left open because a folder's size depends on the file system. The blank in the
    // name shows that the name is taken to the end of the line, not to the next space.
    EXPECT_TRUE(std::regex_search(printed, std::regex("\nd[-rwx]{9}  .* sub dir\\n"))) << printed;
    EXPECT_NE(printed.find("Listing complete\n"), std::string::npos) << printed;
}

// Passive mode follows the FTP setting of the environment; active transfers
// work as well.
TEST_F(FTPEngine, PassiveModeAsTheSettingSays) {
    // Among these values only \"0\" and \"00\" switch passive mode off. A bare atoi would not do,
    // since it also gives 0 for \"yes\" and for the empty string.
    struct Case {
        const char* value; // nullptr: unset
        bool passive;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"00", false}, {"yes", true}, {"", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "(unset)");
        if (k.value)
            setenv("FTP_PASSIVE", k.value, 1);
        else
            unsetenv("FTP_PASSIVE");
        EXPECT_EQ(MyFTPPassiveMode(), k.passive);
    }
    setenv("FTP_PASSIVE", "0", 1);
    ploop = 999;
    ASSERT_EQ(mainCFFTP(FTPUpload, dirUrl().c_str(), "VELM4up.txt", "velm", "secret", carrier.c_str()), 0);
    ASSERT_TRUE(waitFTPTransfersIdle(20s));
    // Removed only after the transfer is idle, so the upload runs with the setting and later tests
    // do not inherit it.
    unsetenv("FTP_PASSIVE");
    EXPECT_EQ(uploadComplete.load(), 1);
    EXPECT_EQ(remote.read("VELM4up.txt"), std::string(2200, 'c'));
}

TEST(FTPRecord, UploadReadKeepsWhatTheServerDidNotTake) {
    TempDir dir;
    dir.write("carrier", std::string(2200, 'c'));
    MyStreamInfo info;
    info.local = std::fopen((dir / "carrier").c_str(), "rb");
    ASSERT_NE(info.local, nullptr);
    ploop = 999; // the carrier goes out unchanged
    char out[4096];
    // One read of the file takes all 2200 bytes; 1500 fit the caller's buffer and the other 700
    // wait in info for the next call.
    EXPECT_EQ(MyUploadRead(info, out, 1500), 1500);
    EXPECT_EQ(info.pendingCount, 700);
    EXPECT_EQ(MyUploadRead(info, out, sizeof out), 700); // no new read of the file
    EXPECT_EQ(info.pendingCount, 0);
    EXPECT_EQ(MyUploadRead(info, out, sizeof out), 0);   // end of the file
    std::fclose(info.local);
}

TEST(FTPRecord, ListingKeepsAPartialEntryForTheNextRead) {
    MyStreamInfo info;
    // The first chunk ends in the 5 characters \"-rw-r\", which are kept and joined to the start
    // of b. Both line ends, CR LF and a bare LF, are stripped from the entries.
    std::string a = "-rw-r--r-- 1 a b 5 Jan 1 00:00 one.dat\r\n-rw-r";
    std::string b = "--r-- 1 a b 7 Jan 1 00:00 two.dat\n";
    auto first = MyDirectoryListingParse(info, a.data(), a.size());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "-rw-r--r-- 1 a b 5 Jan 1 00:00 one.dat");
    EXPECT_EQ(info.pendingCount, 5);
    auto second = MyDirectoryListingParse(info, b.data(), b.size());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], "-rw-r--r-- 1 a b 7 Jan 1 00:00 two.dat");
    EXPECT_EQ(info.pendingCount, 0);

    // Without any line end the buffer fills up; its whole content then goes out as one entry and
    // the rest stays pending.
    std::string huge(40000, 'z');
    auto long_entry = MyDirectoryListingParse(info, huge.data(), huge.size());
    ASSERT_EQ(long_entry.size(), 1u); // a buffer-long entry is handed on, not stalled
    EXPECT_EQ(info.pendingCount, 40000 - MyStreamInfo::kBufferSize);
}

} // namespace
