// The Brain Note window at each limit (40000 boxes, 65536 one-character
// texts, 160 MB of pictures), opened from a file as the program opens it and
// left to its own event loop for ten seconds: alone, with everything
// selected by the Select All key, and (boxes and texts) after a paste of
// 32768 by the keys, whose graphics stay selected. Each run reports its time,
// its peak memory ("peak_MB"), its processor time ("cpu_s"), how often the
// canvas painted, how long a key sent halfway through waited in the queue
// ("key_wait_ms") and how long a nudge by the arrow key took with its repaint
// ("nudge_ms"). BM_Nudge times nudges of everything selected at each limit
// through the canvas's own key handling, each with the repaint it asks for
// ("key_ms": the key's handling alone; "repaint_ms": the repaint alone; the
// first nudge, 100 ms after Select All, and the later ones, each with its
// repaint: "first_ms", "later_ms"), and the repaint when the knobs come back
// ("knobs_back_ms"). BM_NudgesAndUndos presses the keys of 300 nudges and 250
// undos and redos at the rate of a held key, with the memory they cost.
#include "bench/support/PeakMemory.h"
#include "bench/support/WindowRun.h"
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/DocumentController.h"
#include "bench/support/OwnFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <fstream>
#include <string>

using namespace studio;
using velm4bench::peakMegabytes;
using velm4bench::resetPeakMemory;

namespace {

enum Kind { Boxes = 0, Texts = 1, Pictures = 2 };
enum Mode { Alone = 0, SelectAll = 1, Pasted = 2 };

std::string picture(int side, int i)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 36 % 360, 200, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{Class = Image; Bounds = \"{{" + std::to_string(i % 4 * 40) + ", " + std::to_string(i / 4 * 40) +
           "}, {" + std::to_string(side / 8) + ", " + std::to_string(side / 8) + "}}\"; Image = <" +
           png.toHex().toStdString() + ">;},";
}

// A note of `count` graphics as its file holds them.
QByteArray noteText(Kind kind, int count)
{
    std::string s = "{VELM4 = 493; VELM4graphicsList = (";
    for (int i = 0; i < count; ++i) {
        const std::string at = "\"{{" + std::to_string(20 + i % 50 * 10) + ", " + std::to_string(20 + i / 50 % 70 * 10);
        if (kind == Boxes)
            s += "{Class = Rectangle; Bounds = " + at + "}, {6, 6}}\"; DrawsFill = YES; FillColor = \"1 0 0 1\"; "
                 "DrawsStroke = YES; StrokeColor = \"0 0 0 1\"; StrokeLineWidth = 1;},";
        else if (kind == Texts)
            s += "{Class = TextArea; Bounds = " + at + "}, {10, 15}}\"; DrawsFill = NO; DrawsStroke = NO; "
                 "Text = {String = W; Runs = ({Location = 0; Length = 1; Font = Sans; Size = 12; Bold = NO; "
                 "Italic = NO; Color = \"0 0 0 1\";});};},";
        else
            s += picture(2048, i);
    }
    s += ");}";
    return QByteArray::fromStdString(s);
}

using velm4bench::PaintCounter;
using velm4bench::runEventLoop;

// When a key posted by the run reaches the canvas.
struct KeyWait : QObject {
    velm4bench::InputWaits waits;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Shift)
            waits.reached();
        return false;
    }
};

void key(QWidget* w, QKeySequence::StandardKey k)
{
    const QKeyCombination c = QKeySequence(k)[0];
    QKeyEvent press(QEvent::KeyPress, c.key(), c.keyboardModifiers());
    QApplication::sendEvent(w, &press);
}

// The note's file in dir, as the window opens it.
QString writeNote(const QTemporaryDir& dir, Kind kind, int count)
{
    const QString path = dir.filePath(QStringLiteral("limit.brainnote"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(noteText(kind, count));
    return path;
}

// The note opened in its window, as a user opens it; null when it did not open.
VELM4GraphicView* openCanvas(const QString& path, void*& doc, benchmark::State& state)
{
    auto& docs = brainNoteDocuments();
    doc = docs.openDocumentWithContentsOfFile(path);
    if (!doc) {
        state.SkipWithError("the note did not open");
        return nullptr;
    }
    return VELM4DrawWindowController::canvasOfWindow(docs.type().window(doc));
}

// The graphics of a kind a note holds at its limit.
int limit(Kind kind)
{
    switch (kind) {
    case Boxes: return 40000;
    case Texts: return 65536;
    default: return int(kMaxPictureBytes / (qint64(2048) * 2048 * 4));
    }
}

void BM_Window(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const Mode mode = Mode(state.range(1));
    const int count = mode == Pasted ? 32768 : limit(kind);
    QTemporaryDir dir;
    const QString path = writeNote(dir, kind, count);
    for (auto _ : state) {
        resetPeakMemory();
        const std::clock_t cpu = std::clock();
        auto& docs = brainNoteDocuments();
        void* doc = nullptr;
        VELM4GraphicView* canvas = openCanvas(path, doc, state);
        if (!canvas)
            return;
        PaintCounter paints;
        KeyWait wait;
        canvas->installEventFilter(&paints);
        canvas->installEventFilter(&wait);
        QApplication::processEvents();
        if (mode == SelectAll) {
            key(canvas, QKeySequence::SelectAll);
        } else if (mode == Pasted) {
            key(canvas, QKeySequence::SelectAll);
            key(canvas, QKeySequence::Copy);
            runEventLoop(10); // a click's worth between the keys
            key(canvas, QKeySequence::Paste);
        }
        QTimer::singleShot(5000, canvas, [&] {
            wait.waits.posted();
            QApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
        });
        // A nudge of what is selected, by the arrow key, and the repaint it asks for.
        double nudgeMs = -1;
        QTimer::singleShot(7000, canvas, [&] {
            QElapsedTimer t;
            t.start();
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(canvas, &right);
            canvas->repaint();
            nudgeMs = double(t.nsecsElapsed()) / 1e6;
        });
        runEventLoop(10000);
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes();
        state.counters["cpu_s"] = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        state.counters["paints"] = paints.paints;
        state.counters["key_wait_ms"] = wait.waits.worstMs();
        state.counters["nudge_ms"] = nudgeMs;
        state.counters["graphics"] = double(static_cast<VELM4DrawDocument*>(doc)->graphics().size());
        state.counters["selected"] = double(canvas->selectedGraphics().size());
        canvas->removeEventFilter(&paints);
        canvas->removeEventFilter(&wait);
        static_cast<VELM4DrawDocument*>(doc)->updateChangeCount(VELM4DrawDocument::ChangeCleared);
        docs.type().close(doc);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QApplication::clipboard()->clear();
        releaseFreedMemory();
        state.ResumeTiming();
    }
    static const char* const kinds[] = {"boxes", "one-character texts", "pictures of 16 MB"};
    state.counters["graphics_opened"] = count;
    static const char* const modes[] = {"alone", "everything selected", "after a paste of 32768"};
    state.SetLabel(std::string(kinds[kind]) + ", " + modes[mode]);
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int kind : {Boxes, Texts, Pictures})
        for (int mode : {Alone, SelectAll, Pasted})
            if (kind != Pictures || mode != Pasted)
                b->Args({kind, mode});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Window)->Apply(cases);

// Paints of the canvas, and when the last one ended.
struct PaintsDone : QObject {
    QWidget* canvas = nullptr;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == canvas && e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    // Processes events until a paint after `before` has been handled.
    bool waitPast(int before)
    {
        QElapsedTimer t;
        t.start();
        while (paints == before && t.elapsed() < 10000)
            QApplication::processEvents();
        if (paints == before)
            return false;
        QApplication::processEvents(); // the paint's own remainder
        return true;
    }
};

void BM_Nudge(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int count = limit(kind);
    QTemporaryDir dir;
    const QString path = writeNote(dir, kind, count);
    auto& docs = brainNoteDocuments();
    void* doc = nullptr;
    VELM4GraphicView* canvas = openCanvas(path, doc, state);
    if (!canvas)
        return;
    PaintsDone done;
    done.canvas = canvas;
    canvas->installEventFilter(&done);
    QApplication::processEvents();
    key(canvas, QKeySequence::SelectAll);
    runEventLoop(100);
    double knobsMs = 0, keyMs = 0, repaintMs = 0, firstMs = 0;
    int nudges = 0;
    bool painted = true;
    for (auto _ : state) {
        // Each nudge starts with the knobs shown, as a first key press finds them.
        const int before = done.paints;
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QElapsedTimer k;
        k.start();
        QApplication::sendEvent(canvas, &right);
        keyMs += double(k.nsecsElapsed()) / 1e6;
        QElapsedTimer r;
        r.start();
        painted = done.waitPast(before) && painted;
        repaintMs += double(r.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (nudges == 0)
            firstMs = keyMs + repaintMs;
        ++nudges;
        while (canvas->knobsHidden())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QElapsedTimer t;
        t.start();
        const int hidden = done.paints;
        painted = done.waitPast(hidden) && painted;
        knobsMs += double(t.nsecsElapsed()) / 1e6;
        runEventLoop(20); // the undo group closes
        state.ResumeTiming();
    }
    if (!painted)
        state.SkipWithError("a nudge asked for no repaint");
    state.counters["key_ms"] = nudges ? keyMs / nudges : 0;
    state.counters["repaint_ms"] = nudges ? repaintMs / nudges : 0;
    state.counters["knobs_back_ms"] = nudges ? knobsMs / nudges : 0;
    state.counters["first_ms"] = firstMs;
    state.counters["later_ms"] = nudges > 1 ? (keyMs + repaintMs - firstMs) / (nudges - 1) : 0;
    state.counters["graphics"] = double(static_cast<VELM4DrawDocument*>(doc)->graphics().size());
    state.counters["selected"] = double(canvas->selectedGraphics().size());
    canvas->removeEventFilter(&done);
    static_cast<VELM4DrawDocument*>(doc)->updateChangeCount(VELM4DrawDocument::ChangeCleared);
    docs.type().close(doc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    releaseFreedMemory();
    static const char* const kinds[] = {"40000 boxes", "65536 one-character texts", "pictures of 16 MB to 160 MB"};
    state.SetLabel(std::string(kinds[kind]) + ", everything selected");
}

BENCHMARK(BM_Nudge)->Arg(Boxes)->Arg(Texts)->Arg(Pictures)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// When each key posted to the canvas shows: a key counts as shown at the
// end of the first repaint after its handling.
struct KeyToScreen : QObject {
    QWidget* canvas = nullptr;
    QElapsedTimer clock;
    std::deque<double> posted, handled; // post times, in ms of clock
    std::vector<double> latencies;
    double lastShownMs = 0;
    int keys = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != canvas)
            return false;
        if (e->type() == QEvent::KeyPress && !posted.empty()) {
            handled.push_back(posted.front());
            posted.pop_front();
        } else if (e->type() == QEvent::Paint && !handled.empty()) {
            // The repaint runs here, so that its end is known.
            static_cast<QObject*>(canvas)->event(e);
            lastShownMs = double(clock.nsecsElapsed()) / 1e6;
            for (double at : handled)
                latencies.push_back(lastShownMs - at);
            handled.clear();
            return true;
        }
        return false;
    }
    void post(Qt::Key k, Qt::KeyboardModifiers mods)
    {
        posted.push_back(double(clock.nsecsElapsed()) / 1e6);
        ++keys;
        QApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, k, mods));
    }
};

// 300 nudges of everything selected at each limit, then 250 undos, keys
// posted every 33 ms (a held key's repeat) as a user presses them, then 250
// redos. Reports the peak memory of the whole run ("peak_MB"), what the undo
// history holds after the nudges and after the undos ("undo_MB_nudged",
// "undo_MB_undone", by its own count), how long each key took to show (the
// end of the repaint after it) for the nudges, undos and redos (mean and
// worst: "nudge_shown_ms", "undo_shown_ms", "redo_shown_ms", "..._worst_ms"),
// and how late the last undo showed after its key ("undo_lag_ms").
void BM_NudgesAndUndos(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int count = limit(kind);
    QTemporaryDir dir;
    const QString path = writeNote(dir, kind, count);
    for (auto _ : state) {
        resetPeakMemory();
        auto& docs = brainNoteDocuments();
        void* doc = nullptr;
        VELM4GraphicView* canvas = openCanvas(path, doc, state);
        if (!canvas)
            return;
        auto& undo = static_cast<VELM4DrawDocument*>(doc)->undoManager();
        QApplication::processEvents();
        key(canvas, QKeySequence::SelectAll);
        runEventLoop(600); // the picture without knobs is kept meanwhile
        KeyToScreen keys;
        keys.canvas = canvas;
        keys.clock.start();
        canvas->installEventFilter(&keys);
        // The keys of one kind at the repeat rate; the run waits for the last to show.
        const auto press = [&](int times, Qt::Key k, Qt::KeyboardModifiers mods) {
            keys.latencies.clear();
            const double start = double(keys.clock.nsecsElapsed()) / 1e6;
            int sent = 0;
            QTimer repeat;
            repeat.setTimerType(Qt::PreciseTimer);
            QObject::connect(&repeat, &QTimer::timeout, [&] {
                if (sent < times) {
                    keys.post(k, mods);
                    ++sent;
                }
            });
            repeat.start(33);
            QElapsedTimer limit;
            limit.start();
            while ((sent < times || int(keys.latencies.size()) < times) && limit.elapsed() < 300000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            repeat.stop();
            const double due = start + 33.0 * times;
            return keys.lastShownMs - due;
        };
        const auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v)
                sum += x;
            return v.empty() ? 0 : sum / double(v.size());
        };
        const auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
        press(300, Qt::Key_Right, Qt::NoModifier);
        state.counters["nudge_shown_ms"] = mean(keys.latencies);
        state.counters["nudge_shown_worst_ms"] = worst(keys.latencies);
        runEventLoop(50);
        state.counters["undo_MB_nudged"] = double(undo.bytesHeld()) / (1024.0 * 1024.0);
        const double lag = press(250, Qt::Key_Z, Qt::ControlModifier);
        state.counters["undo_shown_ms"] = mean(keys.latencies);
        state.counters["undo_shown_worst_ms"] = worst(keys.latencies);
        state.counters["undo_lag_ms"] = lag;
        runEventLoop(50);
        state.counters["undo_MB_undone"] = double(undo.bytesHeld()) / (1024.0 * 1024.0);
        press(250, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        state.counters["redo_shown_ms"] = mean(keys.latencies);
        state.counters["redo_shown_worst_ms"] = worst(keys.latencies);
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes();
        state.counters["graphics"] = double(static_cast<VELM4DrawDocument*>(doc)->graphics().size());
        canvas->removeEventFilter(&keys);
        static_cast<VELM4DrawDocument*>(doc)->updateChangeCount(VELM4DrawDocument::ChangeCleared);
        docs.type().close(doc);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        releaseFreedMemory();
        state.ResumeTiming();
    }
    static const char* const kinds[] = {"40000 boxes", "65536 one-character texts"};
    state.SetLabel(std::string(kinds[kind]) + ", everything selected");
}

BENCHMARK(BM_NudgesAndUndos)->Arg(Boxes)->Arg(Texts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wireBrainNoteWindows();
    platform::appkit::setAlertRecordMode(true); // what a run leaves out is told, not waited for
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
