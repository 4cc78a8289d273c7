// One frame of the 3D waterfall's default display (choice 1: CH1 and CH2,
// both sides, colour by power, pair preset 1) at 1280 x 800 on the software
// renderer, one row taken in per frame as in playback, ended by glFinish.
// The frame carries the decorations of the start-up toggles (frequency
// lines and labels, time labels and markers, time spheres, level labels),
// the peak marks and the peak lines in "Relative" mode, with a few typed
// markers in the record; draw mode 5 draws the decorations alone.
// Budget: 30 frames a second (fps / 30 >= 1.0) in draw modes 0..3: wireframe,
// hidden line, flat and smooth.
// --frame-png DIR writes DIR/frame-<mode>.png of each case's last frame
// (frame-all-decorations.png of the large one).
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "bench/support/OffscreenGL.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QOpenGLFramebufferObject>

#include <GL/freeglut_std.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr int kWidth = 1280, kHeight = 800;
std::string framePngDir;

// The waterfall's offscreen frame, read back for --frame-png.
struct Frame {
    Frame()
    {
        glViewport(0, 0, kWidth, kHeight);
        studio::NQ2DSpectrum::sharedNQ2DSpectrum().mainNewaveZ();
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    velm4bench::OffscreenGL gl{"bench_waterfall", QSize(kWidth, kHeight), velm4bench::OffscreenGL::Depth::Buffer};
    std::string renderer;
};

Frame& frame()
{
    static Frame* f = new Frame();
    return *f;
}

// Spectra of a 10 Hz sine on CH1 and 20 Hz on CH2 over noise, with their
// main peaks in the newest row of the peak table.
void putSpectra(std::mt19937& rng)
{
    std::uniform_real_distribution<double> noise(0.0, 1.5);
    auto& fft = studio::NQFFT::sharedNQFFT();
    for (int b = 0; b < 2; ++b) {
        const double peak = b == 0 ? 21.0 : 42.0;
        for (int i = 0; i < 128; ++i)
            fft.putcomplexDoubleToBuffer(b, i, noise(rng) + 12.0 * std::exp(-0.5 * (i - peak) * (i - peak)));
        std::lock_guard lock(studio::NQFFT::resultsMutex());
        studio::PeakfftPower[b][0][0] = {12.0f, b == 0 ? 10.0f : 20.0f, static_cast<int>(peak), 0, 6.0f};
        studio::PeakfftPower[b][0][1] = {3.0f, b == 0 ? 30.0f : 5.0f, b == 0 ? 63 : 10, 0, 1.5f};
    }
}

// The start-up toggles, the peak lines in "Relative" mode and a few typed
// keys (A, 5, +) within the marker window behind the current sample.
bool allDecorations = false;

void setDecorations()
{
    studio::NQ2DSpectrumGLView::initDisplay();
    if (allDecorations)
        for (auto& row : studio::displayMode2DX)
            for (int t = 0; t < 10; ++t)
                row[t] = 1;
    studio::myReshapeXnZ(kWidth, kHeight);
    studio::ShowHorizontalLine = 1;
    studio::setHorizontalLineModeX = 1;
    auto& port = studio::NQSerialPort::sharedNQSerialPort();
    port.initMalloc(4000);
    studio::ploop = 3000;
    for (const auto& [offset, key] : {std::pair{20, 1000}, std::pair{200, 87}, std::pair{400, 1024}})
        port.putIntToBuffer(0, 3000 - offset, key);
}

// Times frames of the default display in draw mode `mode`, after a full
// history (128 rows), one row taken in per frame.
void timeFrames(benchmark::State& state, int mode, int width, int height)
{
    auto& model = studio::NQ2DSpectrum::sharedNQ2DSpectrum();
    studio::setRecX = 0;
    studio::setPauseX = 0;
    studio::Draw2DBothside = 1;
    setDecorations();
    studio::myReshapeXnZ(width, height);
    std::mt19937 rng(7);
    for (int r = 0; r < studio::kWaterfallRows; ++r) {
        putSpectra(rng);
        model.getpositionZ(1, 0, 0, 0);
    }
    const auto drawFrame = [&] {
        putSpectra(rng);
        glClearColor(0.543744f, 0.652981f, 0.897959f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        model.displayUnnZ(0, 0, 1, 0, 90.0f, 44.5f, -2.0f, -3.0f, 123.75f, 0, mode, 0, 0, 1.0f, 1.0f, 0, 0);
        glFinish();
    };
    // Untimed: the software renderer compiles the code of each new state
    // (and a mode's program) on its first draw, which would swamp a short run.
    for (int warm = 0; warm < 2; ++warm)
        drawFrame();
    for (auto _ : state)
        drawFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WaterfallFrame(benchmark::State& state)
{
    Frame& f = frame();
    const int mode = static_cast<int>(state.range(0));
    timeFrames(state, mode, kWidth, kHeight);
    if (!framePngDir.empty())
        f.gl.fbo->toImage().save(QString::fromStdString(framePngDir + "/frame-" + std::to_string(mode) + ".png"));
}
BENCHMARK(BM_WaterfallFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame, smooth, at 1600 x 1200 with every decoration of both
// surfaces on (toggles 0..9: more texts over more of the window, whose
// ground under them is read each frame).
void BM_WaterfallFrameAllDecorations(benchmark::State& state)
{
    Frame& f = frame();
    constexpr int w = 1600, h = 1200;
    static QOpenGLFramebufferObject* large = [] {
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        return new QOpenGLFramebufferObject(QSize(w, h), ff);
    }();
    large->bind();
    glViewport(0, 0, w, h);
    int was[12][12];
    std::memcpy(was, studio::displayMode2DX, sizeof was);
    // setDecorations (in timeFrames) sets the start-up toggles; every one on
    // after it.
    allDecorations = true;
    timeFrames(state, 3, w, h);
    allDecorations = false;
    if (!framePngDir.empty())
        large->toImage().save(QString::fromStdString(framePngDir + "/frame-all-decorations.png"));
    std::memcpy(studio::displayMode2DX, was, sizeof was);
    f.gl.fbo->bind();
    glViewport(0, 0, kWidth, kHeight);
    studio::myReshapeXnZ(kWidth, kHeight);
}
BENCHMARK(BM_WaterfallFrameAllDecorations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bitmap text of one surface's time labels and typed markers (flat
// element 13: 513 marker look-ups, 17 clock labels), the costly part of the
// decorations.
void BM_WaterfallTimeMarks(benchmark::State& state)
{
    frame();
    setDecorations();
    auto& model = studio::NQ2DSpectrum::sharedNQ2DSpectrum();
    for (auto _ : state) {
        model.drawSQflatZ(13, 0, 0, 0, 0, 21, 1, 1, 0, 0, 0);
        glFinish();
    }
}
BENCHMARK(BM_WaterfallTimeMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--frame-png") == 0 && i + 1 < argc) {
            framePngDir = argv[i + 1];
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    frame();
    velm4bench::initGlut("bench_waterfall");
    benchmark::AddCustomContext("GL_RENDERER", frame().renderer);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
