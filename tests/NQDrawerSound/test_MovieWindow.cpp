/*
 * Checks the movie window, the rule functions behind it and a separate frame-stepping window. The
 * fixture's open writes a path into the shared buffer outCHAR and loads the window, whose
 * controller takes the movie from there. After that the tests steer it through globals such as
 * ploop, SampleSpeed, tlongE and setLoopModeX, either by posting a notification or by calling the
 * controller directly. The fixture sets these globals back, and the generated movies are shared by
 * the window tests.
 */
#include "NQDrawerSound/FrameStepper.h"
#include "NQDrawerSound/MovieControlRules.h"
#include "NQDrawerSound/NQMovieController.h"
#include "NQDrawerSound/SoundSelection.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayer.h"
#include "studio/shell/WindowOpeners.h"
#include "platform/media/MovieView.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/NQAppController.h"
#include "tests/NQDrawerSound/NibWindowTestKit.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <thread>

using namespace studio;

namespace {

using velmtest::spin;
using velmtest::nibObject;

// Makes the movies once for the whole run; the temporary folder and its files go when the statics
// are destroyed.
struct Movies {
    QTemporaryDir dir;
    std::string threeSeconds, sixSeconds;
    Movies()
    {
        threeSeconds = dir.path().toStdString() + "/clip.mov";
        sixSeconds = dir.path().toStdString() + "/long.mov";
        // 30 pictures at 10 a second last three seconds, and 60 last six. The sync tests need one
        // movie shorter and one longer than five seconds.
        velmtest::makeMovie(threeSeconds, 30, 10, true);
        velmtest::makeMovie(sixSeconds, 60, 10, true);
    }
    static Movies& get()
    {
        static Movies m;
        return m;
    }
};

struct MovieWindowTest : ::testing::Test {
    // A window whose movie cannot be opened deletes itself, and this pointer then becomes null.
    // The plain controller pointer below does not, so it may be used only while the window exists.
    QPointer<QWidget> window;
    NQMovieController* c = nullptr;

    void open(const std::string& path)
    {
        // The path must be in place before the window is loaded, because loading is what opens the
        // movie. It has to fit into outCHAR together with its terminator.
        std::strcpy(outCHAR, path.c_str());
        window = platform::appkit::loadNibNamed(QStringLiteral("NQDrawerMovie"), nullptr);
        c = nibObject<NQMovieController>(window);
    }
    void SetUp() override
    {
        OpenQT = 0;
        ploopSyncX = 0;
        documentNameX.clear();
        // Alerts are recorded for the whole process, so older ones would spoil the count in the
        // missing-movie test.
        platform::appkit::clearRecordedAlerts();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        spin(20);
        // The globals are set back only after the window has closed and pending events have run,
        // so the old window cannot react to the new values.
        ploop = 0;
        setLoopModeX = 0;
        // Speed item 2 is the rate 1.0.
        tlongE = 2;
    }
};

} // namespace

TEST(MovieRules, PinnedValues)
{
    const float rates[] = {0.25f, 0.5f, 1.0f, 1.25f, 1.67f, 2.0f, 2.5f, 5.0f, 10.0f, 20.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(movieRateOfSpeedItem(i), rates[i]) << i;
    // Items outside the ten entries, on either side, fall back to normal speed.
    EXPECT_FLOAT_EQ(movieRateOfSpeedItem(12), 1.0f);
    EXPECT_FLOAT_EQ(movieRateOfSpeedItem(-1), 1.0f);
    // A band includes its lower edge and excludes its upper one: 39.99 is still in band 7, while
    // 40 is in none and gives 0.
    const struct {
        float hz;
        int band;
    } jumps[] = {{2.0f, 1}, {39.99f, 7}, {40.0f, 0}, {0.0f, 0}, {1.5f, 0}};
    for (const auto& j : jumps)
        EXPECT_EQ(rhythmBandOfFrequency(j.hz), j.band) << j.hz;
    EXPECT_FLOAT_EQ(brainRate(32, 32), 0.01f);
    // 100 * 2 would be 200; the volume stops at 128.
    EXPECT_EQ(brainVolume(100, 2), 128);
    EXPECT_DOUBLE_EQ(movieMagnification(4, 20.0, 10.0, 5.0f, 5.0f, false, false), 2.0);
    EXPECT_DOUBLE_EQ(movieMagnification(5, 20.0, 10.0, 5.0f, 3.0f, false, true), 30.0);
    // 3723500 units at 1000 a second are 3723.5 seconds: one hour, two minutes and 3.5 seconds. A
    // scale of 0, as in the next line, must give zeros and not a division by zero.
    EXPECT_EQ(movieDurationText(3723500, 1000), " 01:02:03.500");
    EXPECT_EQ(movieDurationText(100, 0), " 00:00:00.000");
    EXPECT_EQ(movieCurrentTimeText(3723500, 1000), " 01:02:03");
    // The eight band times are eighths of the duration, starting at 0.
    EXPECT_EQ(movieBandTimePoints(1000), (std::array<float, 8>{0, 125, 250, 375, 500, 625, 750, 875}));
    // Position 600 at 120 samples a second is 5 seconds, or 5000. A movie of 3000 is held at its
    // end without loop mode, but with it the 5000 is passed on unchanged. Position 119 is not yet
    // a full second and gives 0.
    const struct {
        long p;
        long duration;
        bool loop;
        long time;
    } sync[] = {{600, 6000, false, 5000}, {600, 3000, false, 3000}, {600, 3000, true, 5000}, {119, 3000, false, 0}};
    for (const auto& s : sync)
        EXPECT_EQ(movieTimeOfPlayPosition(s.p, 120, s.duration, 1000, s.loop), s.time) << s.p << " " << s.duration;
    // A sample speed of 0 gives time 0 and must not be divided by.
    EXPECT_EQ(movieTimeOfPlayPosition(600, 0, 3000, 1000, false), 0);
}

TEST_F(MovieWindowTest, OpensPlaysShowsPropertiesAndCloses)
{
    open(Movies::get().threeSeconds);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->opened());
    EXPECT_EQ(window->windowTitle(), "Movie Window");
    EXPECT_EQ(OpenQT.load(), 0); // synchronisation off at open
    EXPECT_EQ(ShowQTWindow.load(), 1);
    // The menu's close-all reads this flag, not one of its own.
    EXPECT_EQ(&windowFlag("ShowQTWindow"), &ShowQTWindow);
    // The window takes its frame; the picture fills what the controls leave.
    spin(50);
    EXPECT_EQ(window->size(), QSize(655, 552));
    EXPECT_GE(c->movieView()->width(), 600);
    EXPECT_GT(c->movieView()->height(), window->height() / 2);
    EXPECT_NEAR(c->MovieLength, 3000, 100);
    // Band 4 of eight starts at four eighths, the middle of the movie.
    EXPECT_FLOAT_EQ(c->bandTime[4], c->MovieLength / 2.0f);
    EXPECT_TRUE(c->movieView()->loops());
    EXPECT_EQ(c->numberOfRowsInTableView(), 2); // JPEG pictures and PCM sound
    // Called by hand so the text is filled in without waiting for a timer.
    c->timerUpdate();
    // The first nine characters are the leading space and the time down to seconds; the fraction
    // is left out because the length is only known to within about 100 ms.
    EXPECT_EQ(c->durationText().left(9), " 00:00:03");
    c->play(nullptr);
    EXPECT_TRUE(c->movieView()->isPlaying());
    EXPECT_EQ(c->playButtonTitle(), "||");
    spin(300);
    // Pictures are saved only if this variable names a folder; the checks are the same either way.
    const char* shots = std::getenv("VELM4_MOVIE_SCREENSHOTS");
    if (shots) {
        spin(700);
        window->grab().save(QString::fromLatin1(shots) + "/movie-playing.png");
        c->movieProperties();
        spin(100);
        if (QWidget* props = window->findChild<QWidget*>("moviePropertiesWindow"))
            props->grab().save(QString::fromLatin1(shots) + "/movie-properties.png");
    }
    // Item 3 asks for double size. The window must still fit the screen's available height.
    c->setMoviesizeNumber(3);
    EXPECT_DOUBLE_EQ(c->magnification(), 2.0);
    EXPECT_LE(window->height(), window->screen()->availableGeometry().height());
    if (shots) {
        spin(100);
        window->grab().save(QString::fromLatin1(shots) + "/movie-double.png");
    }
    // By peak power the size follows the peak, kept to a tenth of the picture at least.
    c->setMoviesizeNumber(4);
    EXPECT_FALSE(c->movieView()->isControllerVisible());
    EXPECT_GE(c->magnification(), 0.1);
    window->close();
    spin(20);
    EXPECT_EQ(ShowQTWindow.load(), 0);
    EXPECT_EQ(ploopSyncX.load(), 0);
    EXPECT_EQ(OpenQT.load(), 0); // never below 0
}

TEST_F(MovieWindowTest, AMissingMovieOpensBesideTheBrainNoteOrNotAtAll)
{
    const Movies& m = Movies::get();
    // Only the folder of this name matters: session.velm itself is never created, but clip.mov
    // lies beside it and is found by its file name.
    documentNameX = m.dir.path().toStdString() + "/session.velm";
    open("/no/such/folder/clip.mov");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->opened());
    // The shared buffer now holds the path that was really opened, not the one asked for.
    EXPECT_STREQ(outCHAR, m.threeSeconds.c_str());
    window->close();
    spin(20);

    // With no document name there is no folder to search, so the same path now ends in an alert.
    documentNameX.clear();
    open("/no/such/folder/clip.mov");
    ASSERT_TRUE(window); // deleted at the next turn of the loop
    const auto alerts = platform::appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Can not open movie file. Brain Note file only open.");
    // The path, then the player's reason on a line of its own.
    EXPECT_TRUE(alerts[0].message.startsWith("Movie File Path: /no/such/folder/clip.mov\n"))
        << alerts[0].message.toStdString();
    EXPECT_TRUE(alerts[0].message.contains("No such file or directory")) << alerts[0].message.toStdString();
    // Runs the pending deletion at once, so the pointer can be checked without waiting for the
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window); // no window left
    EXPECT_EQ(OpenQT.load(), 0);
    EXPECT_EQ(ploopSyncX.load(), 0);
}

TEST_F(MovieWindowTest, SyncFollowsThePlayPositionOnTheMainThread)
{
    open(Movies::get().sixSeconds);
    ASSERT_TRUE(c && c->opened());
    // Turning sync on raises OpenQT and stops the movie's own looping, since the play position now
    // sets the time.
    c->setPloopSync(1);
    EXPECT_EQ(OpenQT.load(), 1);
    EXPECT_FALSE(c->movieView()->loops());
    // 600 / 120 = 5 seconds, which lies inside the six-second movie.
    SampleSpeed = 120;
    setLoopModeX = 0;
    ploop = 600;
    // Posted from another thread, as the serial-read thread does at the end of the store.
    std::thread poster([] {
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            "setCurrentTimeMovieNotification");
    });
    // After the join the notification has been posted, yet the time is still 0: the seek waits for
    // the main thread's event loop, which first turns in the spin below.
    poster.join();
    EXPECT_EQ(c->movie()->currentTime(), 0); // nothing touched off the main thread
    spin(200);
    EXPECT_NEAR(c->movie()->currentTime(), 5000, 60);

    tlongE = 4;
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setMovieSpeedNotification");
    spin(100);
    EXPECT_FLOAT_EQ(c->movie()->rate(), 1.67f);
    c->setPloopSync(0);
    // Item 7 would be the rate 5.0, so a rate still at 1.67 shows that the call did nothing.
    tlongE = 7;
    c->setMovieSpeedQ();
    EXPECT_FLOAT_EQ(c->movie()->rate(), 1.67f); // sync off changes nothing
}

TEST_F(MovieWindowTest, AShortMovieShowsItsLastFrameAndLoopModeKeepsThePicture)
{
    open(Movies::get().threeSeconds);
    ASSERT_TRUE(c && c->opened());
    c->setPloopSync(1);
    SampleSpeed = 120;
    // Five seconds again, but this movie lasts three, so without loop mode it is taken to its end.
    ploop = 600;
    setLoopModeX = 0;
    c->setCurrentTimeQ();
    EXPECT_TRUE(c->movie()->isDone());
    EXPECT_FALSE(c->movie()->currentFrame().isNull());
    // Position 120 is one second, a place inside the movie from which the refused seek below can
    // be told apart.
    c->ploopSyncQT(120);
    EXPECT_NEAR(c->movie()->currentTime(), 1000, 60);
    setLoopModeX = 1;
    c->setCurrentTimeQ(); // 5 s is past the end: refused
    EXPECT_NEAR(c->movie()->currentTime(), 1000, 60);
}

TEST_F(MovieWindowTest, BandJumpHappensOncePerBandChange)
{
    open(Movies::get().threeSeconds);
    ASSERT_TRUE(c && c->opened());
    setPauseX = 1; // the evaluator keeps the block the test writes
    {
        // The lock covers only the write and is released before the controller is called.
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        peakSWfftCount[0].marker[3][0].frequency = 10.0f;
    }
    // Selects the marker that was just written; its 10 Hz lies in band 3, whose lamp must be the
    // only one lit.
    c->setFramePFCNumberX = 3;
    c->setFrameChangeBS(1);
    c->MovieFrameControl();
    EXPECT_EQ(c->BSpeakFrequencyZ, 3);
    EXPECT_EQ(c->bandLamp, (std::array<int, 8>{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_NEAR(c->movie()->currentTime(), c->bandTime[3], 60);
    // Moved away from the band's time on purpose: another jump would bring it back to about 1125,
    // three eighths of three seconds.
    c->movie()->setCurrentTime(100);
    for (int i = 0; i < 5; ++i)
        c->MovieFrameControl(); // the same band: no jump
    EXPECT_NEAR(c->movie()->currentTime(), 100, 60);
    EXPECT_EQ(c->bandLamp[3], 1);
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        // The block is shared, so the written peak is cleared before the evaluator is let go
        // again.
        peakSWfftCount[0] = {};
    }
    setPauseX = 0;
}

TEST(FrameStepper, StepsThroughTheBundledMovieAndPlayDrawsOnce)
{
    // Its copy of the bundled movie goes to the temporary folder, not into
    // the folder the program was started in.
    const auto copiesHere = [] { return QDir().entryList({QStringLiteral("velm-sample-*.mov")}); };
    const QStringList here = copiesHere();
    // Pending painting aside, loading returns before the movie is ready, so nothing about its
    // frames may be checked until preparing() is false.
    QPointer<QWidget> w = platform::appkit::loadNibNamed(QStringLiteral("NQVideoMixer"), nullptr);
    ASSERT_TRUE(w);
    auto* view = nibObject<MyQuickDrawView>(w);
    auto* object = nibObject<MyObject>(w);
    ASSERT_TRUE(view && object);
    // The movie is made ready on a worker; the bound only stops a wait that never ends.
    for (int i = 0; i < 1200 && view->preparing(); ++i)
        spin(50);
    // The wait above ends after 1200 turns of 50 ms, about a minute, and a movie still not ready
    // fails here.
    ASSERT_FALSE(view->preparing());
    EXPECT_EQ(copiesHere(), here);
    EXPECT_EQ(view->movieFrameCount, 4u); // three samples
    EXPECT_EQ(qtMovieX, view->movie());
    std::vector<unsigned long> shown;
    // Starting from frame 1, four steps give 2, 3, 4 and then 1, so the step wraps after the last
    // frame.
    for (int i = 0; i < 4; ++i) {
        object->nextFrame();
        shown.push_back(view->movieFrameNumber);
    }
    EXPECT_EQ(shown, (std::vector<unsigned long>{2, 3, 4, 1}));
    w->show();
    spin(100);
    // Read only after the window has been shown and its first paints have run, so that the
    // difference counts play alone.
    const int before = view->drawCount;
    object->play();
    spin(100);
    EXPECT_EQ(view->drawCount, before + 1);
    // Twenty steps are five full rounds of four, which ends on the starting frame; the steps
    // between are not painted.
    EXPECT_EQ(view->movieFrameNumber, 1u); // twenty steps on from frame 1 of four
    w->close();
}
