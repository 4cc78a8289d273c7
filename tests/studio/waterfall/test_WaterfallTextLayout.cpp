// The texts of both waterfall windows, as their frames lay them out: in each
// display and camera view, with linear and 512 bands, the decorations off and
// on, at the window's size, its least size, the sizes users report and a
// dozen seeded sizes up to 1600 x 1200. Each text labels what it is asked to
// label: a digit at its frequency, a band name between its band's edges, a
// level beside its level, a time at its row, each axis in its order; none
// covers another or leaves the view; a text is left out only where the
// layout says so, and only between the ends of an axis.

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/FrequencyConversions.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"
#include "studio/waterfall/SolidLists.h"
#include "studio/waterfall/TextPlaces.h"
#include "tests/studio/waterfall/RunningTimes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLayout>
#include <QOpenGLWidget>
#include <QRectF>
#include <QRegularExpression>
#include <QTest>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace studio;

namespace {

struct ShownText {
    QRectF box;
    std::string text;
    const LaidText* scene = nullptr; // what a scene text labels (window pixels, y up)
};

std::string where(const ShownText& t)
{
    return "\"" + t.text + "\" at (" + std::to_string(int(t.box.x())) + ", " + std::to_string(int(t.box.y())) + ")";
}

// A clock time or age of a time column ("00:00:08.183", "-10.191").
bool isTimeText(const ShownText& t)
{
    static const QRegularExpression time("^-?\\d+(:\\d+)*\\.\\d{3}$");
    return t.scene && t.scene->kind == HeldText::Plain && t.scene->anchor.series >= 0 &&
           time.match(QString::fromStdString(t.text)).hasMatch();
}

// How far a text's start lies along its axis from its span's start, and the
// span's length there; how far across the axis from its place.
struct AxisFit {
    float along, length, across;
};

AxisFit fitOf(const LaidText& l)
{
    const TextAnchor& a = l.anchor;
    float ux = a.ux, uy = a.uy;
    if (ux == 0 && uy == 0)
        return {0, 0, std::hypot(l.x - a.x, l.y - a.y)};
    const float along = (l.x - a.fromX) * ux + (l.y - a.fromY) * uy;
    const float length = (a.toX - a.fromX) * ux + (a.toY - a.fromY) * uy;
    const float across = std::abs(-(l.x - a.x) * uy + (l.y - a.y) * ux);
    return {along, length, across};
}

// A unit may stand instead on past its axis's first digit: it is fitted to
// that span where it stands nearer its start.
AxisFit fitOfUnit(const LaidText& l)
{
    const TextAnchor& a = l.anchor;
    if (!a.hasAlt || std::hypot(l.x - a.x, l.y - a.y) <= std::hypot(l.x - a.altFromX, l.y - a.altFromY))
        return fitOf(l);
    LaidText b = l;
    b.anchor.x = b.anchor.fromX = a.altFromX;
    b.anchor.y = b.anchor.fromY = a.altFromY;
    b.anchor.toX = a.altToX;
    b.anchor.toY = a.altToY;
    const float length = std::hypot(a.altToX - a.altFromX, a.altToY - a.altFromY);
    if (length > 0.01f) {
        b.anchor.ux = (a.altToX - a.altFromX) / length;
        b.anchor.uy = (a.altToY - a.altFromY) / length;
    }
    return fitOf(b);
}

// A frame's texts. Shown ones: inside the view, none over another, each
// within its anchor's span and no further across its axis than it may stand,
// each axis in the order of its marks. Ones left out: only those between the
// ends of an axis (digits, times, levels), never a name, legend, title, unit
// or an end. The switch columns stand apart, their rows in order.
std::map<std::string, int> crowded;
// Hidden under an overlay or another axis's end: the text, and what stands
// in front of it.
std::map<std::pair<std::string, std::string>, int> hiddenTexts;

// Whether some of a box (window pixels, y up) lies inside a convex outline:
// a grid of points within it, tested against each edge.
bool partlyInside(const TextPlace& b, const std::vector<std::pair<float, float>>& outline)
{
    if (outline.size() < 3)
        return false;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 4; ++j) {
            const float x = b.left + (b.right - b.left) * float(i) / 8, y = b.bottom + (b.top - b.bottom) * float(j) / 4;
            int left = 0, right = 0;
            for (size_t k = 0; k < outline.size(); ++k) {
                const auto& [x0, y0] = outline[k];
                const auto& [x1, y1] = outline[(k + 1) % outline.size()];
                const float side = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
                left += side > 0;
                right += side < 0;
            }
            if (left == 0 || right == 0)
                return true;
        }
    return false;
}

// Why the layout refused the places a text left out was tried at, each
// reason with how many places it refused.
std::string whyLeftOut(const LaidText& l, const QSizeF& view)
{
    std::map<std::string, int> reasons;
    for (const LaidText::Tried& p : l.tried) {
        std::string why = p.why ? p.why : "";
        if (why == "on another text")
            why += " at (" + std::to_string(int(p.met.left)) + ", " + std::to_string(int(view.height() - p.met.top)) +
                   ")";
        ++reasons[why];
    }
    std::string out = l.tried.empty() ? " (tried nowhere)" : " (tried at " + std::to_string(l.tried.size()) + " places:";
    for (const auto& [why, n] : reasons)
        out += " " + why + " " + std::to_string(n) + ";";
    return l.tried.empty() ? out : out + ")";
}

// With `roomy` (as the window opens, and large sizes) no text that stands alone
// (a peak line's legend, a title) is left out. With `namesKept` (the sizes
// users report) no band name whose place is in the view is left out: its
// axis takes a second or third row, or its short form, first. With
// `unitKept` (every named size) no frequency axis's unit is left out while a
// digit of its axis shows. `surfaces`:
// where the 3D waterfall's surfaces stand, up to their top level lines
// (window pixels, y up).
void expectLabelsKeepTheirAnchors(const std::vector<ShownText>& texts, const QSizeF& view, bool roomy,
                                  const std::vector<std::vector<std::pair<float, float>>>& surfaces = {},
                                  bool namesKept = false, bool unitKept = false)
{
    constexpr float kSlack = 2.5f;
    const QRectF inside = QRectF(QPointF(0, 0), view).adjusted(-0.5, -0.5, 0.5, 0.5);
    // Where each axis's digits were asked for (the mean of their places).
    std::map<int, std::pair<QPointF, int>> digitsAt;
    for (const ShownText& t : texts)
        if (t.scene && t.scene->anchor.series >= 0 && t.scene->kind != HeldText::BandName) {
            auto& d = digitsAt[t.scene->anchor.series];
            d.first += QPointF(t.scene->anchor.x, t.scene->anchor.y);
            ++d.second;
        }
    std::vector<const ShownText*> shown;
    for (const ShownText& t : texts) {
        // (Save a peak line's legend whose free places all stand by a number
        // on their row, where it would read as that number's band, or meet
        // another legend's or scale's row, where the two read as one.)
        if (t.scene && !t.scene->shown && roomy && t.scene->anchor.series < 0 && t.scene->kind == HeldText::Plain &&
            std::none_of(t.scene->tried.begin(), t.scene->tried.end(), [](const LaidText::Tried& p) {
                return p.why && (std::string(p.why) == "a legend on a level's or digit's row" ||
                                 std::string(p.why) == "a legend's row meeting another's" ||
                                 std::string(p.why) == "a legend on a band name's or another legend's row");
            }))
            ADD_FAILURE() << "\"" << t.text << "\" is left out" << whyLeftOut(*t.scene, view);
        if (t.scene && !t.scene->shown && namesKept && t.scene->kind == HeldText::BandName &&
            t.scene->anchor.series >= 0 && !t.scene->outside)
            ADD_FAILURE() << "band name \"" << t.text << "\" is left out" << whyLeftOut(*t.scene, view);
        if (t.scene && !t.scene->shown && unitKept && t.scene->kind == HeldText::BandName &&
            t.scene->anchor.series < 0) {
            const auto digit = std::find_if(texts.begin(), texts.end(), [&](const ShownText& o) {
                return o.scene && o.scene->shown && o.scene->kind == HeldText::Plain &&
                       o.scene->anchor.series >= 0 && o.scene->anchor.series == t.scene->anchor.unitOf;
            });
            if (digit != texts.end())
                ADD_FAILURE() << "the unit \"" << t.text << "\" is left out while " << where(*digit) << " shows";
        }
        if (t.scene && !t.scene->shown) {
            // Left out, and the layout says so; one that is not between the
            // ends of an axis with its place inside the view is counted, and
            // a unit wherever it was asked for (it may stand before its
            // axis's first digit instead).
            const bool unit = t.scene->kind == HeldText::BandName && t.scene->anchor.series < 0;
            if (t.scene->hidden)
                ;
            else if (!t.scene->anchor.thinnable && (!t.scene->outside || unit))
                ++crowded[t.text];
            continue;
        }
        shown.push_back(&t);
    }
    for (size_t a = 0; a < shown.size(); ++a) {
        const ShownText& t = *shown[a];
        EXPECT_TRUE(inside.contains(t.box)) << where(t) << " " << t.box.width() << " x " << t.box.height()
                                            << " leaves the " << view.width() << " x " << view.height() << " view";
        for (size_t b = a + 1; b < shown.size(); ++b) {
            const QRectF both = t.box.intersected(shown[b]->box);
            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5) << where(t) << " covers " << where(*shown[b]);
        }
        if (!t.scene)
            continue;
        // A level number stands beside its level's line, at one of its ends
        // (at most a line further out): nowhere else does it read as that
        // level.
        if (t.scene->kind == HeldText::Level && t.scene->anchor.onLine) {
            const TextAnchor& an = t.scene->anchor;
            const auto apart = [&](float x, float y) {
                const QPointF end(x, view.height() - y);
                const double dx = std::max({t.box.left() - end.x(), 0.0, end.x() - t.box.right()});
                const double dy = std::max({t.box.top() - end.y(), 0.0, end.y() - t.box.bottom()});
                return std::hypot(dx, dy);
            };
            const double nearer = std::min(apart(an.lineX0, an.lineY0), apart(an.lineX1, an.lineY1));
            // A line seen end-on is a point: the level stands at its height,
            // up to four lines aside.
            if (std::hypot(an.lineX1 - an.lineX0, an.lineY1 - an.lineY0) < an.lineHeight) {
                const double offHeight = std::abs((t.scene->x - an.x) * an.ux + (t.scene->y - an.y) * an.uy);
                EXPECT_LE(offHeight, kSlack) << where(t) << " leaves its level's height by " << offHeight << " px";
                EXPECT_LE(nearer, 4.0f * an.lineHeight + kSlack)
                    << where(t) << " stands " << nearer << " px aside from its level's line, seen end-on";
                continue;
            }
            EXPECT_LE(nearer, an.lineHeight + 4.0f + kSlack)
                << where(t) << " stands " << nearer << " px from its level's line's ends";
            continue;
        }
        const AxisFit f = fitOfUnit(*t.scene);
        EXPECT_GE(f.along, std::min(0.0f, f.length) - kSlack) << where(t) << " stands before what it labels";
        EXPECT_LE(f.along, std::max(0.0f, f.length) + kSlack) << where(t) << " stands past what it labels";
        EXPECT_LE(f.across, t.scene->anchor.across + kSlack) << where(t) << " stands " << f.across
                                                              << " px off its axis";
        // A band name keeps its row or takes the one past it, never its
        // digits' row.
        const TextAnchor& an = t.scene->anchor;
        if (t.scene->kind == HeldText::BandName && an.series >= 0 && digitsAt.count(an.series)) {
            const auto& [sum, n] = digitsAt[an.series];
            const float nx = -an.uy, ny = an.ux;
            const float toward = float(sum.x() / n - an.x) * nx + float(sum.y() / n - an.y) * ny;
            const float moved = (t.scene->x - an.x) * nx + (t.scene->y - an.y) * ny;
            EXPECT_LE(toward > 0 ? moved : -moved, kSlack) << where(t) << " stands on its digits' row";
        }
    }
    // The unit stands on its axis's row, past its last digit. Levels stand at
    // their levels: no two of one scale would stand over each other there
    // (where the scale is seen too short, one is left out rather than moved
    // onto the other), and none stands on the row of a digit, a time or the
    // unit closer than a line, where it would read as one of them ("30 0 %").
    for (const ShownText* t : shown) {
        if (!t->scene)
            continue;
        const LaidText& l = *t->scene;
        if (l.kind == HeldText::BandName && l.anchor.series < 0)
            EXPECT_LE(fitOfUnit(l).across, l.anchor.lineHeight + kSlack) << where(*t) << " leaves its axis's row";
        if (l.kind != HeldText::Level)
            continue;
        const QRectF asked = t->box.translated(l.anchor.x - l.x, l.y - l.anchor.y);
        for (const ShownText* o : shown) {
            if (!o->scene || o == t)
                continue;
            const LaidText& m = *o->scene;
            if (m.kind == HeldText::Level && m.anchor.series == l.anchor.series && m.anchor.order > l.anchor.order) {
                const QRectF other = o->box.translated(m.anchor.x - m.x, m.y - m.anchor.y);
                const QRectF both = asked.intersected(other);
                EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                    << where(*t) << " and " << where(*o) << " stand over each other at their levels";
            }
            const bool axisText = (m.kind == HeldText::Plain && m.anchor.series >= 0) ||
                                  (m.kind == HeldText::BandName && m.anchor.series < 0);
            if (axisText && t->box.top() < o->box.bottom() - 0.5 && o->box.top() < t->box.bottom() - 0.5) {
                const double apart = std::max(t->box.left() - o->box.right(), o->box.left() - t->box.right());
                EXPECT_GE(apart, 12.0 - kSlack) << where(*t) << " stands on the row of " << where(*o);
            }
        }
    }
    // A frequency digit off its axis's row stands on the band names' side:
    // never beside a level on its row (within three lines) or, in the 3D
    // waterfall, over a surface, where it would read as a level ("45" beside
    // "20 microV", "30" by "0 %").
    std::map<int, bool> frequencyAxes;
    for (const ShownText& t : texts)
        if (t.scene && t.scene->kind == HeldText::BandName && t.scene->anchor.series >= 0)
            frequencyAxes[t.scene->anchor.series] = true;
    for (const ShownText* t : shown) {
        if (!t->scene || t->scene->kind != HeldText::Plain ||
            !frequencyAxes.count(t->scene->anchor.series) || fitOf(*t->scene).across <= kSlack)
            continue;
        const TextPlace& b = t->scene->box;
        for (const auto& surface : surfaces)
            EXPECT_FALSE(partlyInside(b, surface)) << where(*t) << ", off its axis's row, stands over a surface";
        for (const ShownText* o : shown)
            if (o->scene && o->scene->kind == HeldText::Level)
                EXPECT_FALSE(b.touches(o->scene->box, 3 * t->scene->anchor.lineHeight - kSlack))
                    << where(*t) << ", off its axis's row, stands on the row of " << where(*o);
    }
    // The first and last digit of a frequency axis, and the first and last
    // time of a time column, show wherever any other of theirs does: the
    // middle ones make room for them. (The ends are those the window shows:
    // a mark whose place is out of the view, under an overlay or under
    // another axis's end is hidden. A time column's end yields to the other
    // texts where no place near its row is free: expectTimesKeepOff checks
    // that none is.)
    std::map<int, std::pair<int, int>> axisEnds;
    std::map<int, const ShownText*> anyShown;
    for (const ShownText& t : texts) {
        if (!t.scene || t.scene->kind != HeldText::Plain || t.scene->anchor.series < 0 || t.scene->outside ||
            t.scene->hidden)
            continue;
        const int s = t.scene->anchor.series, o = t.scene->anchor.order;
        auto [at, fresh] = axisEnds.try_emplace(s, o, o);
        at->second = {std::min(at->second.first, o), std::max(at->second.second, o)};
        if (t.scene->shown)
            anyShown.emplace(s, &t);
    }
    for (const ShownText& t : texts) {
        if (!t.scene || t.scene->shown || t.scene->outside || t.scene->kind != HeldText::Plain ||
            t.scene->anchor.series < 0)
            continue;
        const auto& [first, last] = axisEnds[t.scene->anchor.series];
        if (t.scene->hidden) {
            // Under an overlay or an axis's end, drawn in front of it (its
            // own axis's other end where the two ends meet: the axis is
            // seen too short for two).
            const TextPlace& asked = t.scene->askedBox;
            const auto front = std::find_if(texts.begin(), texts.end(), [&](const ShownText& o) {
                if (!o.scene) {
                    const QRectF r = o.box.adjusted(-4.5, -4.5, 4.5, 4.5);
                    return r.intersects(QRectF(QPointF(asked.left, view.height() - asked.top),
                                               QPointF(asked.right, view.height() - asked.bottom)));
                }
                return o.scene->shown && o.scene->kind == HeldText::Plain && o.scene->anchor.series >= 0 &&
                       &o != &t && !o.scene->anchor.thinnable && asked.touches(o.scene->box, 4.5f);
            });
            EXPECT_TRUE(front != texts.end())
                << "\"" << t.text << "\" is hidden with nothing in front of it, asked at (" << int(asked.left) << ", "
                << int(view.height() - asked.top) << ")";
            if (front != texts.end())
                ++hiddenTexts[{t.text, front->scene ? "an axis's end" : front->text.substr(0, 16)}];
            continue;
        }
        const auto other = anyShown.find(t.scene->anchor.series);
        if ((t.scene->anchor.order == first || t.scene->anchor.order == last) && other != anyShown.end() &&
            !isTimeText(t))
            ADD_FAILURE() << "\"" << t.text << "\", an end of its axis, is left out while " << where(*other->second)
                          << " shows";
    }
    // Along each axis the texts keep the order of their marks.
    std::map<int, std::vector<const LaidText*>> axes;
    for (const ShownText* t : shown)
        if (t->scene && t->scene->anchor.series >= 0)
            axes[t->scene->anchor.series].push_back(t->scene);
    for (const auto& [series, members] : axes)
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = 0; j < members.size(); ++j) {
                const LaidText& p = *members[i];
                const LaidText& q = *members[j];
                const float ux = p.anchor.ux, uy = p.anchor.uy;
                const float asked = (q.anchor.x - p.anchor.x) * ux + (q.anchor.y - p.anchor.y) * uy;
                // Digits with digits, names with names.
                if ((p.kind == HeldText::BandName) != (q.kind == HeldText::BandName))
                    continue;
                if (p.anchor.order < q.anchor.order && asked > 2 * kSlack)
                    EXPECT_GT((q.x - p.x) * ux + (q.y - p.y) * uy, -kSlack)
                        << "\"" << q.text << "\" stands before \"" << p.text << "\" on their axis";
            }
    // The switch columns: each row in order down its column; the results
    // beside the definitions on the same rows, or wholly under them.
    std::vector<const ShownText*> results, definitions;
    for (const ShownText* t : shown) {
        if (t->scene)
            continue;
        if (t->text.rfind("BS", 0) == 0 && t->text.find(" 1:(") != std::string::npos)
            results.push_back(t);
        else if (t->text.rfind("peak1:(", 0) == 0)
            results.push_back(t);
        else if (t->text.rfind("BS", 0) == 0)
            definitions.push_back(t);
    }
    for (const auto* column : {&results, &definitions})
        for (size_t i = 1; i < column->size(); ++i)
            EXPECT_GT((*column)[i]->box.top(), (*column)[i - 1]->box.top()) << where(*(*column)[i]);
    if (results.size() == 10 && definitions.size() == 10) {
        const bool besides = results[0]->box.left() > definitions[0]->box.left();
        for (size_t i = 0; i < 10; ++i) {
            if (besides) {
                EXPECT_EQ(results[i]->box.top(), definitions[i]->box.top()) << where(*results[i]);
            } else {
                EXPECT_GT(results[i]->box.top(), definitions.back()->box.bottom()) << where(*results[i]);
            }
        }
    }
}

// The window at that size, or at its least size where that is smaller,
// laid out as a running window is: a narrow window's read-out fields take a
// third row only once the new size has reached them, and the view gives up
// that row's height then.
void resizeWindowTo(QWidget* window, QSize size)
{
    size = size.expandedTo(window->minimumSize());
    window->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 20000));
    QApplication::sendPostedEvents();
    if (window->layout())
        window->layout()->activate();
    QApplication::processEvents();
}

// A pop-up's item chosen as a user chooses it.
void pickItem(QComboBox* popup, int item)
{
    popup->setCurrentIndex(item);
    emit popup->activated(item);
}

void pressButton(QWidget* window, const char* name)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

void tickBox(QWidget* window, const char* name, bool on)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    if (b->isChecked() != on)
        b->click();
}

// The window sizes: as it opens, the sizes users report, its least size and
// a dozen seeded sizes between that and 1600 x 1200 (from kNamedSizes on).
constexpr size_t kNamedSizes = 7;
std::vector<QSize> layoutSizesFrom(QWidget* window)
{
    const QSize least = window->minimumSize().expandedTo(QSize(1, 1));
    std::vector<QSize> sizes{window->size(), QSize(480, 640), QSize(600, 450), QSize(1250, 950), least,
                             QSize(700, 500), QSize(900, 700)};
    std::mt19937 seeded(101);
    for (int i = 0; i < 12; ++i)
        sizes.emplace_back(std::uniform_int_distribution<int>(least.width(), 1600)(seeded),
                           std::uniform_int_distribution<int>(least.height(), 1200)(seeded));
    return sizes;
}

// The decorations of both windows that stand among the texts (time lines,
// power marks, power peaks), and those that bring texts.
const char* const kDecorations[] = {"setTimeline", "setPowerflatmark5", "setPowerPeakflat", "setTimelaval",
                                    "setPowerlabel"};

// A view of one window: a display (a radio of the BS mix window, an item of
// the 3D waterfall's display pop-up) seen from a camera preset (3D waterfall).
struct LayoutCase {
    bool bsMix;
    const char* display;
    int item;
    const char* preset;
};

const LayoutCase kLayoutCases[] = {
    {true, "ViewX_0", 0, nullptr},  {true, "ViewX_1", 0, nullptr},  {true, "ViewX_2", 0, nullptr},
    {true, "ViewX_3", 0, nullptr},  {true, "ViewX_4", 0, nullptr},  {true, "ViewX_5", 0, nullptr},
    {true, "ViewX_6", 0, nullptr},  {true, "ViewX_7", 0, nullptr},  {true, "ViewX_8", 0, nullptr},
    {true, "ViewX_9", 0, nullptr},  {true, "ViewX_10", 0, nullptr}, {true, "ViewX_11", 0, nullptr},
    // The displays no view radio shows: chosen in the display pop-up.
    {true, "Coherence CH1 & CH4", 10, nullptr}, {true, "Coherence CH2 & CH3", 11, nullptr},
    {true, "1 LR Brain, Heart & Coherence", 12, nullptr}, {true, "2 set of LR Brain & Coherence", 13, nullptr},
    {false, "LR Brain", 0, "preset0"}, {false, "LR Brain", 0, "preset1"},
    {false, "LR Brain", 0, "preset2"}, {false, "LR Brain", 0, "preset3"},
    {false, "CH 1 (L)", 2, "preset0"}, {false, "CH 1 (L)", 2, "preset1"},
    {false, "CH 1 (L)", 2, "preset2"}, {false, "CH 1 (L)", 2, "preset3"},
    {false, "Coherence", 6, "preset0"}, {false, "Coherence", 6, "preset1"},
    {false, "Coherence", 6, "preset2"}, {false, "Coherence", 6, "preset3"},
};

// The BS mix window with its switch columns on; the 3D waterfall for two
// channels.
QWidget* openBSMix(NQ3DSpectrumAppController*& controller)
{
    DeviceConfig = 3;
    selectXCHNX = 0;
    QWidget* w = NQ3DSpectrumAppController::openWindow(nullptr);
    if (!w)
        return nullptr;
    controller = dynamic_cast<NQ3DSpectrumAppController*>(w->findChild<QObject*>("NQ3DSpectrumAppController"));
    if (!controller || !QTest::qWaitFor([&] { return !controller->shownView().initGLPending(); }, 60000))
        return nullptr;
    tickBox(w, "setshowBSinfo", true);
    return w;
}

// The BS mix overlays in the face of that many points (0: as the view
// makes them).
void useOverlayFace(QWidget* window, NQ3DSpectrumAppController* controller, double points)
{
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    gl->makeCurrent();
    auto overlays = std::make_shared<NQ3DSpectrumOverlays>();
    if (points > 0)
        overlays->textAttributes.pointSize = points;
    controller->shownView().overlays = overlays;
    gl->doneCurrent();
    controller->followOverlayFace();
}

QWidget* openWaterfall3D(NQ2DSpectrumAppController*& controller)
{
    DeviceConfig = 1;
    ShowHorizontalLine = 1;
    NQ2DSpectrumGLView::initDisplay(); // the toggles as the start-up sets them
    for (int i = 0; i < 3; ++i)
        NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
    QWidget* w = NQ2DSpectrumAppController::openWindow(nullptr);
    if (w)
        controller = dynamic_cast<NQ2DSpectrumAppController*>(w->findChild<QObject*>("NQ2DSpectrumAppController"));
    QTest::qWait(100);
    return controller ? w : nullptr;
}

// What the analysis of a running window leaves for the 3D waterfall's peak
// lines, as from four distinct tones: each channel's main peak (in its own
// band, so each side highlights another band's marker) and the newest row
// of its surface with a peak in several bands, linear and 512 bands alike.
void giveRunningPeaks()
{
    struct Tone {
        float hz, microV;
    };
    static constexpr Tone kTones[4] = {{6, 40}, {10, 30}, {18, 20}, {25, 35}};
    // The surfaces CH1..CH4 draw.
    static constexpr int kSurfaceOf[4] = {0, 1, 3, 4};
    NQ2DSpectrum& model = NQ2DSpectrum::sharedNQ2DSpectrum();
    const float rowsPerHz = float(fftp.load()) / float(SampleSpeed.load());
    std::lock_guard lock(NQFFT::resultsMutex());
    for (int c = 0; c < 4; ++c) {
        const Tone& t = kTones[c];
        PeakfftPower[c][0][0] = {t.microV, t.hz, int(t.hz * rowsPerHz), 0, t.microV};
        WaterfallGrid& linear = model.complexData3B[kSurfaceOf[c]];
        WaterfallGrid& bands512 = complexData2B[kSurfaceOf[c]];
        for (int i = 0; i < kWaterfallBands; ++i)
            linear[0][i] = bands512[0][i] = 0.5;
        // The tone, its half and its double.
        for (const float hz : {t.hz, t.hz / 2, 2 * t.hz}) {
            const double v = hz == t.hz ? t.microV / 2.0 : t.microV / 6.0;
            linear[0][std::clamp(int(hz * rowsPerHz), 0, kWaterfallBands - 1)] = v;
            bands512[0][std::clamp(covFFT512BandFtoN(hz), 0, kWaterfallBands - 1)] = v;
        }
    }
}

// The texts of the shown view's next frame, in pixels from its top-left
// corner, and the view's size.
// (The camera glides to a new display's or preset's pose over ten frames.)
std::pair<std::vector<ShownText>, QSizeF> bsMixFrame(QWidget* window, NQ3DSpectrumAppController* controller,
                                                     int frames, QImage* picture = nullptr)
{
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    QImage last;
    for (int i = 0; i < frames; ++i)
        last = gl->grabFramebuffer();
    if (picture)
        *picture = last.convertToFormat(QImage::Format_RGB32);
    const NQ3DSpectrumGLView& view = controller->shownView();
    std::vector<ShownText> texts;
    for (const auto& t : view.textLayout())
        texts.push_back({t.box, t.text.toStdString(), t.scene});
    return {texts, QSizeF(view.viewWidth, view.viewHeight)};
}

std::pair<std::vector<ShownText>, QSizeF> waterfall3DFrame(NQ2DSpectrumAppController* controller, int frames,
                                                           QImage* picture = nullptr)
{
    NQ2DSpectrumGLView* view = controller->shownView();
    QImage last;
    for (int i = 0; i < frames; ++i)
        last = view->grabFramebuffer();
    if (picture)
        *picture = last.convertToFormat(QImage::Format_RGB32);
    std::vector<ShownText> texts;
    const double h = view->height();
    for (const LaidText& t : lastTextLayout())
        texts.push_back({QRectF(QPointF(t.box.left, h - t.box.top), QPointF(t.box.right, h - t.box.bottom)), t.text,
                         &t});
    return {texts, QSizeF(view->width(), view->height())};
}

// The colour a view clears its frame to (its background).
QRgb clearColourOf(QOpenGLWidget* view)
{
    view->makeCurrent();
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    view->doneCurrent();
    return qRgb(int(std::lround(clear[0] * 255)), int(std::lround(clear[1] * 255)), int(std::lround(clear[2] * 255)));
}

// The shown view's frame once the camera has come to rest (its pixels, top
// row first).
QImage grabbedFrame(NQ2DSpectrumAppController* controller)
{
    NQ2DSpectrumGLView* view = controller->shownView();
    QImage frame;
    for (int i = 0; i < 12; ++i)
        frame = view->grabFramebuffer();
    return frame.convertToFormat(QImage::Format_RGB32);
}

// The pixels of a frame under a text's box (whole pixels within it).
std::vector<QRgb> pixelsUnder(const QImage& frame, const LaidText& t)
{
    std::vector<QRgb> under;
    const int h = frame.height();
    for (int x = int(std::ceil(t.box.left)); x < int(t.box.right); ++x)
        for (int y = int(std::ceil(t.box.bottom)); y < int(t.box.top); ++y)
            if (x >= 0 && x < frame.width() && y >= 0 && y < h)
                under.push_back(frame.pixel(x, h - 1 - y));
    return under;
}

// Whether a pixel is within `by` of a colour in each component (0..255).
bool nearColour(QRgb p, int r, int g, int b, int by)
{
    return std::abs(qRed(p) - r) <= by && std::abs(qGreen(p) - g) <= by && std::abs(qBlue(p) - b) <= by;
}

// Relative luminance of a colour (components 0..255), and how much the
// lighter of two stands out from the darker.
float luminanceOf(int r, int g, int b)
{
    const auto lin = [](int v) {
        const float c = float(v) / 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(r) + 0.7152f * lin(g) + 0.0722f * lin(b);
}

float contrastOf(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// How far a box (window pixels, y up) stands from a segment.
float apartFrom(const TextPlace& b, float x0, float y0, float x1, float y1)
{
    float nearest = INFINITY;
    for (int i = 0; i <= 32; ++i) {
        const float x = x0 + (x1 - x0) * float(i) / 32, y = y0 + (y1 - y0) * float(i) / 32;
        nearest = std::min(nearest, std::hypot(std::max({b.left - x, 0.0f, x - b.right}),
                                               std::max({b.bottom - y, 0.0f, y - b.top})));
    }
    return nearest;
}

// How much two boxes share of their height.
float sharedHeight(const TextPlace& a, const TextPlace& b)
{
    return std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
}

// Room, in lines, between a legend and a number or another legend on its row.
constexpr float kLegendRoomLines = 1.5f;

// Whether `b` stands right over or under `t`, sharing a third of the
// narrower one's width, less than `apart` from it: the two read as one
// column.
bool inColumn(const TextPlace& b, const TextPlace& t, float apart)
{
    const float shared = std::min(b.right, t.right) - std::max(b.left, t.left);
    return shared > std::min(b.right - b.left, t.right - t.left) / 3 && b.bottom < t.top + apart &&
           t.bottom < b.top + apart;
}

bool isLegendText(const LaidText& l)
{
    return l.kind == HeldText::Plain && l.anchor.series < 0 && (l.anchor.fromX != l.anchor.toX || l.anchor.fromY != l.anchor.toY);
}

// The least contrast a text shows with each ground it stands on (an eighth
// of the pixels around its ink or more; a mark's speck is no ground).
constexpr float kLeastContrast = 3.0f;

// The texts of a frame where they finally stand, with the frame's pixels
// (top row first): a level moved no nearer another level's line than its
// own (beyond where it was asked for), a scale's levels on rows of their own
// in the scale's order; each peak line's legend likewise with the other
// lines, off the band names' rows and off another legend's row; the ends of a frequency axis in the view never under an
// overlay (the overlays make room); every text readable on each ground it
// stands on.
void expectFinalPlaces(const std::vector<ShownText>& texts, const QImage& frame, QRgb background, bool bsMix,
                       bool namesOffLevels = false)
{
    constexpr float kSlack = 2.5f;
    std::vector<const LaidText*> scene;
    std::vector<const ShownText*> overlays;
    for (const ShownText& t : texts) {
        if (t.scene)
            scene.push_back(t.scene);
        else
            overlays.push_back(&t);
    }
    const double h = frame.height();
    const auto name = [&](const LaidText& l) {
        return "\"" + l.text + "\" at (" + std::to_string(int(l.box.left)) + ", " + std::to_string(int(h - l.box.top)) +
               ")";
    };
    for (const LaidText* p : scene) {
        if (!p->shown)
            continue;
        const TextAnchor& a = p->anchor;
        // Nearer another's line than its own by more than where it was
        // asked for.
        const auto nearerThanAsked = [&](float x0, float y0, float x1, float y1, float ox0, float oy0, float ox1,
                                         float oy1) {
            const float now = apartFrom(p->box, x0, y0, x1, y1) - apartFrom(p->box, ox0, oy0, ox1, oy1);
            const float asked = apartFrom(p->askedBox, x0, y0, x1, y1) - apartFrom(p->askedBox, ox0, oy0, ox1, oy1);
            return now > std::max(asked, 0.0f) + 1.0f;
        };
        if (p->kind == HeldText::Level && a.onLine) {
            for (const LaidText* q : scene) {
                if (q == p || q->kind != HeldText::Level || q->anchor.series != a.series)
                    continue;
                const TextAnchor& b = q->anchor;
                if (b.onLine && std::abs(b.y - a.y) > kSlack)
                    EXPECT_FALSE(nearerThanAsked(a.lineX0, a.lineY0, a.lineX1, a.lineY1, b.lineX0, b.lineY0, b.lineX1,
                                                 b.lineY1))
                        << name(*p) << " stands nearer the line of \"" << q->text << "\" than its own";
                if (!q->shown || q->anchor.order <= a.order)
                    continue;
                EXPECT_LE(sharedHeight(p->box, q->box), 0.5f) << name(*p) << " and " << name(*q) << " share a row";
                if (std::abs(b.y - a.y) > kSlack)
                    EXPECT_GT((q->y - p->y) * (b.y - a.y), 0.0f)
                        << name(*p) << " and " << name(*q) << " stand out of their scale's order";
            }
        }
        if (isLegendText(*p)) {
            for (const LaidText* q : scene) {
                if (q == p)
                    continue;
                const TextAnchor& b = q->anchor;
                if (isLegendText(*q))
                    EXPECT_FALSE(nearerThanAsked(a.fromX, a.fromY, a.toX, a.toY, b.fromX, b.fromY, b.toX, b.toY))
                        << name(*p) << " stands nearer the line of \"" << q->asked << "\" than its own";
                if (isLegendText(*q) && q->shown && q > p &&
                    sharedHeight(p->box, q->box) > 0.25f * (p->box.top - p->box.bottom))
                    EXPECT_FALSE(p->box.touches(q->box, 3.0f * a.lineHeight - kSlack))
                        << name(*p) << " and " << name(*q) << " share a row";
                if (q->shown && q->kind == HeldText::BandName && q->anchor.series >= 0 &&
                    sharedHeight(p->box, q->box) > 0.25f * (p->box.top - p->box.bottom))
                    EXPECT_FALSE(p->box.touches(q->box, 12.0f - kSlack)) << name(*p) << " stands among the band names, by "
                                                                         << name(*q);
                // A short legend keeps two lines off a unit ("AC Hz").
                if (p->text != p->asked && q->shown && q->kind == HeldText::BandName && q->anchor.series < 0 &&
                    sharedHeight(p->box, q->box) > 0.25f * (p->box.top - p->box.bottom))
                    EXPECT_FALSE(p->box.touches(q->box, 2.0f * a.lineHeight - kSlack))
                        << name(*p) << " stands by the unit " << name(*q);
            }
        }
    }
    // A peak line's legend reads with a level or a digit beside it on its
    // row ("AC 0 microV", "15 AC 30"), a BS mix band letter with a level
    // ("0 % G") and, with `namesOffLevels`, a band name likewise ("AC" by
    // the 3D waterfall's "0 microV"), and a unit with another axis's digit ("30 Hz" of the other
    // surface): a line and a half apart at least for a legend, a line for the others,
    // where they share a row. (A unit by a level keeps a line's room, as
    // every axis text does.)
    for (const LaidText* p : scene) {
        const bool unit = p->kind == HeldText::BandName && p->anchor.series < 0;
        const bool bandName = (bsMix || namesOffLevels) && p->kind == HeldText::BandName && p->anchor.series >= 0;
        if (!p->shown || !(unit || bandName || isLegendText(*p)))
            continue;
        for (const LaidText* q : scene) {
            if (q == p || !q->shown)
                continue;
            const bool digit = q->kind == HeldText::Plain && q->anchor.series >= 0 && !q->text.empty() &&
                               q->text.find_first_not_of("0123456789") == std::string::npos;
            const bool number = unit       ? digit && q->anchor.series != p->anchor.unitOf
                                : bandName ? q->kind == HeldText::Level
                                           : digit || q->kind == HeldText::Level;
            // (The 3D waterfall's band names keep a line and a half, as a
            // legend: "AC" 14 px before "0 microV" reads as its band.)
            const float room = unit || (bandName && bsMix) ? 12.0f : 1.5f * p->anchor.lineHeight;
            if (number && sharedHeight(p->box, q->box) > 0.25f * (p->box.top - p->box.bottom))
                EXPECT_FALSE(p->box.touches(q->box, room - kSlack))
                    << name(*p) << " reads with " << name(*q) << " on its row";
        }
    }
    // A level or unit of one surface right under or over a digit (with
    // `namesOffLevels` also a band name) of another reads as that number's
    // or band's across the rows: the left surface's "0 microV" under the
    // right surface's "0" or "Eye". (Two
    // levels so stand each with its own unit.) Each text belongs to the
    // surface nearest what it labels (a level: its line's middle).
    const auto& outlines = lastSurfacePlaces();
    const auto surfaceOf = [&](const LaidText& l) {
        const TextAnchor& a = l.anchor;
        const float x = l.kind == HeldText::Level && a.onLine ? 0.5f * (a.lineX0 + a.lineX1) : a.x;
        const float y = l.kind == HeldText::Level && a.onLine ? 0.5f * (a.lineY0 + a.lineY1) : a.y;
        int nearest = -1;
        float best = INFINITY, second = INFINITY;
        for (size_t i = 0; i < outlines.size(); ++i) {
            const auto& o = outlines[i];
            float d = partlyInside(TextPlace{x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f}, o) ? 0.0f : INFINITY;
            for (size_t k = 0; k < o.size() && d > 0; ++k) {
                const auto& [x0, y0] = o[k];
                const auto& [x1, y1] = o[(k + 1) % o.size()];
                d = std::min(d, apartFrom(TextPlace{x, y, x, y}, x0, y0, x1, y1));
            }
            if (d < best) {
                second = best;
                best = d;
                nearest = int(i);
            } else {
                second = std::min(second, d);
            }
        }
        // Where two surfaces stand about as near, it belongs to neither.
        return second - best > 2.0f ? nearest : -1;
    };
    for (const LaidText* p : scene) {
        const bool unit = p->kind == HeldText::BandName && p->anchor.series < 0;
        if (!p->shown || !(unit || p->kind == HeldText::Level) || outlines.size() < 2)
            continue;
        const int own = surfaceOf(*p);
        for (const LaidText* q : scene) {
            const bool number = (q->kind == HeldText::Plain && q->anchor.series >= 0 && !q->text.empty() &&
                                 q->text.find_first_not_of("0123456789") == std::string::npos) ||
                                (namesOffLevels && q->kind == HeldText::BandName && q->anchor.series >= 0);
            if (q == p || !q->shown || !number || own < 0)
                continue;
            const int theirs = surfaceOf(*q);
            if (theirs >= 0 && theirs != own)
                EXPECT_FALSE(inColumn(p->box, q->box, 0.5f * p->anchor.lineHeight))
                    << name(*p) << " stands right under or over " << name(*q) << " of another surface";
        }
    }
    // A frequency axis: the series that holds band names. Its first and last
    // digit asked for within the view are not under an overlay.
    std::map<int, std::pair<const LaidText*, const LaidText*>> ends;
    for (const LaidText* p : scene)
        if (p->kind == HeldText::BandName && p->anchor.series >= 0)
            ends[p->anchor.series];
    for (const LaidText* p : scene) {
        auto at = ends.find(p->anchor.series);
        if (at == ends.end() || p->kind != HeldText::Plain || p->outside)
            continue;
        auto& [first, last] = at->second;
        if (!first || p->anchor.order < first->anchor.order)
            first = p;
        if (!last || p->anchor.order > last->anchor.order)
            last = p;
    }
    for (const auto& [series, end] : ends)
        for (const LaidText* p : {end.first, end.second}) {
            if (!p || p->shown)
                continue;
            const TextPlace& b = p->askedBox;
            const QRectF asked(QPointF(b.left, h - b.top), QPointF(b.right, h - b.bottom));
            for (const ShownText* o : overlays)
                EXPECT_FALSE(o->box.adjusted(-4.5, -4.5, 4.5, 4.5).intersects(asked))
                    << "\"" << p->text << "\", an end of its frequency axis, is under " << where(*o);
        }
    // A level, legend, title or unit by a mark of the scene (an axis's
    // marker, a time line's cube) has a letter's room beside it free of the
    // mark: every pixel there is of its ink or of the window's background.
    // So has a time of a row (the time lines cross their columns).
    for (const LaidText* p : scene) {
        const bool time = p->anchor.series >= 0 && p->text.find_first_of(":.") != std::string::npos &&
                          p->text.find_first_not_of("-0123456789:.") == std::string::npos;
        if (!p->shown || (!time && (!(p->kind == HeldText::Level || p->anchor.series < 0) ||
                                    std::none_of(lastMarkPlaces().begin(), lastMarkPlaces().end(),
                                                 [&](const TextPlace& m) { return p->box.touches(m, 3.0f); }))))
            continue;
        const int r = int(std::lround(p->colour[0] * 255)), g = int(std::lround(p->colour[1] * 255)),
                  b = int(std::lround(p->colour[2] * 255));
        // (Beside it along its row: a neighbour's ink may stand right over or under it.)
        int marked = 0;
        const int room = time ? 1 : 2;
        for (int x = int(std::floor(p->box.left)) - room; x < int(std::ceil(p->box.right)) + room; ++x)
            for (int y = int(std::ceil(p->box.bottom)); y < int(p->box.top); ++y)
                if (x >= 0 && x < frame.width() && y >= 0 && y < int(h)) {
                    const QRgb q = frame.pixel(x, int(h) - 1 - y);
                    marked += !nearColour(q, r, g, b, 8) &&
                              !nearColour(q, qRed(background), qGreen(background), qBlue(background), 8);
                }
        EXPECT_EQ(marked, 0) << name(*p) << (time ? "" : " by a mark of the scene") << ": " << marked << " pixels about it are neither its ink nor the background";
    }
    // Readable on its ground: the pixels of its box not of its ink.
    for (const LaidText* p : scene) {
        if (!p->shown || p->text.find_first_not_of(' ') == std::string::npos)
            continue;
        const int r = int(std::lround(p->colour[0] * 255)), g = int(std::lround(p->colour[1] * 255)),
                  b = int(std::lround(p->colour[2] * 255));
        const float ink = luminanceOf(r, g, b);
        std::vector<float> apart;
        for (const QRgb q : pixelsUnder(frame, *p))
            if (!nearColour(q, r, g, b, 8))
                apart.push_back(contrastOf(ink, luminanceOf(qRed(q), qGreen(q), qBlue(q))));
        if (apart.size() < 4)
            continue;
        const auto ground = apart.begin() + ptrdiff_t(apart.size() / 8);
        std::nth_element(apart.begin(), ground, apart.end());
        EXPECT_GE(*ground, kLeastContrast) << name(*p) << " reads at " << *ground << " in (" << r << ", " << g << ", " << b
                                          << ") does not read on its ground";
    }
}

// The ink of texts drawn alone, where each was written, in the current
// context: one byte a pixel, rows upward.
std::vector<GLubyte> inkOf(const std::vector<LaidText>& texts, int w, int h)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (const GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_LIGHTING, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_FOG})
        glDisable(cap);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    for (const LaidText& t : texts)
        if (t.shown && t.font) {
            glWindowPos2f(t.x, t.y);
            bitmapText(t.font, t.text.c_str());
        }
    std::vector<GLubyte> ink(size_t(w) * size_t(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, ink.data());
    glPopAttrib();
    return ink;
}

// A text's pixels in a frame with a scene's marks on (frames[1]) against
// the same frame without them (frames[0]): ink pixels not in the text's
// colour, and pixels next to its strokes that are a mark's (where the frame
// without the marks shows the window's ground: a mark there takes another
// shade from the colour the marks leave). `margin` widens the box read.
struct BesideStrokes {
    int inked = 0, covered = 0, marked = 0;
    QPoint first{-1, -1};
};
BesideStrokes marksBesideStrokes(const LaidText& t, const QImage (&frames)[2], const std::vector<GLubyte> (&inks)[2],
                                 QRgb ground, int margin)
{
    const QImage& frame = frames[1];
    const int w = frame.width(), h = frame.height();
    const std::vector<GLubyte> ink = inkOf({t}, w, h);
    const int r = int(std::lround(t.colour[0] * 255)), g = int(std::lround(t.colour[1] * 255)),
              b = int(std::lround(t.colour[2] * 255));
    BesideStrokes m;
    for (int y = std::max(0, int(std::floor(t.box.bottom)) - margin); y < std::min(h, int(std::ceil(t.box.top)) + margin);
         ++y)
        for (int x = std::max(0, int(std::floor(t.box.left)) - margin);
             x < std::min(w, int(std::ceil(t.box.right)) + margin); ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            const QRgb p = frame.pixel(x, h - 1 - y);
            if (ink[at] >= 128) {
                ++m.inked;
                m.covered += !nearColour(p, r, g, b, 3);
                continue;
            }
            bool next = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    next = next || (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h &&
                                    ink[size_t(y + dy) * size_t(w) + size_t(x + dx)] >= 128);
            const QRgb without = frames[0].pixel(x, h - 1 - y);
            if (!next || inks[0][at] >= 128 || inks[1][at] >= 128 || p == ground || p == without || without != ground)
                continue;
            if (m.marked++ == 0)
                m.first = QPoint(x, h - 1 - y);
        }
    return m;
}

// Where a text stands, for a failure's message.
std::string placeOf(const LaidText& t, int w, int h)
{
    return "\"" + t.text + "\" at (" + std::to_string(int(t.box.left)) + ", " + std::to_string(int(h - t.box.top)) +
           ") of the " + std::to_string(w) + " x " + std::to_string(h) + " view: ";
}

// The decorations' boxes as they are.
std::map<std::string, bool> decorationsOf(QWidget* window)
{
    std::map<std::string, bool> was;
    for (const char* d : kDecorations)
        was[d] = window->findChild<QAbstractButton*>(d)->isChecked();
    return was;
}

// The 3D waterfall as the other tests find it: its decorations as they were,
// linear bands, its opening size; then closed.
void closeWaterfall3D(QWidget* window, const std::map<std::string, bool>& was, QSize opened)
{
    for (const auto& [d, checked] : was)
        tickBox(window, d.c_str(), checked);
    tickBox(window, "setFFT512Band", false);
    resizeWindowTo(window, opened);
    window->close();
    QApplication::processEvents();
    setPauseX = 0;
}

// The BS mix window as the other tests find it: linear bands, the first
// display, its opening size; then closed.
void closeBSMix(QWidget* window, QSize opened)
{
    tickBox(window, "setFFT512Band", false);
    auto* popup = window->findChild<QComboBox*>("popup");
    pickItem(popup, 0);
    pressButton(window, "ViewX_0");
    resizeWindowTo(window, opened);
    window->close();
    QApplication::processEvents();
    setPauseX = 0;
    DeviceConfig = 1;
}

// Whether a box (window pixels, y up) and a convex outline share some
// area: no edge of either parts them.
bool meets(const QRectF& b, const std::vector<std::pair<float, float>>& outline)
{
    if (outline.size() < 3)
        return false;
    double l = INFINITY, r = -INFINITY, lo = INFINITY, hi = -INFINITY;
    for (const auto& [x, y] : outline) {
        l = std::min(l, double(x));
        r = std::max(r, double(x));
        lo = std::min(lo, double(y));
        hi = std::max(hi, double(y));
    }
    if (r <= b.left() || b.right() <= l || hi <= b.top() || b.bottom() <= lo)
        return false;
    const QPointF corners[4] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& [x0, y0] = outline[i];
        const auto& [x1, y1] = outline[(i + 1) % outline.size()];
        const double nx = y1 - y0, ny = x0 - x1;
        double inner = 0;
        for (const auto& [x, y] : outline)
            if (std::abs((x - x0) * nx + (y - y0) * ny) > std::abs(inner))
                inner = (x - x0) * nx + (y - y0) * ny;
        if (std::all_of(std::begin(corners), std::end(corners), [&](const QPointF& c) {
                return ((c.x() - x0) * nx + (c.y() - y0) * ny) * inner <= 0;
            }))
            return false;
    }
    return true;
}

// A scale shows at least two levels where two or more are asked for within
// the view: another text or an overlay over its far end's places makes room
// for it (in the BS mix a middle mark of the time column there yields its
// place). With `endLevels` they are its lowest and top ones asked within the
// view, also where one was asked under another text (the lowest level's line
// is the band axis's row: "20 microV" and "10 microV" without "0 microV"
// read as no scale's bottom); a middle one may go. A BS mix band letter
// shows only with its digit (beside another band's digit it reads as that
// band's, "4 D"). No caption stands on a frequency axis of the scene.
void expectScalesAndCaptionsRead(const std::vector<ShownText>& texts, const QSizeF& view, bool bsMix,
                                 bool endLevels = false)
{
    // Of each scale, the levels asked within the view and how many show, and
    // whether its lowest and top ones (the first and last asked) show.
    struct Scale {
        int asked = 0, shown = 0;
        bool any = false;
        const LaidText* first = nullptr;
        const LaidText* last = nullptr;
    };
    std::map<int, Scale> levels;
    // (An end asked under another text counts: its level's line has two
    // ends and a row further out to stand by. In the BS mix one asked past
    // the view's edge counts too, where a level of its scale shows: it has
    // room past the level shown.)
    for (const ShownText& t : texts)
        if (t.scene && t.scene->kind == HeldText::Level && (!t.scene->outside || bsMix)) {
            Scale& s = levels[t.scene->anchor.series];
            if (!t.scene->hidden && !t.scene->outside) {
                ++s.asked;
                s.shown += t.scene->shown;
            }
            s.any = s.any || t.scene->shown;
            if (!s.first || t.scene->anchor.order < s.first->anchor.order)
                s.first = t.scene;
            if (!s.last || t.scene->anchor.order > s.last->anchor.order)
                s.last = t.scene;
        }
    for (const auto& [series, s] : levels)
        if ((s.asked >= 2 && s.shown < 2) ||
            (endLevels && s.first != s.last && (s.any || !bsMix) && !(s.first->shown && s.last->shown))) {
            std::string scale;
            for (const ShownText& t : texts)
                if (t.scene && t.scene->kind == HeldText::Level && t.scene->anchor.series == series)
                    scale += " \"" + t.text + "\"" + (t.scene->shown ? " at (" + std::to_string(int(t.box.x())) + ", " +
                                                                            std::to_string(int(t.box.y())) + ")"
                                                                      : " left out" + whyLeftOut(*t.scene, view)) +
                             " asked at (" + std::to_string(int(t.scene->askedBox.left)) + ", " +
                             std::to_string(int(view.height() - t.scene->askedBox.top)) + ")";
            // And what stands about the scale's places.
            std::string near;
            for (const ShownText& t : texts)
                if (t.scene && t.scene->kind == HeldText::Level && t.scene->anchor.series == series)
                    for (const ShownText& o : texts) {
                        const TextPlace& a = t.scene->askedBox;
                        const QRectF asked(QPointF(a.left, view.height() - a.top), QPointF(a.right, view.height() - a.bottom));
                        if ((!o.scene || (o.scene->shown && o.scene->anchor.series != series)) &&
                            o.box.intersects(asked.adjusted(-24, -24, 24, 24)) &&
                            near.find(where(o)) == std::string::npos)
                            near += " " + where(o);
                    }
            ADD_FAILURE() << "a scale shows " << s.shown << " of its " << s.asked
                          << " levels asked for within the view" << (s.shown >= 2 ? ", not both ends" : "")
                          << (s.first->hidden || s.last->hidden ? " (an end under another text)" : "")
                          << (s.first->outside || s.last->outside ? " (an end past the view's edge)" : "") << ":"
                          << scale << "; about it:" << near;
        }
    if (!bsMix)
        return;
    for (const ShownText& t : texts) {
        if (!t.scene || !t.scene->shown || t.scene->kind != HeldText::BandName || t.scene->anchor.series < 0)
            continue;
        const auto digit = std::find_if(texts.begin(), texts.end(), [&](const ShownText& o) {
            return o.scene && o.scene->kind == HeldText::Plain && o.scene->anchor.series == t.scene->anchor.series &&
                   o.scene->anchor.order == t.scene->anchor.order - 1;
        });
        if (digit != texts.end())
            EXPECT_TRUE(digit->scene->shown) << where(t) << " shows while its digit \"" << digit->text << "\" is left out";
        // And reads with it: no other digit of its axis stands nearer, by a
        // quarter line ("E" under a "2" on its second row reads "E D").
        if (digit == texts.end() || !digit->scene->shown)
            continue;
        const auto apart = [&](const QRectF& o) {
            return std::hypot(std::max({o.left() - t.box.right(), 0.0, t.box.left() - o.right()}),
                              std::max({o.top() - t.box.bottom(), 0.0, t.box.top() - o.bottom()}));
        };
        for (const ShownText& o : texts)
            if (&o != &*digit && o.scene && o.scene->shown && o.scene->kind == HeldText::Plain &&
                o.scene->anchor.series == t.scene->anchor.series)
                EXPECT_GE(apart(o.box) + 0.25 * t.scene->anchor.lineHeight + 0.5, apart(digit->box))
                    << where(t) << " stands nearer " << where(o) << " than its digit " << where(*digit);
        // Under or over another band's digit or a level, within a line and a
        // half, it reads in that one's column ("D" under the "4" after its
        // "2", "G" under a "0 %" a column from its "30"), unless it stands
        // beside its own digit on its row or so under or over it too.
        const LaidText& letter = *t.scene;
        const float line = letter.anchor.lineHeight;
        const LaidText& own = *digit->scene;
        if (sharedHeight(letter.box, own.box) > 0.5f * (letter.box.top - letter.box.bottom) ||
            inColumn(letter.box, own.box, 1.5f * line))
            continue;
        for (const ShownText& o : texts)
            if (&o != &*digit && o.scene && o.scene->shown &&
                ((o.scene->kind == HeldText::Plain && o.scene->anchor.series == letter.anchor.series) ||
                 o.scene->kind == HeldText::Level))
                EXPECT_FALSE(inColumn(letter.box, o.scene->box, 1.5f * line))
                    << where(t) << " stands in the column of " << where(o) << ", not by its digit " << where(*digit);
    }
    // A middle digit off its row stands by its place on the axis: right
    // under or over another digit of its axis, within a line and a half, it
    // reads in that one's column ("4" under the "0 E" before it).
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    for (const ShownText& t : texts) {
        const LaidText* d = t.scene;
        if (!d || !d->shown || d->kind != HeldText::Plain || d->anchor.series < 0 || !d->anchor.thinnable ||
            !digits(t.text) ||
            (std::abs(d->box.left - d->askedBox.left) < 0.5f && std::abs(d->box.bottom - d->askedBox.bottom) < 0.5f))
            continue;
        for (const ShownText& o : texts)
            if (&o != &t && o.scene && o.scene->shown && o.scene->kind == HeldText::Plain &&
                o.scene->anchor.series == d->anchor.series && digits(o.text))
                EXPECT_FALSE(inColumn(d->box, o.scene->box, 1.5f * d->anchor.lineHeight))
                    << where(t) << ", off its row, stands in the column of " << where(o);
    }
    for (const ShownText& t : texts) {
        if (t.scene || std::none_of(std::begin(kCaptionTexts) + kLeft, std::begin(kCaptionTexts) + kGamma,
                                    [&](const char* c) { return t.text == c; }))
            continue;
        const QRectF up(QPointF(t.box.left(), view.height() - t.box.bottom()),
                        QPointF(t.box.right(), view.height() - t.box.top()));
        for (const auto& axis : lastAxisPlaces())
            EXPECT_FALSE(meets(up, axis)) << where(t) << " stands on a frequency axis";
    }
}

// A BS mix band's digit shows with its letter where the letter's place is
// in the view ("0" with no "E" under it, the middle "2" on its row): a
// middle digit makes room for it.
void expectDigitsWithTheirLetters(const std::vector<ShownText>& texts, const QSizeF& view)
{
    for (const ShownText& t : texts) {
        if (!t.scene || t.scene->shown || t.scene->outside || t.scene->hidden ||
            t.scene->kind != HeldText::BandName || t.scene->anchor.series < 0)
            continue;
        const auto digit = std::find_if(texts.begin(), texts.end(), [&](const ShownText& o) {
            return o.scene && o.scene->kind == HeldText::Plain && o.scene->anchor.series == t.scene->anchor.series &&
                   o.scene->anchor.order == t.scene->anchor.order - 1;
        });
        if (digit != texts.end() && digit->scene->shown)
            ADD_FAILURE() << where(*digit) << " shows while its letter \"" << t.text << "\" is left out"
                          << whyLeftOut(*t.scene, view);
    }
}

// Left out where a place it was tried at is still free once the frame is
// laid out, but there it would read with another text: the rule, the text.
std::map<std::pair<std::string, std::string>, int> leftOutByRule;

// None left out where a free place exists: each text of the scene the
// layout left out (not past the view's edge nor under an overlay) is tried
// again at every place the layout tried it, against the boxes of the texts
// shown (a text closer than 4 px reads as one with it) and, for a level,
// legend or title, the frequency axes. A place inside the view and free of
// them all where the layout found a text is a failure (room was left that it
// did not take); one it refused because a text there would read with another
// (a level on a digit's row, a legend on a band name's row) is counted for
// the summary with that rule.
// (A BS mix band letter whose digit is left out is left out with it.)
void expectNoneLeftOutWithRoom(const std::vector<ShownText>& texts, const QSizeF& view, bool bsMix)
{
    constexpr float kApart = 4.0f;
    std::vector<TextPlace> shown;
    for (const ShownText& t : texts) {
        if (t.scene && !t.scene->shown)
            continue;
        // (An overlay's box has a border two pixels over and under it.)
        shown.push_back(t.scene ? t.scene->box
                                : TextPlace{float(t.box.left()), float(view.height() - t.box.bottom()) - 2.0f,
                                            float(t.box.right()), float(view.height() - t.box.top()) + 2.0f});
    }
    for (const ShownText& t : texts) {
        if (!t.scene || t.scene->shown || t.scene->outside || t.scene->hidden)
            continue;
        const LaidText& l = *t.scene;
        if (bsMix && l.kind == HeldText::BandName && l.anchor.series >= 0 &&
            std::any_of(texts.begin(), texts.end(), [&](const ShownText& o) {
                return o.scene && !o.scene->shown && o.scene->kind == HeldText::Plain &&
                       o.scene->anchor.series == l.anchor.series && o.scene->anchor.order == l.anchor.order - 1;
            }))
            continue;
        const bool offAxes = l.kind == HeldText::Level || (l.kind == HeldText::Plain && l.anchor.series < 0);
        const char* rule = nullptr;
        for (const LaidText::Tried& p : l.tried) {
            const TextPlace& b = p.box;
            // Wholly inside, as the layout asks: a bitmap's lower left pixel
            // is at its place rounded down, so a text a fraction of a pixel
            // past the left or bottom edge loses a column or row of its ink.
            if (b.left < 0 || b.bottom < 0 || b.right > view.width() || b.top > view.height() ||
                std::any_of(shown.begin(), shown.end(), [&](const TextPlace& o) { return b.touches(o, kApart); }))
                continue;
            const QRectF up(QPointF(b.left, view.height() - b.top), QPointF(b.right, view.height() - b.bottom));
            if (offAxes && std::any_of(lastAxisPlaces().begin(), lastAxisPlaces().end(),
                                       [&](const auto& axis) { return meets(up, axis); }))
                continue;
            const std::string why = p.why ? p.why : "";
            if (why.empty() || why == "outside the view" || why == "on another text") {
                ADD_FAILURE() << where(t) << " is left out while its place (" << int(b.left) << ", "
                              << int(view.height() - b.top) << ") is free (the layout found it "
                              << (why.empty() ? "free" : why)
                              << (why == "on another text"
                                      ? " at (" + std::to_string(int(p.met.left)) + ", " +
                                            std::to_string(int(view.height() - p.met.top)) + ") .. (" +
                                            std::to_string(int(p.met.right)) + ", " +
                                            std::to_string(int(view.height() - p.met.bottom)) + ")"
                                      : std::string())
                              << ")";
                rule = nullptr;
                break;
            }
            if (!rule)
                rule = p.why;
        }
        if (rule)
            ++leftOutByRule[{rule, t.text}];
    }
}

// The 3D waterfall's peak-line legends and band names, each read whole
// on its own row: a legend shows whole (its band's letter alone, at the end
// of a legend row, reads with no line: "G", "L"), and its row neither meets
// another legend's or a peak line's scale text's or a level's ("ACnoise
// 50..60Hz" on "BetaH 21..28Hz", "Delta 2..3Hz" by "100 %"); a band name
// stays on its row by its digits, or keeps off the legends' rows (a row
// down it stands among them: "Gamma Delta", "0 microV" over "Eye").
void expectLegendsAndNamesOnTheirRows(const std::vector<ShownText>& texts)
{
    constexpr float kSlack = 2.5f;
    std::vector<const LaidText*> shown;
    for (const ShownText& t : texts)
        if (t.scene && t.scene->shown)
            shown.push_back(t.scene);
    const auto rowText = [](const LaidText& l) {
        return l.kind == HeldText::Level || (l.kind == HeldText::Plain && l.anchor.series < 0);
    };
    for (const LaidText* p : shown) {
        const bool offRow =
            p->kind == HeldText::BandName && p->anchor.series >= 0 &&
            std::abs(-(p->x - p->anchor.x) * p->anchor.uy + (p->y - p->anchor.y) * p->anchor.ux) >
                0.75f * p->anchor.lineHeight + 0.5f;
        for (const LaidText* q : shown)
            EXPECT_FALSE(offRow && isLegendText(*q) &&
                         std::min(p->box.top, q->box.top + q->anchor.lineHeight) - std::max(p->box.bottom, q->box.bottom) > 0.5f)
                << "\"" << p->text << "\" at (" << int(p->box.left) << ", " << int(p->box.top)
                << ") (y up) leaves its row by its digits for the legends' rows, by \"" << q->text << "\"";
        if (!isLegendText(*p))
            continue;
        EXPECT_EQ(p->text, p->asked) << "\"" << p->text << "\" at (" << int(p->box.left) << ", " << int(p->box.top)
                                     << ") (y up) stands for its legend alone";
        for (const LaidText* q : shown) {
            if (q == p || !rowText(*q) || (isLegendText(*q) && q < p))
                continue;
            const float apartAcross = std::max(p->box.left - q->box.right, q->box.left - p->box.right);
            const float apartUp = std::max(p->box.bottom - q->box.top, q->box.bottom - p->box.top);
            // Rows a line and a half apart along them read as two; one
            // over the other, with a pixel between.
            const bool meet = (apartUp < 0.5f && apartAcross < kLegendRoomLines * p->anchor.lineHeight - kSlack) ||
                              (apartAcross < 4.0f && apartUp < 0.5f);
            EXPECT_FALSE(meet) << "the row of \"" << p->text << "\" at (" << int(p->box.left) << ", "
                               << int(p->box.top) << ") meets that of \"" << q->text << "\" at ("
                               << int(q->box.left) << ", " << int(q->box.top) << ") (y up)";
        }
    }
}

// The time columns keep off every other text: none stands on another's row
// closer than a level may ("G-9.258", "A -0.800" read as one) or within half
// a line over or under another ("00:00:08.183" on "20 microV"), between a
// band's digit and its letter ("0 / 00:00:00.000 / E"), among a scale's
// levels ("100 % / 00:00:10.541 / 0 %"), or where a digit of a frequency
// axis was asked for ("2 4 8 13" left out under "00:00:06.175"). A time left out (its place in
// the view) had no such place: none it was tried at is free of them all.
void expectTimesKeepOff(const std::vector<ShownText>& texts, const QSizeF& view)
{
    constexpr float kRowGap = 12.0f, kGap = 4.0f, kSlack = 0.5f;
    std::vector<const ShownText*> times;
    for (const ShownText& t : texts)
        if (isTimeText(t) && t.scene->shown)
            times.push_back(&t);
    std::map<int, bool> named;
    for (const ShownText& t : texts)
        if (t.scene && t.scene->kind == HeldText::BandName && t.scene->anchor.series >= 0)
            named[t.scene->anchor.series] = true;
    // The room between a band's digit and its letter, and between two levels
    // of a scale.
    std::vector<std::pair<QRectF, std::string>> between;
    const auto hull = [](const ShownText& a, const ShownText& b) { return a.box.united(b.box).adjusted(1, 1, -1, -1); };
    std::map<int, std::vector<const ShownText*>> scales;
    for (const ShownText& t : texts) {
        if (!t.scene || !t.scene->shown)
            continue;
        if (t.scene->kind == HeldText::Level)
            scales[t.scene->anchor.series].push_back(&t);
        if (t.scene->kind != HeldText::BandName || t.scene->anchor.series < 0)
            continue;
        const auto digit = std::find_if(texts.begin(), texts.end(), [&](const ShownText& o) {
            return o.scene && o.scene->shown && o.scene->kind == HeldText::Plain &&
                   o.scene->anchor.series == t.scene->anchor.series && o.scene->anchor.order == t.scene->anchor.order - 1;
        });
        if (digit != texts.end())
            between.emplace_back(hull(*digit, t), "between " + where(*digit) + " and its letter " + where(t));
    }
    for (const auto& [series, levels] : scales)
        for (size_t a = 0; a < levels.size(); ++a)
            for (size_t b = a + 1; b < levels.size(); ++b)
                between.emplace_back(hull(*levels[a], *levels[b]),
                                     "among the levels " + where(*levels[a]) + " and " + where(*levels[b]));
    // What a time of `column` at `box` stands by, or empty; `slack` pixels
    // closer than the rooms above (or further, negative).
    const auto clash = [&](const QRectF& box, int column, const ShownText* self, float slack) -> std::string {
        // (Half a time's line over or under: at its column's spacing it
        // reads as a row of the other's.)
        const float over = 0.5f * self->scene->anchor.lineHeight;
        for (const ShownText& o : texts) {
            if (&o == self || (o.scene && !o.scene->shown) ||
                (isTimeText(o) && o.scene->anchor.series == column))
                continue;
            // (An overlay's box has a border two pixels over and under it.)
            const QRectF ob = o.scene ? o.box : o.box.adjusted(0, -2, 0, 2);
            const bool sharesHeight = box.top() < ob.bottom() - slack && ob.top() < box.bottom() - slack;
            const bool sharesWidth = box.left() < ob.right() && ob.left() < box.right();
            if (sharesHeight && box.left() < ob.right() + kRowGap - slack && ob.left() < box.right() + kRowGap - slack)
                return "stands on the row of " + where(o);
            if (sharesWidth && box.top() < ob.bottom() + over - slack && ob.top() < box.bottom() + over - slack)
                return "stands right over or under " + where(o);
        }
        for (const auto& [room, what] : between)
            if (box.intersects(room))
                return "stands " + what;
        for (const ShownText& d : texts) {
            if (!d.scene || isTimeText(d) || d.scene->kind != HeldText::Plain || !named.count(d.scene->anchor.series))
                continue;
            const TextPlace& a = d.scene->askedBox;
            const QRectF asked(QPointF(a.left, view.height() - a.top), QPointF(a.right, view.height() - a.bottom));
            if (box.intersects(asked))
                return "stands where digit \"" + d.text + "\" was asked for" + (d.scene->shown ? "" : " (left out)");
        }
        return {};
    };
    for (const ShownText* t : times) {
        const std::string why = clash(t->box, t->scene->anchor.series, t, kSlack);
        EXPECT_TRUE(why.empty()) << where(*t) << " " << why;
    }
    // Left out with a free place (by the rooms above, a little wider).
    for (const ShownText& t : texts) {
        if (!isTimeText(t) || t.scene->shown || t.scene->outside || t.scene->hidden)
            continue;
        for (const LaidText::Tried& p : t.scene->tried) {
            const TextPlace& b = p.box;
            const QRectF up(QPointF(b.left, view.height() - b.top), QPointF(b.right, view.height() - b.bottom));
            if (b.left < 0 || b.bottom < 0 || b.right > view.width() || b.top > view.height() ||
                !clash(up, t.scene->anchor.series, &t, -kSlack).empty())
                continue;
            if (std::any_of(texts.begin(), texts.end(), [&](const ShownText& o) {
                    return &o != &t && (!o.scene || o.scene->shown) && up.adjusted(-kGap, 0, kGap, 0).intersects(o.box);
                }))
                continue;
            std::string near;
            for (const ShownText& o : texts)
                if ((!o.scene || o.scene->shown) && up.adjusted(-24, -24, 24, 24).intersects(o.box))
                    near += " " + where(o);
            ADD_FAILURE() << "\"" << t.text << "\" is left out while its place (" << int(up.left()) << ", "
                          << int(up.top()) << ") is free (the layout found it " << (p.why ? p.why : "free")
                          << "); about it:" << near;
            break;
        }
    }
}

// One window under test, the BS mix or the 3D waterfall, with its
// controller.
struct OpenWindow {
    QWidget* window = nullptr;
    NQ3DSpectrumAppController* bs = nullptr;
    NQ2DSpectrumAppController* wf = nullptr;
};

// The BS mix window or the 3D waterfall, paused (window null if it did not
// open).
OpenWindow openPaused(bool bsMix)
{
    setPauseX = 1;
    OpenWindow w;
    w.window = bsMix ? openBSMix(w.bs) : openWaterfall3D(w.wf);
    return w;
}

// The texts of the window's frame after that many, its picture, and the
// view's size.
std::pair<std::vector<ShownText>, QSizeF> frameOf(const OpenWindow& w, int frames, QImage* picture)
{
    return w.bs ? bsMixFrame(w.window, w.bs, frames, picture) : waterfall3DFrame(w.wf, frames, picture);
}

// The same as frameOf once the texts stand still: frames are drawn one more
// at a time until two in a row lay out every text alike (a new size shows
// in the frame after its first).
std::pair<std::vector<ShownText>, QSizeF> settledFrameOf(const OpenWindow& w, int frames, QImage* picture)
{
    // A frame's texts as written: a scene text's own record does not outlive
    // the next frame.
    const auto written = [](const std::vector<ShownText>& texts) {
        std::vector<std::pair<std::string, QRectF>> all;
        for (const ShownText& t : texts)
            all.emplace_back(t.text, t.box);
        return all;
    };
    auto frame = frameOf(w, frames, picture);
    for (int i = 0; i < 10; ++i) {
        const auto before = written(frame.first);
        frame = frameOf(w, 1, picture);
        if (written(frame.first) == before)
            break;
    }
    return frame;
}

// What differs between the frames checked: the window, and which rules
// apply at that size.
struct FrameChecks {
    bool bsMix;
    bool roomy = false;             // no text that stands alone left out
    bool namesKept = false;         // no 3D waterfall band name left out
    bool unitKept = true;           // no axis's unit left out while a digit of it shows
    bool namesOffLevels = false;    // no band name reads with a level on its row
    bool digitsWithLetters = false; // a band's digit and letter show together
    bool legendsWhole = false;      // the 3D waterfall's legends and band names read whole on their rows
    bool scaleEnds = true;          // each scale shows its lowest and top level
};

// Every text of one frame: kept by its anchor, in its final place, every
// scale and caption readable, none left out where there is room.
void expectFrameReads(const OpenWindow& w, const std::vector<ShownText>& texts, const QSizeF& view,
                      const QImage& picture, const FrameChecks& c)
{
    expectLabelsKeepTheirAnchors(texts, view, c.roomy,
                                 c.bsMix ? std::vector<std::vector<std::pair<float, float>>>{} : lastSurfacePlaces(),
                                 c.namesKept, c.unitKept);
    QOpenGLWidget* gl = c.bsMix ? static_cast<QOpenGLWidget*>(w.window->findChild<NQ3DSpectrumGLWidget*>("_glView"))
                                : static_cast<QOpenGLWidget*>(w.wf->shownView());
    expectFinalPlaces(texts, picture, clearColourOf(gl), c.bsMix, c.namesOffLevels);
    expectScalesAndCaptionsRead(texts, view, c.bsMix, c.scaleEnds);
    if (c.digitsWithLetters)
        expectDigitsWithTheirLetters(texts, view);
    if (c.legendsWhole)
        expectLegendsAndNamesOnTheirRows(texts);
    expectNoneLeftOutWithRoom(texts, view, c.bsMix);
    expectTimesKeepOff(texts, view);
}

// Every view and toggle of one window at each size, the BS mix overlays in
// the face of that many points.
void sweepViews(const OpenWindow& w, bool bsMix, double points, bool band512, const std::vector<QSize>& sizes)
{
    QWidget* window = w.window;
    // The sweep checks the frames it draws itself. The window's own paints
    // wait while it runs: at each new size they draw the view and compose
    // the whole window again, on a software renderer dearer than the frames
    // checked.
    window->setUpdatesEnabled(false);
    {
        tickBox(window, "setFFT512Band", band512);
        for (const LayoutCase& c : kLayoutCases) {
            if (c.bsMix != bsMix)
                continue;
            if (bsMix && c.item > 0) {
                auto* popup = window->findChild<QComboBox*>("popup");
                ASSERT_NE(popup, nullptr);
                pickItem(popup, c.item);
            } else if (bsMix) {
                pressButton(window, c.display);
            } else {
                auto* popup = window->findChild<QComboBox*>("popup");
                pickItem(popup, c.item);
                pressButton(window, c.preset);
            }
            // The camera glides to the view's pose over ten frames; a
            // new size or decoration shows in the next.
            int frames = 12;
            // The switch displays in the taller face at the least size, one
            // tall, one large and one seeded size (each frame lays out twenty
            // rows).
            const bool switchInfo = bsMix && (c.item > 0 ? c.item <= 11 : std::atoi(c.display + 6) >= 4);
            for (size_t s = 0; s < sizes.size(); ++s) {
                if (points > 0 && switchInfo && s != 1 && s != 3 && s != 4 && s != kNamedSizes)
                    continue;
                resizeWindowTo(window, sizes[s]);
                // At the named sizes the decorations as they are, each of
                // time lines, power marks and power peaks on, and all on;
                // at the seeded sizes, and in the taller face, all on.
                std::vector<std::vector<const char*>> toggles;
                if (s < kNamedSizes && points == 0) {
                    toggles.push_back({});
                    for (size_t d = 0; d < 3; ++d)
                        toggles.push_back({kDecorations[d]});
                }
                toggles.push_back(std::vector<const char*>(std::begin(kDecorations), std::end(kDecorations)));
                for (const auto& on : toggles) {
                    std::map<std::string, bool> was;
                    std::string named;
                    for (const char* d : on) {
                        auto* b = window->findChild<QAbstractButton*>(d);
                        ASSERT_NE(b, nullptr) << d;
                        was[d] = b->isChecked();
                        tickBox(window, d, true);
                        named += std::string(" ") + d;
                    }
                    QImage picture;
                    // The first frame at a size once it has settled.
                    const auto [texts, view] = &on == &toggles.front() ? settledFrameOf(w, frames, &picture)
                                                                       : frameOf(w, frames, &picture);
                    frames = 1;
                    SCOPED_TRACE(std::string(bsMix ? "BS mix " : "3D waterfall ") +
                                 (points > 0 ? std::to_string(int(points)) + " pt face, " : std::string()) +
                                 c.display +
                                 (c.preset ? std::string(", ") + c.preset : std::string()) +
                                 (band512 ? ", 512 bands, " : ", linear, ") + std::to_string(int(view.width())) +
                                 " x " + std::to_string(int(view.height())) +
                                 (named.empty() ? "" : ", on:" + named));
                    const int partsBefore =
                        ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
                    // As the window opens, from every camera, and at 1250 x 950
                    // and larger.
                    const bool roomy = s == 0 || (sizes[s].width() >= 1250 && sizes[s].height() >= 950);
                    // The 3D waterfall's band names at the window's size and the
                    // sizes users report (at its least size and the seeded
                    // ones they are counted).
                    const bool namesKept = !bsMix && (s < 4 || (s > 4 && s < kNamedSizes));
                    // (The lowest and top level as the window opens; the
                    // other cameras crowd the right scale's lowest level
                    // between "30", its "Gamma" and "Hz" and the level over
                    // it at some sizes.)
                    expectFrameReads(w, texts, view, picture,
                                     {.bsMix = bsMix, .roomy = roomy, .namesKept = namesKept,
                                      .unitKept = s < kNamedSizes,
                                      .scaleEnds = !c.preset || std::strcmp(c.preset, "preset0") == 0});
                    // To look at: the frames that failed, or every frame, as
                    // pictures in the folder VELM_SWEEP_PICTURES names.
                    if (const char* dir = std::getenv("VELM_SWEEP_PICTURES");
                        dir && (std::getenv("VELM_SWEEP_PICTURES_ALL") ||
                                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() >
                                    partsBefore)) {
                        QString name = QString("%1-%2pt-%3-%4x%5-%6.png")
                                           .arg(c.display)
                                           .arg(int(points))
                                           .arg(band512 ? "512" : "linear")
                                           .arg(int(view.width()))
                                           .arg(int(view.height()))
                                           .arg(named.empty() ? QString("asis") : QString::number(on.size()));
                        name.replace(QRegularExpression("[^A-Za-z0-9_.-]"), "_");
                        picture.save(QString(dir) + "/" + name);
                    }
                    for (const auto& [d, checked] : was)
                        tickBox(window, d.c_str(), checked);
                }
            }
            resizeWindowTo(window, sizes[0]);
        }
    }
    window->setUpdatesEnabled(true);
}

} // namespace

// One window, one face and one band setting a case, so that each runs in a
// process of its own.
struct SweepCase {
    bool bsMix;
    double points; // the BS mix overlays' face; 0 for the installed one
    bool band512;
};

class EveryLabel : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EveryLabel, KeepsItsAnchorAtEverySize)
{
    const SweepCase& p = GetParam();
    const OpenWindow w = openPaused(p.bsMix);
    QWidget* window = w.window;
    ASSERT_NE(window, nullptr);
    const std::vector<QSize> sizes = layoutSizesFrom(window);
    // The BS mix overlays in the installed face, or in a taller and wider
    // one, as some desktops' fonts give for Helvetica 10.
    if (p.bsMix)
        useOverlayFace(window, w.bs, p.points);
    sweepViews(w, p.bsMix, p.points, p.band512, sizes);
    // The state the other tests start from: linear bands, the first display.
    tickBox(window, "setFFT512Band", false);
    if (p.bsMix) {
        useOverlayFace(window, w.bs, 0.0);
        pressButton(window, "ViewX_0");
    } else {
        auto* popup = window->findChild<QComboBox*>("popup");
        pickItem(popup, 0);
    }
    window->close();
    QApplication::processEvents();
    setPauseX = 0;
    DeviceConfig = 1;
    for (const auto& [text, n] : crowded)
        std::printf("left out where crowded: \"%s\" %d times\n", text.c_str(), n);
    for (const auto& [text, n] : hiddenTexts)
        std::printf("left out under \"%s\": \"%s\" %d times\n", text.second.c_str(), text.first.c_str(), n);
    for (const auto& [rule, n] : leftOutByRule)
        std::printf("left out, its free place refused as %s: \"%s\" %d times\n", rule.first.c_str(),
                    rule.second.c_str(), n);
}

INSTANTIATE_TEST_SUITE_P(WaterfallTextLayout, EveryLabel,
                         ::testing::Values(SweepCase{true, 0.0, false}, SweepCase{true, 0.0, true},
                                           SweepCase{true, 13.0, false}, SweepCase{true, 13.0, true},
                                           SweepCase{false, 0.0, false}, SweepCase{false, 0.0, true}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             const SweepCase& c = info.param;
                             return std::string(c.bsMix ? "BSMix" : "Waterfall3D") +
                                    (c.points > 0 ? "WiderFace" : "") + (c.band512 ? "Bands512" : "Linear");
                         });

// The two-set display as its pop-up item shows it, the camera in its
// standard pose, where it writes its ten captions: at the sizes users
// report and the window's least, linear and 512 bands, no caption stands on
// a frequency axis (at 593 x 451 the four coherence captions lay on their
// surfaces' axes and hid every digit of them), each axis shows its digits,
// and every text keeps its anchor as in the sweep.
TEST(WaterfallTextLayout, TwoSetCaptionsKeepOffTheAxes)
{
    setPauseX = 1;
    NQ3DSpectrumAppController* bs = nullptr;
    QWidget* window = openBSMix(bs);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    pickItem(popup, 13);
    int frames = 12;
    for (const bool band512 : {false, true})
    for (const QSize size : {QSize(593, 451), QSize(640, 480), QSize(777, 555), QSize(1024, 768), QSize(1280, 1000),
                             window->minimumSize()}) {
        tickBox(window, "setFFT512Band", band512);
        resizeWindowTo(window, size);
        QImage picture;
        const auto [texts, view] = bsMixFrame(window, bs, frames, &picture);
        frames = 2;
        SCOPED_TRACE(std::to_string(int(view.width())) + " x " + std::to_string(int(view.height())) +
                     (band512 ? ", 512 bands" : ", linear"));
        // Every text as in the sweep, linear and 512 bands: a mark left
        // out for a middle time mark that yielded its place to a scale's
        // end took no room it left; an axis whose two ends meet shows one.
        expectLabelsKeepTheirAnchors(texts, view, false, {}, false, true);
        expectFinalPlaces(texts, picture,
                          clearColourOf(window->findChild<NQ3DSpectrumGLWidget*>("_glView")), true);
        expectNoneLeftOutWithRoom(texts, view, true);
        const int captions = int(std::count_if(texts.begin(), texts.end(), [](const ShownText& t) {
            return !t.scene && std::any_of(std::begin(kCaptionTexts) + kLeft1, std::begin(kCaptionTexts) + kGamma,
                                           [&](const char* c) { return t.text == c; });
        }));
        EXPECT_EQ(captions, 10);
        expectScalesAndCaptionsRead(texts, view, true);
        std::map<int, int> digitsShown;
        for (const ShownText& t : texts)
            if (t.scene && t.scene->kind == HeldText::BandName && t.scene->anchor.series >= 0)
                digitsShown[t.scene->anchor.series];
        for (const ShownText& t : texts)
            if (t.scene && t.scene->shown && t.scene->kind == HeldText::Plain && digitsShown.count(t.scene->anchor.series))
                ++digitsShown[t.scene->anchor.series];
        EXPECT_EQ(digitsShown.size(), 10u);
        for (const auto& [series, n] : digitsShown)
            EXPECT_GE(n, 2) << "frequency axis " << series << " shows " << n << " digits";
    }
    closeBSMix(window, opened);
}

// The views users reported, each at the size it was reported at (the
// window's), as their pop-up item shows them: with the decorations as they
// are and all on, with the BS mix switch columns off and on, every label
// keeps its anchor, each scale shows its two ends, no caption stands on an
// axis, a band's letter shows only with its digit and its digit with it, no unit or legend reads
// with another label's number, and none is left out where a place near
// what it labels is free. (At 431 x 346 the right surface's "AC" legend
// stood on the row of its "0 microV"; at 640 x 480 in 512 bands both "AC"
// band names did; in the two-set display the letter of an axis's end digit
// was left out where a level or a caption had taken its place, and a "G"
// read with a "0 %" beside it at 1024 x 768.)
struct ReportedView {
    bool bsMix;
    int item; // of the window's display pop-up
    bool band512;
    QSize size;
    bool namesOffLevels = false; // no band name reads with a level on its row
    // As a running window shows it (its peak lines fed), the decorations
    // also all off.
    bool running = false;
};

class ReportedViews : public ::testing::TestWithParam<ReportedView> {};

TEST_P(ReportedViews, ReadAsAsked)
{
    const ReportedView& p = GetParam();
    const OpenWindow w = openPaused(p.bsMix);
    QWidget* window = w.window;
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    const std::map<std::string, bool> was = decorationsOf(window);
    tickBox(window, "setFFT512Band", p.band512);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    pickItem(popup, p.item);
    resizeWindowTo(window, p.size);
    if (p.running)
        giveRunningPeaks();
    int frames = 12;
    // The decorations as they are, all on, and (a running window) all off.
    enum { AsTheyAre, AllOn, AllOff };
    std::vector<int> decorations{AsTheyAre, AllOn};
    if (p.running)
        decorations.push_back(AllOff);
    for (const bool info : {false, true}) {
        if (!p.bsMix && info)
            break;
        if (p.bsMix)
            tickBox(window, "setshowBSinfo", info);
        for (const int state : decorations) {
            const bool all = state == AllOn;
            for (const char* d : kDecorations)
                tickBox(window, d, state == AllOn || (state == AsTheyAre && was.at(d)));
            QImage picture;
            const auto [texts, view] = frameOf(w, frames, &picture);
            frames = 2;
            SCOPED_TRACE(popup->currentText().toStdString() + (p.band512 ? ", 512 bands, " : ", linear, ") +
                         std::to_string(int(view.width())) + " x " + std::to_string(int(view.height())) + " view" +
                         (all ? ", decorations on" : (state == AllOff ? ", decorations off" : "")) +
                         (info ? ", switch columns on" : ""));
            expectFrameReads(w, texts, view, picture,
                             {.bsMix = p.bsMix, .namesKept = !p.bsMix, .namesOffLevels = p.namesOffLevels || !p.bsMix,
                              .digitsWithLetters = p.bsMix, .legendsWhole = !p.bsMix});
            if (const char* dir = std::getenv("VELM_SWEEP_PICTURES"))
                picture.save(QString("%1/reported-%2-%3%8-%4x%5-%6%7.png")
                                 .arg(dir)
                                 .arg(p.bsMix ? "bsmix" : "waterfall3d")
                                 .arg(p.item)
                                 .arg(p.size.width())
                                 .arg(p.size.height())
                                 .arg(all ? "all" : (state == AllOff ? "off" : "asis"))
                                 .arg(info ? "-info" : "")
                                 .arg(p.band512 ? "-512" : ""));
        }
    }
    for (const auto& [d, checked] : was)
        tickBox(window, d.c_str(), checked);
    pickItem(popup, 0);
    if (p.bsMix)
        closeBSMix(window, opened);
    else
        closeWaterfall3D(window, was, opened);
}

INSTANTIATE_TEST_SUITE_P(WaterfallTextLayout, ReportedViews,
                         ::testing::Values(ReportedView{true, 3, false, QSize(1024, 768)},
                                           ReportedView{true, 12, false, QSize(1024, 768)},
                                           ReportedView{true, 0, false, QSize(777, 555)},
                                           ReportedView{true, 13, false, QSize(593, 451)},
                                           ReportedView{true, 13, true, QSize(593, 451)},
                                           ReportedView{true, 13, true, QSize(640, 480)},
                                           ReportedView{true, 13, false, QSize(1024, 768)},
                                           ReportedView{true, 13, true, QSize(1024, 768)},
                                           ReportedView{false, 0, false, QSize(431, 346), false, true},
                                           ReportedView{false, 0, true, QSize(431, 346), false, true},
                                           ReportedView{false, 0, false, QSize(593, 451), false, true},
                                           ReportedView{false, 0, true, QSize(593, 451), false, true},
                                           ReportedView{false, 0, false, QSize(640, 480), false, true},
                                           ReportedView{false, 0, true, QSize(640, 480), true, true},
                                           ReportedView{false, 0, false, QSize(711, 533), false, true},
                                           ReportedView{false, 0, true, QSize(711, 533), false, true},
                                           ReportedView{false, 0, false, QSize(800, 600), false, true},
                                           ReportedView{false, 0, true, QSize(800, 600), false, true}),
                         [](const ::testing::TestParamInfo<ReportedView>& info) {
                             const ReportedView& v = info.param;
                             return std::string(v.bsMix ? "BSMixDisplay" : "Waterfall3DDisplay") +
                                    std::to_string(v.item) + (v.band512 ? "Bands512" : "Linear") + "At" +
                                    std::to_string(v.size.width()) + "x" + std::to_string(v.size.height());
                         });

// The views of a running window, whose time rows hold each frame's own
// sample index (a paused one holds zeros, and every time label reads the
// same): with every decoration on, linear and 512 bands, each frame reads
// as in the sweep. (Clock times and ages, each row's own and of differing
// widths, stood on one another, on band digits and between a digit and its
// letter, and among a scale's levels.)
struct RunningView {
    bool bsMix;
    int item; // of the window's display pop-up
    QSize size;
    // In the linear frame, at least `axes` frequency axes show `bands`
    // bands or more, each with its digit and letter (where an end's letter
    // took a middle digit's place, that band showed neither: "0 E 8 A").
    int bands = 0;
    int axes = 0;
};

// What each BS mix frequency axis of a frame reads, in its order: its
// digits and band letters shown.
std::vector<std::string> axesRead(const std::vector<ShownText>& texts)
{
    std::map<int, std::vector<const ShownText*>> axes;
    for (const ShownText& t : texts)
        if (t.scene && t.scene->shown && t.scene->anchor.series >= 0 &&
            (t.scene->kind == HeldText::BandName ||
             (t.scene->kind == HeldText::Plain && !t.text.empty() &&
              t.text.find_first_not_of("0123456789") == std::string::npos)))
            axes[t.scene->anchor.series].push_back(&t);
    std::vector<std::string> out;
    for (auto& [series, shown] : axes) {
        if (std::none_of(shown.begin(), shown.end(),
                         [](const ShownText* t) { return t->scene->kind == HeldText::BandName; }))
            continue;
        std::stable_sort(shown.begin(), shown.end(), [](const ShownText* a, const ShownText* b) {
            return a->scene->anchor.order < b->scene->anchor.order;
        });
        std::string line;
        for (const ShownText* t : shown)
            line += (line.empty() ? "" : " ") + t->text;
        out.push_back(line);
    }
    return out;
}

class RunningViews : public ::testing::TestWithParam<RunningView> {};

TEST_P(RunningViews, ReadAsAsked)
{
    const RunningView& p = GetParam();
    const OpenWindow w = openPaused(p.bsMix);
    QWidget* window = w.window;
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    const std::map<std::string, bool> was = decorationsOf(window);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    pickItem(popup, p.item);
    resizeWindowTo(window, p.size);
    for (const char* d : kDecorations)
        tickBox(window, d, true);
    int frames = 12;
    for (const bool band512 : {false, true}) {
        tickBox(window, "setFFT512Band", band512);
        // Ten seconds of frames at the window's timer (a new band setting
        // starts the rows afresh).
        waterfalltest::fillRunningTimes(10.0, 0.033);
        QImage picture;
        const auto [texts, view] = frameOf(w, frames, &picture);
        frames = 2;
        SCOPED_TRACE(popup->currentText().toStdString() + (band512 ? ", 512 bands, " : ", linear, ") +
                     std::to_string(int(view.width())) + " x " + std::to_string(int(view.height())) + " view");
        expectFrameReads(w, texts, view, picture,
                         {.bsMix = p.bsMix, .namesOffLevels = !p.bsMix, .digitsWithLetters = p.bsMix});
        if (p.axes > 0 && !band512) {
            std::string all;
            int axes = 0;
            for (const std::string& r : axesRead(texts)) {
                all += "\n  \"" + r + "\"";
                // (Digit and letter alternate, a band's two words.)
                axes += std::count(r.begin(), r.end(), ' ') + 1 >= 2 * p.bands;
            }
            EXPECT_GE(axes, p.axes) << "axes showing " << p.bands << " bands or more; the axes read:" << all;
        }
        if (const char* dir = std::getenv("VELM_SWEEP_PICTURES"))
            picture.save(QString("%1/running-%2-%3-%4x%5-%6.png")
                             .arg(dir)
                             .arg(p.bsMix ? "bsmix" : "waterfall3d")
                             .arg(p.item)
                             .arg(p.size.width())
                             .arg(p.size.height())
                             .arg(band512 ? "512" : "linear"));
    }
    waterfalltest::clearRunningTimes();
    pickItem(popup, 0);
    if (p.bsMix) {
        for (const auto& [d, checked] : was)
            tickBox(window, d.c_str(), checked);
        closeBSMix(window, opened);
    } else {
        closeWaterfall3D(window, was, opened);
    }
}

INSTANTIATE_TEST_SUITE_P(WaterfallTextLayout, RunningViews,
                         ::testing::Values(RunningView{true, 0, QSize(777, 555)}, RunningView{true, 1, QSize(640, 480)},
                                           RunningView{true, 12, QSize(1024, 768), 6, 6},
                                           RunningView{true, 12, QSize(1280, 1000)},
                                           RunningView{true, 12, QSize(711, 533), 6, 3},
                                           RunningView{true, 13, QSize(593, 451)},
                                           RunningView{true, 13, QSize(592, 420)},
                                           RunningView{true, 13, QSize(600, 480)},
                                           RunningView{false, 0, QSize(593, 451)},
                                           RunningView{false, 0, QSize(640, 480)},
                                           RunningView{false, 0, QSize(777, 555)},
                                           RunningView{false, 0, QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<RunningView>& info) {
                             const RunningView& v = info.param;
                             return std::string(v.bsMix ? "BSMixDisplay" : "Waterfall3DDisplay") +
                                    std::to_string(v.item) + "At" + std::to_string(v.size.width()) + "x" +
                                    std::to_string(v.size.height());
                         });

// The digits of the band axis stand on its line and take their colours from
// the same map, nearly white at the axis's end as the line is: a digit must
// not be drawn on ground of its own colour. In the window as it opens and at
// a larger size, linear and 512 bands, most of each digit's box around its
// ink is of another colour than the ink.
TEST(WaterfallTextLayout, FrequencyDigitsStandOutFromTheirAxisLine)
{
    setPauseX = 1;
    NQ2DSpectrumAppController* wf = nullptr;
    QWidget* window = openWaterfall3D(wf);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    for (const bool band512 : {false, true}) {
        tickBox(window, "setFFT512Band", band512);
        for (const QSize size : {opened, QSize(1250, 950)}) {
            resizeWindowTo(window, size);
            const QImage frame = grabbedFrame(wf);
            const int w = frame.width(), h = frame.height();
            int digits = 0;
            NQ2DSpectrumGLView* view = wf->shownView();
            view->makeCurrent();
            for (const LaidText& t : lastTextLayout()) {
                if (!t.shown || t.kind != HeldText::Plain || t.anchor.series < 0 || t.text.empty() ||
                    t.text.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                ++digits;
                // The ground: the box's pixels beside the digit's own ink.
                const std::vector<GLubyte> ink = inkOf({t}, w, h);
                int same = 0, all = 0;
                for (int x = int(std::ceil(t.box.left)); x < int(t.box.right); ++x)
                    for (int y = int(std::ceil(t.box.bottom)); y < int(t.box.top); ++y) {
                        if (x < 0 || x >= w || y < 0 || y >= h || ink[size_t(y) * size_t(w) + size_t(x)] >= 128)
                            continue;
                        ++all;
                        same += nearColour(frame.pixel(x, h - 1 - y), int(t.colour[0] * 255), int(t.colour[1] * 255),
                                           int(t.colour[2] * 255), 40);
                    }
                ASSERT_GT(all, 0) << t.text;
                EXPECT_LT(double(same) / all, 0.5)
                    << "\"" << t.text << "\" at (" << int(t.box.left) << ", " << int(h - t.box.top) << ") of the "
                    << frame.width() << " x " << h << " view" << (band512 ? ", 512 bands: " : ", linear: ") << same
                    << " of the " << all << " pixels around its ink are of its colour";
            }
            view->doneCurrent();
            EXPECT_GE(digits, 2);
        }
    }
    closeWaterfall3D(window, decorationsOf(window), opened);
}

// A text takes its colour from the colour map or the light at its place, and
// the peak lines' boards are light: the legends' scale and title and the
// band names there came out white on them, or on the window's light blue,
// in thin bitmap fonts. At the least size, 480 x 640 and 800 x 600, with the
// decorations as they are and all on, every text of the 3D waterfall's scene
// stands out from the ground of its box (the median of the pixels not of its
// ink).
TEST(WaterfallTextLayout, TextsStandOutFromTheirGround)
{
    setPauseX = 1;
    NQ2DSpectrumAppController* wf = nullptr;
    QWidget* window = openWaterfall3D(wf);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    std::map<std::string, bool> was = decorationsOf(window);
    for (const bool all : {false, true}) {
        for (const char* d : kDecorations)
            tickBox(window, d, all || was[d]);
        for (const QSize size : {window->minimumSize(), QSize(480, 640), QSize(800, 600)}) {
            resizeWindowTo(window, size);
            const QImage frame = grabbedFrame(wf);
            const int h = frame.height();
            int texts = 0;
            for (const LaidText& t : lastTextLayout()) {
                if (!t.shown || t.text.find_first_not_of(' ') == std::string::npos)
                    continue;
                // The ground: the box's pixels that are not of the ink.
                const int r = int(t.colour[0] * 255), g = int(t.colour[1] * 255), b = int(t.colour[2] * 255);
                std::vector<float> ground;
                for (const QRgb p : pixelsUnder(frame, t))
                    if (!nearColour(p, r, g, b, 8))
                        ground.push_back(luminanceOf(qRed(p), qGreen(p), qBlue(p)));
                if (ground.empty())
                    continue;
                ++texts;
                std::nth_element(ground.begin(), ground.begin() + ptrdiff_t(ground.size() / 2), ground.end());
                EXPECT_GE(contrastOf(luminanceOf(r, g, b), ground[ground.size() / 2]), kLeastContrast)
                    << "\"" << t.text << "\" at (" << int(t.box.left) << ", " << int(h - t.box.top) << ") of the "
                    << frame.width() << " x " << h << " view" << (all ? ", every decoration on" : "");
            }
            EXPECT_GE(texts, 10);
        }
    }
    closeWaterfall3D(window, was, opened);
}

// The clock times stand beside the surface's edge, where the time lines and
// spheres run: in a small window those cross them. With every decoration
// on, at 600 x 450 and the least size, each time written is on the window's
// background: almost every pixel of its box is of its ink or the ground.
TEST(WaterfallTextLayout, ClockTimesStandOnClearGround)
{
    setPauseX = 1;
    NQ2DSpectrumAppController* wf = nullptr;
    QWidget* window = openWaterfall3D(wf);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    const std::map<std::string, bool> was = decorationsOf(window);
    for (const char* d : kDecorations)
        tickBox(window, d, true);
    for (const QSize size : {QSize(600, 450), window->minimumSize()}) {
        resizeWindowTo(window, size);
        const QImage frame = grabbedFrame(wf);
        const QRgb ground = frame.pixel(0, 0);
        const int h = frame.height();
        int times = 0;
        for (const LaidText& t : lastTextLayout()) {
            if (!t.shown || t.text.rfind("00:", 0) != 0)
                continue;
            ++times;
            int scene = 0;
            const std::vector<QRgb> under = pixelsUnder(frame, t);
            const int all = int(under.size());
            for (const QRgb p : under)
                scene += !nearColour(p, qRed(ground), qGreen(ground), qBlue(ground), 40) &&
                         !nearColour(p, int(t.colour[0] * 255), int(t.colour[1] * 255), int(t.colour[2] * 255), 40);
            EXPECT_LT(scene, std::max(2, all / 50)) << "\"" << t.text << "\" at (" << int(t.box.left) << ", "
                                                     << int(h - t.box.top) << ") of the " << frame.width() << " x " << h
                                                     << " view: " << scene << " of its " << all
                                                     << " pixels are the scene's";
        }
        EXPECT_GE(times, 2);
    }
    closeWaterfall3D(window, was, opened);
}

// A text is read whole: no mark of the scene stands in its letters. The
// time lines' spheres (at every level of the scale, on each time line's two
// ends) and the peaks at the band axis's far end (noise at the top band, on
// every row, at heights up the level scale) stand in a column by each
// surface's inner end, where the level numbers of both surfaces are
// written. At the size the window is opened at (800 x 600) and at 600 x 450:
// every pixel of the ink of each text the layout shows (its glyphs drawn
// alone where it was written) has the text's colour in the frame, and no
// pixel next to the strokes of a level, name, legend, title or time is a
// sphere's (where the same frame without the spheres shows the window's
// ground, but for the texts' ink). The peak marks
// stay on in both frames: they leave their colour to what is drawn after.
namespace {

} // namespace

TEST(WaterfallTextLayout, EveryTextShownIsReadWhole)
{
    setPauseX = 1;
    const int savedMode = setPeakModeX, savedLine = ShowPeakLine;
    ShowPeakLine = 0;
    setPeakModeX = 3;
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (int s = 0; s < 4; ++s)
            for (int r = 0; r < kWaterfallRows; ++r)
                for (int k = 0; k < 3; ++k)
                    PeakfftPower[s][r][k] = {5.0f, 40.0f, 63, r, 0.5f + static_cast<float>((r * 5 + k * 7) % 24)};
    }
    NQ2DSpectrumAppController* wf = nullptr;
    QWidget* window = openWaterfall3D(wf);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    const bool spheres = window->findChild<QAbstractButton*>("setTimesphere")->isChecked();
    for (const QSize size : {QSize(800, 600), QSize(600, 450)}) {
        resizeWindowTo(window, size);
        NQ2DSpectrumGLView* view = wf->shownView();
        // Without the time lines' spheres, then with them.
        QImage frames[2];
        std::vector<LaidText> layouts[2];
        for (const int marks : {0, 1}) {
            tickBox(window, "setTimesphere", marks != 0);
            for (int i = 0; i < (marks ? 1 : 12); ++i)
                frames[marks] = view->grabFramebuffer();
            frames[marks] = frames[marks].convertToFormat(QImage::Format_RGB32);
            layouts[marks] = lastTextLayout();
        }
        const QImage& frame = frames[1];
        const int w = frame.width(), h = frame.height();
        view->makeCurrent();
        GLfloat clear[4] = {0, 0, 0, 1};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        const QRgb ground = qRgb(int(std::lround(clear[0] * 255)), int(std::lround(clear[1] * 255)),
                                 int(std::lround(clear[2] * 255)));
        const std::vector<GLubyte> inks[2] = {inkOf(layouts[0], w, h), inkOf(layouts[1], w, h)};
        int texts = 0;
        for (const LaidText& t : layouts[1]) {
            if (!t.shown || !t.font || t.text.find_first_not_of(' ') == std::string::npos)
                continue;
            ++texts;
            const BesideStrokes m = marksBesideStrokes(t, frames, inks, ground, 0);
            const std::string where = placeOf(t, w, h);
            EXPECT_GT(m.inked, 0) << where << "no ink";
            EXPECT_EQ(m.covered, 0) << where << m.covered << " of its " << m.inked << " ink pixels are covered";
            // A frequency digit keeps its place on its axis, by whose ends
            // the time lines' spheres stand (a sphere may touch the end digit
            // in a small window).
            const bool digit = t.anchor.series >= 0 && t.text.find_first_not_of("0123456789") == std::string::npos;
            if (!digit)
                EXPECT_EQ(m.marked, 0) << where << m.marked << " pixels next to its strokes are a sphere's, the first at ("
                                   << m.first.x() << ", " << m.first.y() << ")";
        }
        view->doneCurrent();
        EXPECT_GE(texts, 20);
    }
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (auto& source : PeakfftPower)
            for (auto& row : source)
                for (auto& e : row)
                    e = {};
    }
    setPeakModeX = savedMode;
    ShowPeakLine = savedLine;
    tickBox(window, "setTimesphere", spheres);
    resizeWindowTo(window, opened);
    window->close();
    QApplication::processEvents();
    setPauseX = 0;
}

// Two frequency marks that fall on one spot of a small window ("45" and
// "60" in 512 bands): the end, "60", shows at its frequency on each
// surface's axis; "45" shows at its frequency on the axis's row or the row
// past it on the band names' side, or, where neither has room, is left out
// and the layout says so: never toward the surface, where the level lines
// are and it would read as a level ("45" beside "20 microV"). And each band
// name of those axes shows, whole or in its short form, where the whole name
// of the band before it would leave it no place.
TEST(WaterfallTextLayout, MarksOnOneSpotTakeTwoRows)
{
    setPauseX = 1;
    NQ2DSpectrumAppController* wf = nullptr;
    QWidget* window = openWaterfall3D(wf);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    struct Case {
        QSize size;
        bool band512;
        // "45" on the left and right surfaces: 1 shown, 0 left out, -1 not
        // asked for (the axis's own spacing keeps it off).
        int fortyFive[2];
        bool rightNames;
    };
    // (The names share their rows with the peak lines' legends, on the left
    // surface up to about 800 px, on both below 600: some are left out
    // there, counted.)
    // (At 600 x 450 the left "45" has no room on its row, and its second row,
    // clear since the left scale's "0 microV" stands a row up off the right
    // surface's "0", is the row of the "ACnoise 50..60Hz" legend right under
    // "60 AC": there it would read as that legend's or as the "AC" band's
    // number.)
    for (const Case& c : {Case{{600, 450}, true, {0, 0}, false}, Case{{480, 640}, true, {0, 0}, true},
                          Case{window->minimumSize(), true, {0, 0}, false}, Case{opened, true, {-1, -1}, true},
                          Case{opened, false, {-1, -1}, true}}) {
        tickBox(window, "setFFT512Band", c.band512);
        resizeWindowTo(window, c.size);
        const auto [texts, view] = waterfall3DFrame(wf, 12);
        SCOPED_TRACE(std::to_string(int(view.width())) + " x " + std::to_string(int(view.height())) +
                     (c.band512 ? ", 512 bands" : ", linear"));
        // The surfaces' frequency axes: the series that hold band names.
        std::map<int, std::map<std::string, const LaidText*>> axes;
        for (const ShownText& t : texts)
            if (t.scene->kind == HeldText::BandName && t.scene->anchor.series >= 0)
                axes[t.scene->anchor.series];
        for (const ShownText& t : texts)
            if (axes.count(t.scene->anchor.series))
                axes[t.scene->anchor.series][t.scene->asked] = t.scene;
        EXPECT_EQ(axes.size(), 2u);
        for (const auto& [series, marks] : axes) {
            // Where the band names stand from the digits, across the axis.
            float namesX = 0, namesY = 0, digitsX = 0, digitsY = 0;
            for (const auto& [asked, l] : marks) {
                (l->kind == HeldText::BandName ? namesX : digitsX) += l->anchor.x;
                (l->kind == HeldText::BandName ? namesY : digitsY) += l->anchor.y;
            }
            const int fortyFive = c.fortyFive[series == axes.begin()->first ? 0 : 1];
            for (const char* digits : {"45", "60"}) {
                const bool end = std::string(digits) == "60";
                if (!c.band512 || (!end && fortyFive < 0)) {
                    EXPECT_FALSE(marks.count(digits) && marks.at(digits)->shown) << digits;
                    continue;
                }
                ASSERT_TRUE(marks.count(digits)) << digits;
                const LaidText* l = marks.at(digits);
                if (end || fortyFive == 1)
                    EXPECT_TRUE(l->shown) << "\"" << digits << "\" of axis " << series;
                if (!end && fortyFive == 0)
                    EXPECT_FALSE(l->shown) << "\"" << digits << "\" of axis " << series;
                if (!l->shown) {
                    EXPECT_FALSE(l->outside) << "\"" << digits << "\" of axis " << series;
                    continue;
                }
                // At its frequency: where it was asked for along the axis;
                // across it, on its row or a row toward the names.
                const float ux = l->anchor.ux, uy = l->anchor.uy;
                EXPECT_NEAR((l->x - l->anchor.x) * ux + (l->y - l->anchor.y) * uy, 0.0f, 0.5f) << l->text;
                const float across = -(l->x - l->anchor.x) * uy + (l->y - l->anchor.y) * ux;
                const float names = -(namesX - digitsX) * uy + (namesY - digitsY) * ux;
                EXPECT_GE(across * (names > 0 ? 1 : -1), -0.5f) << "\"" << digits << "\" of axis " << series
                                                                << " stands toward the surface";
            }
            if (c.rightNames && series == axes.rbegin()->first)
                for (const auto& [asked, l] : marks)
                    if (l->kind == HeldText::BandName)
                        EXPECT_TRUE(l->shown) << "\"" << asked << "\" of axis " << series;
        }
    }
    closeWaterfall3D(window, decorationsOf(window), opened);
}

// The BS mix "2 sets" display at its least size: the levels and times of the
// far-left surface stand by its posts and time-line cubes (the time lines,
// time spheres and power marks), which came through beside the "0" of
// "0 %". With those on, no pixel next to the strokes of a level, name,
// title, unit or time is a post's (where the frame without them shows the
// window's ground there), and every pixel of each text's ink is its colour.
TEST(WaterfallTextLayout, BSMixPostsStandClearOfTheTexts)
{
    setPauseX = 1;
    NQ3DSpectrumAppController* bs = nullptr;
    QWidget* window = openBSMix(bs);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    const char* const posts[] = {"setTimeline", "setTimesphere", "setPowerflatmark5"};
    std::map<std::string, bool> was;
    for (const char* d : posts)
        was[d] = window->findChild<QAbstractButton*>(d)->isChecked();
    pressButton(window, "ViewX_3");
    for (const QSize size : {window->minimumSize(), QSize(700, 500)}) {
        resizeWindowTo(window, size);
        auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
        const QRgb ground = clearColourOf(gl);
        QImage frames[2];
        std::vector<LaidText> layouts[2];
        for (const int on : {0, 1}) {
            for (const char* d : posts)
                tickBox(window, d, on != 0);
            (void)bsMixFrame(window, bs, 12, &frames[on]);
            layouts[on] = lastTextLayout();
        }
        const QImage& frame = frames[1];
        ASSERT_FALSE(frame.isNull());
        const int w = frame.width(), h = frame.height();
        gl->makeCurrent();
        const std::vector<GLubyte> inks[2] = {inkOf(layouts[0], w, h), inkOf(layouts[1], w, h)};
        int texts = 0;
        for (const LaidText& t : layouts[1]) {
            // Digits and band names keep their axis's colours over the scene.
            const bool digit = t.anchor.series >= 0 && t.kind == HeldText::Plain &&
                               t.text.find_first_not_of("0123456789") == std::string::npos;
            if (!t.shown || !t.font || digit || (t.kind == HeldText::BandName && t.anchor.series >= 0) ||
                t.text.find_first_not_of(' ') == std::string::npos)
                continue;
            ++texts;
            const BesideStrokes m = marksBesideStrokes(t, frames, inks, ground, 1);
            const std::string where = placeOf(t, w, h);
            EXPECT_EQ(m.covered, 0) << where << m.covered << " of its " << m.inked << " ink pixels are covered";
            EXPECT_EQ(m.marked, 0) << where << m.marked << " pixels next to its strokes are a post's, the first at ("
                                   << m.first.x() << ", " << m.first.y() << ")";
        }
        gl->doneCurrent();
        EXPECT_GE(texts, 10);
    }
    for (const auto& [d, checked] : was)
        tickBox(window, d.c_str(), checked);
    pressButton(window, "ViewX_0");
    resizeWindowTo(window, opened);
    window->close();
    QApplication::processEvents();
    setPauseX = 0;
    DeviceConfig = 1;
}

// A display's texts (what each reads and its box) against those of the same
// display as a fresh window showed it: what moved, went or came.
std::string placesChanged(const std::vector<ShownText>& fresh, const std::vector<ShownText>& now)
{
    std::string changed;
    std::vector<bool> matched(now.size(), false);
    for (const ShownText& f : fresh) {
        size_t i = 0;
        while (i < now.size() &&
               (matched[i] || now[i].text != f.text || std::abs(now[i].box.x() - f.box.x()) > 0.5 ||
                std::abs(now[i].box.y() - f.box.y()) > 0.5))
            ++i;
        if (i < now.size())
            matched[i] = true;
        else
            changed += "\n  " + where(f) + " is gone or moved";
    }
    for (size_t i = 0; i < now.size(); ++i)
        if (!matched[i])
            changed += "\n  " + where(now[i]) + " is new";
    return changed;
}

// A user ticks each decoration box to its other state and back, a frame
// drawn between; the window then lays its texts out as it did when it
// opened, and so does a window opened after it at the same size and
// display. (Combined displays showed blank boxes over the power labels and
// time spheres they draw: ticked on and off, the scales' levels went.)
TEST(WaterfallTextLayout, DecorationsTickedOnAndOffLeaveTheTextsAsAFreshWindowHasThem)
{
    setPauseX = 1;
    const char* const boxes[] = {"setFrequencyline", "setFrequencylaval", "setTimeline", "setTransparentTimeline",
                                 "setTimelaval", "setTimesphere", "setPowerflatmark5", "setPowerflatmark10",
                                 "setPowerPeakflat", "setPowerlabel", "setBSlaval", "setFFTflatPower"};
    const struct {
        int item;
        QSize size;
    } displays[] = {{0, QSize(1024, 768)}, {12, QSize(1024, 768)}, {13, QSize(700, 500)}, {3, QSize(777, 555)}};
    for (const auto& d : displays) {
        SCOPED_TRACE("display " + std::to_string(d.item) + " at " + std::to_string(d.size.width()) + " x " +
                     std::to_string(d.size.height()));
        NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().initDisplay(); // the toggles as the start-up sets them
        std::vector<ShownText> fresh;
        for (const int opening : {0, 1}) {
            NQ3DSpectrumAppController* bs = nullptr;
            QWidget* window = openBSMix(bs);
            ASSERT_NE(window, nullptr);
            const QSize opened = window->size();
            auto* popup = window->findChild<QComboBox*>("popup");
            pickItem(popup, d.item);
            resizeWindowTo(window, d.size);
            const std::vector<ShownText> texts = bsMixFrame(window, bs, 12).first;
            if (opening == 0) {
                fresh = texts;
                EXPECT_GE(fresh.size(), 20u);
                std::vector<QAbstractButton*> shown;
                for (const char* name : boxes) {
                    auto* b = window->findChild<QAbstractButton*>(name);
                    ASSERT_NE(b, nullptr) << name;
                    if (!b->isHidden())
                        shown.push_back(b);
                }
                for (int back : {0, 1}) {
                    for (QAbstractButton* b : shown)
                        b->click();
                    const std::string changed = placesChanged(fresh, bsMixFrame(window, bs, 1).first);
                    if (back == 0)
                        EXPECT_FALSE(changed.empty()) << "the boxes ticked show in the frame";
                    else
                        EXPECT_TRUE(changed.empty()) << "each box ticked and ticked back:" << changed;
                }
            } else {
                const std::string changed = placesChanged(fresh, texts);
                EXPECT_TRUE(changed.empty()) << "in the next window:" << changed;
            }
            pickItem(popup, 0);
            resizeWindowTo(window, opened);
            window->close();
            QApplication::processEvents();
        }
    }
    setPauseX = 0;
    DeviceConfig = 1;
}

// The two-set display as TwoSetCaptionsKeepOffTheAxes opens it, with every
// decoration on (time lines, power marks and peaks), in the installed face
// and in a taller one, where its texts crowd most: frames that showed a
// fault each, every text checked as in the sweep.
TEST(WaterfallTextLayout, TwoSetTextsKeepTheirPlacesWithEveryDecoration)
{
    setPauseX = 1;
    NQ3DSpectrumAppController* bs = nullptr;
    QWidget* window = openBSMix(bs);
    ASSERT_NE(window, nullptr);
    const QSize opened = window->size();
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    pickItem(popup, 13);
    struct DecoratedFrame {
        double points;
        bool band512;
        QSize size;
        bool whole; // every text checked, else the captions and scales only
    };
    const DecoratedFrame decoratedFrames[] = {
        // A digit or band letter left out for a middle time mark that then
        // yielded its place to a scale's end ("E", "T", "8" of the right
        // surface's axis; "4" in 512 bands).
        {0, false, QSize(700, 500), true},
        {0, true, QSize(700, 500), true},
        // A time column whose two ends meet: one shows, the other is hidden
        // under it.
        {0, true, window->minimumSize(), true},
        {13, true, QSize(755, 450), true},
        // The band column moved off the axes' ends onto the peak lines'
        // rows, over "CH 4 peak power".
        {13, false, QSize(900, 700), true},
        {13, true, QSize(900, 700), true},
        // "Coherence CH 2 & CH 3" moved off an axis's end onto an axis.
        // (The band column finds no place clear of every axis end here.)
        {13, false, QSize(859, 618), false},
    };
    const std::map<std::string, bool> was = decorationsOf(window);
    const auto overlaysWere = bs->shownView().overlays;
    for (const char* d : kDecorations)
        tickBox(window, d, true);
    for (const DecoratedFrame& f : decoratedFrames) {
        useOverlayFace(window, bs, f.points);
        tickBox(window, "setFFT512Band", f.band512);
        resizeWindowTo(window, f.size);
        QImage picture;
        const auto [texts, view] = bsMixFrame(window, bs, 12, &picture);
        SCOPED_TRACE(std::to_string(int(f.points)) + " pt face, " + std::to_string(int(view.width())) + " x " +
                     std::to_string(int(view.height())) + (f.band512 ? ", 512 bands" : ", linear") +
                     ", every decoration on");
        expectScalesAndCaptionsRead(texts, view, true);
        if (!f.whole)
            continue;
        expectLabelsKeepTheirAnchors(texts, view, false, {}, false, true);
        expectFinalPlaces(texts, picture, clearColourOf(window->findChild<NQ3DSpectrumGLWidget*>("_glView")), true);
        expectNoneLeftOutWithRoom(texts, view, true);
    }
    // The overlays as the view made them.
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    gl->makeCurrent();
    bs->shownView().overlays = overlaysWere;
    gl->doneCurrent();
    bs->followOverlayFace();
    for (const auto& [d, checked] : was)
        tickBox(window, d.c_str(), checked);
    closeBSMix(window, opened);
}
