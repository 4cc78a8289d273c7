/*
 * Shows live sound input in one of four forms: level meter, raw wave, bar graph or waterfall. A
 * timer in the window calls refresh, which polls the input, analyses the newest samples into
 * spectrum_ and wave_, adds a waterfall row where that is the kind, and asks the view to repaint.
 * The nested View keeps just the waterfall image and the peak hold; the rest it reads from the
 * window while painting. An input error replaces the graph with its message. wireSoundMonitors
 * registers an opener for each kind under its nib name.
 */
#include "studio/graphs/SoundMonitors.h"

#include "engine/FFTCore.h"
#include "platform/media/AudioInput.h"
#include "studio/graphs/GraphStrokes.h"
#include "studio/graphs/GraphView.h"
#include "studio/shell/WindowOpeners.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace studio {

namespace {

using platform::media::AudioInput;

constexpr int kWavePoints = 1024;  // about 23 ms on screen
constexpr int kBars = 48;          // third-octave-like bands
constexpr double kLowHz = 20.0, kHighHz = 20000.0;
constexpr double kFloorDb = -100.0;
constexpr int kWaterfallRows = 240;

// A magnitude of 1 is 0 dB and 0.1 is -20 dB. Zero and NaN both fail the test and give the floor.
double toDb(double magnitude) { return magnitude > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(magnitude)) : kFloorDb; }

// 0 (quiet, blue) .. 1 (loud, red).
QColor heat(double t)
{
    // Levels above 0 dB give t over 1, and the clamp keeps hue and brightness in the range
    // fromHsvF accepts.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromHsvF(static_cast<float>(0.66 * (1.0 - t)), 1.0f, static_cast<float>(0.25 + 0.75 * t));
}

// Frequency of position t (0..1) on the log axis.
double logHz(double t) { return kLowHz * std::pow(kHighHz / kLowHz, t); }

// Loudest bin between two frequencies, dB.
double bandDb(const SoundSpectrum& s, double lowHz, double highHz)
{
    if (s.magnitude.empty() || s.binHz <= 0.0)
        return kFloorDb;
    const int n = static_cast<int>(s.magnitude.size());
    // Rounding outwards gives even a band narrower than a bin something to read: with bins 10 Hz
    // apart, 20 to 23 Hz takes bins 2 and 3. Neighbouring low bands may therefore share bins. Bin
    // 0 is skipped, and frequencies past the end use the last bin.
    const int a = std::clamp(static_cast<int>(std::floor(lowHz / s.binHz)), 1, n - 1);
    const int b = std::clamp(static_cast<int>(std::ceil(highHz / s.binHz)), a, n - 1);
    double m = 0.0;
    for (int i = a; i <= b; ++i)
        m = std::max(m, s.magnitude[i]);
    return toDb(m);
}

} // namespace

// Gives the level for any non-empty input, but the spectrum and peak only from kSoundFFTPoints
// samples on; with fewer, magnitude stays empty, which callers test for.
SoundSpectrum analyseSound(const std::vector<float>& samples, int sampleRate)
{
    SoundSpectrum s;
    if (samples.empty())
        return s;
    double sum = 0.0;
    for (float v : samples)
        sum += static_cast<double>(v) * v;
    // Ten times the log of the mean square is the RMS level: a full-scale sine has a mean square
    // of 0.5, about -3 dB. The added 1e-12 keeps the log finite and puts silence at -120 dB.
    s.levelDb = std::max(-120.0, 10.0 * std::log10(sum / samples.size() + 1e-12));
    if (samples.size() < static_cast<std::size_t>(kSoundFFTPoints))
        return s;
    std::vector<double> data(kSoundFFTPoints);
    // Uses the newest samples when there are more than the transform takes. The Hann window fades
    // both ends to zero, which limits the leakage of a tone into distant bins.
    const std::size_t first = samples.size() - kSoundFFTPoints;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kSoundFFTPoints; ++i)
        data[i] = samples[first + i] * (0.5 - 0.5 * std::cos(2.0 * pi * i / (kSoundFFTPoints - 1)));
    engine::RealFFT(data.data(), kSoundFFTPoints / 2, 0);
    const int bins = kSoundFFTPoints / 2;
    s.magnitude.resize(bins);
    for (int k = 0; k < bins; ++k)
        s.magnitude[k] = data[2 * k] * 4.0; // a sine of amplitude A: A / 2 per side, halved by Hann
    s.magnitude[0] = 0.0; // entry 0 packs DC with the Nyquist bin
    s.binHz = static_cast<double>(sampleRate) / kSoundFFTPoints;
    int peak = 1;
    // Stops one short of the last bin, so the top bin has a neighbour on its right for the
    // parabola.
    for (int k = 2; k < bins - 1; ++k)
        if (s.magnitude[k] > s.magnitude[peak])
            peak = k;
    // Parabola through the log magnitudes around the top bin.
    double offset = 0.0;
    // Bin 1 gets no correction, since its left neighbour was set to zero just above.
    if (peak > 1 && peak < bins - 1 && s.magnitude[peak] > 0.0) {
        const double a = std::log(s.magnitude[peak - 1] + 1e-30), b = std::log(s.magnitude[peak]),
                     c = std::log(s.magnitude[peak + 1] + 1e-30);
        // The curve has a top only when d is negative. Logs of -1, 0 and -0.5 give d = -1.5 and an
        // offset of 0.17 of a bin towards the louder right side.
        const double d = a - 2.0 * b + c;
        if (d < 0.0)
            offset = std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
    }
    s.peakHz = (peak + offset) * s.binHz;
    return s;
}

class SoundMonitorWindow::View : public QWidget {
public:
    explicit View(SoundMonitorWindow* w) : QWidget(w), window_(w)
    {
        setMinimumSize(200, 80);
        // Qt does not clear the widget first, so paintEvent has to cover the whole rectangle
        // before it draws.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void addWaterfallRow()
    {
        // Made at the first row, so the other kinds never allocate it. At one row per 33 ms tick,
        // 240 rows hold about 8 seconds.
        if (waterfall_.isNull()) {
            waterfall_ = QImage(512, kWaterfallRows, QImage::Format_RGB32);
            waterfall_.fill(heat(0.0));
        }
        // Newest row at the top; older rows move down.
        std::memmove(waterfall_.scanLine(1), waterfall_.scanLine(0),
                     static_cast<std::size_t>(waterfall_.bytesPerLine()) * (kWaterfallRows - 1));
        auto* row = reinterpret_cast<QRgb*>(waterfall_.scanLine(0));
        const SoundSpectrum& s = window_->spectrum();
        const int w = waterfall_.width();
        for (int x = 0; x < w; ++x) {
            // Column x spans an equal ratio of frequency: the middle one, 256 of 512, starts near
            // 632 Hz. A level of -40 dB becomes 0.6 on the colour scale.
            const double db = bandDb(s, logHz(static_cast<double>(x) / w), logHz(static_cast<double>(x + 1) / w));
            row[x] = heat((db - kFloorDb) / -kFloorDb).rgb();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF r = rect();
        fillGraphBackground(&p, r, r, Qt::black);
        if (!window_->message_.isEmpty()) {
            p.setPen(QColor(255, 200, 80));
            QFont f = p.font();
            f.setPointSizeF(f.pointSizeF() * 1.3);
            p.setFont(f);
            p.drawText(r.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, window_->message_);
            return;
        }
        switch (window_->kind()) {
        case SoundMonitorKind::PlayThrough: paintLevel(p, r); break;
        case SoundMonitorKind::RawWave: paintWave(p, r); break;
        case SoundMonitorKind::BarGraph: paintBars(p, r); break;
        case SoundMonitorKind::Waterfall: paintWaterfall(p, r); break;
        }
    }

private:
    void grid(QPainter& p, const QRectF& r)
    {
        p.setPen(QPen(QColor(0, 90, 0), 1));
        std::vector<QLineF> lines = graphGridLines(r, 8);
        strokeLines(&p, lines);
    }

    void frequencyAxis(QPainter& p, const QRectF& r)
    {
        p.setPen(QColor(180, 180, 180));
        for (double hz : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
            // The inverse of logHz: 200 Hz is ln 10 / ln 1000, a third of the width. Labels sit in
            // the bottom 18 pixels, which the bars and the waterfall leave free.
            const double x = r.width() * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
            p.drawLine(QPointF(x, r.bottom() - 14), QPointF(x, r.bottom() - 10));
            p.drawText(QPointF(x + 2, r.bottom() - 2), hz >= 1000.0 ? QStringLiteral("%1k").arg(hz / 1000.0) : QString::number(hz));
        }
    }

    void paintLevel(QPainter& p, const QRectF& r)
    {
        const double db = window_->spectrum().levelDb;
        // The hold jumps up at once and falls 0.5 dB per paint, about 15 dB a second at the
        // timer's rate. Since it falls in painting, extra repaints speed it up.
        peakHoldDb_ = std::max(db, peakHoldDb_ - 0.5);
        const double span = 60.0; // -60..0 dB
        const QRectF bar = r.adjusted(16, r.height() / 3, -16, -r.height() / 3);
        p.fillRect(bar, QColor(30, 30, 30));
        const double t = std::clamp((db + span) / span, 0.0, 1.0);
        StrokeCanvas canvas(&p);
        const int steps = 60;
        // Each of the 60 segments is 1 dB: -15 dB gives t = 0.75 and lights 45. Yellow begins at
        // -18 dB and red at -6 dB.
        for (int i = 0; i < steps && i < t * steps; ++i) {
            const double x0 = bar.left() + bar.width() * i / steps;
            canvas.fill(QRectF(x0 + 1, bar.top() + 1, bar.width() / steps - 2, bar.height() - 2),
                        i < 42 ? QColor(40, 200, 60) : (i < 54 ? QColor(230, 200, 40) : QColor(230, 50, 40)));
        }
        canvas.finish();
        const double h = std::clamp((peakHoldDb_ + span) / span, 0.0, 1.0);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(bar.left() + bar.width() * h, bar.top()), QPointF(bar.left() + bar.width() * h, bar.bottom()));
        p.setPen(QColor(180, 180, 180));
        for (int d = -60; d <= 0; d += 10) {
            const double x = bar.left() + bar.width() * (d + span) / span;
            p.drawText(QPointF(x - 8, bar.bottom() + 16), QString::number(d));
        }
        p.drawText(QPointF(bar.left(), bar.top() - 8), QStringLiteral("Input level (dB)"));
    }

    void paintWave(QPainter& p, const QRectF& r)
    {
        grid(p, r);
        const std::vector<float>& w = window_->wave();
        // A single point would make the divisor below zero.
        if (w.size() < 2)
            return;
        std::vector<QPointF> points;
        points.reserve(w.size());
        const double mid = r.center().y();
        for (std::size_t i = 0; i < w.size(); ++i)
            points.emplace_back(r.width() * i / (w.size() - 1), mid - std::clamp(w[i], -1.0f, 1.0f) * r.height() * 0.45);
        p.setPen(QPen(QColor(80, 255, 80), 1.5));
        strokePolyline(&p, points);
    }

    void paintBars(QPainter& p, const QRectF& r)
    {
        grid(p, r);
        const SoundSpectrum& s = window_->spectrum();
        const double plot = r.height() - 18;
        StrokeCanvas canvas(&p);
        for (int i = 0; i < kBars; ++i) {
            // Each band is a factor of 1000^(1/48), about 1.155, wide, so the first runs from 20
            // to 23.1 Hz. A bar at -50 dB reaches half the plot height.
            const double db = bandDb(s, logHz(static_cast<double>(i) / kBars), logHz(static_cast<double>(i + 1) / kBars));
            const double t = (db - kFloorDb) / -kFloorDb;
            const double x0 = r.width() * i / kBars;
            const double h = plot * std::clamp(t, 0.0, 1.0);
            canvas.fill(QRectF(x0 + 1, plot - h, r.width() / kBars - 2, h), heat(t));
        }
        canvas.finish();
        frequencyAxis(p, r);
    }

    void paintWaterfall(QPainter& p, const QRectF& r)
    {
        if (!waterfall_.isNull())
            p.drawImage(r.adjusted(0, 0, 0, -18), waterfall_);
        frequencyAxis(p, r);
    }

    SoundMonitorWindow* window_;
    QImage waterfall_;
    // Starts at the lowest level analyseSound gives, so the first measured level takes over.
    double peakHoldDb_ = -120.0;
};

// The name serves as the window's object name and as the key of its opener, so both follow a
// change here.
const char* soundMonitorNib(SoundMonitorKind kind)
{
    switch (kind) {
    case SoundMonitorKind::PlayThrough: return "PlayThroughNQ";
    case SoundMonitorKind::RawWave: return "NQRawwaveSoundGraph";
    case SoundMonitorKind::BarGraph: return "NQ2DBarGraphSound";
    case SoundMonitorKind::Waterfall: return "NQ2DSpectrumSound";
    }
    return "";
}

namespace {

const char* title(SoundMonitorKind kind)
{
    switch (kind) {
    case SoundMonitorKind::PlayThrough: return "Play Through";
    case SoundMonitorKind::RawWave: return "Sound Raw Wave";
    case SoundMonitorKind::BarGraph: return "Sound Bar Graph";
    case SoundMonitorKind::Waterfall: return "Sound Waterfall";
    }
    return "";
}

} // namespace

SoundMonitorWindow::SoundMonitorWindow(SoundMonitorKind kind, const std::string& source, QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind),
      input_(std::make_unique<AudioInput>(source, kind == SoundMonitorKind::PlayThrough))
{
    setWindowTitle(QString::fromLatin1(title(kind)));
    setObjectName(QString::fromLatin1(soundMonitorNib(kind)));
    // Closing deletes the window together with its timer, view and input. It must therefore be
    // created with new, and a plain pointer kept elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("soundStatus"));
    view_ = new View(this);
    view_->setObjectName(QStringLiteral("soundView"));
    layout->addWidget(status_);
    layout->addWidget(view_, 1);
    resize(kind == SoundMonitorKind::PlayThrough ? QSize(460, 180) : QSize(640, kind == SoundMonitorKind::Waterfall ? 400 : 300));
    // A failed start does not stop the construction: the window opens and shows the reason in
    // place of the graph.
    if (!input_->start())
        message_ = QString::fromStdString(input_->error());
    status_->setText(statusText());
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { refresh(); });
    timer->start(33);
}

// Defined here, where AudioInput is a complete type, as its unique_ptr needs for the deletion.
SoundMonitorWindow::~SoundMonitorWindow() = default;

void SoundMonitorWindow::refresh()
{
    input_->poll();
    // The first error is kept. While a message is set, new samples are ignored and the data stays
    // as it was.
    if (message_.isEmpty() && !input_->error().empty())
        message_ = QString::fromStdString(input_->error());
    const std::vector<float> samples = input_->latest(kSoundFFTPoints);
    if (!samples.empty() && message_.isEmpty()) {
        spectrum_ = analyseSound(samples, AudioInput::kSampleRate);
        // The wave shows just the newest 1024 samples, or fewer while the input is still filling.
        const std::size_t n = std::min<std::size_t>(kWavePoints, samples.size());
        wave_.assign(samples.end() - static_cast<std::ptrdiff_t>(n), samples.end());
        // Waits for a full spectrum; without it the row would be drawn entirely at the floor.
        if (kind_ == SoundMonitorKind::Waterfall && !spectrum_.magnitude.empty())
            view_->addWaterfallRow();
    }
    status_->setText(statusText());
    view_->update();
}

QString SoundMonitorWindow::statusText() const
{
    const QString source = QString::fromStdString(input_->source());
    if (!message_.isEmpty())
        return QStringLiteral("Sound input: %1 \u2014 %2").arg(source, message_);
    // Until something has been received there is no measured level to show, so the text says it is
    // waiting.
    if (input_->received() == 0)
        return QStringLiteral("Sound input: %1 \u2014 waiting for sound").arg(source);
    QString text = QStringLiteral("Sound input: %1   Level %2 dB").arg(source).arg(spectrum_.levelDb, 0, 'f', 1);
    if (spectrum_.peakHz > 0.0)
        text += QStringLiteral("   Peak %1 Hz").arg(qRound(spectrum_.peakHz));
    if (kind_ == SoundMonitorKind::PlayThrough)
        text += QStringLiteral("   (played through)");
    return text;
}

void wireSoundMonitors()
{
    for (SoundMonitorKind kind : {SoundMonitorKind::PlayThrough, SoundMonitorKind::RawWave, SoundMonitorKind::BarGraph,
                                  SoundMonitorKind::Waterfall}) {
        // The kind is captured by value, because the loop variable is gone when the opener runs.
        // The default source is asked for at each opening, not at registration.
        registerWindowOpener(QString::fromLatin1(soundMonitorNib(kind)), [kind](platform::appkit::NibObject*) -> QWidget* {
            return new SoundMonitorWindow(kind, AudioInput::defaultSource());
        });
    }
}

} // namespace studio
