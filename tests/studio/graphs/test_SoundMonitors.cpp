// The audio monitors: the spectrum of the sound input, the four windows fed
// by a GStreamer test tone, and the menu item that opens the waterfall.
#include "platform/media/AudioInput.h"
#include "platform/media/MediaPlayer.h"
#include "studio/graphs/SoundMonitors.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>

#include <cmath>

using studio::SoundMonitorKind;
using studio::SoundMonitorWindow;

namespace {

// Checks the sound analysis on computed sine waves first, then through whole monitor windows fed
// by GStreamer pipelines. A window takes a pipeline description, its input collects samples, and
// refresh() turns them into the wave, the spectrum and the status text that the tests read. The
// tone pipeline stops after a fixed number of buffers, so a test waits for its end and refreshes
// once before looking. The menu test wires the window openers before calling the controller, and
// gives the source through an environment variable.
std::vector<float> sine(double hz, double amplitude, int n, int rate = 44100)
{
    std::vector<float> s(n);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * hz * i / rate + 0.3));
    return s;
}

} // namespace

TEST(SoundSpectrum, PeakAndLevelOfTones)
{
    // The level is that of the sine's RMS value, 20 * log10(amplitude / sqrt(2)): 0.5 gives -6.02
    // - 3.01 = -9.03 dB.
    struct Case {
        double hz, amplitude, levelDb;
    } const cases[] = {{440.0, 0.5, -9.03}, {50.0, 1.0, -3.01}, {1000.0, 0.1, -23.01}, {12345.0, 0.25, -15.05}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hz);
        const studio::SoundSpectrum s = studio::analyseSound(sine(k.hz, k.amplitude, 3 * studio::kSoundFFTPoints), 44100);
        EXPECT_NEAR(s.peakHz, k.hz, 0.5);
        EXPECT_NEAR(s.levelDb, k.levelDb, 0.05);
        ASSERT_EQ(s.magnitude.size(), std::size_t(studio::kSoundFFTPoints / 2));
        // A tone seldom falls exactly on a bin, and the nearest one then reads a little off, hence
        // the 20 % margin.
        EXPECT_NEAR(s.magnitude[static_cast<int>(std::lround(k.hz / s.binHz))], k.amplitude, k.amplitude * 0.2);
    }
    // Too few samples for a spectrum: the level only.
    const studio::SoundSpectrum shortOne = studio::analyseSound(sine(440.0, 1.0, 1000), 44100);
    EXPECT_TRUE(shortOne.magnitude.empty());
    EXPECT_EQ(shortOne.peakHz, 0.0);
    // 1000 samples hold 9.98 periods of 440 Hz, so the level is close to the -3.01 dB of whole
    // periods but not equal to it.
    EXPECT_NEAR(shortOne.levelDb, -3.0, 0.1);
    EXPECT_TRUE(studio::analyseSound({}, 44100).magnitude.empty());
}

TEST(SoundMonitors, FedA440HzToneEveryMonitorShowsItsPeakAt440Hz)
{
    // Chosen before the first window exists, so that all four run with it.
    platform::media::setAudioOutput(platform::media::AudioOutput::Fake);
    for (SoundMonitorKind kind : {SoundMonitorKind::PlayThrough, SoundMonitorKind::RawWave, SoundMonitorKind::BarGraph,
                                  SoundMonitorKind::Waterfall}) {
        SCOPED_TRACE(studio::soundMonitorNib(kind));
        QPointer<SoundMonitorWindow> w =
            new SoundMonitorWindow(kind, "audiotestsrc freq=440 volume=0.5 num-buffers=24 samplesperbuffer=1024");
        w->show();
        // num-buffers makes the stream finite; without it there would be no end to wait for.
        ASSERT_TRUE(w->input().waitForEnd(20000)) << w->input().error();
        // Refreshing by hand after the end makes the values independent of when the window last
        // updated itself.
        w->refresh();
        EXPECT_NEAR(w->spectrum().peakHz, 440.0, 0.5);
        EXPECT_TRUE(w->statusText().contains(QStringLiteral("Peak 440 Hz"))) << w->statusText().toStdString();
        EXPECT_EQ(w->wave().size(), 1024u);
        if (kind == SoundMonitorKind::BarGraph) {
            // The tallest bar stands over 440 Hz on the log axis (20 Hz .. 20 kHz, 48 bars).
            const QImage image = w->findChild<QWidget*>(QStringLiteral("soundView"))->grab().toImage();
            int tallestX = -1, tallestTop = image.height();
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < tallestTop; ++y) {
                    // Only pixels above the best top so far are scanned, so tallestX ends as the
                    // left edge of the tallest bar; later columns of equal height do not replace
                    // it.
                    const QColor c = image.pixelColor(x, y);
                    if (c.saturation() > 200 && c.value() > 60 && c != QColor(0, 90, 0)) { // not the grid
                        tallestTop = y;
                        tallestX = x;
                        break;
                    }
                }
            // The axis spans a factor of 20000 / 20 = 1000, so 440 Hz falls at ln 22 / ln 1000 *
            // 48 = 21.5 bars from the left.
            const double bar = std::log(440.0 / 20.0) / std::log(1000.0) * 48.0;
            EXPECT_NEAR(tallestX * 48.0 / image.width(), bar, 1.0);
        }
        w->close(); // deleted on close, which stops the input
        EXPECT_TRUE(w.isNull() || !w->isVisible());
    }
}

TEST(SoundMonitors, ASourceThatCannotBeUsedIsSaidInTheWindow)
{
    SoundMonitorWindow w(SoundMonitorKind::RawWave, "nosuchsoundsrc");
    w.refresh();
    EXPECT_FALSE(w.input().error().empty());
    // The failed source shows up as text in the window; the refresh neither throws nor invents a
    // spectrum.
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("cannot be used"))) << w.statusText().toStdString();
    EXPECT_TRUE(w.spectrum().magnitude.empty());
}

TEST(SoundMonitors, SoundWaterfallItemOpensTheSoundWaterfallAloneEachTime)
{
    // A live source without a buffer limit keeps running while the windows are open.
    qputenv("VELM4_AUDIO_SOURCE", "audiotestsrc freq=440 is-live=true");
    studio::wireWaterfallWindow();
    studio::wireSoundMonitors();
    studio::NQAppController c;
    c.loadWindowNibHook = nullptr;
    // The windows of a kind, whatever number their titles carry.
    auto shown = [](const char* nib) {
        // Counted by object name, which stays the same when titles are numbered.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->objectName() == QLatin1String(nib);
        return n;
    };
    testing::internal::CaptureStdout();
    c.startAudioSpectrumMonitor(); // the first call passes through the 3D waterfall
    EXPECT_EQ(studio::firsttimeOpenSoundWaterfall.load(), 0); // both windows loaded
    EXPECT_EQ(shown("NQ2DSpectrumSound"), 1);
    // The 3D window that the first call passes through must not stay visible.
    EXPECT_TRUE(velmtest::shownWindows(QStringLiteral("Waterfall Window")).empty());
    c.startAudioSpectrumMonitor();
    testing::internal::GetCapturedStdout();
    // A second call opens another window instead of raising the first.
    EXPECT_EQ(shown("NQ2DSpectrumSound"), 2);
    EXPECT_TRUE(velmtest::shownWindows(QStringLiteral("Waterfall Window")).empty());
    // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("NQ2DSpectrumSound"))
            w->close();
    // Removed again because the environment is shared by all tests of the process.
    qunsetenv("VELM4_AUDIO_SOURCE");
}
