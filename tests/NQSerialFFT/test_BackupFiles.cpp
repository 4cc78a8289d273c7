/*
 * Checks that a recording survives the way from the sample store to the backup files and back, and
 * that a bad, mixed or shorter set harms neither side. Tests fill the shared store, call
 * saveBackupFiles, often change the folder by hand, and then load with openDataFromBackup into a
 * store that was emptied or marked with known values. Those marks show whether a refused load left
 * the store alone. The switches, positions and limits are global, so the Backup fixture sets them
 * anew and points the backup folder to a temporary one before each test.
 */
#include "NQSerialFFT/BackupFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "tests/support/TempPath.h"

using namespace studio;
namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeAll(const fs::path& p, const std::string& bytes)
{
    // Replaces any earlier content. The temporary stream closes at the end of the statement, so
    // the bytes are written before the caller goes on.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Samples of the hand-made fixture tests/fixtures/backup/CH1DATA.velm.
const std::vector<int32_t> kFixtureSamples{1, -1, 256, -2048, 0x12345678, INT32_MIN};

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = velmtest::tempTemplate("velm4-backup-test-XXXXXX");
        // mkdtemp writes the final name over the X characters in place, so root is taken from
        // templ only afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        folder = root / "VELM4Backups";
        // Without this the saves would go to the user's own backup folder. The folder does not
        // exist yet, as making it is part of what is tested.
        setBackupFolderForTesting(folder.string());
        // The switches with Save in their name choose the channels written, the others those read.
        // Buffer 0 is saved and loaded without a switch in these tests.
        setBrainDataCH1SaveX = 1;
        setBrainDataCH2SaveX = 1;
        setBrainDataCH3SaveX = 0;
        setBrainDataCH4SaveX = 0;
        setBrainDataCH1X = 1;
        setBrainDataCH2X = 1;
        setBrainDataCH3X = 0;
        setBrainDataCH4X = 0;
        setOpenBrainDataOnlyActionX = 0;
        DeviceConfig = 1;
        MAXbuffer = 6912000;
        ploopStart = 0;
        store().initMalloc(1000);
        store().recCleare();
        // Lets the first save of a test go through whatever its length. A successful save clears
        // the flag again.
        backupsMayShrink = true;
    }
    void TearDown() override
    {
        setBackupFolderForTesting("");
        fs::remove_all(root);
        MAXbuffer = 6912000;
    }
    static NQSerialPort& store() { return NQSerialPort::sharedNQSerialPort(); }
    // Buffer b holds kFixtureSamples shifted by b * 1000 (buffer 1 exactly the fixture).
    void fillRecording()
    {
        for (int b = 0; b < 5; ++b)
            for (size_t i = 0; i < kFixtureSamples.size(); ++i)
                store().putIntToBuffer(b, static_cast<long>(i),
                                       b == 1 ? kFixtureSamples[i] : kFixtureSamples[i] / 2 + b * 1000);
        // Both are needed: ploop is the current position, while the recorded end is what a save
        // without a range goes by.
        ploop = static_cast<int>(kFixtureSamples.size());
        setRecordedEnd(ploop);
    }
    std::vector<int32_t> samples(int b, long n)
    {
        std::vector<int32_t> v;
        for (long i = 0; i < n; ++i)
            v.push_back(store().getIntFromBuffer(b, i));
        return v;
    }

    fs::path root, folder;
};

TEST_F(Backup, SaveWritesBigEndianFilesInAPrivateFolderAndLoadsThemBack)
{
    fillRecording();
    const auto before = std::vector<std::vector<int32_t>>{samples(0, 6), samples(1, 6), samples(2, 6)};
    BackupReport saved = saveBackupFiles();
    ASSERT_TRUE(saved.ok) << saved.text();
    // On a save this counts the files written: buffer 0, CH1 and CH2.
    EXPECT_EQ(saved.loaded, 3);

    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Default switches: buffer 0, CH1 and CH2 only.
    EXPECT_TRUE(fs::exists(folder / "CH0DATA.velm"));
    EXPECT_FALSE(fs::exists(folder / "CH3DATA.velm"));
    EXPECT_FALSE(fs::exists(folder / "CH4DATA.velm"));
    // Comparing with a file made by hand fixes the byte order itself. A save and load that were
    // wrong in the same way would still agree with each other.
    EXPECT_EQ(readAll(folder / "CH1DATA.velm"), readAll(fs::path(VELM4_FIXTURES) / "backup/CH1DATA.velm"));
    EXPECT_EQ(fs::file_size(folder / "CH2DATA.velm"), 24u);

    // Load into an emptied store of another length.
    store().initMalloc(50);
    store().recCleare();
    BackupReport loaded = openDataFromBackup();
    ASSERT_TRUE(loaded.ok) << loaded.text();
    // The length comes from the files: 24 bytes are 6 samples, whatever the 50 the store was set
    // up for.
    EXPECT_EQ(maxploop.load(), 6);
    EXPECT_EQ(samples(0, 6), before[0]);
    EXPECT_EQ(samples(1, 6), before[1]);
    EXPECT_EQ(samples(2, 6), before[2]);
    // Layout 1 copies CH1 and CH2 into CH3 and CH4.
    EXPECT_EQ(samples(3, 6), before[1]);
    EXPECT_EQ(samples(4, 6), before[2]);
}

TEST_F(Backup, ExistingOpenFolderIsMadePrivateAndALinkIsRefused)
{
    fs::create_directories(folder);
    // The mode is set by chmod because create_directories is subject to the umask and might not
    // leave the folder open to all.
    chmod(folder.c_str(), 0777);
    fillRecording();
    ASSERT_TRUE(saveBackupFiles().ok);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in place of the folder could send the files anywhere.
    fs::create_directories(root / "elsewhere");
    fs::path link = root / "link";
    // The link points to a real folder that could be written to, so only a check of the link
    // itself can refuse it. The target must stay empty.
    fs::create_directory_symlink(root / "elsewhere", link);
    setBackupFolderForTesting(link.string());
    BackupReport r = saveBackupFiles();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text().find("not a folder of this user"), std::string::npos) << r.text();
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(Backup, RangeSaveAndTheWholeRecordingWhereverThePositionStands)
{
    fillRecording();
    // The end is exclusive: samples 2, 3 and 4 are saved, which are 12 bytes starting at byte 8 of
    // the fixture.
    ASSERT_TRUE(saveBackupFiles(2, 5).ok);  // the Brain Note writer's range from ploopStart
    EXPECT_EQ(readAll(folder / "CH1DATA.velm"), readAll(fs::path(VELM4_FIXTURES) / "backup/CH1DATA.velm").substr(8, 12));
    // The position alone must not shorten the save. The recorded end is still 6, so the files hold
    // all six samples again.
    ploop = 2;  // played back to a third, paused
    ASSERT_TRUE(saveBackupFiles().ok);
    EXPECT_EQ(readAll(folder / "CH1DATA.velm"), readAll(fs::path(VELM4_FIXTURES) / "backup/CH1DATA.velm"));
}

TEST_F(Backup, AShorterSetReplacesTheBackupsOnlyAfterAClearOrANewRecording)
{
    fillRecording();
    ASSERT_TRUE(saveBackupFiles().ok);
    EXPECT_FALSE(backupsMayShrink.load());
    const std::string full = readAll(folder / "CH1DATA.velm");
    // The order of these cases matters, since each one starts from the files the one before left
    // behind. After the fifth has cut the set to 12 bytes, the sixth with 8 bytes is too short
    // again, and the seventh with 24 is written.
    struct Case {
        long from, to;
        bool allowed;  // backupsMayShrink before the save
        size_t bytesAfter;
    } cases[] = {
        {0, 3, false, 24},  // shorter: kept
        {0, 0, false, 24},  // empty: kept
        {0, 0, true, 24},   // empty never replaces them
        {0, 6, false, 24},  // as complete: written
        {0, 3, true, 12},   // after a clear or a new recording: written once
        {0, 2, false, 12},  // ...and the rule holds again
        {0, 6, false, 24},  // longer: written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + (c.allowed ? " allowed" : ""));
        backupsMayShrink = c.allowed;
        const BackupReport r = saveBackupFiles(c.from, c.to);
        // Keeping the old files is not an error; the report stays ok and only carries a message.
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_EQ(fs::file_size(folder / "CH0DATA.velm"), c.bytesAfter);
        EXPECT_EQ(fs::file_size(folder / "CH1DATA.velm"), c.bytesAfter);
        // Picks the cases where fewer than six samples were asked for but 24 bytes remain, which
        // means that the old set was kept.
        if (c.bytesAfter == 24u && c.to - c.from < 6) {
            EXPECT_TRUE(r.text().find("Backup files kept") != std::string::npos) << r.text();
        }
    }
    EXPECT_EQ(readAll(folder / "CH1DATA.velm"), full);

    // Loading the backups makes them the recording: Go to End and saves stop there.
    store().initMalloc(1000);
    store().recCleare();
    ASSERT_TRUE(openDataFromBackup().ok);
    EXPECT_EQ(recordedEnd(), 6);
}

TEST_F(Backup, MissingFileIsSkippedAndNeverEmptiesTheStore)
{
    fillRecording();
    ASSERT_TRUE(saveBackupFiles().ok);
    fs::remove(folder / "CH2DATA.velm");
    store().initMalloc(300);
    // A marker in the buffer whose file is missing: it must still be there after the load, along
    // with the length taken from the other files.
    store().putIntToBuffer(2, 3, 77);
    BackupReport r = openDataFromBackup();
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("CH2DATA.velm is missing"), std::string::npos);
    EXPECT_EQ(maxploop.load(), 6);  // the last file loaded, not 0
    EXPECT_EQ(store().getIntFromBuffer(2, 3), 77);

    // No file at all: nothing changes.
    fs::remove_all(folder);
    store().initMalloc(300);
    EXPECT_TRUE(openDataFromBackup().ok);
    // With no file to give a length, the store keeps the 300 it was set up with.
    EXPECT_EQ(maxploop.load(), 300);
}

TEST_F(Backup, BadFilesAreRefusedBeforeAnythingLoads)
{
    struct Case {
        const char* name;
        std::string ch2;
        int maxBuffer;
        const char* reason;
    };
    // A sample has 4 bytes, so 7 bytes and the 17 of the garbage text are cut off inside one. The
    // 40 bytes of the oversized case are 10 samples against a limit of 9, while the other files
    // with 6 samples stay below it.
    const std::vector<Case> cases{
        {"empty", "", 6912000, "empty"},
        {"truncated", std::string(7, '\x01'), 6912000, "truncated"},
        {"oversized", std::string(4 * 10, '\x02'), 9, "more than the store's limit"},
        {"garbage length", "not a backup file", 6912000, "truncated"},
        {"named pipe", "", 6912000, "is a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a complete good set and then spoils only CH2, so the refusal can
        // come from that file alone.
        fillRecording();
        ASSERT_TRUE(saveBackupFiles().ok);
        if (std::string(c.name) == "named pipe") { // opened without waiting for a writer
            // mkfifo fails when the name exists, so the regular file has to go first.
            fs::remove(folder / "CH2DATA.velm");
            ASSERT_EQ(mkfifo((folder / "CH2DATA.velm").c_str(), 0600), 0);
        } else {
            writeAll(folder / "CH2DATA.velm", c.ch2);
        }
        MAXbuffer = c.maxBuffer;
        store().initMalloc(300);
        store().recCleare();
        // Marks in the buffers whose files are good. If loading went file by file, these would be
        // overwritten before CH2 was found to be bad.
        store().putIntToBuffer(0, 0, 4242);
        store().putIntToBuffer(1, 0, 4343);
        ploopStart = 12;
        BackupReport r = openDataFromBackup();
        // Restored right after the load, so the next case can save under the normal limit.
        MAXbuffer = 6912000;
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text().find(c.reason), std::string::npos) << r.text();
        EXPECT_NE(r.text().find("unchanged"), std::string::npos);
        // CH0 and CH1 were good, but nothing is loaded.
        EXPECT_EQ(maxploop.load(), 300);
        EXPECT_EQ(store().getIntFromBuffer(0, 0), 4242);
        EXPECT_EQ(store().getIntFromBuffer(1, 0), 4343);
        EXPECT_EQ(ploopStart.load(), 12);
    }
}

// A save killed at any point leaves the old set or the new one in place:
// the set loads whole (every file from one save) or is refused; never a mix.
TEST_F(Backup, SetOfASaveKilledAnywhereLoadsWholeOrIsRefused)
{
    constexpr long kSamples = 1 << 18; // 1 MiB per file
    // The fixed seed gives the same delays on every run; where in a save the kill lands still
    // depends on the machine.
    std::mt19937 random(66);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        // The child reports through this pipe that its first save is done, so there is a complete
        // set before the kill.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child saves in an endless loop and leaves it only by being killed, so it never
        // reaches the checks below.
        if (pid == 0) {
            close(ready[0]);
            store().initMalloc(kSamples);
            for (int save = 1;; ++save) {
                // The number carries the round and the save, and each sample adds the buffer. Save
                // 5 of round 2 gives 200005, stored in buffer 1 as 1600041; dividing by 8 gives
                // 200005 back, and by 100000 the round 2.
                const int gen = round * 100000 + save;
                for (int b = 0; b < 3; ++b)
                    for (long i : {0L, kSamples / 2, kSamples - 1})
                        store().putIntToBuffer(b, i, gen * 8 + b);
                ploop = static_cast<int>(kSamples);
                setRecordedEnd(kSamples); // as a recording of that length would
                saveBackupFiles();
                if (save == 1) // the kill comes while later saves run
                    (void)!write(ready[1], "r", 1);
            }
        }
        // With the parent's write end closed, the read below returns 0 if the child dies early,
        // where it would otherwise wait forever.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that no write of it can fall into the load.
        waitpid(pid, &status, 0);

        store().initMalloc(10);
        store().putIntToBuffer(1, 0, -7);
        const BackupReport r = openDataFromBackup();
        // A refusal is allowed only for a mixed set, and the marker -7 must then still be in the
        // store.
        if (!r.ok) {
            EXPECT_NE(r.text().find("mixed"), std::string::npos) << r.text();
            EXPECT_EQ(store().getIntFromBuffer(1, 0), -7);
            continue;
        }
        ASSERT_EQ(r.loaded, 3) << r.text();
        ASSERT_EQ(maxploop.load(), kSamples);
        // The first sample tells which save the set comes from. The start, middle and end of all
        // three buffers must agree with it, so a file cut short or taken from another save would
        // show.
        const int gen = store().getIntFromBuffer(0, 0) / 8;
        EXPECT_EQ(gen / 100000, round);
        for (int b = 0; b < 3; ++b)
            for (long i : {0L, kSamples / 2, kSamples - 1})
                EXPECT_EQ(store().getIntFromBuffer(b, i), gen * 8 + b) << "buffer " << b << " sample " << i;
    }
    // Nothing of a killed save stays behind once the next one ends.
    fillRecording();
    ASSERT_TRUE(saveBackupFiles().ok);
    EXPECT_FALSE(fs::exists(root / "VELM4Backups.new"));
    EXPECT_FALSE(fs::exists(root / "VELM4Backups.old"));
}

TEST_F(Backup, MixedSetIsRefusedAndSwitchedOffChannelsStayInTheSet)
{
    fillRecording();
    setBrainDataCH3SaveX = 1;
    ASSERT_TRUE(saveBackupFiles().ok);
    const std::string firstCH1 = readAll(folder / "CH1DATA.velm");
    const std::string firstCH3 = readAll(folder / "CH3DATA.velm");
    writeAll(root / "other.txt", "kept");
    fs::copy_file(root / "other.txt", folder / "other.txt");

    // The next save leaves CH3 switched off: its file goes on in the new set.
    setBrainDataCH3SaveX = 0;
    // Changes one CH1 sample, so the CH1 files of the two saves differ and can be told apart
    // below.
    store().putIntToBuffer(1, 0, 999);
    ASSERT_TRUE(saveBackupFiles().ok);
    EXPECT_EQ(readAll(folder / "CH3DATA.velm"), firstCH3);
    EXPECT_EQ(readAll(folder / "other.txt"), "kept");
    // Switches the reading of CH3 on, so the load has to accept the carried-over file as part of
    // the new set.
    setBrainDataCH3X = 1;
    EXPECT_TRUE(openDataFromBackup().ok);

    // CH1 of the first save put back by hand: the set is mixed.
    writeAll(folder / "CH1DATA.velm", firstCH1);
    store().initMalloc(300);
    store().putIntToBuffer(0, 0, 4242);
    BackupReport r = openDataFromBackup();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text().find("CH1DATA.velm is not of the same save"), std::string::npos) << r.text();
    EXPECT_NE(r.text().find("unchanged"), std::string::npos);
    // The foreign file is CH1, yet buffer 0 must keep its mark as well: the set is checked before
    // any of it is loaded.
    EXPECT_EQ(store().getIntFromBuffer(0, 0), 4242);

    // A set from before sets had a mark loads as it always did.
    fs::remove(folder / "VELM4SET.txt");
    // Without the mark file there is nothing to compare the files with, so the same mixed set now
    // loads. CH1 then starts with 1 from the first save and not with 999.
    EXPECT_TRUE(openDataFromBackup().ok);
    EXPECT_EQ(store().getIntFromBuffer(1, 0), kFixtureSamples[0]);
}

TEST_F(Backup, MenuItemsConfirmFirstAndShowWhatWasSkipped)
{
    namespace appkit = platform::appkit;
    fillRecording();
    // The second argument is the answer given to every recorded alert, so both ways through the
    // confirmation run without a user.
    appkit::setAlertRecordMode(true, appkit::AlertAlternateReturn);  // CANCEL
    appkit::clearRecordedAlerts();
    EXPECT_FALSE(confirmAndSaveBackup());
    EXPECT_FALSE(fs::exists(folder / "CH0DATA.velm"));
    ASSERT_EQ(appkit::recordedAlerts().size(), 1u);
    EXPECT_TRUE(appkit::recordedAlerts()[0].title.startsWith("Are you sure to save brain data to back up file ?"));
    EXPECT_EQ(appkit::recordedAlerts()[0].buttons.value(1), "CANCEL");

    appkit::setAlertRecordMode(true, appkit::AlertDefaultReturn);
    EXPECT_TRUE(confirmAndSaveBackup());
    fs::remove(folder / "CH1DATA.velm");
    appkit::clearRecordedAlerts();
    EXPECT_TRUE(confirmAndOpenBackup());
    // The first alert is the question before loading, the second the report of the skipped file.
    // The alert of the save was cleared above and does not count.
    ASSERT_EQ(appkit::recordedAlerts().size(), 2u);
    EXPECT_TRUE(appkit::recordedAlerts()[1].message.contains("CH1DATA.velm is missing"));
    appkit::setAlertRecordMode(false);
}

TEST(BackupBytes, DecodeChecksLengthAndLimit)
{
    // Two samples with the highest byte first: 80 00 00 00 is INT32_MIN and 00 00 01 00 is 256.
    // Read the other way round they would be 128 and 65536.
    const uint8_t bytes[8] = {0x80, 0, 0, 0, 0, 0, 0x01, 0x00};
    auto v = decodeBackupSamples(bytes, 8, 2);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::vector<int32_t>{INT32_MIN, 256}));
    std::string error;
    // Two samples exceed the limit of one, 6 bytes end inside the second sample, and 0 bytes hold
    // none. Each is refused as a whole, without returning the part that could be read.
    EXPECT_FALSE(decodeBackupSamples(bytes, 8, 1, &error));
    EXPECT_FALSE(decodeBackupSamples(bytes, 6, 2, &error));
    EXPECT_FALSE(decodeBackupSamples(bytes, 0, 2, &error));
    EXPECT_EQ(encodeBackupSamples(v->data(), v->size()), std::vector<uint8_t>(bytes, bytes + 8));
}

} // namespace
