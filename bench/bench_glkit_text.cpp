// What the BS mix view pays per frame for its brain-switch texts (twenty
// string textures regenerated and uploaded; budget a tenth of a 1/30 s
// frame), and what loading a 640 x 480 JPEG into an image slot costs beside
// QImage's own decode of the same file (budget three times).
#include "studio/mediastate/MediaBrowserPaths.h"
#include "bench/support/OffscreenGL.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/glkit/StringTexture.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Textures only: a current context, no frame to draw into.
velm4bench::OffscreenGL& gl()
{
    // Created on the first call and never deleted, so one context serves the whole process and no
    // destructor runs at exit.
    static auto* g = new velm4bench::OffscreenGL("bench_glkit_text");
    return *g;
}

void BM_TwentySwitchTexts(benchmark::State& state)
{
    // The context has to be current before any texture is generated below.
    gl();
    const studio::TextAttributes attrib{QStringLiteral("Helvetica"), 10, false, QColor(Qt::white)};
    const QColor text = QColor::fromRgbF(1, 1, 1, 1), box = QColor::fromRgbF(0.5, 0.5, 0.5, 0.5),
                 border = QColor::fromRgbF(0.8, 0.8, 0.8, 0.8);
    std::vector<std::unique_ptr<studio::StringTexture>> texts;
    // The objects are made once, outside the timing: slots 0 to 9 take the longer BS texts, 10 to
    // 19 the shorter ones.
    for (int i = 0; i < 20; ++i)
        texts.push_back(std::make_unique<studio::StringTexture>(QString(), attrib, text, box, border));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The counts move with the frame, so each text differs from the one before; frame 41 gives
        // 1, 11 and 1.
        for (int s = 0; s < 10; ++s)
            texts[s]->setString(QString::asprintf("BS%d 1:(%d, %2.3f), 2:(%d, %2.3f), 3:(%d, %2.3f)", s,
                                                  frame % 40, 7.5, frame % 30, 10.25, frame % 20, 12.125),
                                attrib);
        for (int k = 0; k < 10; ++k)
            texts[10 + k]->setString(QString::asprintf("BS%d :(%2.1f, %2.1f, %2.1f, %2.1f)", k, 0.7,
                                                       10.0 + frame % 7, 8.0, 12.0),
                                     attrib);
        for (auto& s : texts)
            s->genTexture();
        // Waits for the queued uploads, so that they end inside the iteration that issued them.
        glFinish();
    }
    // Rate and invert together give seconds * 30 / iterations: 300 frames in 1 s make 0.1, exactly
    // the budget. Without UseRealTime the seconds are CPU time.
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwentySwitchTexts)->Unit(benchmark::kMillisecond);

const std::string& jpegPath()
{
    static QTemporaryDir* dir = new QTemporaryDir();
    // The initialiser runs once, so both JPEG benchmarks read the same file.
    static const std::string path = [] {
        QImage img(640, 480, QImage::Format_RGB32);
        QPainter p(&img);
        // 8 x 8 blocks of changing colour keep the picture from being flat; the one at (40, 8) is
        // (24, 40, 48).
        for (int y = 0; y < 480; y += 8)
            for (int x = 0; x < 640; x += 8)
                p.fillRect(x, y, 8, 8, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
        p.end();
        const QString file = dir->filePath(QStringLiteral("bench.jpg"));
        img.save(file, "JPEG", 90);
        return file.toStdString();
    }();
    return path;
}

void BM_QImageDecodeJpeg(benchmark::State& state)
{
    gl();
    const QString file = QString::fromStdString(jpegPath());
    for (auto _ : state) {
        // A new QImage each time, so reading the file is timed along with the decode.
        QImage img(file);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QImageDecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_LoadJpegIntoSlot(benchmark::State& state)
{
    gl();
    // Set before the loop, which keeps drawing and encoding the picture out of the timing.
    studio::outCHARM[0] = jpegPath();
    for (auto _ : state) {
        studio::shadow_appAX.InitAXMX(0);
        glFinish();
    }
    // Runs after the loop and is not timed.
    studio::textureInitXAX();
}
BENCHMARK(BM_LoadJpegIntoSlot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
