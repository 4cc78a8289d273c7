// Each open graph window redraws on a 10 ms tick: a redraw should take well
// under a quarter of it. The compact graphs' history should stay a small
// fraction of the fixed 10 x 300 x 32768 doubles it once took.
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "platform/appkit/Nib.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/graphs/NQRoundController.h"
#include "studio/graphs/NQRoundCustomView.h"
#include "studio/shell/SetDisplay.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "bench/support/OwnFolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

using namespace studio;

// An EEG-like spectrum at 120 samples/s: a falling background with a
// 10 Hz and a 20 Hz peak and some ripple.
void fillSpectra()
{
    fftp = 8192;
    for (int b : {0, 1, 3, 4})
        for (int i = 0; i < 4096; ++i) {
            const double f = i * 120.0 / 8192;
            const double p = 0.5 / (1.0 + f) + 6.0 * std::exp(-(f - 10) * (f - 10)) +
                             3.0 * std::exp(-(f - 20) * (f - 20)) + 0.05 * (1 + std::sin(i * 0.37 * (b + 1)));
            NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(b, i, p);
        }
}

// Full-view redraws of a view in display mode 8 (all channels), as the
// widget paints them (y up).
template <class View>
void redrawAllChannels(benchmark::State& state, View& view)
{
    view.resize(1280, 600);
    view.setDemoNumber(8);
    QImage img(1280, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        p.translate(0, 600);
        p.scale(1, -1);
        view.drawRect(&p, QRectF(0, 0, 1280, 600));
    }
    state.counters["budget_ms"] = 2.5;
}

void BM_BarRedrawAllChannels(benchmark::State& state)
{
    fillSpectra();
    NQ2DBarGraphView view;
    redrawAllChannels(state, view);
}
BENCHMARK(BM_BarRedrawAllChannels)->Unit(benchmark::kMillisecond);

void BM_RawRedrawAllChannels(benchmark::State& state)
{
    fftp = 8192;
    NQRawwaveGraphView view;
    redrawAllChannels(state, view);
}
BENCHMARK(BM_RawRedrawAllChannels)->Unit(benchmark::kMillisecond);

void BM_CompactHistoryBytes(benchmark::State& state)
{
    fillSpectra();
    SampleSpeed = 120;
    auto& view = NQ2DBarGraphView::sharedNQ2DBarGraphView();
    QImage img(1100, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        for (int ch = 1; ch <= 10; ++ch)
            view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, ch);
    }
    state.counters["history_bytes"] = static_cast<double>(NQ2DBarGraphView::compactHistoryBytes());
    state.counters["limit_bytes"] = 10.0 * 300 * 32768 * sizeof(double) / 20;
}
BENCHMARK(BM_CompactHistoryBytes)->Unit(benchmark::kMillisecond);

// One 10 ms tick of each open window's controller plus a full-view redraw of
// both windows as they open (CH1/CH2 pair, starting gain): together inside
// half a tick.
void BM_WindowsTickAndRedraw(benchmark::State& state)
{
    fillSpectra();
    registerGraphNibClasses();
    struct Open {
        GraphWindowController* controller;
        QWidget* view;
    };
    std::vector<Open> windows;
    for (auto [nib, name, view] : {std::tuple{"NQ2DBarGraph", "NQ2DBarGraphController", "bQ2DBarGraphView"},
                                   std::tuple{"NQRawwaveGraph", "NQRawwaveGraphController", "bQRawwaveGraphView"}}) {
        QWidget* w = platform::appkit::loadNibNamed(nib, nullptr);
        auto* c = w ? dynamic_cast<GraphWindowController*>(w->findChild<QObject*>(name)) : nullptr;
        if (!c) {
            state.SkipWithError("nib did not load");
            return;
        }
        w->resize(1280, 600);
        c->windowDidResize(w);
        c->selectX2(1); // full view
        // The windows as they open: the left/right pair of CH1 and CH2.
        windows.push_back({c, w->findChild<QWidget*>(view)});
    }
    QImage img(1280, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const Open& o : windows) {
            o.controller->timerUpdate();
            o.view->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        }
    }
    state.counters["budget_ms"] = 5.0;
    for (const Open& o : windows)
        o.controller->graphWindow()->close();
}
BENCHMARK(BM_WindowsTickAndRedraw)->Unit(benchmark::kMillisecond);

// One frame of the round overlay (picture, refill, left/right pair) at 8192
// points on its 600 x 600 see-through window: within a quarter of 1/30 s.
void BM_RoundOverlayFrame(benchmark::State& state)
{
    fftp = 8192;
    registerRoundOverlayNibClasses();
    WindowMode = 2;
    QWidget* w = platform::appkit::loadNibNamed("NQRoundWindow", nullptr);
    auto* view = w ? dynamic_cast<NQRoundCustomView*>(w->findChild<QWidget*>("view")) : nullptr;
    if (!view) {
        state.SkipWithError("nib did not load");
        return;
    }
    QImage img(600, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        view->drawRect(&p);
    }
    state.counters["budget_ms"] = 1000.0 / 30 / 4;
    w->close();
}
BENCHMARK(BM_RoundOverlayFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The sample store as the running program has it.
    auto& store = studio::NQSerialPort::sharedNQSerialPort();
    store.initMalloc(studio::maxploop.load());
    // Two rhythms and some noise on every channel: about +-50 display units.
    unsigned noise = 1;
    for (int b = 1; b <= 4; ++b)
        for (long i = 0; i < 20000; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double v = 120 * std::sin(i * 0.52) + 80 * std::sin(i * 1.05 * b) + (static_cast<int>(noise >> 24) - 128) / 4.0;
            store.putIntToBuffer(b, i, static_cast<int32_t>(v));
        }
    studio::ploop = 20000;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
