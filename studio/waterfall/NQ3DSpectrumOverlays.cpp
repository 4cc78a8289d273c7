#include "studio/waterfall/NQ3DSpectrumOverlays.h"

#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/UsableGain.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <QRectF>

namespace studio {

namespace {

const QColor kTextColour = QColor::fromRgbF(1, 1, 1, 1);
const QColor kBoxColour = QColor::fromRgbF(0.5, 0.5, 0.5, 0.5);
const QColor kBorderColour = QColor::fromRgbF(0.8, 0.8, 0.8, 0.8);

const QChar kMicro(0x00B5);

float frameHeight(const NQ3DSpectrumOverlays::Slot& slot)
{
    return slot ? static_cast<float>(slot->frameSize().height()) : 0.0f;
}

float frameWidth(const NQ3DSpectrumOverlays::Slot& slot)
{
    return slot ? static_cast<float>(slot->frameSize().width()) : 0.0f;
}

// A text of the pass and where it stands (pixels from the view's top-left
// corner); a band legend too wide for the view is written a part per line.
struct Placed {
    StringTexture* slot;
    QRectF at;
};

// The width a text's frame takes, laid out as its texture will be, in the
// face the installed fonts give for the attributes.
float frameWidthOf(const QString& text, const TextAttributes& attributes)
{
    return static_cast<float>(StringTexture(AttributedString(text, attributes)).frameSize().width());
}

// A rectangle moved wholly inside a W x H view, 2 pixels from its edges
// where it fits (its place on the window, kept as near as the view allows).
QRectF keptInView(QRectF r, float W, float H)
{
    r.moveLeft(std::max(2.0, std::min(r.x(), W - r.width() - 2.0)));
    r.moveTop(std::max(2.0, std::min(r.y(), H - r.height() - 2.0)));
    return r;
}

// The band legend's lines in a view W wide: the whole legend where it fits,
// else a part per line, each as wide as the view allows (four lines at most).
QStringList legendLinesFor(const QString& legend, float W, const TextAttributes& attributes)
{
    if (frameWidthOf(legend, attributes) <= W - 4.0f)
        return {legend};
    const QStringList parts = legend.split(QStringLiteral(", "));
    QStringList lines;
    QString line;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i] + (i + 1 < parts.size() ? QStringLiteral(",") : QString());
        const QString longer = line.isEmpty() ? part : line + QStringLiteral(" ") + part;
        if (!line.isEmpty() && frameWidthOf(longer, attributes) > W - 4.0f) {
            lines.push_back(line);
            line = part;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    while (lines.size() > 4)
        lines.removeLast();
    return lines;
}

bool atHomePose(const NQ3DSpectrumGLView& v)
{
    return v.sphi >= 85 && v.sphi <= 95 && v.stheta >= 40.25f && v.stheta <= 50.25f && v.Xposition >= -5 &&
           v.Xposition <= 5 && v.Yposition >= -45 && v.Yposition <= -35;
}

} // namespace

const char* const kCaptionTexts[kCaptionCount] = {
    "Left", "Left CH 1", "Left CH 3", "Right", "Right CH 2", "Right CH 4", "Coherence",
    "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3", "Coherence CH 2 & CH 4",
    "Coherence CH 1 & CH 4", "Coherence CH 2 & CH 3", "G: Gamma:31..40Hz", "H: BetaHigh:21..30Hz",
    "M: BetaMiddle:16..20Hz", "L: BetaLow/SMR:13..15Hz", "A: Alpha:8..12Hz", "T: Theta:5..7Hz", "D: Delta:2..4Hz",
    "E: Eye:0..1Hz",
    ("E:Eye(0..1), D:Delta(2..4), T:Theta(5..7), A:Alpha(8..12), L:BetaLow/SMR(13..15), M:BetaMiddle(16..20), "
     "H:BetaHigh(21..30), G:Gamma(31..40) Hz")};

QString bsResultText(const BrainSwitchResultBlock& block, int s)
{
    const auto& m = block.marker[s];
    return QString::asprintf("BS%d 1:(%d, %2.3f), 2:(%d, %2.3f), 3:(%d, %2.3f)", s, static_cast<int>(m[0].value),
                             static_cast<double>(m[0].frequency), static_cast<int>(m[1].value),
                             static_cast<double>(m[1].frequency), static_cast<int>(m[2].value),
                             static_cast<double>(m[2].frequency));
}

QString bsDefinitionText(const BrainSwitchRecord& record, int k, bool coherence)
{
    if (k == 0)
        return coherence ? QStringLiteral("BS0  :(95.0, 100.0, 0.0, 60.0)") : QStringLiteral("BS0  :(0.7, 10.0, 0.0, 60.0)");
    if (k == 9)
        return coherence ? QStringLiteral("BS   :( L/H coherence,  L/H Hz)")
                         : QStringLiteral("BS   :( L/H ") + kMicro + QStringLiteral("V,      L/H Hz)");
    const double mult = coherence ? 10.0 : 1.0;
    return QString::asprintf("BS%d :(%2.1f, %2.1f, %2.1f, %2.1f)", k, record.PL(k) * mult, record.PH(k) * mult,
                             static_cast<double>(record.FL(k)), static_cast<double>(record.FH(k)));
}

QString peakLineText(int c)
{
    if (c < 0 || c > 3)
        return {};
    PeakMarker row[3];
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (int j = 0; j < 3; ++j)
            row[j] = PeakfftPowerFV[c][0][j];
    }
    const double gain = usableGain(displayGainX[c].load());
    return QString::asprintf("CH %d peak power (", c + 1) + kMicro +
           QString::asprintf("V,Hz) 1:(%2.1f, %2.1f), 2:(%2.1f, %2.1f), 3:(%2.1f, %2.1f)", row[0].value / gain,
                             static_cast<double>(row[0].frequency), row[1].value / gain,
                             static_cast<double>(row[1].frequency), row[2].value / gain,
                             static_cast<double>(row[2].frequency));
}

void NQ3DSpectrumOverlays::setSlot(Slot& slot, const QString& text)
{
    if (!slot) {
        slot = std::make_unique<StringTexture>(text, textAttributes, kTextColour, kBoxColour, kBorderColour);
        return;
    }
    if (slot->string().plainText() != text)
        slot->setString(text, textAttributes);
}

void NQ3DSpectrumOverlays::updateBSString(int m)
{
    const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(m);
    for (int s = 0; s <= 8; ++s)
        setSlot(BS[static_cast<size_t>(s)], bsResultText(block, s));
    setSlot(BS[9], QStringLiteral("peak1:(count,Hz), peak2:(count,Hz), peak3:(count,Hz)"));
}

void NQ3DSpectrumOverlays::updateBSCString(int m) { updateBSString(m); }

void NQ3DSpectrumOverlays::updateBSNString(int m, int shapeChange)
{
    if (m < 0 || m > 9)
        return;
    const bool coherence = shapeChange >= 6 && shapeChange <= 11;
    for (int k = 0; k <= 9; ++k)
        setSlot(BSN[static_cast<size_t>(k)], bsDefinitionText(brainSWX[m], k, coherence));
}

void NQ3DSpectrumOverlays::updatePeak3String()
{
    for (int c = 0; c < 3; ++c)
        setSlot(peak[static_cast<size_t>(c)], peakLineText(c));
}

void NQ3DSpectrumOverlays::updatePeak4String()
{
    for (int c = 0; c < 4; ++c)
        setSlot(peak[static_cast<size_t>(c)], peakLineText(c));
}

void NQ3DSpectrumOverlays::updateBrainString()
{
    for (int i = 0; i < kCaptionCount; ++i)
        setSlot(captions[static_cast<size_t>(i)], QString::fromUtf8(kCaptionTexts[i]));
}

void NQ3DSpectrumOverlays::updateInfoString(int width, int height)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    setSlot(infoStringTex, QString::asprintf("(%0.0f x %0.0f) \n%s \n%s", static_cast<double>(width),
                                             static_cast<double>(height), renderer ? renderer : "",
                                             version ? version : ""));
}

void NQ3DSpectrumOverlays::updateCameraString(const double viewPos[3], const double viewDir[3], double aperture)
{
    setSlot(camStringTex,
            QString::asprintf("Camera at (%0.1f, %0.1f, %0.1f) looking at (%0.1f, %0.1f, %0.1f) with %0.1f aperture",
                              viewPos[0], viewPos[1], viewPos[2], viewDir[0], viewDir[1], viewDir[2], aperture));
}

void NQ3DSpectrumOverlays::createHelpString()
{
    helpStringTex = std::make_unique<StringTexture>(
        QStringLiteral("Cmd-A: animate    Cmd-I: show info \n'h': toggle help    'c': toggle OpenGL caps"),
        textAttributes, QColor::fromRgbF(1, 1, 1, 1), QColor::fromRgbF(0, 0.5, 0, 0.5),
        QColor::fromRgbF(0.3, 0.8, 0.3, 0.8));
}

void NQ3DSpectrumOverlays::createMessageString()
{
    msgStringTex = std::make_unique<StringTexture>(QStringLiteral("No messages..."), textAttributes, kTextColour,
                                                   kBoxColour, kBorderColour);
}

QSize NQ3DSpectrumOverlays::leastSwitchView() const
{
    // The widest texts each column can hold (three-digit counts).
    float results = 0, definitions = 0;
    for (const char* t : {"BS0 1:(000, 00.000), 2:(000, 00.000), 3:(000, 00.000)",
                          "peak1:(count,Hz), peak2:(count,Hz), peak3:(count,Hz)"})
        results = std::max(results, frameWidthOf(QString::fromUtf8(t), textAttributes));
    for (const QString& t : {QStringLiteral("BS0  :(95.0, 100.0, 0.0, 60.0)"),
                             QStringLiteral("BS8 :(100.0, 100.0, 60.0, 60.0)"),
                             QStringLiteral("BS   :( L/H coherence,  L/H Hz)"),
                             QStringLiteral("BS   :( L/H ") + kMicro + QStringLiteral("V,      L/H Hz)")})
        definitions = std::max(definitions, frameWidthOf(t, textAttributes));
    const float row = static_cast<float>(
        StringTexture(AttributedString(QStringLiteral("BS0"), textAttributes)).frameSize().height());
    // Side by side, as the pass puts them once the results clear the
    // definitions; the columns end above the band legend's lines.
    const float W = std::ceil(10.0f + definitions + 4.0f + results + 2.0f);
    const QStringList legend = legendLinesFor(QString::fromUtf8(kCaptionTexts[kAllBand]), W, textAttributes);
    const float columns = 10 * (row + 2.0f);
    const float below = 2.0f + legend.size() * (row + 1.0f) + 4.0f;
    const float H = std::ceil((columns + below) / (1.0f - 55.0f / 594.0f));
    return {static_cast<int>(W), static_cast<int>(H)};
}

std::vector<NQ3DSpectrumOverlays::LaidText> NQ3DSpectrumOverlays::plan(const NQ3DSpectrumGLView& view, float W, float H)
{
    std::vector<LaidText> out;
    if (W <= 0 || H <= 0)
        return out;
    const auto put = [&](const Slot& slot, float x, float y) -> QRectF {
        if (!slot)
            return {};
        const QRectF r = keptInView(QRectF(x, y, frameWidth(slot), frameHeight(slot)), W, H);
        out.push_back({r, slot->string().plainText(), slot.get()});
        return r;
    };
    // Whether a box covers a digit or time of the scene.
    const auto onMarks = [&](const QRectF& r) {
        return std::any_of(sceneMarks.begin(), sceneMarks.end(),
                           [&](const QRectF& m) { return m.adjusted(-4, -2, 4, 2).intersects(r); });
    };
    // Whether a box comes within a few pixels of one of the places.
    const auto nearAny = [](const std::vector<QRectF>& places, const QRectF& r) {
        return std::any_of(places.begin(), places.end(),
                           [&](const QRectF& m) { return m.adjusted(-5, -5, 5, 5).intersects(r); });
    };
    // Whether a box stands over an end of a frequency axis: the overlays
    // make room for those, the axis's last marks.
    const auto onEnds = [&](const QRectF& r) { return nearAny(sceneEnds, r); };
    // Whether a box meets an overlay text written so far or (given) one of
    // the places asked for by texts written after it.
    const auto meetsTexts = [&](const QRectF& c, const std::vector<QRectF>* reserved) {
        const auto hits = [&](const QRectF& t) { return t.adjusted(-2, -1, 2, 1).intersects(c); };
        return (reserved && std::any_of(reserved->begin(), reserved->end(), hits)) ||
               std::any_of(out.begin(), out.end(), [&](const LaidText& t) { return hits(t.box); });
    };
    // Whether a box meets a frequency axis of the scene (a convex quad):
    // no edge of either parts them.
    const auto onAxes = [&](const QRectF& r) {
        const QRectF b = r.adjusted(-2, -2, 2, 2);
        return std::any_of(sceneAxes.begin(), sceneAxes.end(), [&](const QPolygonF& a) {
            if (a.size() < 3 || !a.boundingRect().intersects(b))
                return false;
            const QPointF corners[4] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
            for (qsizetype i = 0; i < a.size(); ++i) {
                const QPointF p = a[i], q = a[(i + 1) % a.size()];
                const double nx = q.y() - p.y(), ny = p.x() - q.x();
                double inner = 0; // the quad's side of this edge
                for (const QPointF& c : a)
                    if (std::abs((c.x() - p.x()) * nx + (c.y() - p.y()) * ny) > std::abs(inner))
                        inner = (c.x() - p.x()) * nx + (c.y() - p.y()) * ny;
                if (std::all_of(std::begin(corners), std::end(corners), [&](const QPointF& c) {
                        return ((c.x() - p.x()) * nx + (c.y() - p.y()) * ny) * inner <= 0;
                    }))
                    return false;
            }
            return true;
        });
    };
    // A box over an axis's end moves off it: up or down by whole `line`s,
    // or along its row, to the nearest place in the view clear of the ends
    // and of the overlay texts written before it (of the other marks too
    // where there is such a place). It stays where none is clear.
    // `reserved`: the places of texts written after it (with
    // `reservedLast`, kept clear only where a place clear of them exists:
    // those texts move on themselves).
    // With `offAxes` (a caption) the place is clear of the axes too.
    // (No place where none is clear.)
    const auto clearOfEnds = [&](const QRectF& asked, float line, const std::vector<QRectF>& reserved = {},
                                 bool reservedLast = false, bool offAxes = false) -> std::optional<QRectF> {
        if (!onEnds(asked))
            return asked;
        if (line <= 0)
            return std::nullopt;
        bool spareReserved = true;
        const auto clearOf = [&](const QRectF& c, bool marks) {
            return !onEnds(c) && !(marks && onMarks(c)) && !(offAxes && onAxes(c)) &&
                   !meetsTexts(c, spareReserved ? &reserved : nullptr);
        };
        std::vector<QPointF> steps;
        for (int k = 1; k <= 40; ++k)
            for (const float side : {-1.0f, 1.0f}) {
                steps.emplace_back(0, side * static_cast<float>(k) * line);
                steps.emplace_back(side * static_cast<float>(k) * 2 * line, 0);
            }
        std::stable_sort(steps.begin(), steps.end(), [](const QPointF& a, const QPointF& b) {
            return std::hypot(a.x(), a.y()) < std::hypot(b.x(), b.y());
        });
        // Then by rows and along them at once, where no move of one kind
        // clears it.
        std::vector<QPointF> both;
        for (int k = -40; k <= 40; ++k)
            for (int j = -20; j <= 20; ++j)
                if (k != 0 && j != 0)
                    both.emplace_back(static_cast<float>(j) * 2 * line, static_cast<float>(k) * line);
        std::stable_sort(both.begin(), both.end(), [](const QPointF& a, const QPointF& b) {
            return std::hypot(a.x(), a.y()) < std::hypot(b.x(), b.y());
        });
        for (const bool sparing : {true, false}) {
            if (!sparing && (!reservedLast || reserved.empty()))
                break;
            spareReserved = sparing;
            for (const auto* moves : {&steps, &both})
                for (const bool marks : {true, false})
                    for (const QPointF& d : *moves) {
                        const QRectF c = asked.translated(d);
                        if (c.left() >= 2 && c.top() >= 2 && c.right() <= W - 2 && c.bottom() <= H - 2 &&
                            clearOf(c, marks))
                            return c;
                    }
        }
        return std::nullopt;
    };
    const auto offEnds = [&](const QRectF& asked, float line, const std::vector<QRectF>& reserved = {},
                             bool reservedLast = false, bool offAxes = false) {
        return clearOfEnds(asked, line, reserved, reservedLast, offAxes).value_or(asked);
    };
    // A caption labels its surface, not a point, and never stands on an
    // axis: where it would, or would cover the scene's digits, times or
    // band letters, it stands further along its row, up to `along` either
    // way, or a line or more off it (up only under the surfaces, with
    // `upOnly`), at the nearest place clear of them (of the axes and their
    // ends at least) and of the overlay texts written before it.
    const auto putCaption = [&](const Slot& slot, float x, float y, float along, bool upOnly) {
        if (!slot)
            return;
        const QRectF asked = keptInView(QRectF(x, y, frameWidth(slot), frameHeight(slot)), W, H);
        const float line = static_cast<float>(asked.height()) + 1.0f;
        // Clear of everything, then of the axes and their ends (and of the
        // overlays written before it).
        const auto clear = [&](const QRectF& c, int strictness) {
            return !onAxes(c) && !onEnds(c) && (strictness >= 1 || !onMarks(c)) && !meetsTexts(c, nullptr);
        };
        std::vector<float> lines{0, -1, -2};
        for (int k = 1; k <= 6; ++k) {
            if (k > 2)
                lines.push_back(-static_cast<float>(k));
            if (!upOnly)
                lines.push_back(static_cast<float>(k));
        }
        QRectF r = asked;
        bool found = false;
        for (int strictness = 0; strictness <= 1 && !found; ++strictness)
            for (size_t l = 0; l < lines.size() && !found; ++l)
                for (float d = 0; d <= along && !found; d += 2)
                    for (const float side : {-1.0f, 1.0f}) {
                        const QRectF c = keptInView(asked.translated(side * d, lines[l] * line), W, H);
                        if (clear(c, strictness)) {
                            r = c;
                            found = true;
                            break;
                        }
                    }
        r = offEnds(r, line, {}, false, true);
        out.push_back({r, slot->string().plainText(), slot.get()});
    };
    // A line still over an axis's end (in a face that makes two lines wider
    // than the view), or over an overlay text written before it (the band
    // column moved onto its rows), takes the nearest place of the view, by
    // rows and along them, clear of the ends and of those texts.
    const auto offEndsAnywhere = [&](const QRectF& r) {
        if (!onEnds(r) && !meetsTexts(r, nullptr))
            return r;
        const double row = r.height() + 2;
        QRectF best = r;
        double nearest = -1;
        for (double y = 2; y + r.height() <= H - 2; y += row / 2)
            for (double x = 2; x + r.width() <= W - 2; x += row) {
                const QRectF c(x, y, r.width(), r.height());
                const double d = std::hypot(x - r.x(), y - r.y());
                if ((nearest >= 0 && d >= nearest) || onEnds(c) || meetsTexts(c, nullptr))
                    continue;
                best = c;
                nearest = d;
            }
        return best;
    };
    // A peak line that would run into one already written takes the rows
    // below it.
    const auto putLine = [&](const Slot& slot, float x, float y) {
        if (!slot)
            return;
        QRectF r = keptInView(QRectF(x, y, frameWidth(slot), frameHeight(slot)), W, H);
        for (int i = 0; i < 4; ++i) {
            if (!meetsTexts(r, nullptr))
                break;
            r.translate(0, r.height() + 2);
        }
        r = offEnds(r, static_cast<float>(r.height()) + 2.0f);
        r = offEndsAnywhere(r);
        out.push_back({r, slot->string().plainText(), slot.get()});
    };
    const int one = view.oneBrainwave.load(), two = view.towBrainwave.load(), shape = view.shapeChange.load();
    const bool single = one == 0 && two == 0 && shape >= 2 && shape <= 11;
    const float step = frameHeight(captions[kCoherence]) + 1.0f;
    // The heart display shows the band legend and the bottom captions: the
    // legend goes on the rows above the captions, and the band column ends
    // above the legend.
    const bool heart = one == 0 && two == 0 && shape == 0;
    const bool legend = one == 0 && two == 0 && captions[kAllBand];
    // A legend wider than the view is written a part per line, its lines
    // ending on the legend's row.
    std::vector<const Slot*> legendRows;
    if (legend) {
        const QStringList lines = legendLinesFor(captions[kAllBand]->string().plainText(), W, textAttributes);
        if (lines.size() == 1) {
            legendRows.push_back(&captions[kAllBand]);
        } else {
            for (size_t i = 0; i < static_cast<size_t>(lines.size()) && i < legendLines.size(); ++i) {
                setSlot(legendLines[i], lines[static_cast<int>(i)]);
                legendRows.push_back(&legendLines[i]);
            }
        }
    }
    // The legend's lines stand as a block, ending on the legend's row and
    // wholly inside the view; in the heart display above the captions, where
    // the view keeps those (a face taller than 18 px lifts them off H - 20).
    const float captionsTop =
        static_cast<float>(keptInView(QRectF(0, H - 20, 1, frameHeight(captions[kLeft])), W, H).top());
    float legendY = H - 20, legendHeight = 0;
    if (heart && !legendRows.empty())
        legendY = captionsTop - 2 - frameHeight(*legendRows.back());
    for (size_t i = 0; i < legendRows.size(); ++i)
        legendHeight += frameHeight(*legendRows[i]) + (i > 0 ? 1.0f : 0.0f);
    if (!legendRows.empty()) {
        legendY -= legendHeight - frameHeight(*legendRows.back());
        legendY = std::min(legendY, H - 2.0f - legendHeight);
    }
    // `reserved`: where texts written after it ask to stand.
    const auto bandColumn = [&](float y, const std::vector<QRectF>& reserved = {}) {
        float widest = 0;
        for (int i = kGamma; i <= kEye; ++i)
            widest = std::max(widest, frameWidth(captions[static_cast<size_t>(i)]));
        if (widest <= 0)
            return;
        if (heart)
            y = std::min(y, legendY - 8 * step - 2);
        // The column stands as a whole, its rows in order. It is a legend:
        // where no place in the view is clear of the axes' ends it is left
        // out rather than hide them (the band letters stay by their digits).
        const std::optional<QRectF> column =
            clearOfEnds(keptInView(QRectF(W - 133.0f, y, widest, 8 * step - 1), W, H), step, reserved, true);
        if (!column)
            return;
        y = static_cast<float>(column->y());
        for (int i = kGamma; i <= kEye; ++i, y += step)
            put(captions[static_cast<size_t>(i)], static_cast<float>(column->x()), y);
    };
    const auto bottomCaptions = [&] {
        putCaption(captions[kLeft], W / 4 - 20, H - 20, W / 8, true);
        putCaption(captions[kRight], 3 * W / 4 - 20, H - 20, W / 8, true);
        putCaption(captions[kCoherence], W / 2 - 20, H - 20, W / 8, true);
    };

    // A: the switch columns of a single-source display, each whole inside
    // the view with its rows in order: the results beside the definitions,
    // their rows lined up, or, where the two do not fit side by side, under
    // them.
    if (single && view.setshowBSinfoX != 0) {
        static const int kRows[10] = {0, 8, 7, 6, 5, 4, 3, 2, 1, 9};
        float results = 0, definitions = 0, height = 0;
        for (int r : kRows) {
            results = std::max(results, frameWidth(BS[static_cast<size_t>(r)]));
            definitions = std::max(definitions, frameWidth(BSN[static_cast<size_t>(r)]));
            height += frameHeight(BS[static_cast<size_t>(r)]) + 2.0f;
        }
        const float top = 55.0f * H / 594.0f;
        float rx = std::min(W / 2 + 120.0f * W / 859.0f, W - 2.0f - results), ry = top;
        if (definitions > 0 && rx < 10.0f + definitions + 4.0f) {
            rx = 10.0f;
            ry = top + height + 6.0f;
        }
        if (results > 0) {
            float y = ry;
            for (int r : kRows) {
                put(BS[static_cast<size_t>(r)], rx, y);
                y += frameHeight(BS[static_cast<size_t>(r)]) + 2.0f;
            }
        }
        // Both columns step by the results' rows (their heights where the
        // results are not built yet).
        float y = top;
        for (int r : kRows) {
            const auto& slot = BSN[static_cast<size_t>(r)];
            put(slot, 10.0f, y);
            y += (BS[static_cast<size_t>(r)] ? frameHeight(BS[static_cast<size_t>(r)]) : frameHeight(slot)) + 2.0f;
        }
    }
    // B: band legend and the single channel's peak line.
    if (one == 0 && two == 0) {
        if (shape != 0 && !(shape >= 6 && shape <= 11))
            putLine(peak[1], W - 400, 10);
        // The legend's lines move as a block.
        float widest = 0;
        for (const Slot* row : legendRows)
            widest = std::max(widest, frameWidth(*row));
        const QRectF block = keptInView(QRectF(W / 4 - 100, legendY, widest, legendHeight), W, H);
        // Clear of where the captions and the band column ask to stand.
        std::vector<QRectF> reserved;
        if (heart) {
            for (const auto& [slot, x] : {std::pair{&captions[kLeft], W / 4 - 20}, std::pair{&captions[kRight], 3 * W / 4 - 20},
                                          std::pair{&captions[kCoherence], W / 2 - 20}})
                if (*slot)
                    reserved.push_back(keptInView(QRectF(x, H - 20, frameWidth(*slot), frameHeight(*slot)), W, H));
            if (W > 800)
                reserved.push_back(keptInView(
                    QRectF(W - 133.0f, std::min(H / 2 + 100, legendY - 8 * step - 2), 133.0f, 8 * step - 1), W, H));
        }
        QRectF moved = offEnds(block, step, reserved);
        // A scale reads by its two ends: the legend makes room for a top
        // level placed past its lowest too, a few rows up or down, where that
        // place is clear of every place of the scales' ends, of the axes'
        // ends, the scene's digits and the texts written or asked for.
        for (int k = 1; k <= 4 && nearAny(sceneStackedEnds, moved); ++k)
            for (const float side : {-1.0f, 1.0f}) {
                const QRectF c = moved.translated(0, side * static_cast<float>(k) * step);
                if (c.top() >= 2 && c.bottom() <= H - 2 && !nearAny(sceneScaleEnds, c) && !onEnds(c) &&
                    !onMarks(c) && !meetsTexts(c, &reserved)) {
                    moved = c;
                    break;
                }
            }
        const float dx = static_cast<float>(moved.x() - block.x()), dy = static_cast<float>(moved.y() - block.y());
        float y = legendY + dy;
        for (const Slot* row : legendRows) {
            put(*row, W / 4 - 100 + dx, y);
            y += frameHeight(*row) + 1.0f;
        }
    }
    // C: left-right displays.
    if (one == 1) {
        if (W > 800) {
            putLine(peak[0], 10, 10);
            putLine(peak[1], W - 400, 10);
            bandColumn(H / 2 + 30);
        }
        bottomCaptions();
    }
    // D: the two-set display.
    if (two == 1) {
        const float w = W / 10, h = H / 10;
        // The captions, the bottom row's moving only up (under the surfaces).
        const std::pair<const Slot*, QPointF> twoSetCaptions[] = {
            {&captions[kLeft1], {4 * w - 30, 7 * h}},           {&captions[kRight2], {6 * w - 20, 7 * h}},
            {&captions[kCoherence12], {5 * w - 60, H - 20}},    {&captions[kCoherence14], {2.5f * w - 70, H - 20}},
            {&captions[kCoherence23], {7.5f * w - 50, H - 20}}, {&captions[kLeft3], {4 * w - 20, h}},
            {&captions[kRight4], {6 * w - 20, h}},              {&captions[kCoherence34], {5 * w - 60, 4.5f * h}},
            {&captions[kCoherence13], {w - 60, 2.5f * h}},      {&captions[kCoherence24], {9 * w - 60, 2.5f * h}}};
        if (W > 800) {
            // The band column first: a peak line moved off the axes' ends
            // keeps off it. The column moved off the ends keeps off the
            // rows the peak lines take (a line runs into the one before it
            // in a tall face and takes the rows below it).
            const std::pair<const Slot*, QPointF> lines[] = {{&peak[2], {10, 10}},
                                                             {&peak[3], {W - 400, 10}},
                                                             {&peak[0], {10, 30}},
                                                             {&peak[1], {W - 400, 30}}};
            std::vector<QRectF> lineRows;
            for (const auto& [slot, at] : lines) {
                if (!*slot)
                    continue;
                QRectF r = keptInView(QRectF(at.x(), at.y(), frameWidth(*slot), frameHeight(*slot)), W, H);
                for (int i = 0; i < 4; ++i) {
                    if (std::none_of(lineRows.begin(), lineRows.end(),
                                     [&](const QRectF& t) { return t.adjusted(-2, -1, 2, 1).intersects(r); }))
                        break;
                    r.translate(0, r.height() + 2);
                }
                lineRows.push_back(r);
            }
            bandColumn(H / 2 + 100, lineRows);
            for (const auto& [slot, at] : lines)
                putLine(*slot, static_cast<float>(at.x()), static_cast<float>(at.y()));
        }
        // Each off the surfaces' axes (the bottom row stands on the front
        // surfaces' axes at most sizes).
        if (atHomePose(view))
            for (const auto& [slot, at] : twoSetCaptions)
                putCaption(*slot, static_cast<float>(at.x()), static_cast<float>(at.y()), W / 10,
                           at.y() == H - 20);
    }
    // E: the heart display.
    if (heart) {
        if (W > 800) {
            bandColumn(H / 2 + 100);
            putLine(peak[2], 10, 10);
            putLine(peak[0], 10, 30);
            putLine(peak[1], W - 400, 30);
        }
        bottomCaptions();
    }
    return out;
}

void NQ3DSpectrumOverlays::drawInfo(const NQ3DSpectrumGLView& view, float W, float H)
{
    // The scale divides by both sides.
    if (W <= 0 || H <= 0)
        return;
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(2.0f / W, -2.0f / H, 1.0f);
    glTranslatef(-W / 2.0f, -H / 2.0f, 0.0f);
    glColor4f(1, 1, 1, 1);

    laid = plan(view, W, H);
    for (const LaidText& t : laid)
        t.slot->drawAtPoint(static_cast<float>(t.box.x()), static_cast<float>(t.box.y()));

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_BLEND);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::fprintf(stderr, "Error: GL error 0x%x in the text overlays\n", error);
}

namespace {

// The builders of the view's display.
void buildTexts(NQ3DSpectrumGLView& view)
{
    if (!view.overlays)
        view.overlays = std::make_shared<NQ3DSpectrumOverlays>();
    NQ3DSpectrumOverlays& o = *view.overlays;
    const int one = view.oneBrainwave.load(), two = view.towBrainwave.load(), shape = view.shapeChange.load();
    if (one == 0) {
        if (view.setshowBSinfoX != 0 && shape >= 2 && shape <= 11) {
            o.updateBSString(shape - 2);
            o.updateBSNString(shape - 2, shape);
        }
        if (shape >= 2 && shape <= 5)
            o.updatePeak1String(shape - 2);
        // The captions and legend show from a single-source display's first frame too.
        if (shape >= 2 && shape <= 11)
            o.updateBrainString();
    }
    if (one == 1) {
        o.updatePeak0String(shape == 0 ? 0 : 2);
        o.updatePeak1String(shape == 0 ? 1 : 3);
        o.updateBrainString();
    }
    if (two == 0 && one == 0 && shape == 0) {
        o.updatePeak3String();
        o.updateBrainString();
    }
    if (two == 1) {
        o.updatePeak4String();
        o.updateBrainString();
    }
}

} // namespace

std::vector<QRectF> planBSMixOverlays(NQ3DSpectrumGLView& view, std::vector<QRectF> sceneMarks,
                                      std::vector<QRectF> sceneEnds, std::vector<QPolygonF> sceneAxes,
                                      std::vector<QRectF> sceneScaleEnds, std::vector<QRectF> sceneStackedEnds)
{
    buildTexts(view);
    view.overlays->sceneMarks = std::move(sceneMarks);
    view.overlays->sceneEnds = std::move(sceneEnds);
    view.overlays->sceneAxes = std::move(sceneAxes);
    view.overlays->sceneScaleEnds = std::move(sceneScaleEnds);
    view.overlays->sceneStackedEnds = std::move(sceneStackedEnds);
    std::vector<QRectF> rects;
    for (const auto& t :
         view.overlays->plan(view, static_cast<float>(view.viewWidth), static_cast<float>(view.viewHeight)))
        rects.push_back(t.box);
    return rects;
}

void drawBSMixOverlays(NQ3DSpectrumGLView& view)
{
    setMaterial(8);
    buildTexts(view);
    // Once per frame, whatever the display: every translucent box blends once.
    view.drawText();
    view.overlays->drawInfo(view, static_cast<float>(view.viewWidth), static_cast<float>(view.viewHeight));
    setMaterial(setBSMaterialX);
}

} // namespace studio
