// Each open graph window redraws on a 10 ms tick: a redraw should take well
// under a quarter of it. The compact graphs' history should stay a small
// fraction of the fixed 10 x 300 x 32768 doubles it once took.
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

using namespace studio;

void fillSpectra()
{
    fftp = 8192;
    for (int b : {0, 1, 3, 4})
        for (int i = 0; i < 4096; ++i)
            NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(b, i, 2.0 + std::sin(i * 0.01 * (b + 1)));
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

} // namespace

int main(int argc, char** argv)
{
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
