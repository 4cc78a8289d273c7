// Reducing a 2560 x 1440 grab with the default settings (backing, shadow,
// border) and saving it as the timed save does (JPEG 90, progressive, written
// atomically; baseline for comparison): the pair should stay within a
// twentieth of the 1 s tick. Each iteration is a new grab, and the decorated
// picture is asked for as often as the grab window does on a tick (its result
// view, its frame, the save). Qt's own JPEG writer is measured beside it.
#include "NQDrawerSound/ImageEncoders.h"
#include "NQDrawerSound/ImageReducer.h"
#include "bench/support/OwnFolder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// A desktop-like picture: a backdrop, windows with title bars, text and a
// gradient chart.
QImage screen()
{
    QImage img(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(58, 110, 165));
    for (int i = 0; i < 6; ++i) {
        const QRect win(120 + i * 360, 80 + i * 170, 900, 620);
        p.fillRect(win, QColor(236, 236, 236));
        p.fillRect(win.x(), win.y(), win.width(), 28, QColor(200, 200, 205));
        p.setPen(Qt::black);
        for (int line = 0; line < 24; ++line)
            p.drawText(win.x() + 16, win.y() + 52 + line * 22,
                       QStringLiteral("CH %1  alpha 10.5 Hz  beta 21.0 Hz  peak %2 uV").arg(line).arg(i * 7 + line));
        QLinearGradient g(win.topLeft(), win.bottomRight());
        g.setColorAt(0, Qt::darkGreen);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(win.x() + 520, win.y() + 60, 340, 300, g);
    }
    p.end();
    return img;
}

void BM_ReduceGrab(benchmark::State& state)
{
    studio::ImageReducer r;
    const QImage grab = screen();
    for (auto _ : state) {
        r.setInputBitmapImageRep(grab);
        benchmark::DoNotOptimize(r.outputBitmapImageRep());
    }
}
// The reducer and the encoder use a few threads: CPU time is the process's.
BENCHMARK(BM_ReduceGrab)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReduceAndSaveGrab(benchmark::State& state)
{
    studio::ImageReducer r;
    const QImage grab = screen();
    QTemporaryDir dir;
    for (auto _ : state) {
        r.setInputBitmapImageRep(grab);
        benchmark::DoNotOptimize(r.outputBitmapImageRep()); // the result view
        benchmark::DoNotOptimize(r.outputBitmapImageRep()); // the window's frame
        QByteArray data;
        QSaveFile file(dir.filePath(QStringLiteral("GrabOutput1.jpg")));
        const bool ok = studio::encodeJpeg(r.outputBitmapImageRep(), 90, state.range(0) != 0, data) &&
            file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
        if (!ok)
            state.SkipWithError("could not save");
        benchmark::DoNotOptimize(data.size());
    }
}
// Argument: progressive (the default of the grab window) or baseline JPEG.
BENCHMARK(BM_ReduceAndSaveGrab)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The reduced picture encoded alone, and through Qt's JPEG writer (which the
// grab window used before) for comparison.
QImage reducedScreen()
{
    studio::ImageReducer r;
    r.setInputBitmapImageRep(screen());
    return r.outputBitmapImageRep();
}

void BM_EncodeJpeg(benchmark::State& state)
{
    const QImage reduced = reducedScreen();
    for (auto _ : state) {
        QByteArray data;
        studio::encodeJpeg(reduced, 90, state.range(0) != 0, data);
        benchmark::DoNotOptimize(data.size());
    }
}
BENCHMARK(BM_EncodeJpeg)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QtJpegWriter(benchmark::State& state)
{
    const QImage reduced = reducedScreen();
    for (auto _ : state) {
        QImage flat(reduced.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, reduced);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QImageWriter w(&out, "jpeg");
        w.setQuality(90);
        w.setProgressiveScanWrite(state.range(0) != 0);
        w.write(flat);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_QtJpegWriter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
