/*
 * Opens real sound windows on short wav files and checks their titles, slots, row choice, rate,
 * volume, drawers and refusals. A test opens a window with openSoundFolder or openSoundFile, finds
 * the controller below it, drives that controller directly or through notifications, and reads
 * back its fields and the global slot arrays. Playing and closing go on in the event loop, so spin
 * has to run before later results can be seen. Counters, slots and spectrum results are shared by
 * the whole process, which is why SoundWindowTest closes the windows and resets that state around
 * its tests.
 */
#include "studio/mediastate/NQDrawerSoundController.h"
#include "NQDrawerSound/NQSoundController.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Drawer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieView.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/NQAppController.h"
#include "tests/NQDrawerSound/NibWindowTestKit.h"
#include "tests/support/DrawerContents.h"
#include "tests/support/DrawerWindowChecks.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include <mutex>

using namespace studio;

namespace {

using velmtest::spin;
using velmtest::nibObject;

// Wav files for the tests, written once into a temporary folder. The folder is called Waves
// because the windows put its name into their titles. QTemporaryDir removes it with this object.
struct Sounds {
    QTemporaryDir dir;
    std::string folder;
    std::vector<std::string> paths; // five sounds
    Sounds()
    {
        folder = dir.path().toStdString() + "/Waves";
        QDir().mkpath(QString::fromStdString(folder));
        for (int i = 0; i < 5; ++i) {
            paths.push_back(folder + "/tone" + std::to_string(i) + ".wav");
            // The last argument runs from 300 to 700 in steps of 100, so no two files are made
            // alike.
            velmtest::makeWav(paths.back(), 3, 300 + 100 * i);
        }
    }
    // The static is built at the first call and lives until the program ends, so the files outlast
    // every window that plays them.
    static Sounds& get()
    {
        static Sounds s;
        return s;
    }
    // n rows cycling through the five files.
    std::vector<std::string> rows(int n) const
    {
        // The index wraps at five, so large banks need no more files: row 17 of rows(24) is
        // paths[2], tone2.wav.
        std::vector<std::string> r;
        for (int i = 0; i < n; ++i)
            r.push_back(paths[static_cast<std::size_t>(i % 5)]);
        return r;
    }
};

NQSoundController* controllerOf(QWidget* w) { return nibObject<NQSoundController>(w); }

void closeAll()
{
    // A controller without a window is passed over. The spin afterwards lets the event loop finish
    // what closing left to it, so a caller can read the window counters at once.
    for (NQSoundController* c : NQSoundController::openWindows())
        if (c->window())
            c->window()->close();
    spin(20);
}

// Gives each test the same start: no window open, an empty slot table, one bank of rows with the
// first one chosen, and the evaluator paused.
struct SoundWindowTest : ::testing::Test {
    void SetUp() override
    {
        // Closing comes before the resets because it changes counters such as openSound itself.
        closeAll();
        initSoundSlotTable();
        openSound = 0;
        SoundBlockX = PlaySoundBlockX = 1;
        firsttimeNQSoundController = 0;
        setPauseX = 1; // the evaluator leaves the result blocks as the tests write them
    }
    void TearDown() override
    {
        closeAll();
        setPauseX = 0;
        setBlockFrequency(0, 0, 0.0f);
    }
    // Writes the frequency that a window reads for switch sw of the given source. The block is
    // shared with the evaluator, so the write is made under that block's mutex.
    static void setBlockFrequency(int source, int sw, float hz)
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(source));
        peakSWfftCount[source].marker[sw][0].frequency = hz;
    }
};

} // namespace

// Ten windows on one folder fill the whole cycle of slots. They must answer the start and stop
// notifications together and give their places back when they close.
TEST_F(SoundWindowTest, FolderWindowsCycleTitlesAndAnswerStartStopAll)
{
    const Sounds& s = Sounds::get();
    // A QPointer turns null when its widget is destroyed, so the loop below also proves that
    // opening later windows did not replace earlier ones.
    std::vector<QPointer<QWidget>> windows;
    for (int k = 0; k < 10; ++k)
        windows.emplace_back(openSoundFolder(s.folder, s.paths));
    for (auto& w : windows)
        ASSERT_TRUE(w);
    // The number is the opening order plus one, modulo ten: the first window shows 1, the second 2
    // and the tenth 0. The missing space before the 1 is part of the expected title.
    EXPECT_EQ(windows[0]->windowTitle(), "Waves (1 sounds bank)");
    EXPECT_EQ(windows[1]->windowTitle(), "Waves ( 2 sounds bank)");
    EXPECT_EQ(windows[9]->windowTitle(), "Waves ( 0 sounds bank)");
    NQSoundController* first = controllerOf(windows[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->numberOfRowsInTableView(), 5);
    EXPECT_EQ(first->objectValueForRow(4), "tone4.wav");
    EXPECT_EQ(first->objectValueForRow(5), ""); // outside the rows: nothing
    EXPECT_EQ(first->currentFileName(), "tone0.wav");
    ASSERT_TRUE(first->movie());
    EXPECT_TRUE(first->movieView()->isPlaying());
    EXPECT_TRUE(first->movieView()->loops());
    // Opening a window also writes its paths and row count into the global slot arrays. Index 9 of
    // RowsCountA belongs to the tenth window.
    EXPECT_EQ(SendSoundstr[4], s.paths[4]);
    EXPECT_EQ(SendSoundIstr[0], s.paths[0]);
    EXPECT_EQ(RowsCountA[9], 5);
    spin(700); // past the end of the 0.3 s sound: it loops
    EXPECT_TRUE(first->movieView()->isPlaying());

    // The notifications go through the default center and name no window, so all ten controllers
    // have to react to one post.
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    nc.postNotificationName("SetSoundStopNotification");
    for (auto& w : windows) {
        EXPECT_FALSE(controllerOf(w)->movieView()->isPlaying());
        EXPECT_EQ(controllerOf(w)->playButtonTitle(), ">");
    }
    nc.postNotificationName("SetSoundPlayNotification");
    for (auto& w : windows)
        EXPECT_TRUE(controllerOf(w)->movieView()->isPlaying());

    // A closed window no longer answers; closing them all restarts the cycle.
    windows[3]->close();
    spin(20);
    // One closed window takes the count from 10 to 9. openSound has to be back at 0 after the last
    // one, or the next window would not start the cycle again.
    EXPECT_EQ(SoundWindowOpenNumer, 9);
    closeAll();
    EXPECT_EQ(SoundWindowOpenNumer, 0);
    EXPECT_EQ(openSound, 0);
}

// Fills the slot arrays as a loaded document would and lets reopenSoundWindows build the windows
// from them.
TEST_F(SoundWindowTest, ADocumentReopensTheWindowsItsSlotsName)
{
    const Sounds& s = Sounds::get();
    // Only slots with a row count get a window. Slots 0 and 3 are filled here, so two windows are
    // expected and the slots between them are skipped.
    RowsCountA[0] = 2;
    RowsCountA[3] = 4;
    for (int k = 0; k < 4; ++k)
        SendSoundCstr[static_cast<std::size_t>(k)] = s.paths[static_cast<std::size_t>(k)];
    SendSoundstr[0] = s.paths[0];
    SendSoundstr[1] = s.paths[1];
    // These settings of slot 3 are written before the reopening, because the new controller takes
    // its play mode, speed and selected row from them.
    PlaymodeA[3] = 0;
    SpeedSlider_valueA[3] = 40.0f;
    setSelectSoundNumberA[3] = 1;
    reopenSoundWindows();
    const auto open = NQSoundController::openWindows();
    ASSERT_EQ(open.size(), 2u);
    // The list follows the slot order, so entry 1 is the window of slot 3. Its title shows 4, the
    // slot index plus one.
    NQSoundController* c = open[1];
    EXPECT_EQ(c->windowClass(), 3);
    EXPECT_EQ(c->window()->windowTitle(), "Waves ( 4 sounds bank)");
    EXPECT_EQ(c->numberOfRowsInTableView(), 4);
    EXPECT_EQ(c->PlaymodeX, 0);
    EXPECT_FLOAT_EQ(c->SpeedSlider_value, 40.0f);
    EXPECT_EQ(c->setSelectSoundNumberX, 1);
    EXPECT_TRUE(c->movieView()->isPlaying());
    // After the reopening the from-file state must be off again, while the first-time flag stays
    // set.
    EXPECT_EQ(SoundOpenFromFile, 0);
    EXPECT_EQ(firsttimeNQSoundController, 1);
}

// Checks how a band and a bank together give a row: the rows are split evenly into banks, and the
// band picks a row inside the chosen bank.
TEST_F(SoundWindowTest, BrainSwitchBandsPickTheirRows)
{
    const Sounds& s = Sounds::get();
    struct Case {
        int rows, blocks, block;
        float hz;
        // 10 Hz falls into the band with index 3. With 8 rows in one bank that is row 3; with 16
        // rows in two banks the second bank starts at row 8, which gives 8 + 3 = 11.
        int row;
    } cases[] = {{8, 1, 1, 10.0f, 3}, {16, 2, 2, 10.0f, 11}};
    for (const auto& k : cases) {
        SoundBlockX = k.blocks;
        PlaySoundBlockX = k.block;
        NQSoundController* c = controllerOf(openSoundFolder(s.folder, s.rows(k.rows)));
        ASSERT_TRUE(c);
        c->setUseBSON(1);
        // The frequency is written for switch 4, the same switch the window is told to follow on
        // the next line. With different numbers the window would not see it.
        setBlockFrequency(0, 4, k.hz);
        c->setSoundPFCNumber(4);
        // A value of 1 stands for a sound that has ended, the point at which a new row may be
        // chosen. The selection starts the next sound and sets it back to 0.
        c->movieStop = 1;
        c->MovieSoundSelect();
        EXPECT_EQ(c->selectedRowX, k.row);
        EXPECT_EQ(c->bandFlag, (std::array<int, 8>{0, 0, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ(c->movieStop, 0);
        closeAll();
    }
    // The band-2 slider with 4 banks of 6 rows, bank 3.
    SoundBlockX = 4;
    PlaySoundBlockX = 3;
    // 24 rows in 4 banks make 6 rows each, so bank 3 starts at row 12. The slider value 5 adds
    // five rows, giving row 17, which holds tone2.wav because the files repeat every five rows.
    NQSoundController* c = controllerOf(openSoundFolder(s.folder, s.rows(24)));
    ASSERT_TRUE(c);
    // Mode 0 plays a sound once, hence the check below that the movie view does not loop.
    c->setPlaymodeMatrix(0);
    c->setBandSlider(2, 5.0f);
    EXPECT_EQ(c->selectedRowX, 17);
    EXPECT_EQ(c->currentFileName(), "tone2.wav");
    EXPECT_FALSE(c->movieView()->loops());
}

TEST_F(SoundWindowTest, AutoNextFollowsTheEndOfEachSound)
{
    const Sounds& s = Sounds::get();
    NQSoundController* c = controllerOf(openSoundFolder(s.folder, s.paths));
    ASSERT_TRUE(c);
    // Choosing auto next has to switch the play mode to 0 as well, since a looping sound would
    // never come to the end that starts the next one.
    c->setSelectSoundNumber(1); // auto next; play once
    EXPECT_EQ(c->PlaymodeX, 0);
    c->tableViewSelectionDidChange(2); // the clicked sound plays first
    EXPECT_EQ(c->movieStop, 0);
    // 100 ms is well inside the 0.3 s sound, so the clicked row must still be the current one
    // here.
    spin(100);
    EXPECT_EQ(c->currentFileName(), "tone2.wav");
    QElapsedTimer t;
    t.start();
    // Polls instead of waiting a fixed time: the loop ends as soon as tone3 is current, and a slow
    // machine gets up to 5 s. On a timeout the check below fails and shows the name it found.
    while (c->currentFileName() != "tone3.wav" && t.elapsed() < 5000)
        spin(20);
    EXPECT_EQ(c->currentFileName(), "tone3.wav");
}

TEST_F(SoundWindowTest, RateAndVolumeFollowTheirSwitches)
{
    const Sounds& s = Sounds::get();
    QWidget* window = openSoundFolder(s.folder, s.paths);
    NQSoundController* c = controllerOf(window);
    ASSERT_TRUE(c);
    {
        // Switch 2 will drive the rate and switch 3 the volume. Both counts are set under one lock
        // so that no reader sees only one of them.
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        peakSWfftCount[0].marker[2][0].value = 64;
        peakSWfftCount[0].marker[3][0].value = 100;
    }
    c->setSpeedPFCNumber(2);
    c->setVolumePFCNumber(3);
    c->setSpeedControl(1);
    c->setVolumeControl(1);
    // With the speed and volume switches both on, the combined switch must follow. Further down,
    // turning the combined one off has to clear both.
    EXPECT_EQ(c->VolumeTimeSpeedControlX, 1);
    // timerStep is called by hand, so the new values apply now and the checks need not wait for
    // the window's timer.
    c->timerStep();
    EXPECT_FLOAT_EQ(c->currentRate, 1.0f);
    EXPECT_EQ(c->currentVolume, 128);
    EXPECT_EQ(c->movie()->volume(), 128);

    // A count that asks for a negative rate holds the place: the play button
    // shows that the sound stands, and plays again with the next positive rate.
    c->playX();
    ASSERT_TRUE(c->movie()->isPlaying());
    EXPECT_FALSE(c->playButtonPlays());
    const auto countOfSwitch2 = [](float v) {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        peakSWfftCount[0].marker[2][0].value = v;
    };
    countOfSwitch2(0); // rate -1
    c->timerStep();
    // The count 0 asks for rate -1, but the sound is held at 0 and not played backwards.
    EXPECT_FLOAT_EQ(c->currentRate, 0.0f);
    EXPECT_TRUE(c->playButtonPlays());
    EXPECT_EQ(c->playButtonTitle(), QStringLiteral(">"));
    // The click must not overrule the hold: the count still asks for a negative rate, so the next
    // step leaves the button offering play.
    window->findChild<QAbstractButton*>(QStringLiteral("playButton"))->click(); // stays held
    c->timerStep();
    EXPECT_TRUE(c->playButtonPlays());
    countOfSwitch2(64); // rate 1
    c->timerStep();
    EXPECT_FLOAT_EQ(c->currentRate, 1.0f);
    EXPECT_FALSE(c->playButtonPlays());
    EXPECT_EQ(c->playButtonTitle(), QStringLiteral("||"));
    c->setVolumeTimeSpeedControl(0);
    EXPECT_EQ(c->SoundControlX, 0);
    EXPECT_EQ(c->SpeedControlX, 0);
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        // The block outlives the window, and TearDown resets just one frequency in it. Clearing it
        // here keeps the counts away from later tests.
        peakSWfftCount[0] = {};
    }
}

TEST_F(SoundWindowTest, DrawersToggleAndShareTheRightEdge)
{
    const Sounds& s = Sounds::get();
    QWidget* w = openSoundFolder(s.folder, s.paths);
    ASSERT_TRUE(w);
    auto* m = nibObject<NQDrawerSoundController>(w);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->leftDrawer);
    EXPECT_EQ(m->leftDrawer->minContentSize(), QSize(100, 100));
    // The states are read without running the event loop in between, so a drawer is caught while
    // still moving. Each toggle turns the movement round, and Open is reached only after the spin.
    m->toggleLeftDrawer();
    EXPECT_EQ(m->leftDrawer->state(), platform::appkit::Drawer::Opening);
    m->toggleLeftDrawer(); // an opening drawer closes
    EXPECT_EQ(m->leftDrawer->state(), platform::appkit::Drawer::Closing);
    m->toggleLeftDrawer(); // a closing one opens again
    EXPECT_EQ(m->leftDrawer->state(), platform::appkit::Drawer::Opening);
    spin(20);
    EXPECT_EQ(m->leftDrawer->state(), platform::appkit::Drawer::Open);

    m->openUpperRightDrawer();
    m->openLowerRightDrawer();
    ASSERT_TRUE(m->upperRightDrawer && m->lowerRightDrawer);
    const int lowerHeight = m->lowerRightDrawer->contentSize().height();
    // The two right-hand drawers share 300 points of width: setting the upper one to 120 leaves
    // 180 for the lower one, whose height must not change.
    m->upperRightDrawer->resizeContents(QSize(120, 150));
    EXPECT_EQ(m->upperRightDrawer->contentSize().width(), 120);
    EXPECT_EQ(m->lowerRightDrawer->contentSize(), QSize(180, lowerHeight));
    m->openBottomDrawer();
    w->resize(900, 500);
    spin(20);
    EXPECT_EQ(m->bottomDrawer->leadingOffset(), 50);
    // The bottom drawer's far offset grows with the window. A frame 900 wide gives 900 - 700 =
    // 200, while the near offset stays at 50.
    EXPECT_EQ(m->bottomDrawer->trailingOffset(), w->frameGeometry().width() - 700);
    EXPECT_EQ(m->upperRightDrawer->trailingOffset(), w->frameGeometry().height() / 2);
    // Each drawer shows every control it holds, or scrolls to it.
    for (platform::appkit::Drawer* d : {m->leftDrawer, m->bottomDrawer, m->upperRightDrawer, m->lowerRightDrawer}) {
        ASSERT_TRUE(velmtest::waitUntilShown(d)) << d->objectName().toStdString();
        EXPECT_TRUE(velmtest::showsWholeContents(d));
    }
    // Runs only when the environment variable is set; its value is the path of the picture to
    // write.
    if (const char* shot = std::getenv("VELM4_SOUND_SCREENSHOT")) {
        spin(200);
        QWidget* parts[] = {w, m->leftDrawer->panel(), m->upperRightDrawer->panel(), m->lowerRightDrawer->panel(),
                            m->bottomDrawer->panel()};
        // The union of the frames gives the picture its size. Subtracting its top left corner
        // below turns screen positions into picture positions, so the drawers appear where they
        // stand around the window.
        QRect all;
        for (QWidget* p : parts)
            all |= p->frameGeometry();
        QImage img(all.size(), QImage::Format_RGB32);
        img.fill(Qt::darkGray);
        QPainter painter(&img);
        for (QWidget* p : parts)
            p->render(&painter, p->geometry().topLeft() - all.topLeft());
        painter.end();
        img.save(QString::fromLatin1(shot));
    }
}

// A sound window's four drawer buttons stay inside it down to its least
// size, and each opens its drawer on the screen at once, as in every window
// with drawers.
TEST_F(SoundWindowTest, DrawerButtonsStayInsideAndOpenTheirDrawersAtOnce)
{
    const Sounds& s = Sounds::get();
    // Names the window, tells how to open it, and pairs each button's object name with that of its
    // drawer. The names must match those in the window, as the checks have nothing else to go by.
    const velmtest::DrawerWindow sound{"sound window",
                                       [&s] { return openSoundFolder(s.folder, s.paths); },
                                       {{"toggleLeftButton", "leftDrawer"},
                                        {"toggleBottomButton", "bottomDrawerContentDrawer"},
                                        {"toggleUpperRightButton", "upperRightDrawerContentDrawer"},
                                        {"toggleLowerRightButton", "lowerRightDrawerContentDrawer"}}};
    velmtest::expectDrawerButtonsInsideAtLeastSize(sound);
    // Windows left from the first check are closed, so the second one starts with none open.
    closeAll();
    velmtest::expectDrawersOpenWithinAFrameOrTwo(sound);
}

// Both drawer managers of the sound windows make and open a bottom drawer
// as they are asked; only the one named NQDrawerController says so when it
// goes.
TEST(SoundDrawerManagers, ManageAlikeAndOneSaysWhenItGoes)
{
    struct Case {
        const char* what;
        // The factory returns the base type for both managers, so the delete below also shows that
        // the derived teardown runs through a base pointer.
        std::function<NQDrawerSoundController*(QObject*)> make;
        const char* teardown;
    } cases[] = {
        {"NQDrawerSoundController", [](QObject* p) { return new NQDrawerSoundController(0, p); }, ""},
        {"NQDrawerController", [](QObject* p) { return new NQDrawerController(p); }, "NQDraweController dealloc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(200, 100, 900, 500);
        NQDrawerSoundController* m = c.make(&window);
        m->myParentWindow = &window;
        m->openBottomDrawer();
        ASSERT_NE(m->bottomDrawer, nullptr);
        EXPECT_EQ(m->bottomDrawer->maxContentSize(), QSize(100, 100));
        EXPECT_EQ(m->bottomDrawer->trailingOffset(), 900 - 700);
        // Capturing starts after the drawer is open, so only what the destructor prints is
        // compared. The expected text keeps the spelling that is printed.
        testing::internal::CaptureStdout();
        // The window is the parent, but deleting the child first is fine in Qt: it takes itself
        // off the parent's list and is not deleted twice.
        delete m;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.teardown);
    }
}

TEST(SoundHandOver, PathsThatDoNotFitAreRefused)
{
    // With the slash and the extension the path is five characters longer than kOutCharSize. It
    // must be refused whole, leaving the earlier path in outCHAR untouched and no window open.
    const std::string longPath = "/" + std::string(kOutCharSize, 'x') + ".wav";
    std::strcpy(outCHAR, "/keep.wav");
    EXPECT_EQ(openSoundFile(longPath), nullptr);
    EXPECT_STREQ(outCHAR, "/keep.wav");
}

// A sound the player refuses is told, with the player's reason, once per file
// and window, however often the selection asks for it again.
TEST_F(SoundWindowTest, ARefusedSoundIsToldWithItsReasonOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pipe = dir.filePath("pipe.wav").toStdString();
    // Opening a pipe for reading can wait forever for a writer, so this file must be refused by
    // its type.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string broken = dir.filePath("broken.wav").toStdString();
    {
        // The inner scope closes the file, so all its bytes are on disk before a window opens it.
        QFile f(QString::fromStdString(broken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length 16 is given because the header contains null bytes, at which a plain C string
        // would end. The bytes after it are no valid format, so the file opens and the refusal is
        // left to the decoder.
        f.write(QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(2000, '\x7f'));
    }
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing.wav").toStdString(), "cannot be opened"},
        {pipe, "not a regular file"},
        {dir.path().toStdString(), "not a regular file"},
        {broken, ""}, // the decoder's own words
    };
    // In record mode alerts are collected and not shown, so no dialog waits for a click. The mode
    // is global and has to be switched off at the end.
    platform::appkit::setAlertRecordMode(true);
    for (const auto& c : cases) {
        platform::appkit::clearRecordedAlerts();
        QPointer<QWidget> w = openSoundFile(c.path);
        ASSERT_TRUE(w) << c.path;
        NQSoundController* sound = controllerOf(w);
        EXPECT_FALSE(sound->movie()) << c.path;
        // The second request for the same file must not add an alert, hence the count of one
        // below. The window itself stays open without a movie.
        sound->movieOpenX(0); // the same file, asked again as the selection step does
        const auto alerts = platform::appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1u) << c.path;
        EXPECT_EQ(alerts[0].title, "Can not open sound file.");
        const QStringList lines = alerts[0].message.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << alerts[0].message.toStdString();
        EXPECT_EQ(lines[0], QString::fromStdString("Sound File Path: " + c.path));
        EXPECT_FALSE(lines[1].isEmpty());
        EXPECT_TRUE(lines[1].contains(QLatin1String(c.reason))) << lines[1].toStdString();
        closeAll();
    }
    platform::appkit::setAlertRecordMode(false);
}
