// The drawing documents' compact graphs, drawn through the shared bar view in
// the caller's y-down space: a small live spectrum with its frames, a colour
// key and a spectrum-history image. The spectrum keeps, per data source, a
// history of 102 rows (row 0 the newest); a source's table is made at its
// first spectrum and grows its columns (rows kept) when fftp grows.
#include "studio/graphs/NQ2DBarGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace studio {

namespace {

constexpr int kSources = 10;
// Each bin's column has this many rows; the shift in draw2DBarX writes 101 and 102 out as
// literals, so they must change with this constant.
constexpr int kHistoryRows = 102;

// Column-major: the rows of one bin lie together, so a step moves 101
// neighbouring doubles per bin.
struct History {
    int columns = 0;
    std::vector<double> cells;

    // Because a bin's rows are contiguous, growing only appends zeroed columns and leaves the old
    // rows where they were. The table never shrinks, so columns may exceed the present fftp / 2.
    // Resizing can move the cells, so a pointer from column() must be taken after this call.
    void ensure(int needed)
    {
        if (needed <= columns)
            return;
        cells.resize(static_cast<std::size_t>(needed) * kHistoryRows, 0.0);
        columns = needed;
    }
    // No range check here: the caller must keep bin below columns, as draw2DBarX does before it
    // writes.
    double* column(int bin) { return cells.data() + static_cast<std::size_t>(bin) * kHistoryRows; }
    double at(int row, int bin) const
    {
        if (bin < 0 || bin >= columns || row < 0 || row >= kHistoryRows)
            return 0.0;
        return cells[static_cast<std::size_t>(bin) * kHistoryRows + row];
    }
};

// Indexed by CH - 1 and shared by every view in the process; draw2DBarX fills it, while draw2DBarZ
// and compactHistory only read.
History histories[kSources];

// The common scale of the three graphs.
struct Scale {
    int x0, x1, yb;
    float N;
    int bins;
    double width;
    float over; // 1 / (SlideA + 0.3), 0 when that is 0

    // The rectangle's width and height are used as the right edge and the baseline, so bars span
    // x0 to x1 and rise from yb.
    Scale(const QRectF& r, int LineA, float SlideA, float SlideB)
    {
        x0 = static_cast<int>(r.x());
        x1 = static_cast<int>(r.width());
        yb = static_cast<int>(r.height());
        const int speed = std::max(1, SampleSpeed.load());
        // The span stays at 60 * SlideB in frequency whatever the sample rate, because a bin is
        // speed / fftp wide. With fftp 256, speed 250 and SlideB 1, N is 128 * 0.48 = 61.44,
        // giving 61 bins.
        N = static_cast<float>(fftp.load() / 2) * (120.0f / speed) * SlideB;
        // Zero bins keeps the drawing loops from running, so x() and position() are not reached
        // with an N below 1.
        bins = N >= 1 ? static_cast<int>(N) : 0;
        // Any LineA other than 0 makes a bar as wide as the bin pitch, so neighbours touch.
        width = LineA == 0 ? 4.0 : (N > 0 ? (x1 - x0) / N : 0.0);
        over = std::abs(SlideA + 0.3f) < 1e-5f ? 0.0f : 1.0f / (SlideA + 0.3f);
    }
    double x(int i) const { return x0 + i * (x1 - x0) / N; }
    // Spreads the bins over the 256 ramp entries: with N = 64, bin 16 takes entry 64.
    int position(int i) const { return std::clamp(static_cast<int>(i * 256 / N), 0, 255); }
};

void stroke(QPainter* context, double x, double yFrom, double yTo, int position, int level, double width)
{
    // Ramp components can reach almost 2 at level 100 (see resetBColor2DBar), so they are clamped
    // to the 0 to 1 range that QColor expects.
    const float* c = difmatFA2DBar[position][std::clamp(level, 0, 100)];
    QPen pen(QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f),
                              std::clamp(c[2], 0.0f, 1.0f), std::clamp(c[3], 0.0f, 1.0f)));
    pen.setWidthF(width);
    // A flat cap ends the bar exactly at yTo; QPen's default square cap would lengthen it by half
    // the pen width.
    pen.setCapStyle(Qt::FlatCap);
    context->setPen(pen);
    context->drawLine(QLineF(x, yFrom, x, yTo));
}

} // namespace

double NQ2DBarGraphView::compactHistory(int CH, int row, int bin)
{
    if (CH < 1 || CH > kSources)
        return 0.0;
    return histories[CH - 1].at(row, bin);
}

std::size_t NQ2DBarGraphView::compactHistoryBytes()
{
    // Capacity is summed rather than size, so memory the vectors hold in reserve counts too.
    std::size_t bytes = 0;
    for (const History& h : histories)
        bytes += h.cells.capacity() * sizeof(double);
    return bytes;
}

void NQ2DBarGraphView::draw2DBarX(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB,
                                  int CH)
{
    if (CH <= 0 || !context)
        return;
    struct Frame {
        QRectF rect;
        int colour, centre;
    };
    static const Frame channelFrames[] = {{{37, 75, 410, 226}, 30, 1},
                                          {{6, 72, 442, 308}, 100, 0},
                                          {{447, 75, 1000, 226}, 30, 1},
                                          {{447, 72, 1000, 308}, 100, 0}};
    static const Frame pairFrames[] = {{{37, 188, 410, 113}, 30, 1},
                                       {{6, 185, 442, 188}, 100, 0},
                                       {{447, 188, 1000, 113}, 30, 1},
                                       {{447, 185, 1000, 188}, 100, 0}};
    for (const Frame& f : CH <= 4 ? channelFrames : pairFrames)
        drawRectXY(context, f.rect, 3, f.colour, f.centre);

    const Scale s(RectA, LineA, SlideA, SlideB);
    // The frames are already drawn at this point, but the history is not advanced when there is no
    // bin to show.
    if (s.bins < 1)
        return;
    const int points = fftp.load();
    const int stored = std::min(s.bins, points / 2); // bins past fftp/2 read 0
    std::vector<ComplexBin> power(static_cast<std::size_t>(std::max(stored, 1)), ComplexBin{0, 0});
    static const int buffers[4] = {0, 1, 3, 4};
    // If the copy fails, the bins are zeroed and the bars fall to the baseline.
    if (CH <= 4 && stored > 0 && !NQFFT::sharedNQFFT().copyBuffer(buffers[CH - 1], 0, stored, power.data()))
        std::fill(power.begin(), power.end(), ComplexBin{0, 0});
    History* history = CH <= kSources ? &histories[CH - 1] : nullptr;
    // Must precede the loop, which takes raw column pointers.
    if (history)
        history->ensure(points / 2);
    const NQFFT& fft = NQFFT::sharedNQFFT();
    const float gain = CH <= 4 ? displayGain(CH - 1) : 1.0f;
    for (int i = 0; i < s.bins; ++i) {
        float v = 0, h = 0;
        if (CH <= 4) {
            v = i < stored ? static_cast<float>(power[i].x * 10.0) : 0.0f;
            // Only the drawn height is divided by the display gain; the history keeps v without
            // it.
            h = v * 1.4f / gain;
        } else if (CH <= kSources) {
            double c = 0;
            if (i < stored) {
                switch (CH) {
                case 5: c = fft.CoherenceM(points, i); break;
                case 6: c = fft.CoherenceM2(points, i); break;
                case 7: c = fft.CoherenceM3(points, i); break;
                case 8: c = fft.CoherenceM4(points, i); break;
                case 9: c = fft.CoherenceM6(points, i); break;
                default: c = fft.CoherenceM5(points, i); break;
                }
            }
            // A coherence of 0.5 is stored as 5 and drawn with a height of 5 * 1.48 / 10 = 0.74.
            v = static_cast<float>(c) * 10;
            h = v * 1.48f / 10;
        }
        // Bins drawn beyond the table's columns are not recorded.
        if (history && i < history->columns) {
            double* col = history->column(i);
            col[0] = v;
            // Source and destination overlap with the destination higher, so the copy has to run
            // backwards. Row 0 was written first, so after a draw rows 0 and 1 both hold v, and
            // the oldest row drops out.
            std::copy_backward(col, col + 101, col + 102);
        }
        // The negative factor turns height into upward movement in y-down space: with yb 400, a
        // scaled height of 100 ends at y 300.
        stroke(context, s.x(i), s.yb, s.yb + (h * s.over) * (s.yb / -400.0), s.position(i), 100, s.width);
    }
}

void NQ2DBarGraphView::draw2DBarY(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB,
                                  int CH)
{
    if (CH <= 0 || !context)
        return;
    const Scale s(RectA, LineA, SlideA, SlideB);
    // Each bar has the same height, 20 before scaling, so only the colour varies along the key.
    for (int i = 0; i < s.bins; ++i)
        stroke(context, s.x(i), s.yb, s.yb + (20 * s.over) * (s.yb / -400.0), s.position(i), 100, s.width);
}

void NQ2DBarGraphView::draw2DBarZ(QPainter* context, const QRectF& RectA, int LineA, float SlideA, float SlideB,
                                  int CH)
{
    if (CH <= 0 || !context)
        return;
    const Scale s(RectA, LineA, SlideA, SlideB);
    const double k = 5 * s.over;
    // Row r fills the band from r * k to (r + 1) * k above the baseline, which puts the newest row
    // at the bottom. Nothing is advanced here, so redrawing does not age the history.
    for (int r = 0; r < 32; ++r) {
        for (int i = 0; i < s.bins; ++i) {
            const double v = CH <= 4 ? histories[CH - 1].at(r, i) : 0.0;
            // A stored value of 2.5 gives level 25, and 10 or more gives full level. Sources above
            // 4 are drawn at level 0.
            const int level = std::clamp(static_cast<int>(v * 10), 0, 100);
            stroke(context, s.x(i), s.yb - r * k, s.yb - (r + 1) * k, s.position(i), level, s.width);
        }
    }
}

} // namespace studio
