/*
 * Checks what opening a Brain Note or a preferences file does to the running program: which
 * records are restored, how samples are placed and converted, when the user is asked, and which
 * panes follow. Most cases build a note from known samples, overwrite single fields by position,
 * open it through the text form and then look at the shared store and the global settings, not at
 * the document object. After building a note the helper fills the store with -1, so a sample the
 * open did not touch can be told from a restored one. Modes, flags and alert replies have to be
 * set between building the note and opening it. The last cases drive the preset, Internet and
 * sound parts, whose shared objects outlive a case and are put back by hand.
 */
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/SetPreSet.h"
#include "NQSketch/SetPreSetView.h"
#include "studio/shell/WindowOpeners.h"
#include "platform/appkit/Nib.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include "platform/foundation/NotificationCenter.h"

#include "studio/mediastate/SoundSlotTable.h"
#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/InternetPane/SetInternetView.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/DeviceInput.h"
#include "platform/appkit/Alert.h"
#include "platform/net/PasswordStore.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/SetFFTController.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <fstream>

#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <bit>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

// A recording of known samples saved as a Brain Note, then edited field by
// field to stand for files of other versions, machines and settings.
class BrainNoteOpen : public ::testing::Test {
protected:
    // Keeps the settings that the opens below overwrite and directs alerts into a list, so that an
    // open which asks something gets a prepared reply instead of waiting for a click.
    // applicationisOpened is set to 1 to keep the first-open start-up out; the case about that
    // start-up sets it to 0 itself.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setBackupFolderForTesting(dir_.path().toStdString());
        layout_ = DeviceConfig.load();
        max_ = maxploop.load();
        opened_ = applicationisOpened.load();
        applicationisOpened = 1;
        // The load flags of the four channels, in channel order. They are separate from the SaveX
        // flags that note() sets.
        channels_ = {setBrainDataCH1X.load(), setBrainDataCH2X.load(), setBrainDataCH3X.load(),
                     setBrainDataCH4X.load()};
        portSetup_ = setDeviceportsetupX;
        ratio_ = setFilterHCRatio.load();
        coherence_ = setCoherenceLevel.load();
        platform::appkit::setAlertRecordMode(true);
        platform::appkit::clearRecordedAlerts();
    }
    void TearDown() override
    {
        platform::appkit::setAlertRecordMode(false);
        DeviceConfig = layout_;
        // Goes through initMalloc() because the opens may have resized the store; it is asked for
        // the length that was found in SetUp.
        NQSerialPort::sharedNQSerialPort().initMalloc(max_);
        applicationisOpened = opened_;
        setBrainDataCH1X = channels_[0];
        setBrainDataCH2X = channels_[1];
        setBrainDataCH3X = channels_[2];
        setBrainDataCH4X = channels_[3];
        setDeviceportsetupX = portSetup_;
        setFilterHCRatio = ratio_;
        setCoherenceLevel = coherence_;
        // These are put to fixed zeros, not to stored values, so the next case starts with no port
        // request, no byte swap and the transport at the beginning.
        openPortZ = 0;
        DataSwap = 0;
        setAutoPortSetupWhenOpenFileSaveX = 0;
        setRecordingmodeX = 0;
        setMaxrecordingtimeX = 0;
        setRecModeX = 0;
        ploop = 0;
        ploopStart = 0;
        setBackupFolderForTesting("");
    }

    // Samples 0..n-1 of buffer k hold k * 1000000 + i; the note saved from them.
    static PropertyList note(long n)
    {
        // Records n samples into five buffers, saves them with the four channel flags on and hands
        // back the dictionary ready for editing. The store has at least 1000 entries, so note(0)
        // works too and gives a note with its records but no samples.
        auto& store = NQSerialPort::sharedNQSerialPort();
        store.initMalloc(std::max(n, 1000L));
        for (int k = 0; k < 5; ++k)
            for (long i = 0; i < n; ++i)
                store.putIntToBuffer(k, i, int32_t(k * 1000000 + i));
        ploopStart = 0;
        ploop = int(n);
        // The save takes its length from this mark, so it has to be set before the dictionary is
        // built.
        setRecordedEnd(n);
        for (auto* f : {&setBrainDataCH1SaveX, &setBrainDataCH2SaveX, &setBrainDataCH3SaveX, &setBrainDataCH4SaveX})
            *f = 1;
        VELM4DrawDocument source;
        PropertyList dict(source.drawDocumentDictionaryForGraphics({}));
        store.initMalloc(1000); // nothing of the recording stays behind
        // The recorded values k * 1000000 + i are never negative, so -1 afterwards can only mean
        // that the open wrote nothing there.
        for (int k = 0; k < 5; ++k)
            for (long i = 0; i < 1000; ++i)
                store.putIntToBuffer(k, i, -1);
        return dict;
    }
    static void setField(PropertyList& dict, const char* key, size_t field, const std::string& text)
    {
        // Edits the dictionary in place through references. A fatal check needs a function that
        // returns void, and its return leaves this helper, not the case that called it.
        PropertyList::Array& a = *(*dict.dictionary())[key].array();
        ASSERT_GT(a.size(), field);
        a[field] = PropertyList(text);
    }
    static bool open(const PropertyList& dict)
    {
        // Goes through the written text and the parser, the way bytes from a file do, so
        // hand-edited fields meet the same checks. The document is dropped on return; what the
        // open changed is found in the store and the globals.
        VELM4DrawDocument d;
        return d.readFromData(QByteArray::fromStdString(platform::foundation::propertyListText(dict)));
    }
    static int32_t at(int buffer, long i) { return NQSerialPort::sharedNQSerialPort().getIntFromBuffer(buffer, i); }

    QTemporaryDir dir_;
    int layout_ = 0, max_ = 0, opened_ = 0, portSetup_ = 0, ratio_ = 0, coherence_ = 0;
    std::array<int, 4> channels_{};
};

// The text for field 73 that claims the byte order this machine does not have, 4321 on a
// little-endian one. note() stores samples in the machine's own order, so a reader that believes
// the claim returns them reversed.
const char* const kOtherOrder = std::endian::native == std::endian::big ? "1234" : "4321";

} // namespace

// One probe stands for each part of a note: sample 7 of buffer 1 for the brain data, the filter
// ratio for the device and the coherence level for the other records.
TEST_F(BrainNoteOpen, OpenModesChooseWhatIsRestoredAndAreClearedAfter)
{
    struct Case {
        const char* name;
        std::atomic<int>* mode;
        bool brainData, device, records;
    } cases[] = {
        {"ordinary open", nullptr, true, true, true},
        {"brain data only", &setOpenBrainDataOnlyActionX, true, false, false},
        {"preferences only", &setOpenPreferencesOnlyActionX, false, false, true},
        {"preferences and port", &setOpenPreferencesOnlyAndPortActionX, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values differ from the file's, 2 against 1 and 5 against 3, so a part that
        // was not restored is seen by its old value.
        setFilterHCRatio = 2;
        setCoherenceLevel = 5;
        PropertyList dict = note(50);
        setField(dict, "VELM4Device", 16, "1");
        setField(dict, "VELM4Analyze", 5, "3");
        // This mode is entered through the controller's action; the two others are set directly,
        // and a null mode leaves an ordinary open.
        if (c.mode == &setOpenPreferencesOnlyAndPortActionX)
            NQAppController::sharedNQAppController().setOpenPreferencesOnlyAndPortAction();
        else if (c.mode)
            *c.mode = 1;
        ASSERT_TRUE(open(dict));
        // Comparing two truth values tests both directions: the part must be restored where the
        // case says so and must stay untouched where it does not.
        EXPECT_EQ(at(1, 7) == 1000007, c.brainData);
        EXPECT_EQ(setFilterHCRatio.load() == 1, c.device);
        EXPECT_EQ(setCoherenceLevel.load() == 3, c.records);
        // The modes hold for one open. If one remained set, the next open would leave parts out
        // without being asked to.
        for (auto* m : {&setOpenBrainDataOnlyActionX, &setOpenPreferencesOnlyActionX,
                        &setOpenPreferencesOnlyAndPortActionX, &setOpenPortRecordingActionX})
            EXPECT_EQ(m->load(), 0);
        EXPECT_EQ(startToOpenData.load(), 0);
        setRecordingmodeX = 0;
        setMaxrecordingtimeX = 0;
    }
}

// Depending on the layout, channels 1 and 2 are also copied into buffers 3 and 4. Layout 0 copies
// channel 1 into buffer 3, layout 1 copies both, and layout 3 copies neither.
TEST_F(BrainNoteOpen, ChannelsFillTheirBuffersByLayout)
{
    struct Case {
        int layout;
        int32_t buffer3, buffer4; // sample 5 after the open (-1: untouched)
    } cases[] = {
        {0, 1000005, -1},
        {1, 1000005, 2000005},
        {3, -1, -1},
    };
    // Channels 3 and 4 are not loaded, so a value in buffer 3 or 4 must be such a copy. Its
    // millions tell the source: 2000005 in buffer 4 is sample 5 of channel 2.
    setBrainDataCH1X = 1;
    setBrainDataCH2X = 1;
    setBrainDataCH3X = 0;
    setBrainDataCH4X = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        PropertyList dict = note(20);
        // The layout goes into both the running setting and the note's Device record, so the open
        // meets the same one in either place.
        DeviceConfig = c.layout;
        setField(dict, "VELM4Device", 7, std::to_string(c.layout));
        ASSERT_TRUE(open(dict));
        EXPECT_EQ(at(0, 5), 5);
        EXPECT_EQ(at(1, 5), 1000005);
        EXPECT_EQ(at(2, 5), 2000005);
        EXPECT_EQ(at(3, 5), c.buffer3);
        EXPECT_EQ(at(4, 5), c.buffer4);
    }
}

TEST_F(BrainNoteOpen, ByteOrderComesFromTheFileAboveOneVersionElseFromTheMenu)
{
    // 1000003 is 0x000F4243; with its bytes reversed it is 0x43420F00.
    const int32_t reversed = int32_t(__builtin_bswap32(uint32_t(1000003)));
    struct Case {
        const char* version;
        int menuSwap;
        int32_t sample;
    } cases[] = {
        {"4.6.5", 0, reversed}, // 40605 with the other order: reversed whatever the menu says
        {"4.6.5", 1, reversed},
        {"4.6.4", 0, 1000003},  // 40604: the order is not read, the menu's choice holds
        {"4.6.4", 1, reversed},
    };
    setBrainDataCH1X = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " menu " + std::to_string(c.menuSwap));
        PropertyList dict = note(10);
        setField(dict, "VELM4data", 5, c.version);
        // Written into the 4.6.4 notes as well. There the sample still comes back plain with the
        // menu at 0, which shows that the field was ignored.
        setField(dict, "VELM4data", 73, kOtherOrder);
        DataSwap = c.menuSwap;
        ASSERT_TRUE(open(dict));
        EXPECT_EQ(at(1, 3), c.sample);
        if (std::string(c.version) == "4.6.4") {
            EXPECT_EQ(DataSwap.load(), c.menuSwap); // an open never changes the menu's choice
        }
    }
}

// Old notes list their samples as decimal texts instead of a data object. The case replaces the
// records of buffers 0 and 1 with such lists under four version numbers around the points where
// the reading changes.
TEST_F(BrainNoteOpen, DecimalTextSamplesOfOldFiles)
{
    setBrainDataCH1X = 1;
    DeviceConfig = 2;
    // At 4.1.0 channel 1 is multiplied by four, 1000007 becoming 4000028, while buffer 0 keeps its
    // 7. From 4.1.1 on both are taken as written.
    struct Case {
        const char* version;
        int32_t buffer0, buffer1;
    } cases[] = {
        {"4.1.0", 7, 4 * 1000007}, // up to 4.1.0 the channels are a quarter; the marker buffer never
        {"4.1.1", 7, 1000007},
        {"4.3.9", 7, 1000007},
        {"4.4.0", 7, 1000007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // An empty note supplies the records; length and samples are then filled in by hand. The
        // length of 12 is far below the 5000 texts, and the length has to win.
        PropertyList dict = note(0);
        setField(dict, "VELM4data", 5, c.version);
        setField(dict, "VELM4data", 9, "12");
        for (int k = 0; k < 2; ++k) {
            PropertyList::Array texts;
            for (int i = 0; i < 5000; ++i) // longer than the recording and the store
                texts.emplace_back(std::to_string(k * 1000000 + i));
            (*dict.dictionary())["VELM4dataCH" + std::to_string(k)] = PropertyList(texts);
        }
        ASSERT_TRUE(open(dict));
        // The open itself still succeeds for this version; the sample is simply left at -1, so the
        // checks on length and values do not apply.
        if (std::string(c.version) == "4.4.0") {
            EXPECT_EQ(at(1, 7), -1); // data objects expected: the texts are not read
            continue;
        }
        EXPECT_EQ(maxploop.load(), 12);
        EXPECT_EQ(at(0, 7), c.buffer0);
        EXPECT_EQ(at(1, 7), c.buffer1);
    }
}

// Opening must enlarge a store that is too short for the note: from 100 entries to 3000, with the
// last sample, 2999 of buffer 1, arriving as 1002999.
TEST_F(BrainNoteOpen, LongerRecordingResizesTheStoreAndRecordingGoesOn)
{
    setBrainDataCH1X = 1;
    PropertyList dict = note(3000);
    NQSerialPort::sharedNQSerialPort().initMalloc(100); // a shorter store than the file's recording
    ASSERT_TRUE(open(dict));
    EXPECT_EQ(maxploop.load(), 3000);
    EXPECT_GE(NQSerialPort::sharedNQSerialPort().bufferEntries(1), 3000);
    EXPECT_EQ(at(1, 2999), 1002999);
    EXPECT_EQ(ploop.load(), 0);
    EXPECT_EQ(tlongE.load(), 2);
    // Recording over the opened samples writes into the store it now has.
    NQSerialPort::sharedNQSerialPort().putIntToBuffer(1, 2999, 42);
    EXPECT_EQ(at(1, 2999), 42);
}

// The result is left in a global text and not returned. 432000 samples at 120 a second are 3600
// seconds, one hour; 121 samples are 1.00833 seconds, cut to 1.008. A rate of 0 gives the same
// text as 120, so no division by zero takes place.
TEST_F(BrainNoteOpen, TimeConvertTexts)
{
    struct Case {
        long samples;
        int rate;
        const char* text;
    } cases[] = {{432000, 120, "01:00:00.000"}, {121, 120, "00:00:01.008"}, {121, 0, "00:00:01.008"}, {0, 256, "00:00:00.000"}};
    const int rate = SampleSpeed.load();
    for (const Case& c : cases) {
        SampleSpeed = c.rate;
        VELM4DrawDocument::timeConvert(c.samples);
        EXPECT_EQ(RecordingFiledataTimelengthOpenTextStr, c.text);
    }
    SampleSpeed = rate;
}

TEST_F(BrainNoteOpen, SecondOpenSkipsTheStartUp)
{
    // The patch's own start-up made the analyzer: the first open only notes it.
    std::vector<std::string> scripts;
    // Collects the scripts instead of running them and reports success with 0.
    VELM4DrawAppDelegate::scriptRunner = [&](const std::string& s) {
        scripts.push_back(s);
        return 0;
    };
    applicationisOpened = 0;
    // Read before the first open, because earlier tests in the same process may already have
    // started the analyzer, and the expected effects of that open depend on it.
    const bool started = VELM4DrawAppDelegate::analyzerStarted();
    // Cleared together so that the sum of 4 after the open shows a request in each of the four.
    windowColor3DNOX = 0, windowColor2DNOX = 0, windowColorRawNOX = 0, windowColorBarOX = 0;
    PropertyList dict = note(10);
    ASSERT_TRUE(open(dict));
    EXPECT_EQ(applicationisOpened.load(), 1);
    if (!started) { // the four windows drop the colour requests left from before
        EXPECT_EQ(windowColor3DNOX + windowColor2DNOX + windowColorRawNOX + windowColorBarOX, 4);
    }
    // The second open must add no script: the count stays at one, or at none if the analyzer was
    // running already.
    ASSERT_TRUE(open(dict));
    EXPECT_EQ(applicationisOpened.load(), 1);
    if (!started)
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(), VELM4DrawAppDelegate::kNewUntitledScript), 1);
    else
        EXPECT_TRUE(scripts.empty());
    // The function refers to the local list of scripts, so it has to be taken out before that list
    // goes out of scope.
    VELM4DrawAppDelegate::scriptRunner = nullptr;
}

// portChangesOfOpen() tells in words what an open would switch on, without opening anything; the
// open itself then asks with the same words in a single alert. Both need setDeviceportsetupX on
// and the port field of the Device record set.
TEST_F(BrainNoteOpen, PortsAreAskedForFirst)
{
    setDeviceportsetupX = 1;
    struct Case {
        // -1 in openPortZAfter means that the value is not checked for that reply.
        const char* name;
        int reply;
        int openPortZAfter;
    } cases[] = {
        {"default button: opened without the port", platform::appkit::AlertDefaultReturn, 0},
        {"allowed", platform::appkit::AlertAlternateReturn, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList dict = note(10);
        setField(dict, "VELM4Device", 1, "1");
        // Cleared before the open, so that a 0 afterwards shows that the refused request left it
        // alone.
        openPortZ = 0;
        const QStringList changes = VELM4DrawDocument::portChangesOfOpen(dict);
        ASSERT_EQ(changes, QStringList{QStringLiteral("input port Device 1")});
        platform::appkit::clearRecordedAlerts();
        // In record mode the alert returns this reply at once, which stands for the button
        // pressed.
        platform::appkit::setAlertRecordMode(true, c.reply);
        ASSERT_TRUE(open(dict));
        const auto alerts = platform::appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].title.contains(QStringLiteral("input port Device 1")));
        // The port pane opens what openPortZ says; a declined ask leaves it
        // alone. (Allowed, the port is opened at once: shown on a device.)
        if (c.openPortZAfter >= 0) {
            EXPECT_EQ(openPortZ.load(), c.openPortZAfter);
        }
    }
    platform::appkit::setAlertRecordMode(true);
    // Nothing to switch on: no alert.
    platform::appkit::clearRecordedAlerts();
    // The port set-up flag is still on, but this note has no port to open, so the flag alone must
    // not lead to a question.
    PropertyList quiet = note(10);
    ASSERT_TRUE(open(quiet));
    EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
}

TEST_F(BrainNoteOpen, PreferencesFile)
{
    // Moves the preferences folder into the scratch folder, so the files written and linked below
    // do not mix with the user's own. It is unset again at the end.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    VELM4DrawDocument& shared = VELM4DrawDocument::sharedVELM4DrawDocument();
    std::vector<std::atomic<int>*> saveFlags = {&setBrainpeakMIDISaveX, &setBrainrhythmMIDISaveX, &setDisplaySaveX,
                                                &setDisplayWaterfallSaveX, &setDisplayBSSaveX, &setDeviceSaveX,
                                                &setDevicePublishSaveX, &setDeviceOutputPortSaveX, &setAnalyzeSaveX,
                                                &setInternetSaveX, &setSoundSetupSaveX,
                                                &setBrainSwitchMixerSetupSaveX};
    std::vector<int> kept;
    for (auto* f : saveFlags) {
        kept.push_back(f->load());
        *f = 0;
    }
    // With the twelve flags off, two records are still written. This is the base against which the
    // Analyze record, switched on next, is the one addition.
    const PropertyList::Dictionary bare = shared.saveDicForAllPreference();
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_TRUE(bare.count("VELM4") && bare.count("VELM4data"));
    setAnalyzeSaveX = 1;

    // Saved, changed, loaded back; the Data record's 75 and 76 stay out.
    setCoherenceLevel = 4;
    ASSERT_TRUE(shared.saveDataForAllPreference(QStringLiteral("p.plist")));
    QString error;
    // The name may not lead out of the preferences folder. The save is refused with an error text,
    // and the good file saved just before is what the loads below use.
    EXPECT_FALSE(shared.saveDataForAllPreference(QStringLiteral("../p.plist"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Changed after the save, so that the 4 found later must have come from the file.
    setCoherenceLevel = 2;
    setAutoPortSetupWhenOpenFileSaveX = 0;
    ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("p.plist")));
    EXPECT_EQ(setCoherenceLevel.load(), 4);
    EXPECT_EQ(setAutoPortSetupWhenOpenFileSaveX, 0);

    // Preferences only: every record in the file whatever its load flag; both
    // one-shot modes end, the transport records.
    setCoherenceLevel = 2;
    const int analyzeLoad = setAnalyzeX.load();
    // With its load flag off the record would normally be passed over. Preferences-only mode has
    // to read it all the same, so the level returns to 4.
    setAnalyzeX = 0;
    setOpenPreferencesOnlyActionX = 1;
    setOpenBrainDataOnlyActionX = 0;
    ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("p.plist")));
    EXPECT_EQ(setCoherenceLevel.load(), 4);
    EXPECT_EQ(setOpenPreferencesOnlyActionX.load() + setOpenBrainDataOnlyActionX.load(), 0);
    EXPECT_EQ(setRecModeX.load(), 1);
    setAnalyzeX = analyzeLoad;

    // A missing file or a name with a folder changes nothing.
    setCoherenceLevel = 2;
    EXPECT_FALSE(shared.openDataForAllPreference(QStringLiteral("nothere.plist")));
    EXPECT_FALSE(shared.openDataForAllPreference(QStringLiteral("/etc/passwd")));
    EXPECT_EQ(setCoherenceLevel.load(), 2);

    // The file names the FTP server and user: owner-only, in an owner-only folder.
    const std::string folder = platform::foundation::preferencesDir();
    struct stat st {};
    ASSERT_EQ(stat((folder + "p.plist").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries. 0600
    // allows the owner to read and write; the folder needs 0700, because entering it takes the
    // execute bit.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The user's link to a file elsewhere: the save goes to that file, for
    // the owner only even where it was readable by others, and the link stays
    // to load it back.
    const std::string elsewhere = dir_.path().toStdString() + "/elsewhere.plist";
    // The temporary stream closes at the end of this statement, so the file exists when chmod
    // opens it up to 0644, the wider mode that the save has to narrow.
    std::ofstream(elsewhere) << "{}";
    ASSERT_EQ(chmod(elsewhere.c_str(), 0644), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (folder + "linked.plist").c_str()), 0);
    setCoherenceLevel = 4;
    ASSERT_TRUE(shared.saveDataForAllPreference(QStringLiteral("linked.plist")));
    // lstat looks at the link itself, stat follows it to the file. The first shows that the save
    // did not replace the link, the second that the file behind it has the narrow mode.
    ASSERT_EQ(lstat((folder + "linked.plist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    setCoherenceLevel = 2;
    ASSERT_TRUE(shared.openDataForAllPreference(QStringLiteral("linked.plist")));
    EXPECT_EQ(setCoherenceLevel.load(), 4);
    setCoherenceLevel = 2;

    // No file, a pipe (never waited on), random bytes, deep nesting: refused
    // with the reason, the settings as they were.
    ASSERT_EQ(mkfifo((folder + "pipe.plist").c_str(), 0600), 0);
    // Noise from a generator with a fixed start value, so each run sees the same bytes and a
    // failure can be repeated. The top byte is used because the low bits of such a generator
    // repeat after a short while.
    std::string noise(4096, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    std::ofstream(folder + "random.plist", std::ios::binary) << noise;
    // Balanced brackets, 5000 deep against the limit of 64. The reader has to stop by counting,
    // before its own nesting uses up the stack.
    std::ofstream(folder + "deep.plist") << "{ VELM4 = " << std::string(5000, '(') << std::string(5000, ')') << "; }";
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"nothere.plist", "cannot be opened"},
        {"pipe.plist", "is a named pipe"},
        {"random.plist", "is not a preferences file"},
        {"deep.plist", "nested deeper than 64 levels"},
    };
    platform::appkit::setAlertRecordMode(true);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        platform::appkit::clearRecordedAlerts();
        EXPECT_FALSE(shared.openDataForAllPreference(QString::fromUtf8(k.name)));
        const auto alerts = platform::appkit::recordedAlerts();
        // Each refusal raises one alert, not one for each stage of reading. The message has to
        // name the cause and also say that the settings were kept, and the level of 2 confirms it.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QStringLiteral("The preferences were not read"));
        EXPECT_TRUE(alerts[0].message.contains(QString::fromUtf8(k.says))) << alerts[0].message.toStdString();
        EXPECT_TRUE(alerts[0].message.endsWith(QStringLiteral("The current settings are kept.")));
        EXPECT_EQ(setCoherenceLevel.load(), 2);
    }
    for (size_t i = 0; i < saveFlags.size(); ++i)
        *saveFlags[i] = kept[i];
    qunsetenv("XDG_CONFIG_HOME");
}

// The presets work on two columns, what an open loads and what a save writes. Which channels a
// group turns on follows from the layout: with layout 1, channels 1 and 2.
TEST_F(BrainNoteOpen, PresetGroupsSetTheirColumns)
{
    SetPreSet& p = SetPreSet::sharedSetPreSet();
    DeviceConfig = 1;
    // The case changes this flag through the preset and restores it at its end.
    const int portSetupSave = setDeviceportsetupSaveX;
    p.setAll(1);
    EXPECT_EQ(std::vector<int>({setBrainDataCH1X, setBrainDataCH2X, setBrainDataCH3X, setBrainDataCH4X}),
              std::vector<int>({1, 1, 0, 0}));
    // Load All leaves port set-up, recording mode and recording time off; Save All, further down,
    // does include the same three in its own column.
    EXPECT_EQ(setDeviceportsetupX, 0);
    EXPECT_EQ(setRecordingmodeX.load(), 0);
    EXPECT_EQ(setMaxrecordingtimeX, 0);
    EXPECT_EQ(setDisableAutoPortSetupWhenOpenX.load(), 0);
    EXPECT_EQ(setDisplayX.load() + setDeviceX.load() + setSoundX.load(), 3);

    p.setAllSave(1);
    EXPECT_EQ(setDeviceportsetupSaveX + setRecordingmodeSaveX + setMaxrecordingtimeSaveX, 3);

    // The two partial groups exclude each other's part: brain data only switches the display and
    // device records off, preferences only switches the channels off.
    p.setBrainDataOnly(1);
    EXPECT_EQ(setAllX.load(), 0);
    EXPECT_EQ(setDisplayX.load() + setDeviceX.load(), 0);
    EXPECT_EQ(setBrainDataCH1X.load() + setBrainDataCH2X.load(), 2);
    p.setBrainDataOnly(0);
    EXPECT_EQ(setBrainDataCH1X.load(), 0);

    p.setPreferenceOnly(1);
    EXPECT_EQ(setDisplayX.load(), 1);
    EXPECT_EQ(setBrainDataCH1X.load(), 0);
    EXPECT_EQ(setDeviceportsetupX, 0);

    windowFlag("firstTimeOpenpreference") = 1;
    p.init(); // the port pane's layout announcements reach the model
    // Only the pane's own set-up ends the first time (the menu's Load and
    // Save open the pane's tab first until then).
    EXPECT_EQ(windowFlag("firstTimeOpenpreference").load(), 1);
    // Posted after init(), which is what lets the model hear it. Layout 3 has three channels, and
    // the message sets the load and save columns alike.
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("SevDevConfig3");
    EXPECT_EQ(std::vector<int>({setBrainDataCH1X, setBrainDataCH2X, setBrainDataCH3X, setBrainDataCH4X,
                                setBrainDataCH1SaveX, setBrainDataCH2SaveX, setBrainDataCH3SaveX,
                                setBrainDataCH4SaveX}),
              std::vector<int>({1, 1, 1, 0, 1, 1, 1, 0}));

    // CANCEL reads and writes nothing.
    platform::appkit::setAlertRecordMode(true, platform::appkit::AlertAlternateReturn);
    // Named so that a file would appear only if CANCEL were ignored. Both calls return false, and
    // the two alerts show that each of them asked.
    p.setOutputPath(QStringLiteral("never.plist"));
    EXPECT_FALSE(p.selectSave());
    EXPECT_FALSE(p.selectOpen());
    EXPECT_EQ(platform::appkit::recordedAlerts().size(), 2u);
    p.setAll(1);
    p.setAllSave(1);
    setDeviceportsetupSaveX = portSetupSave;
}

// Runs the same model through its real pane, by clicking boxes. It checks that one click updates
// the related boxes as well as the flags.
TEST_F(BrainNoteOpen, PresetPaneThroughItsNib)
{
    // Registered before the load, so that the nib can create the pane's class.
    registerSetPreSetNibClass();
    windowFlag("firstTimeOpenpreference") = 1;
    std::unique_ptr<QWidget> pane(platform::appkit::loadNibNamed(QStringLiteral("SetPreSet"), nullptr));
    ASSERT_TRUE(pane);
    // Unlike SetPreSet::init() alone, loading the pane does end the first time.
    EXPECT_EQ(windowFlag("firstTimeOpenpreference").load(), 0); // the pane is set up
    windowFlag("firstTimeOpenpreference") = 1;
    auto box = [&](const char* name) { return pane->findChild<QCheckBox*>(QLatin1String(name)); };
    // findChild gives null for a name it does not know. The loop reports a missing box by its name
    // before the clicks below would use it.
    for (const char* name : {"setAll", "setAllSave", "setBrainDataOnly", "setPreferenceOnly", "setDisplay",
                             "setDisplayWaterfallSave", "setSoundSetupSave", "setBrainDataCH3"})
        ASSERT_TRUE(box(name)) << name;
    DeviceConfig = 1;
    // click() toggles, so this turns the group on and relies on the box being off beforehand.
    box("setBrainDataOnly")->click();
    EXPECT_TRUE(box("setBrainDataCH2")->isChecked());
    EXPECT_FALSE(box("setDisplay")->isChecked());
    EXPECT_FALSE(box("setAll")->isChecked());
    box("setAll")->click();
    EXPECT_TRUE(box("setDisplay")->isChecked());
    EXPECT_FALSE(box("setBrainDataOnly")->isChecked());
    // The DisplayWaterfall boxes are their own flags, apart from DisplayBS.
    box("setDisplayWaterfallSave")->click();
    EXPECT_EQ(setDisplayWaterfallSaveX.load(), 0);
    EXPECT_EQ(setDisplayBSSaveX.load(), 1);
    // A second click puts the flag back on. The first relied on it being on, since a click on a
    // cleared box would have set it to 1.
    box("setDisplayWaterfallSave")->click();

    // One file name for the pane and the menu's Load and Save.
    auto* field = pane->findChild<QLineEdit*>(QStringLiteral("outputPathTextField"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("mine.plist"));
    // setText() does not send editingFinished, the signal a user's Return would cause, so it is
    // sent by hand.
    emit field->editingFinished();
    EXPECT_EQ(SetPreSet::sharedSetPreSet().outputPath(), QStringLiteral("mine.plist"));
    platform::appkit::setAlertRecordMode(true, platform::appkit::AlertAlternateReturn);
    platform::appkit::clearRecordedAlerts();
    pane->findChild<QPushButton*>(QStringLiteral("selectSaveAction"))->click();
    ASSERT_EQ(platform::appkit::recordedAlerts().size(), 1u); // CANCEL: nothing written
    // value(1) gives an empty text if there are fewer buttons, so a missing CANCEL fails the
    // comparison instead of reading outside the list.
    EXPECT_EQ(platform::appkit::recordedAlerts()[0].buttons.value(1), QStringLiteral("CANCEL"));
    SetPreSet::sharedSetPreSet().init(); // a Device record read resets the name
    EXPECT_EQ(SetPreSet::sharedSetPreSet().outputPath(), QStringLiteral("com.tarnwick.VELM4.prefs.plist"));
}

// An open may not redirect a running transfer without asking. Field 1 of the Internet record
// corresponds to entry 0 of settingsTexts(), the upload address.
TEST_F(BrainNoteOpen, RunningUploadKeepsItsAddressUnlessAllowed)
{
    SetInternet& net = SetInternet::sharedSetInternet();
    std::vector<std::string> texts = net.settingsTexts();
    const std::vector<std::string> kept = texts;
    texts[0] = "ftp.example.org";
    net.restoreSettingsTexts(texts);
    PropertyList dict = note(10);
    setField(dict, "VELM4Internet", 1, "ftp.elsewhere.org");
    EXPECT_TRUE(VELM4DrawDocument::portChangesOfOpen(dict).isEmpty()); // no transfer runs: nothing to ask
    net.setUploadStart(1);
    EXPECT_EQ(VELM4DrawDocument::portChangesOfOpen(dict),
              QStringList{QStringLiteral("new Internet addresses for the running upload or download")});
    // The order of the replies matters. The default reply keeps the old address and leaves the
    // start unchanged for the second round, where the permission lets the note's address in.
    for (int reply : {platform::appkit::AlertDefaultReturn, platform::appkit::AlertAlternateReturn}) {
        platform::appkit::setAlertRecordMode(true, reply);
        ASSERT_TRUE(open(dict));
        EXPECT_EQ(net.settingsTexts()[0],
                  reply == platform::appkit::AlertDefaultReturn ? "ftp.example.org" : "ftp.elsewhere.org");
    }
    net.setUploadStart(0);
    net.restoreSettingsTexts(kept);
}

// The pane is already on screen when the note is opened, so the restored texts have to reach its
// fields as well as the settings. Fields 1, 5 and 6 of the record are the upload address, the
// download address and the download stream name.
TEST_F(BrainNoteOpen, OpenInternetPaneShowsTheRestoredTexts)
{
    platform::net::PasswordStore::shared().setBackend(nullptr); // never the machine's keyring
    SetInternet& net = SetInternet::sharedSetInternet();
    const std::vector<std::string> kept = net.settingsTexts();
    registerSetInternetNibClass();
    std::unique_ptr<QWidget> pane(platform::appkit::loadNibNamed(QStringLiteral("SetInternet"), nullptr));
    ASSERT_TRUE(pane);
    // A missing field gives a text that matches no expected value, so the check fails with a
    // readable message and no null pointer is followed.
    auto shown = [&](const char* name) {
        auto* f = pane->findChild<QLineEdit*>(QString::fromLatin1(name));
        return f ? f->text().toStdString() : std::string("(no field)");
    };
    PropertyList dict = note(10);
    setField(dict, "VELM4Internet", 1, "ftp.elsewhere.org");
    setField(dict, "VELM4Internet", 5, "http://relay.example.org/");
    setField(dict, "VELM4Internet", 6, "station2.txt");
    ASSERT_TRUE(open(dict));
    EXPECT_EQ(shown("UploadFTPaddress"), "ftp.elsewhere.org");
    EXPECT_EQ(shown("DownloadHTTPaddress"), "http://relay.example.org/");
    EXPECT_EQ(shown("downStreamName"), "station2.txt");

    // Once the pane has closed, an open only restores the settings.
    pane.reset();
    // The pane has been destroyed just before, so an open that still wrote to its fields would
    // touch freed widgets. The setting itself must change all the same.
    setField(dict, "VELM4Internet", 1, "ftp.third.org");
    ASSERT_TRUE(open(dict));
    EXPECT_EQ(net.settingsTexts()[0], "ftp.third.org");
    net.stop();
    net.restoreSettingsTexts(kept);
}

// Sound players a note reopens go into the next save with their slots.
TEST_F(BrainNoteOpen, ReopenedSoundPlayersTurnTheSoundSaveFlagOn)
{
    const int kept = setSoundSetupSaveX.load();
    const int rows = RowsCountA[0];
    // Two rounds with the flag cleared first: no player rows leave it at 0, one row raises it to
    // 1. Without the first round, a flag raised regardless of the rows would go unnoticed.
    for (const auto& [count, flag] : {std::pair{0, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE(count);
        setSoundSetupSaveX = 0;
        RowsCountA[0] = count;
        VELM4DrawDocument::SoundOpenFromFileAction();
        EXPECT_EQ(setSoundSetupSaveX.load(), flag);
    }
    RowsCountA[0] = rows;
    setSoundSetupSaveX = kept;
    // Sound windows may be open after the action. deleteLater() puts their deletion off to the
    // event loop, so no window is destroyed while the list is being walked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle().contains(QStringLiteral("Sound")))
            w->deleteLater();
}
