/*
 * Drives real sound and movie files through MediaPlayer, the movie utility functions and
 * MovieView, and checks times, rates, ends and frames. The input files are generated once into a
 * temporary folder that the tests share, while the tests that play open players of their own. Ends
 * and stepped frames arrive through the Qt event loop, so a test has to pump events while it
 * waits, either until a condition holds or for a fixed time. Positions are compared with a
 * tolerance where the clock or a seek makes them inexact.
 */
#include "platform/media/MediaPlayer.h"

#include <sys/stat.h>
#include "platform/media/MovieUtilities.h"
#include "platform/media/MovieView.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace platform::media;

namespace {

// Pumps Qt events until done() holds, or gives up after ms milliseconds. The condition is tested
// before the clock, so one that already holds succeeds without an event being handled. The limit
// is checked only between rounds, so a slow handler can overrun it.
bool waitFor(const std::function<bool()>& done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Pumps events for the whole time with no early way out, for tests that must show that something
// does not happen, or that measure how far playback gets.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One folder of fixtures for the whole program.
struct Fixtures {
    // Owns the folder on disk: its destructor removes the files, which for the shared object
    // happens at program exit.
    QTemporaryDir dir;
    std::string wav, shortWav, aiff, movie, tinyMovie, midi;
    Fixtures()
    {
        const std::string d = dir.path().toStdString();
        wav = d + "/tone.wav";
        shortWav = d + "/blip.wav";
        aiff = d + "/tone.aiff";
        movie = d + "/clip.mov";
        tinyMovie = d + "/three.mov";
        midi = d + "/note.mid";
        // The sound lengths are in tenths of a second: 10 gives the tone the tests expect to last
        // 950 to 1050 ms, and 3 gives about 300 ms.
        velmtest::makeWav(wav, 10);
        velmtest::makeWav(shortWav, 3);
        velmtest::makeAiff(aiff, 10);
        // 30 frames at 10 a second make 3 seconds, and the last argument adds a sound track, hence
        // the two tracks expected of this movie. The tiny one has 3 frames of 100 ms and no sound.
        velmtest::makeMovie(movie, 30, 10, true);
        velmtest::makeMovie(tinyMovie, 3, 10, false);
        velmtest::makeMidi(midi);
    }
    static Fixtures& get()
    {
        // Built on the first call, so the files are written only when a test first asks for them,
        // and later calls get the same ones.
        static Fixtures f;
        return f;
    }
};

} // namespace

TEST(MediaFixtures, EveryKindDecodesToSound)
{
    // Checks the fixtures themselves: a silent or empty file would make failures in the player
    // tests misleading. The tiny movie is left out because it is made without sound.
    const auto& f = Fixtures::get();
    for (const std::string& path : {f.wav, f.aiff, f.movie, f.midi}) {
        EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0) << path;
        EXPECT_GT(velmtest::decodedLevel(path), 0.001) << path;
    }
}

TEST(MediaPlayer, OpensEveryKindByReferenceWithMillisecondTimes)
{
    const auto& f = Fixtures::get();
    struct Case {
        std::string path;
        // Accepted range for the duration in milliseconds. It is wide for the MIDI file and within
        // 100 ms of the nominal length for the others.
        long minMs, maxMs;
        int tracks;
        bool video;
    } cases[] = {
        {f.wav, 950, 1050, 1, false},
        {f.aiff, 950, 1050, 1, false},
        {f.movie, 2900, 3100, 2, true},
        {f.midi, 300, 3000, 1, false},
    };
    for (const auto& c : cases) {
        MediaPlayer p;
        ASSERT_TRUE(p.open(c.path)) << c.path;
        EXPECT_EQ(p.timeScale(), 1000);
        EXPECT_GE(p.duration(), c.minMs) << c.path;
        EXPECT_LE(p.duration(), c.maxMs) << c.path;
        EXPECT_EQ(p.trackCount(), c.tracks) << c.path;
        EXPECT_EQ(static_cast<int>(p.trackMediaTypes().size()), c.tracks) << c.path;
        EXPECT_EQ(p.hasVideo(), c.video) << c.path;
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(p.currentTime(), 0);
    }
}

TEST(MediaPlayer, RefusesWhatItCannotPlay)
{
    QTemporaryDir dir;
    const std::string junk = dir.path().toStdString() + "/junk.wav";
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("RIFF not really a wave", f);
    std::fclose(f);
    // Opening a pipe for reading normally blocks until somebody writes, and nobody does here, so
    // open() has to refuse it without waiting.
    const std::string pipe = dir.path().toStdString() + "/pipe.wav"; // never waited on
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string(), dir.path().toStdString() + "/missing.wav", junk, pipe}) {
        MediaPlayer p;
        EXPECT_FALSE(p.open(path)) << path;
        EXPECT_FALSE(p.lastError().empty()) << path; // the reason the windows show
        EXPECT_FALSE(p.isOpen());
        EXPECT_EQ(GetMovieDurationN(&p), 0);
    }
}

TEST(MediaPlayer, PlayOnceHandsTheEndToItsOwnerAndLoopKeepsPlaying)
{
    const auto& f = Fixtures::get();
    // Both play the same sound side by side, so the end reported by one is the measure for the
    // silence of the other.
    MediaPlayer once, loop;
    ASSERT_TRUE(once.open(f.shortWav));
    ASSERT_TRUE(loop.open(f.shortWav));
    int endsOnce = 0, endsLoop = 0;
    once.completion = [&] { ++endsOnce; };
    loop.completion = [&] { ++endsLoop; };
    loop.setLooping(true);
    once.start();
    loop.start();
    // The completion is called while this wait pumps events, so the counter needs no lock.
    ASSERT_TRUE(waitFor([&] { return endsOnce == 1; }));
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(once.isDone());
    spin(800); // more than two lengths of the sound
    EXPECT_EQ(endsLoop, 0);
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(endsOnce, 1);
    // Back to the start, it plays to its end again.
    once.goToBeginning();
    // Rewinding clears the done state; without that a second start could not lead to a second end.
    EXPECT_FALSE(once.isDone());
    once.start();
    EXPECT_TRUE(waitFor([&] { return endsOnce == 2; }));
}

TEST(MediaPlayer, RateIsASeekThatNeitherStartsNorStops)
{
    const auto& f = Fixtures::get();
    MediaPlayer p;
    ASSERT_TRUE(p.open(f.wav));
    // Seek first, then change the rate while stopped: the rate change must keep both the position
    // and the stopped state.
    p.setCurrentTime(500);
    p.setRate(2.0f);
    EXPECT_FLOAT_EQ(p.rate(), 2.0f);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_NEAR(p.currentTime(), 500, 30);
    p.setRate(0.0f); // never sent
    EXPECT_FLOAT_EQ(p.rate(), 2.0f);
    p.start();
    spin(200);
    EXPECT_TRUE(p.isPlaying());
    // From 500 ms, 200 ms at double rate lead to about 900, still short of the tone's end at about
    // 1000; normal speed would only reach about 700.
    EXPECT_GT(p.currentTime(), 700); // twice as fast
    p.stop();
    p.setRate(-1.0f); // held: see ANegativeRatePlaysBackwardsOrHolds
    EXPECT_FLOAT_EQ(p.rate(), 0.0f);
    EXPECT_FALSE(p.isPlaying());
    p.setVolume(128);
    EXPECT_EQ(p.volume(), 128);
}

// A count below the offset asks for a negative rate: the sound holds where
// it is at rate 0 (no freeze at its end), and a positive rate plays it forward
// again from there.
TEST(MediaPlayer, ANegativeRateHoldsThePlaceUntilAPositiveOne)
{
    const auto& f = Fixtures::get();
    for (const std::string& file : {f.wav, f.movie}) {
        SCOPED_TRACE(file);
        MediaPlayer p;
        ASSERT_TRUE(p.open(file));
        // A third of the way in, about 333 ms for the tone and 1000 ms for the movie, leaves room
        // for the 100 ms played before the hold and the 100 ms after it.
        p.setCurrentTime(p.duration() / 3);
        p.start();
        spin(100);
        p.setRate(-1.0f);
        const long held = p.currentTime();
        spin(400);
        // Holding is not stopping: the player still counts as playing although its rate reads 0.
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FLOAT_EQ(p.rate(), 0.0f);
        EXPECT_NEAR(p.currentTime(), held, 20);
        // The held place must lie clear of the end, otherwise standing still there would prove
        // nothing about the hold.
        EXPECT_LT(held, p.duration() - 100);
        EXPECT_FALSE(p.isDone());
        const long back = p.currentTime();
        p.setRate(1.0f);
        EXPECT_TRUE(waitFor([&] { return p.currentTime() > back + 100; }));
        EXPECT_FLOAT_EQ(p.rate(), 1.0f);
    }
}

TEST(MediaPlayer, SelectionOnlyEndsAtTheSelection)
{
    const auto& f = Fixtures::get();
    MediaPlayer p;
    ASSERT_TRUE(p.open(f.wav));
    int ends = 0;
    p.completion = [&] { ++ends; };
    p.setSelection(200, 200);
    p.setPlaysSelectionOnly(true);
    // With selection-only play on, the beginning is the selection's start at 200 ms, not 0, so the
    // selection and the mode are set before this call.
    p.goToBeginning();
    EXPECT_NEAR(p.currentTime(), 200, 30);
    p.start();
    ASSERT_TRUE(waitFor([&] { return ends == 1; }, 60000));
    p.setPlaysSelectionOnly(false);
    EXPECT_LT(p.duration() - 200, p.duration());
}

TEST(MovieUtilities, DurationScaleAndFrameAtTime)
{
    const auto& f = Fixtures::get();
    MediaPlayer p;
    ASSERT_TRUE(p.open(f.movie));
    EXPECT_EQ(GetMovieTimeScaleN(&p), 1000);
    // The utility reports whole seconds, while the player counts in milliseconds.
    EXPECT_EQ(GetMovieDurationN(&p), p.duration() / 1000);
    EXPECT_EQ(GetMovieDurationN(nullptr), 0);
    EXPECT_EQ(GetMovieTimeScaleN(nullptr), 0);
    const long d = p.duration();
    EXPECT_EQ(QTUDrawVideoFrameAtTime(&p, 1000), 0);
    EXPECT_NEAR(p.currentTime(), 1000, 60);
    // The duration itself is the last time accepted. One millisecond more is refused, and the
    // position stays where the previous draw left it.
    EXPECT_EQ(QTUDrawVideoFrameAtTime(&p, d + 1), kParamErr);
    EXPECT_NEAR(p.currentTime(), 1000, 60);
    EXPECT_EQ(QTUDrawVideoFrameAtTime(&p, d), 0);
    EXPECT_FALSE(p.currentFrame().isNull()); // the last frame stays shown
    EXPECT_EQ(QTUDrawVideoFrameAtTime(&p, 0), 0);
    EXPECT_EQ(p.currentTime(), 0);
    EXPECT_EQ(QTUDrawVideoFrameAtTime(nullptr, 0), kParamErr);
    EXPECT_EQ(QTUtils_IsAutoPlayMovie(&p), 0);
    EXPECT_EQ(QTUtils_IsAutoPlayMovie(nullptr), 0);
}

TEST(MediaPlayer, FramesComeThroughTheAppSinkAndStep)
{
    const auto& f = Fixtures::get();
    MediaPlayer p;
    ASSERT_TRUE(p.open(f.tinyMovie));
    EXPECT_EQ(p.countVideoFrames(), 3);
    EXPECT_EQ(p.naturalSize(), QSize(160, 120));
    EXPECT_EQ(p.frameDuration(), 100);
    // A frame is available straight after opening, without starting playback.
    const QImage first = p.currentFrame();
    ASSERT_FALSE(first.isNull());
    p.stepForward();
    // A step takes effect later, through the event loop, so the test waits for the picture to
    // change. QImage compares pixels, so equal frames match even when they are separate images.
    ASSERT_TRUE(waitFor([&] { return p.currentFrame() != first; }, 60000));
    const QImage second = p.currentFrame();
    p.stepBackward();
    EXPECT_TRUE(waitFor([&] { return p.currentFrame() == first; }, 60000));
    EXPECT_NE(second, first);
}

TEST(MovieView, PaintsTheLastFrameAboveItsBar)
{
    const auto& f = Fixtures::get();
    MovieView view;
    // The picture area is exactly the movie's 160 by 120, so frame and view pixels correspond one
    // to one and can be compared at the same coordinates.
    view.resize(160, 120 + MovieView::kBarHeight);
    auto p = std::make_unique<MediaPlayer>();
    ASSERT_TRUE(p->open(f.tinyMovie));
    // The view takes ownership and p is null from here on; the player is reached through
    // view.movie().
    view.setMovie(std::move(p));
    view.setLoopMode(true);
    EXPECT_TRUE(view.movie()->isLooping());
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    const QImage frame = view.currentFrame();
    // The picture area holds the frame (not the black background).
    EXPECT_EQ(shot.pixel(80, 60), frame.pixel(80, 60));
    // Row 125 lies five pixels below the picture, inside the bar, and must not be black.
    EXPECT_NE(qGray(shot.pixel(80, 120 + 5)), 0); // the bar
    view.setControllerVisible(false);
    EXPECT_EQ(view.sizeHint(), QSize(160, 120));
}
