// Reducing a 2560 x 1440 grab with the default settings (backing, shadow,
// border) and encoding it as the timed save does (JPEG 90, progressive, and
// baseline for comparison): the pair should stay within a twentieth of the
// 1 s tick.
#include "NQDrawerSound/ImageReducer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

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
    r.setInputBitmapImageRep(screen());
    for (auto _ : state)
        benchmark::DoNotOptimize(r.outputBitmapImageRep());
}
BENCHMARK(BM_ReduceGrab)->Unit(benchmark::kMillisecond);

void BM_ReduceAndSaveGrab(benchmark::State& state)
{
    studio::ImageReducer r;
    r.setInputBitmapImageRep(screen());
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QImageWriter w(&out, "jpeg");
        w.setQuality(90);
        w.setProgressiveScanWrite(state.range(0) != 0);
        w.write(r.outputBitmapImageRep().convertToFormat(QImage::Format_RGB32));
        benchmark::DoNotOptimize(out.size());
    }
}
// Argument: progressive (the default of the grab window) or baseline JPEG.
BENCHMARK(BM_ReduceAndSaveGrab)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
