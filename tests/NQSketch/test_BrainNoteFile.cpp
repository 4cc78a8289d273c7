/*
 * Checks that a Brain Note keeps its recording, its settings records and its graphics through a
 * save to a dictionary, to bytes or to a file, and through the read that follows. The samples live
 * in the shared NQSerialPort store, while the position, the recorded end, the layout and the save
 * flags are process-wide variables, so a save's result depends on what was set just before it. The
 * fixture keeps and restores much of that state and fills the store with samples whose values tell
 * their buffer and index. Cases that reopen a note first shrink the store with record(0, 1000), so
 * a length or sample found afterwards must have come from the note. The later cases edit a saved
 * dictionary by hand to feed the reader claims that a save would not write.
 */
#include "NQSketch/BrainNoteFiles.h"
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "platform/appkit/Alert.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/shell/VELM4DrawAppDelegate.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

// The order of this list matters within a case: SetUp stores the values by position and TearDown
// writes them back by the same position. A flag added here is thereby kept, restored and covered
// by setAllFlags() at once.
std::vector<std::atomic<int>*> allSaveFlags()
{
    return {&setBrainpeakMIDISaveX, &setBrainrhythmMIDISaveX, &setDisplaySaveX, &setDisplayWaterfallSaveX,
            &setDisplayBSSaveX, &setDeviceSaveX, &setDevicePublishSaveX, &setDeviceOutputPortSaveX,
            &setAnalyzeSaveX, &setInternetSaveX, &setSoundSetupSaveX, &setBrainSwitchMixerSetupSaveX,
            &setBrainDataCH1SaveX, &setBrainDataCH2SaveX, &setBrainDataCH3SaveX, &setBrainDataCH4SaveX};
}

// A store with a known recording, the backups in a scratch folder and the
// save flags as the case sets them; everything restored afterwards.
class BrainNoteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Redirected before a case can save, because saving also writes backup files. The folder
        // is removed with dir_ when the fixture is destroyed, after TearDown.
        setBackupFolderForTesting(dir_.path().toStdString());
        for (auto* f : allSaveFlags())
            saved_.push_back(f->load());
        // record() and the cases overwrite the layout, the position, the start mark and the
        // lengths directly, so the values found here are kept for whatever test runs next in the
        // process.
        layout_ = DeviceConfig.load();
        ploop_ = ploop.load();
        start_ = ploopStart.load();
        max_ = maxploop.load();
        opened_ = applicationisOpened.load();
        recorded_ = ploopMaxRec.load();
        recMode_ = setRecModeX.load();
        applicationisOpened = 1; // the analyzer's start-up is not part of these cases
        backupsMayShrink = true;   // each case starts with a scratch backup folder
    }
    void TearDown() override
    {
        auto flags = allSaveFlags();
        for (size_t i = 0; i < flags.size(); ++i)
            *flags[i] = saved_[i];
        // The copy mode is not stored in SetUp; it is put back to 0, the mode in which a save
        // includes the samples and writes backups.
        copyModeA = 0;
        DeviceConfig = layout_;
        maxploop = max_;
        ploop = ploop_;
        ploopStart = start_;
        setBackupFolderForTesting("");
        applicationisOpened = opened_;
        ploopMaxRec = recorded_;
        setRecModeX = recMode_;
    }
    // Sets one common value as a base; a case that needs a single record switches that flag on
    // afterwards, as the round trip does with setBrainDataCH1SaveX.
    static void setAllFlags(int v)
    {
        for (auto* f : allSaveFlags())
            *f = v;
    }
    // Samples 0..n-1 of buffer k hold k * 1000000 + i.
    static void record(long n, long capacity)
    {
        // Sizes the store for `capacity` entries and leaves the transport as if a recording of n
        // samples had just ended. n must not exceed capacity, since samples are put at indexes up
        // to n - 1. Sample 7 of buffer 3 becomes 3000007, so a value read back shows both its
        // source buffer and its index as long as n stays within 1000000. With n = 0 no sample is
        // written and just the size and the marks change.
        auto& store = NQSerialPort::sharedNQSerialPort();
        store.initMalloc(capacity);
        maxploop = int(capacity);
        for (int k = 0; k < 5; ++k)
            for (long i = 0; i < n; ++i)
                store.putIntToBuffer(k, i, int32_t(k * 1000000 + i));
        // Position and recorded end start out equal here. Cases that move ploop afterwards rely on
        // the recorded end staying at n, because that is where a save has to take its length from.
        ploopStart = 0;
        ploop = int(n);
        ploopMaxRec = int(n); // where the recording ends
        setRecordedEnd(n);
    }
    // Looks at the disk, so a file left by an earlier save counts as well. A loop that expects a
    // backup to be absent has to remove the old ones first.
    bool backupExists(int k) const { return QFile::exists(QString::fromStdString(backupFilePath(k))); }

    QTemporaryDir dir_;
    // Values of allSaveFlags() in list order, filled in SetUp.
    std::vector<int> saved_;
    int layout_ = 0, ploop_ = 0, start_ = 0, max_ = 0, opened_ = 0, recorded_ = 0, recMode_ = 0;
};

// Reduces a dictionary to its key set, so that comparing it with an expected set fails for a
// surplus record just as for a missing one, and the order of the records plays no part.
std::set<std::string> keysOf(const PropertyList::Dictionary& d)
{
    std::set<std::string> out;
    for (const auto& [k, v] : d)
        out.insert(k);
    return out;
}

} // namespace

// Saves one document under three settings and compares the complete key set. With the flags off,
// four records remain, among them the samples of buffer 0. Copy mode outranks the flags: even with
// them on, no sample or settings record is added beyond VELM4data, and no backup is written.
TEST_F(BrainNoteFile, SaveFlagsAndCopyModeDecideTheKeys)
{
    record(100, 1000);
    VELM4DrawDocument document;
    std::vector<GraphicPtr> graphics{VELM4Graphic::graphicOfClass(QStringLiteral("Rectangle"))};
    const std::set<std::string> allRecords{"VELM4",          "VELM4data",         "VELM4dataCH0",
                                           "VELM4dataCH1",   "VELM4dataCH2",      "VELM4dataCH3",
                                           "VELM4dataCH4",   "VELM4brainPeakMIDI", "VELM4brainRhythmeMIDI",
                                           "VELM4Display",   "VELM4DisplayColor", "VELM4DisplayWaterfall",
                                           "VELM4DisplayBS", "VELM4Device",       "VELM4Publish",
                                           "VELM4OutputPort", "VELM4SLOutputPort", "VELM4Analyze",
                                           "VELM4Internet",  "VELM4Sound",        "VELM4BS",
                                           "VELM4graphicsList"};
    struct Case {
        const char* name;
        int flags, copyMode, midiOpened;
        std::set<std::string> keys;
        bool backups;
    } cases[] = {
        {"all flags off", 0, 0, 1, {"VELM4", "VELM4data", "VELM4dataCH0", "VELM4graphicsList"}, true},
        {"all flags on", 1, 0, 1, allRecords, true},
        {"copy mode, flags on", 1, 1, 1, {"VELM4", "VELM4data", "VELM4graphicsList"}, false},
    };
    // These two are not part of the fixture's kept state, so the case stores them and puts them
    // back at its end.
    const int peakOpened = setBrainpeakMIDIOpend.load(), rhythmOpened = setBrainrhythmMIDIOpend.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the backup written by the first two cases would still be there in copy
        // mode, where none is expected.
        for (int k = 0; k < 5; ++k)
            QFile::remove(QString::fromStdString(backupFilePath(k)));
        setAllFlags(c.flags);
        copyModeA = c.copyMode;
        setBrainpeakMIDIOpend = c.midiOpened;
        setBrainrhythmMIDIOpend = c.midiOpened;
        const PropertyList::Dictionary d = document.drawDocumentDictionaryForGraphics(graphics);
        EXPECT_EQ(keysOf(d), c.keys);
        EXPECT_EQ(backupExists(0), c.backups);
        // text() gives null when the record is not a text. The empty string then makes the
        // comparison fail instead of a null pointer being followed.
        EXPECT_EQ(d.at("VELM4").text() ? *d.at("VELM4").text() : "", "493");
        EXPECT_EQ(d.at("VELM4graphicsList").array()->size(), 1u);
    }
    // The last case left copy mode on. The peak record is missing in that mode anyway, so the next
    // check would pass without testing the opened flag.
    copyModeA = 0;
    // The peak table goes in only once it has been set up.
    setAllFlags(1);
    setBrainpeakMIDIOpend = 0;
    EXPECT_FALSE(document.drawDocumentDictionaryForGraphics({}).count("VELM4brainPeakMIDI"));
    setBrainpeakMIDIOpend = peakOpened;
    setBrainrhythmMIDIOpend = rhythmOpened;
}

// The variants ending in X take no graphics and leave out the graphics list. The two outputs
// follow different rules: records still obey the save flags, so VELM4dataCH1 is absent, while
// backups of all five buffers are written although the flags are off.
TEST_F(BrainNoteFile, BrainDataCopyHasNoGraphicsAndWritesAllFiveBackups)
{
    record(50, 1000);
    setAllFlags(0);
    VELM4DrawDocument document;
    // Raised first, so that the 0 found after drawDocumentDataForGraphicsX() shows that it was
    // cleared on the way.
    readyForCopy = 1;
    const PropertyList::Dictionary d = document.drawDocumentDictionaryForGraphicsX();
    EXPECT_FALSE(d.count("VELM4graphicsList"));
    EXPECT_FALSE(d.count("VELM4dataCH1")); // the keys still follow the flags
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(backupExists(k)) << k;
    document.drawDocumentDataForGraphicsX();
    EXPECT_EQ(readyForCopy.load(), 0);
}

// The saved length has to follow the recorded end and not ploop. At each of the four positions the
// record and the backup hold 1150 samples of four bytes, 4600 bytes, even at position 0, where a
// save up to the position would be empty.
TEST_F(BrainNoteFile, ASaveKeepsTheWholeRecordingWhereverThePositionStands)
{
    setAllFlags(0);
    VELM4DrawDocument document;
    // Recorded 1150 samples in a one-hour store; then paused at half, at the
    // start, or moved past the recording's end.
    for (int position : {575, 0, 1150, 432000}) {
        SCOPED_TRACE(position);
        // record() moves ploop to 1150, so the position under test has to be set after it.
        record(1150, 432000);
        ploop = position;
        const PropertyList::Dictionary d = document.drawDocumentDictionaryForGraphics({});
        EXPECT_EQ(d.at("VELM4dataCH0").data()->size(), 1150u * 4);
        EXPECT_EQ(QFileInfo(QString::fromStdString(backupFilePath(0))).size(), 1150 * 4);
        EXPECT_EQ(ploop.load(), position);  // the position itself stays
    }
}

// The limit depends on the layout: 3456000 samples for 0 and 1, 1728000 for 2 and 3. A recording
// exactly at the limit is kept whole and one that is a sample longer loses that sample in the
// file, while the position and the store length stay as they were.
TEST_F(BrainNoteFile, SizeLimitClipsTheFileNotTheRecording)
{
    struct Case {
        int layout;
        long length, saved;
    } cases[] = {
        {1, 3456001, 3456000},
        {0, 3456000, 3456000},
        {3, 1728000, 1728000},
        {2, 1728001, 1728000},
    };
    setAllFlags(0);
    VELM4DrawDocument document;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " length " << c.length);
        // Ten spare entries keep maxploop apart from the recording's length, so a change to either
        // one is noticed.
        record(c.length, c.length + 10);
        DeviceConfig = c.layout;
        const PropertyList::Dictionary d = document.drawDocumentDictionaryForGraphics({});
        // Four bytes a sample: 3456000 samples make 13824000 bytes.
        EXPECT_EQ(long(d.at("VELM4dataCH0").data()->size()), c.saved * 4);
        // The recorded length says what the file holds.
        EXPECT_EQ(*d.at("VELM4data").array()->at(9).text(), std::to_string(c.saved));
        EXPECT_EQ(ploop.load(), c.length);
        EXPECT_EQ(maxploop.load(), c.length + 10);
    }
    // Reopened, a clipped file plays what it holds.
    const QByteArray clipped = document.drawDocumentDataForGraphics({});
    // The note was saved from the last case, 1728001 samples in layout 2. Shrinking the store to
    // 1000 entries makes sure that the length and the sample checked below come from the file.
    record(0, 1000);
    VELM4DrawDocument opened;
    ASSERT_TRUE(opened.readFromData(clipped));
    EXPECT_EQ(maxploop.load(), 1728000);
    // Buffer 0 holds the plain index, so the last kept sample, at 1728000 - 1, reads 1727999.
    EXPECT_EQ(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(0, 1727999), 1727999);
    // The argument is the number of channels, and the hours in the text match the sample limits: 8
    // x 3600 x 120 = 3456000 for two channels and 4 x 3600 x 120 = 1728000 for four.
    EXPECT_EQ(VELM4DrawDocument::saveLongMessageText(2),
              QStringLiteral("Can not save all data ( max 8 hour 2ch when 120Hz sampling )"));
    EXPECT_EQ(VELM4DrawDocument::saveLongMessageText(4),
              QStringLiteral("Can not save all data ( max 4 hour 4ch when 120Hz sampling )"));
}

// The reason names what the reader found and what it expected there.
TEST_F(BrainNoteFile, BadBytesGiveTheCodeOneErrorWithTheReason)
{
    // The brackets are balanced, so the depth of 100 against the limit of 64 is what the reader
    // has to object to, not a missing end.
    const std::string deep = std::string(100, '(') + std::string(100, ')');
    struct Case {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "no property list."},
        {"{ VELM4 = ", "unexpected end of the property list"},
        {"{ VELM4 = 1 }", "expected ';' after the value of \"VELM4\""},
        {"( a, b )", "a single list where a dictionary"},
        {"\x01\x02\x03garbage", "line 1"},
        {"just text", "unexpected text after the property list"},
        {deep, "nested deeper than 64 levels"},
    };
    for (const auto& k : cases) {
        // Cut to 20 characters, which keeps the 200 brackets of the deep case out of the trace;
        // for the empty text substr(0, 20) is simply empty.
        SCOPED_TRACE(k.bytes.substr(0, 20));
        const QByteArray bytes = QByteArray::fromStdString(k.bytes);
        // Created anew in each round, so a reason left by the previous bytes cannot satisfy the
        // check.
        DocumentError error;
        EXPECT_FALSE(VELM4DrawDocument::drawDocumentDictionaryFromData(bytes, &error));
        EXPECT_EQ(error.domain, QStringLiteral("VELM4ErrorDomain"));
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(error.description, QStringLiteral("VELM4 document data could not be read."));
        // The expected reason is a fragment, because the full text may also say where the trouble
        // was found.
        EXPECT_TRUE(error.failureReason.contains(QString::fromUtf8(k.reason))) << error.failureReason.toStdString();
        VELM4DrawDocument document;
        // The same bytes go through the document's own reader, this time with no error object
        // passed.
        EXPECT_FALSE(document.readFromData(bytes));
    }
}

// Two graphics and two buffers go out as bytes and come back into a second document. Then the byte
// order field of the same note is changed to see that the reader acts on it.
TEST_F(BrainNoteFile, DocumentWithGraphicsAndBrainDataRoundTrips)
{
    setAllFlags(0);
    // Buffer 0 is saved even with its neighbours' flags off, so this one flag gives a note with
    // buffers 0 and 1, the two read back below.
    setBrainDataCH1SaveX = 1;
    record(240, 1000);
    VELM4DrawDocument source;
    GraphicPtr box = VELM4Graphic::graphicOfClass(QStringLiteral("Rectangle"));
    box->setBounds(QRectF(10, 20, 30, 40));
    source.setGraphics({box, VELM4Graphic::graphicOfClass(QStringLiteral("Circle"))});
    const QByteArray bytes = source.drawDocumentDataForGraphics(source.graphics());

    record(0, 1000); // the store is cleared before the open
    auto& store = NQSerialPort::sharedNQSerialPort();
    VELM4DrawDocument opened;
    DocumentError error;
    ASSERT_TRUE(opened.readFromData(bytes, &error)) << error.description.toStdString();
    ASSERT_EQ(opened.graphics().size(), 2u);
    EXPECT_EQ(opened.graphics()[0]->bounds(), QRectF(10, 20, 30, 40));
    // The store holds the recording; the transport plays it from the start.
    EXPECT_EQ(maxploop.load(), 240);
    EXPECT_EQ(ploop.load(), 0);
    // The first, second and last of the 240 samples; index 239 would show a read that stops one
    // short.
    for (long i : {0L, 1L, 239L}) {
        EXPECT_EQ(store.getIntFromBuffer(0, i), i);
        EXPECT_EQ(store.getIntFromBuffer(1, i), 1000000 + i);
    }

    // The same file claiming the other byte order comes back reversed.
    PropertyList dict = *VELM4DrawDocument::drawDocumentDictionaryFromData(bytes);
    // A reference into dict, so changing the element below changes the note that is written out
    // again.
    PropertyList::Array& data = *(*dict.dictionary())["VELM4data"].array();
    // Fatal, because writing to data[73] in a shorter array would be outside it.
    ASSERT_GT(data.size(), 73u);
    // Names the order this machine does not have: on a little-endian one the field becomes 4321.
    // The sample bytes stay as they are; the claim alone makes the reader reverse them.
    data[73] = PropertyList(std::string(std::endian::native == std::endian::big ? "1234" : "4321"));
    record(0, 1000);
    VELM4DrawDocument swapped;
    ASSERT_TRUE(swapped.readFromData(QByteArray::fromStdString(platform::foundation::propertyListText(dict))));
    // 1000001 is 0x000F4241; reversed it is 0x41420F00.
    EXPECT_EQ(store.getIntFromBuffer(1, 1), int32_t(__builtin_bswap32(uint32_t(1000001))));
}

// Covers the way through real files: a good save, a save into a folder that does not exist, two
// files that cannot be read, and at last the good file again. A refused read must leave the
// document empty and the transport where it was.
TEST_F(BrainNoteFile, FilesOnDiskSaveAtomicallyAndBadFilesChangeNothing)
{
    setAllFlags(0);
    record(30, 1000);
    VELM4DrawDocument source;
    source.setGraphics({VELM4Graphic::graphicOfClass(QStringLiteral("Rectangle"))});
    const QString path = dir_.filePath(QStringLiteral("a.brainnote"));
    ASSERT_TRUE(saveBrainNoteToFile(source, path));
    QString error;
    // The folders on the way are not created for the user; the save returns false and fills in the
    // error text.
    EXPECT_FALSE(saveBrainNoteToFile(source, dir_.filePath(QStringLiteral("no/such/folder/b.brainnote")), &error));
    EXPECT_FALSE(error.isEmpty());

    // Gives the transport values that differ from the good note's 30 samples, so a read that fails
    // halfway but has already changed something shows up as a position other than 7 or a length
    // other than 1000.
    record(7, 1000);
    QFile garbage(dir_.filePath(QStringLiteral("bad.brainnote")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The text breaks off inside a list, so the parser meets its end before the value is complete.
    garbage.write("{ VELM4 = (");
    // Closing writes out the buffered bytes; the reader opens the file by name through a handle of
    // its own.
    garbage.close();
    for (const QString& bad : {dir_.filePath(QStringLiteral("missing.brainnote")), garbage.fileName()}) {
        VELM4DrawDocument document;
        EXPECT_FALSE(readBrainNoteFile(document, bad, &error));
        EXPECT_TRUE(document.graphics().empty());
        EXPECT_EQ(ploop.load(), 7);
        EXPECT_EQ(maxploop.load(), 1000);
    }
    VELM4DrawDocument opened;
    ASSERT_TRUE(readBrainNoteFile(opened, path, &error)) << error.toStdString();
    EXPECT_EQ(opened.graphics().size(), 1u);
    EXPECT_EQ(maxploop.load(), 30);
}

// Playing moves ploop through a recording; a save still keeps all of it,
// from the start mark on. While recording, it keeps what is recorded so far.
TEST_F(BrainNoteFile, ASaveKeepsTheWholeRecordingWhereverItPlays)
{
    setAllFlags(0);
    setBrainDataCH1SaveX = 1;
    // The store is exactly as long as the recording, with no spare entries behind it.
    record(1623, 1623);
    setRecModeX = 0;
    VELM4DrawDocument source;
    const QByteArray note = source.drawDocumentDataForGraphics({});
    record(0, 1000);
    VELM4DrawDocument opened;
    ASSERT_TRUE(opened.readFromData(note));
    // Opening plays the note: its thread moves the position on every tick.
    // The cases put the transport where they want it themselves.
    NQInputStream::sharedNQInputStream().stopThreads();

    // `kept` is the recorded end minus the start mark: 1623 - 100 = 1523 in the third case. While
    // recording, the end is the write position, so 900 samples are kept of a store that holds
    // more.
    struct Case {
        const char* name;
        int recMode, play, start;
        long kept;
    } cases[] = {
        {"six seconds into the reopened note", 0, 740, 0, 1623},
        {"at its start", 0, 0, 0, 1623},
        {"from a start mark", 0, 740, 100, 1523},
        {"recording, at the write position", 1, 900, 0, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRecModeX = c.recMode;
        ploop = c.play;
        ploopStart = c.start;
        if (c.recMode)
            setRecordedEnd(c.play); // a new recording writing at the play position
        else
            setRecordedEnd(1623); // the reopened note
        // Two sample records, the length in field 9 and savedSampleRange() must all agree. If the
        // length text differed from the data, a reopened note would claim more or fewer samples
        // than it holds.
        const PropertyList::Dictionary d = opened.drawDocumentDictionaryForGraphics({});
        EXPECT_EQ(long(d.at("VELM4dataCH0").data()->size()), c.kept * 4);
        EXPECT_EQ(long(d.at("VELM4dataCH1").data()->size()), c.kept * 4);
        EXPECT_EQ(*d.at("VELM4data").array()->at(9).text(), std::to_string(c.kept));
        EXPECT_EQ(VELM4DrawDocument::savedSampleRange(true).length(), c.kept);
        EXPECT_EQ(ploop.load(), c.play); // the transport stays where it was
    }
    ploopStart = 0;

    // A live recording stays whole after the transport turns to playing.
    record(600, 1000);
    // Clearing ploopMaxRec leaves the end that record() passed to setRecordedEnd() as the trace of
    // the 600 samples. The position goes to 50 only after setPlay(1), so a save that followed
    // ploop or ploopMaxRec would give a length other than 600.
    ploopMaxRec = 0;
    setRecModeX = 1;
    TypeTextHere::sharedTypeTextHere().setPlay(1);
    ploop = 50;
    EXPECT_EQ(VELM4DrawDocument::savedSampleRange(true).length(), 600);
}

namespace {

// A PNG whose header claims w x h pixels (the chunk's check sum kept right),
// with the pixels of a 2 x 2 picture behind it.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    // Starts from a real PNG and patches its header. After the 8 signature bytes and the 4 length
    // bytes come the chunk type at 12 to 15, the width at 16, the height at 20 and the check sum
    // at 29. Numbers are stored with the high byte first, so 20000 (0x4E20) becomes 00 00 4E 20.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    // The CRC-32 that PNG uses: it starts from all ones and is inverted at the end. It covers the
    // chunk's type and data, the 17 bytes from 12 to 28, but not the length in front of them.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        // 0u - (crc & 1u) is all ones if the low bit is set and 0 if not, so the polynomial is
        // applied just for the set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // Without the new check sum a decoder could reject the picture as damaged, and the size it
    // claims would not be put to the test.
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

} // namespace

// A small file must not take the machine: an image whose bounds or pixels
// are beyond the limits is left out with a message, and a recorded length
// beyond the samples the file holds sizes nothing.
TEST_F(BrainNoteFile, OversizedImagesAndLengthsAreRefusedBeforeAnythingIsAllocated)
{
    // Alerts are collected instead of shown, and old ones dropped, so the count below belongs to
    // this open.
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    setAllFlags(0);
    record(10, 1000);
    VELM4DrawDocument source;
    GraphicPtr box = VELM4Graphic::graphicOfClass(QStringLiteral("Rectangle"));
    box->setBounds(QRectF(10, 20, 30, 40));
    auto picture = VELM4Graphic::make<VELM4Image>();
    picture->setImage(QImage(4, 4, QImage::Format_RGB32));
    picture->setBounds(QRectF(0, 0, 4, 4));
    // The picture is listed twice to give two entries to spoil in different ways: entry 1 gets
    // huge bounds, entry 2 a huge pixel size. The box in entry 0 stays as saved and has to survive
    // its neighbours.
    PropertyList dict(source.drawDocumentDictionaryForGraphics({box, picture, picture}));
    PropertyList::Array& list = *(*dict.dictionary())["VELM4graphicsList"].array();
    (*list[1].dictionary())["Bounds"] = PropertyList("{{0, 0}, {30000, 30000}}");
    // Decoded at four bytes a pixel, this picture would need 1600000000 bytes, although the whole
    // file stays below 4000.
    const QByteArray png = pngClaiming(20000, 20000);
    (*list[2].dictionary())["Image"] = PropertyList(PropertyList::Data(png.begin(), png.end()));
    (*(*dict.dictionary())["VELM4data"].array())[9] = PropertyList("6000000");
    const QString path = dir_.filePath(QStringLiteral("hostile.brainnote"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(platform::foundation::propertyListText(dict)));
    file.close();
    EXPECT_LT(file.size(), 4000);

    record(0, 1000);
    VELM4DrawDocument opened;
    QString error;
    ASSERT_TRUE(readBrainNoteFile(opened, path, &error)) << error.toStdString();
    ASSERT_EQ(opened.graphics().size(), 1u);
    EXPECT_EQ(opened.graphics()[0]->bounds(), QRectF(10, 20, 30, 40));
    // The file claims 6000000 samples but holds 10, and the 10 decide.
    EXPECT_EQ(maxploop.load(), 10);
    EXPECT_LT(NQSerialPort::sharedNQSerialPort().bufferEntries(0), 100000);
    const auto alerts = platform::appkit::recordedAlerts();
    // Switched off before the fatal check that follows, so that a failure there does not leave
    // later tests with recorded alerts.
    platform::appkit::setAlertRecordMode(false);
    // Both pictures left out are reported in one alert, whose message names each reason.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Some pictures of this Brain Note were left out."));
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("an image with bounds of 30000 x 30000 points")))
        << alerts[0].message.toStdString();
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("an image too large to hold")))
        << alerts[0].message.toStdString();

    // Drawn larger than the cache allows, a picture is drawn straight.
    picture->setBounds(QRectF(0, 0, 9000, 9000));
    // At 9000 x 9000 no scaled copy is kept, so the null image is the expected answer here and
    // drawing has to do without it.
    EXPECT_TRUE(picture->transformedImage().isNull());
    QImage canvas(20, 20, QImage::Format_ARGB32);
    QPainter p(&canvas);
    picture->drawInView(p, nullptr, false);
}

namespace {

// Sets every text of `v` a user could have typed (anything not a number) to
// `to`; returns how many were set.
int setWords(PropertyList& v, const std::string& to)
{
    // Walks lists and dictionaries recursively and changes the texts in place; values of other
    // kinds are left alone. The sum is 0 when a record has nothing to replace, which the caller
    // uses to pass over it.
    int n = 0;
    if (std::string* t = v.text()) {
        char* end = nullptr;
        // A number is a text that strtod reads to its very end: "120" stays, "120Hz" is replaced.
        // The empty text needs its own test, since strtod stops at its end as well and it would
        // pass for a number. The comma makes strtod set `end` before `end` is looked at.
        const bool number = !t->empty() && (std::strtod(t->c_str(), &end), end && *end == '\0');
        if (!number) {
            *t = to;
            ++n;
        }
    } else if (auto* a = v.array()) {
        for (PropertyList& item : *a)
            n += setWords(item, to);
    } else if (auto* d = v.dictionary()) {
        for (auto& [k, item] : *d)
            n += setWords(item, to);
    }
    return n;
}

// Finds a text that equals `text` as a whole, not as a part. It looks at list items and dictionary
// values; keys are not compared.
bool holds(const PropertyList& v, const std::string& text)
{
    if (const auto* t = v.text())
        return *t == text;
    if (const auto* a = v.array())
        return std::any_of(a->begin(), a->end(), [&](const PropertyList& item) { return holds(item, text); });
    if (const auto* d = v.dictionary())
        return std::any_of(d->begin(), d->end(), [&](const auto& item) { return holds(item.second, text); });
    return false;
}

} // namespace

// No text a user types decides where a graphic is written. Each record's
// words (names, addresses, comments, the download stream name...) are set to
// the text the save once looked for to place the graphics, brought in by a
// note; saved again, the reader finds every graphic in the list, in order.
TEST_F(BrainNoteFile, EveryGraphicIsWrittenInItsListWhateverTheRecordsSay)
{
    // Contains the name of the graphics record itself, so a save that searched its own output for
    // that name would meet it in the wrong place.
    const std::string standIn = "VELM4graphicsList stand-in 7c1e0b94";
    setAllFlags(1);
    record(20, 1000);
    platform::appkit::setAlertRecordMode(true); // ports the records name stay shut
    std::vector<GraphicPtr> graphics;
    // Rectangles and circles alternate, with x going 10, 50, 90 up to 210. The bounds differ from
    // one to the next, so a lost or swapped graphic shows at its index.
    for (int i = 0; i < 6; ++i) {
        GraphicPtr g = VELM4Graphic::graphicOfClass(QLatin1String(i % 2 ? "Circle" : "Rectangle"));
        g->setBounds(QRectF(10 + 40 * i, 20, 30, 30));
        graphics.push_back(g);
    }
    // The text area carries the same words inside the graphics list, so the trap is present there
    // too in each round.
    auto text = std::dynamic_pointer_cast<VELM4TextArea>(VELM4Graphic::graphicOfClass(QStringLiteral("TextArea")));
    ASSERT_TRUE(text);
    text->setBounds(QRectF(10, 100, 300, 40));
    text->setContents(QString::fromStdString(standIn));
    graphics.push_back(text);

    VELM4DrawDocument source;
    const PropertyList saved = *VELM4DrawDocument::drawDocumentDictionaryFromData(
        source.drawDocumentDataForGraphics(graphics));
    std::set<std::string> tried;
    for (const auto& [key, value] : *saved.dictionary()) {
        // The graphics and sample records are passed over, because the words under test belong to
        // the settings. rfind with position 0 matches only at the start, which makes it a prefix
        // test.
        if (key == "VELM4" || key == "VELM4graphicsList" || key.rfind("VELM4dataCH", 0) == 0)
            continue;
        // A fresh copy for each key, so a failure points to the one record whose words were
        // changed.
        PropertyList note = saved;
        if (setWords((*note.dictionary())[key], standIn) == 0)
            continue;
        SCOPED_TRACE(key);
        tried.insert(key);
        VELM4DrawDocument opened;
        DocumentError error;
        ASSERT_TRUE(opened.readFromData(QByteArray::fromStdString(platform::foundation::propertyListText(note)),
                                        &error))
            << error.failureReason.toStdString();
        // The settings come from the shared state that the open has just filled, the graphics from
        // the vector built above, so the result can be compared with that vector by index.
        const QByteArray again = opened.drawDocumentDataForGraphics(graphics);
        const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(again);
        ASSERT_TRUE(dict);
        // The Internet record goes out with the user's text as it came in.
        if (key == "VELM4Internet") {
            EXPECT_TRUE(holds(*dict->find(key), standIn));
        }
        const PropertyList* list = dict->find("VELM4graphicsList");
        ASSERT_TRUE(list && list->array());
        ASSERT_EQ(list->array()->size(), graphics.size());
        GraphicLoadReport report;
        const auto back = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &report);
        // An empty list means that the reader accepted each entry; the sizes alone would not name
        // what it dropped.
        EXPECT_EQ(report.leftOut, QStringList());
        ASSERT_EQ(back.size(), graphics.size());
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i]->bounds(), graphics[i]->bounds()) << i;
        EXPECT_EQ(std::dynamic_pointer_cast<VELM4TextArea>(back.back())->contents().toPlainText(),
                  QString::fromStdString(standIn));
    }
    // Typed into the Internet pane's fields, as the pane sends them.
    SetInternet& net = SetInternet::sharedSetInternet();
    const std::vector<std::string> typedBefore = net.settingsTexts();
    using Send = void (SetInternet::*)(const std::string&);
    // Pointers to member functions let one loop send the words through each of the pane's five
    // text fields in turn.
    for (Send send : {&SetInternet::sendUploadFTPaddressText, &SetInternet::sendusernameText,
                      &SetInternet::sendupStreamNameText, &SetInternet::sendDownloadHTTPaddressText,
                      &SetInternet::senddownStreamNameText}) {
        // Puts the earlier texts back first, so the words stand in just the one field being tried.
        net.restoreSettingsTexts(typedBefore);
        (net.*send)(standIn);
        const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(source.drawDocumentDataForGraphics(graphics));
        ASSERT_TRUE(dict);
        EXPECT_TRUE(holds(*dict->find("VELM4Internet"), standIn));
        const PropertyList* list = dict->find("VELM4graphicsList");
        ASSERT_TRUE(list && list->array());
        EXPECT_EQ(list->array()->size(), graphics.size());
    }
    net.restoreSettingsTexts(typedBefore);
    platform::appkit::setAlertRecordMode(false);
    std::string names;
    for (const std::string& k : tried)
        names += k + " ";
    // Guards against a loop that skipped nearly everything and so proved nothing: at least eight
    // records, Internet and Data among them, must have been changed and reopened.
    EXPECT_TRUE(tried.count("VELM4Internet") && tried.count("VELM4data") && tried.size() >= 8) << names;
}
