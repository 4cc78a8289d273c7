#include "studio/waterfall/TextPlaces.h"

#include "studio/waterfall/SolidLists.h"

#include <GL/freeglut_ext.h>
#include <GL/freeglut_std.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace studio {

namespace {

struct HeldName {
    void* font;
    HeldText kind;
    int group; // texts of one group move as one
    std::string name, shortName;
    float x, y, z;
    float colour[4];
    TextAnchor anchor;
    int rank = 0; // the order of placing: axis ends, alone, the rest of the axes, band names
    int tier = 0; // among the axis ends: digits, then the unit; then the levels after the digits
    bool unit = false; // the unit of a frequency axis
    int unitOf = -1;   // the series of that axis
    size_t written = 0;
    bool clearGround = false;
    bool secondRow = false;
    bool crowdedOut = false; // a level with no room at its level
    bool stacked = false;    // a far end asked for past the first level, over which it stood
    bool covered = false;    // its place is outside the view or under an overlay
    long pairedDigit = -1;   // a band name that goes with its digit: the digit's `written`
};

// A time of a time column (a clock time or an age), written on the window's
// background beside the time lines.
bool isClock(const HeldName& n) { return n.clearGround && n.kind == HeldText::Plain && n.anchor.series >= 0; }

// A peak line's band legend: it stands alone, labels its line, and has a
// short form.
bool isLegend(const HeldName& n)
{
    return n.kind == HeldText::Plain && n.anchor.series < 0 && !n.shortName.empty();
}

bool open = false;
std::vector<TextPlace> boards, noted;
// The scene's marks: a level, legend or title over one clears its ground;
// of the open set and of the last one closed.
std::vector<TextPlace> marks, lastMarks;
// The axis lines the digits stand on, as four corners in window pixels.
std::vector<std::array<float, 8>> axisLines;
// Where the lines were left out under the texts written so far.
std::vector<TextPlace> knocked;
std::vector<HeldName> held;
std::vector<LaidText> laid;
// The surfaces' places in the window (convex outlines, y up), of the open
// set and of the last one closed.
std::vector<std::vector<std::pair<float, float>>> surfaces, lastSurfaces;
// Where the axes run in the window (four corners, y up), of the open set
// and of the last one closed.
std::vector<std::vector<std::pair<float, float>>> axisPlaces, lastAxes;
int group = -1, nextGroup = 0;

// The open series: its axis in the model-view frame.
struct Series {
    int id = -1;
    float ax = 0, ay = 0, az = 0;
    bool thinnable = false;
    int count = 0;
    bool clearGround = false;
    bool secondRow = false;
    bool pairNames = false;
    // The levels' line and the way out from the surface (plane z = 0).
    bool levelLine = false;
    float lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0, ox = 0, oy = 0;
};
Series series;
int nextSeries = 0;

// The band the next text labels.
struct Span {
    bool set = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string shortText;
};
Span span, altSpan;

const char* const kOutsideTheView = "outside the view";
const char* const kOnAnotherText = "on another text";

// Room between two texts on one line, so that they read as two words.
constexpr float kGap = 4.0f;
// Room between a level and a digit, time or unit on one row, so that they do
// not read as one text.
constexpr float kRowGap = 12.0f;
// Room, in the legend's lines, between a peak line's legend and a level or
// digit on its row, so that the legend does not read as that number's band.
constexpr float kLegendRoom = 1.5f;
// A band letter off its digit's row reads with the number right over or
// under it this many lines off ("4" over the "D" of the "2" before it).
constexpr float kLetterColumn = 1.5f;
// A level's line seen shorter than this many lines is seen end-on.
constexpr float kEndOn = 1.0f;
// The reads of the ground under a frame's texts, at most.
constexpr size_t kGroundReads = 4;
// The least contrast of a text's colour with its ground (the bitmap fonts
// are thin): 3:1, a little over, so that the colour still reaches it once
// written in whole bytes.
constexpr float kReadable = 3.1f;
// The share of a text's ground it need not stand out from (a mark's speck).
constexpr float kSpeck = 0.05f;

// The ink box of a text of `font` whose baseline starts at (x, y): capitals
// and digits reach about 0.6 of the font's line height above the baseline,
// descenders 0.2 below it.
TextPlace boxAt(void* font, const char* text, float x, float y)
{
    const float w = static_cast<float>(glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text)));
    const float h = static_cast<float>(glutBitmapHeight(font));
    const bool descends = std::strpbrk(text, "gjpqyQ(),;_") != nullptr;
    return {x, y - (descends ? std::round(0.2f * h) : 0.0f), x + w, y + std::round(0.6f * h)};
}

bool rasterAt(float at[4])
{
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid)
        return false;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
    return true;
}

struct Projection {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    Projection()
    {
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    bool at(double x, double y, double z, float& wx, float& wy) const
    {
        GLdouble px, py, pz;
        if (gluProject(x, y, z, model, projection, viewport, &px, &py, &pz) != GL_TRUE)
            return false;
        wx = static_cast<float>(px);
        wy = static_cast<float>(py);
        return std::isfinite(wx) && std::isfinite(wy);
    }
};

bool inside(const TextPlace& p, const TextPlace& view)
{
    return p.left >= view.left && p.right <= view.right && p.bottom >= view.bottom && p.top <= view.top;
}

TextPlace moved(const TextPlace& p, float dx, float dy) { return {p.left + dx, p.bottom + dy, p.right + dx, p.top + dy}; }

// The current viewport as a place.
TextPlace viewportPlace()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
            static_cast<float>(viewport[0] + viewport[2]), static_cast<float>(viewport[1] + viewport[3])};
}

// How far a box stands from the segment (x0, y0)..(x1, y1).
float apartFrom(const TextPlace& b, float x0, float y0, float x1, float y1)
{
    float nearest = INFINITY;
    for (int i = 0; i <= 32; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / 32, y = y0 + (y1 - y0) * static_cast<float>(i) / 32;
        nearest = std::min(nearest, std::hypot(std::max({b.left - x, 0.0f, x - b.right}),
                                               std::max({b.bottom - y, 0.0f, y - b.top})));
    }
    return nearest;
}

// Whether `b` stands right over or under `t`, sharing some of its width,
// less than three-quarters of a line apart.
bool overOrUnder(const TextPlace& b, const TextPlace& t, float lineHeight)
{
    return b.left < t.right && t.left < b.right && b.bottom < t.top + 0.75f * lineHeight &&
           t.bottom < b.top + 0.75f * lineHeight;
}

// Whether `b` stands right over or under `t`, sharing a third of the
// narrower one's width, less than `apart` from it: the two read as one
// column ("4" over "D", "0" over "0 microV").
bool inColumn(const TextPlace& b, const TextPlace& t, float apart)
{
    const float shared = std::min(b.right, t.right) - std::max(b.left, t.left);
    return shared > std::min(b.right - b.left, t.right - t.left) / 3 && b.bottom < t.top + apart &&
           t.bottom < b.top + apart;
}

// How much of their height two boxes share.
float sharedHeight(const TextPlace& a, const TextPlace& b) { return std::min(a.top, b.top) - std::max(a.bottom, b.bottom); }

// How far, in lines, a text may stand across its row and still read on it;
// how far a band name may stand off it.
constexpr float kOwnRow = 0.75f;
constexpr float kNameRows = 2.0f;

// Whether `b` stands on the row of the legend `t` or the line over it,
// however far along.
bool amongLegends(const TextPlace& b, const TextPlace& t, float lineHeight)
{
    return sharedHeight(b, {t.left, t.bottom, t.right, t.top + lineHeight}) > 0.0f;
}

// How far two boxes stand apart (0 where they meet).
float boxesApart(const TextPlace& a, const TextPlace& t)
{
    return std::hypot(std::max({t.left - a.right, 0.0f, a.left - t.right}),
                      std::max({t.bottom - a.top, 0.0f, a.bottom - t.top}));
}

// Whether a band letter stands by its digit: beside it on its row, or over
// or under it.
bool byItsDigit(const TextPlace& letter, const TextPlace& digit, float lineHeight)
{
    return sharedHeight(letter, digit) > 0.5f * (letter.top - letter.bottom) ||
           inColumn(letter, digit, kLetterColumn * lineHeight);
}

// Whether a box and a convex outline share some area: no edge of either
// parts them.
bool overlaps(const TextPlace& b, const std::vector<std::pair<float, float>>& outline)
{
    if (outline.size() < 3)
        return false;
    float l = INFINITY, r = -INFINITY, lo = INFINITY, hi = -INFINITY;
    for (const auto& [x, y] : outline) {
        l = std::min(l, x);
        r = std::max(r, x);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    if (r <= b.left || b.right <= l || hi <= b.bottom || b.top <= lo)
        return false;
    const std::pair<float, float> corners[4] = {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& [x0, y0] = outline[i];
        const auto& [x1, y1] = outline[(i + 1) % outline.size()];
        const float nx = y1 - y0, ny = x0 - x1;
        float inner = INFINITY; // the outline's side of this edge
        for (const auto& [x, y] : outline)
            inner = std::min(inner, (x - x0) * nx + (y - y0) * ny);
        const bool inward = inner < 0;
        bool parted = true;
        for (const auto& [x, y] : corners) {
            const float d = (x - x0) * nx + (y - y0) * ny;
            parted = parted && (inward ? d >= 0 : d <= 0);
        }
        if (parted)
            return false;
    }
    return true;
}

// The convex outline of points (monotone chain), counter-clockwise.
std::vector<std::pair<float, float>> outlineOf(std::vector<std::pair<float, float>> p)
{
    std::sort(p.begin(), p.end());
    if (p.size() < 3)
        return p;
    std::vector<std::pair<float, float>> h(2 * p.size());
    const auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// The offsets a text may take, nearest first: along its band (within the
// band's edges) and across its axis by whole lines.
// `towardX`, `towardY`: where the digits of a band name's axis stand from
// it (a name keeps to its own row or the one past it, never on theirs), or
// the names from a digit of a frequency axis (`digits`), which may take the
// row past its own on their side (a middle one only with `rowsNow`).
// A unit (`unit`) may also stand up to half a line toward its digits: the
// digits are taller than it, so it stays beside them on their row.
std::vector<std::pair<float, float>> offsetsFor(const TextAnchor& a, HeldText kind, float towardX = 0,
                                                float towardY = 0, bool digits = false, bool rowsNow = false,
                                                bool endsNow = true, bool unit = false)
{
    float ux = a.ux, uy = a.uy;
    if (ux == 0 && uy == 0) {
        ux = 1;
        uy = 0;
    }
    // Across the axis: a second row. Where the axis runs up the window the
    // text is a line off sideways; otherwise a line up or down.
    float nx = -uy, ny = ux;
    if (ny < 0) {
        nx = -nx;
        ny = -ny;
    }
    std::vector<float> acrossSteps{0.0f};
    // A text standing alone (a peak line's legend, a title) moves by quarter
    // lines: the legends of neighbouring bands stand closer than a line, and
    // a whole line up for each would push the column onto the axis's rows.
    const float step =
        (kind == HeldText::Plain && a.series < 0) || kind == HeldText::BandName ? a.lineHeight / 4 : a.lineHeight;
    // A middle one of an axis keeps its mark or is left out: the axis reads
    // in order, every other one where it is crowded.
    for (int k = 1; !a.thinnable && !digits && step > 0 && static_cast<float>(k) * step <= a.across + 0.01f && k <= 8;
         ++k) {
        acrossSteps.push_back(-static_cast<float>(k) * step);
        acrossSteps.push_back(static_cast<float>(k) * step);
    }
    const float toward = towardX * nx + towardY * ny;
    // A digit with no room on its row: the row past it on the band names'
    // side (an end of the axis also the one past that). The rows on the
    // other side are the surface's and its level lines', where a digit
    // would read as a level.
    if (digits && (rowsNow || (!a.thinnable && endsNow)) && toward != 0)
        for (int rows = 1; rows <= (a.thinnable ? 1 : 2); ++rows)
            acrossSteps.push_back(static_cast<float>(rows) * (toward > 0 ? a.lineHeight : -a.lineHeight));
    std::vector<float> alongSteps{0.0f};
    if (kind == HeldText::BandName && !a.thinnable) {
        // The place asked for, then further along the band, both ways.
        const float length = (a.toX - a.fromX) * ux + (a.toY - a.fromY) * uy;
        const float at = (a.x - a.fromX) * ux + (a.y - a.fromY) * uy;
        std::vector<float> targets;
        for (int q = 0; q <= 6; ++q)
            targets.push_back(length * static_cast<float>(q) / 6.0f);
        std::sort(targets.begin(), targets.end(),
                  [&](float p, float q) { return std::abs(p - at) < std::abs(q - at); });
        // Only on towards the band's far edge: it keeps after its own digit.
        for (float t : targets)
            if (std::abs(t - at) > 0.5f && (t - at) * length > 0)
                alongSteps.push_back(t - at);
    }
    const bool legend = kind == HeldText::Plain && a.series < 0 && (a.toX != a.fromX || a.toY != a.fromY);
    if (legend) {
        // A peak line's legend: at its line's height, on out past the
        // panel's end along its line, or in over it short of the bars,
        // where its neighbours stand closer than a line.
        const float length = (a.toX - a.fromX) * ux + (a.toY - a.fromY) * uy;
        const float at = (a.x - a.fromX) * ux + (a.y - a.fromY) * uy;
        for (int q = 1; q <= 16; ++q)
            alongSteps.push_back((length - at) * static_cast<float>(q) / 16.0f);
        for (int q = 1; q <= 4; ++q)
            alongSteps.push_back(-at * static_cast<float>(q) / 4.0f);
    }
    std::vector<std::pair<float, float>> out;
    std::vector<float> far;
    for (float c : acrossSteps) {
        if (c * toward > 0 && !digits && !(unit && std::abs(c) <= 0.5f * a.lineHeight + 0.01f))
            continue;
        for (float s : alongSteps) {
            out.emplace_back(s * ux + c * nx, s * uy + c * ny);
            // A legend a little off its line's height reads as its line's
            // sooner than one far along it.
            far.push_back(std::abs(s) + 4.0f * std::abs(c));
        }
    }
    if (legend) {
        std::vector<size_t> order(out.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t p, size_t q) { return far[p] < far[q]; });
        std::vector<std::pair<float, float>> sorted;
        for (const size_t i : order)
            sorted.push_back(out[i]);
        out = std::move(sorted);
    }
    return out;
}

// The places of a level number, in the order tried: as asked (at the
// scale's end), just past the scale's end along its level's line, just past
// the line's other end; each then a line further out from the surface.
// `ends` gets the end of the line each stands at.
std::vector<std::pair<float, float>> levelPlaces(const TextAnchor& a, const TextPlace& box, std::vector<int>& ends)
{
    const float cx = 0.5f * (box.left + box.right), cy = 0.5f * (box.bottom + box.top);
    const float w = box.right - box.left, h = box.top - box.bottom;
    std::vector<std::pair<float, float>> at{{0.0f, 0.0f}};
    ends = {0};
    float ux = a.lineX1 - a.lineX0, uy = a.lineY1 - a.lineY0;
    const float length = std::hypot(ux, uy);
    // The box clear of an end, on the line's way on past it by up to a line
    // (clear of the axis's last digit there): beside the end at its height,
    // or over or under it where the line runs more up the window than across.
    const auto past = [&](float px, float py, float ox, float oy, int end) {
        for (const float lines : {0.0f, 0.5f, 1.0f}) {
            const float d = kGap + lines * a.lineHeight;
            if (std::abs(ox) >= std::abs(oy))
                at.emplace_back(px + std::copysign(d + 0.5f * w, ox) - cx, py - cy);
            else
                at.emplace_back(px - cx, py + std::copysign(d + 0.5f * h, oy) - cy);
            ends.push_back(end);
        }
    };
    if (length > 0.5f) {
        ux /= length;
        uy /= length;
        past(a.lineX0, a.lineY0, -ux, -uy, 0);
        past(a.lineX1, a.lineY1, ux, uy, 1);
    }
    std::vector<std::pair<float, float>> out;
    std::vector<int> outEnds;
    // A line further out only where it stays within a line of the end.
    for (size_t i = 0; i < at.size(); ++i)
        for (const float lines : {0.0f, 1.0f}) {
            if (lines > 0 && i % 3 != 1 && i > 0)
                continue;
            out.emplace_back(at[i].first + lines * a.outX * a.lineHeight, at[i].second + lines * a.outY * a.lineHeight);
            outEnds.push_back(ends[i]);
        }
    // Aside at the scale's end, across its level axis, either way, the way
    // out first: a line; where the line is seen end-on (all of it at its
    // scale's end), up to four lines, at its level's height still.
    float nx = -a.uy, ny = a.ux;
    if (nx == 0 && ny == 0)
        nx = 1;
    if (nx * a.outX + ny * a.outY < 0) {
        nx = -nx;
        ny = -ny;
    }
    const float farthest = length < kEndOn * a.lineHeight ? 4.0f : 1.0f;
    for (float lines = 0.5f; lines <= farthest; lines += 0.5f)
        for (const float side : {1.0f, -1.0f}) {
            if (lines < 1.0f && farthest == 1.0f)
                continue;
            out.emplace_back(side * lines * nx * a.lineHeight, side * lines * ny * a.lineHeight);
            outEnds.push_back(0);
        }
    ends = std::move(outEnds);
    return out;
}

// Where a scale's top level, asked for (`asked`) over its lowest (`lowest`,
// asked at `lowestBox`), stands instead: just on past it along the scale's
// way up the window, within three lines; the move, or none where no such
// place is clear of it.
std::optional<std::pair<float, float>> pastLowestLevel(const TextAnchor& a, const TextPlace& asked,
                                                       const TextAnchor& lowest, const TextPlace& lowestBox)
{
    float ux = a.ux, uy = a.uy;
    if (ux == 0 && uy == 0)
        uy = 1;
    const float way = (a.x - lowest.x) * ux + (a.y - lowest.y) * uy;
    if (std::abs(way) < 0.5f ? uy < 0 : way < 0) {
        ux = -ux;
        uy = -uy;
    }
    for (float d = 1; d <= 3.0f * a.lineHeight; d += 1) {
        const TextPlace b = moved(asked, ux * d, uy * d);
        const TextPlace padded{b.left, b.bottom - 2, b.right, b.top + 2};
        if (!padded.touches(lowestBox, kGap))
            return std::pair{ux * d, uy * d};
    }
    return std::nullopt;
}

// A digit stands on its axis's line and takes its colour from the same
// colour map, so near the axis's end both are nearly white: the line is
// left out under each text written over it, showing the window's
// background there. Pixels only (a feedback pass records the texts alone).
void clearAxisLinesUnder(const TextPlace& box, const GLint* viewport)
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        return;
    bool under = false;
    for (const auto& q : axisLines) {
        const float l = std::min({q[0], q[2], q[4], q[6]}), r = std::max({q[0], q[2], q[4], q[6]});
        const float b = std::min({q[1], q[3], q[5], q[7]}), t = std::max({q[1], q[3], q[5], q[7]});
        under = under || (l < box.right + 1 && box.left - 1 < r && b < box.top + 1 && box.bottom - 1 < t);
    }
    if (!under)
        return;
    GLfloat background[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, background);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_SCISSOR_TEST);
    // The text's box and the least gap between two texts each side; and the
    // room between it and a text left out before it on the same row, where
    // that is narrower than a line: a short piece of the line left there
    // would read as a 1.
    TextPlace out{box.left - kGap, box.bottom - 1, box.right + kGap, box.top + 1};
    std::vector<TextPlace> cuts{out};
    const float lineHeight = box.top - box.bottom;
    for (const TextPlace& k : knocked) {
        const float bottom = std::max(k.bottom, out.bottom), top = std::min(k.top, out.top);
        if (top - bottom < lineHeight / 2)
            continue;
        if (k.right <= out.left && out.left - k.right < lineHeight)
            cuts.push_back({k.right - 1, bottom, out.left + 1, top});
        else if (out.right <= k.left && k.left - out.right < lineHeight)
            cuts.push_back({out.right - 1, bottom, k.left + 1, top});
    }
    knocked.push_back(out);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4fv(background);
    for (const TextPlace& c : cuts) {
        const GLint x0 = static_cast<GLint>(std::floor(c.left)), y0 = static_cast<GLint>(std::floor(c.bottom));
        glScissor(x0, y0, static_cast<GLint>(std::ceil(c.right)) - x0, static_cast<GLint>(std::ceil(c.top)) - y0);
        glBegin(GL_QUADS);
        for (const auto& q : axisLines)
            for (int i = 0; i < 4; ++i)
                glVertex2f(q[2 * i], q[2 * i + 1]);
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Fills a text's box, `margin` pixels wider each side, with the window's
// background. Pixels only.
void clearGroundUnder(const TextPlace& box, const GLint* viewport, GLint margin = 1)
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        return;
    GLfloat background[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, background);
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const GLint x0 = static_cast<GLint>(std::floor(box.left)) - margin,
                y0 = static_cast<GLint>(std::floor(box.bottom)) - margin;
    glScissor(std::max(x0, viewport[0]), std::max(y0, viewport[1]),
              static_cast<GLint>(std::ceil(box.right)) + margin - x0, static_cast<GLint>(std::ceil(box.top)) + margin - y0);
    glClearColor(background[0], background[1], background[2], background[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

float linearLight(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Relative luminance of a colour (components 0..1).
float luminance(float r, float g, float b)
{
    return 0.2126f * linearLight(r) + 0.7152f * linearLight(g) + 0.0722f * linearLight(b);
}

// The same of a pixel read back: each byte's linear light is looked up, as
// the ground under every text is thousands of pixels a frame.
float luminance(const GLubyte* p)
{
    static const std::array<float, 256> linear = [] {
        std::array<float, 256> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = linearLight(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return 0.2126f * linear[p[0]] + 0.7152f * linear[p[1]] + 0.0722f * linear[p[2]];
}

// How much the lighter of two luminances stands out from the darker (1 for
// none).
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The window's pixels under each text of a frame, read before any is
// written: the rows the texts stand on, each as wide as its texts reach (a
// few strips), so that the read back stays small where the texts are spread
// over the window.
struct Ground {
    struct Rect {
        GLint l = 0, b = 0, r = 0, t = 0;
    };
    struct Strip {
        Rect at;
        size_t from; // where its pixels start in `store`
    };
    // Kept from frame to frame: a fresh buffer each frame costs more in page
    // faults than the read itself.
    static std::vector<float>& luminances()
    {
        static std::vector<float> l;
        return l;
    }
    static std::vector<GLubyte>& store()
    {
        static std::vector<GLubyte> pixels;
        return pixels;
    }
    std::vector<Rect> texts;        // each text's box in whole pixels, within the view
    std::vector<size_t> stripOf;    // the strip that holds it
    std::vector<Strip> strips;
    Ground(const std::vector<TextPlace>& boxes, const GLint* viewport)
    {
        GLint mode = GL_RENDER;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        if (mode != GL_RENDER)
            return;
        for (const TextPlace& b : boxes)
            texts.push_back({std::max(static_cast<GLint>(std::floor(b.left)), viewport[0]),
                             std::max(static_cast<GLint>(std::floor(b.bottom)), viewport[1]),
                             std::min(static_cast<GLint>(std::ceil(b.right)), viewport[0] + viewport[2]),
                             std::min(static_cast<GLint>(std::ceil(b.top)), viewport[1] + viewport[3])});
        // Texts whose rows overlap share a strip.
        std::vector<size_t> byRow(texts.size());
        for (size_t i = 0; i < byRow.size(); ++i)
            byRow[i] = i;
        std::sort(byRow.begin(), byRow.end(), [&](size_t a, size_t b) { return texts[a].b < texts[b].b; });
        stripOf.assign(texts.size(), 0);
        for (const size_t i : byRow) {
            const Rect& t = texts[i];
            if (t.r <= t.l || t.t <= t.b)
                continue;
            if (strips.empty() || t.b >= strips.back().at.t)
                strips.push_back({t, 0});
            Rect& s = strips.back().at;
            s = {std::min(s.l, t.l), std::min(s.b, t.b), std::max(s.r, t.r), std::max(s.t, t.t)};
        }
        // A few reads: each costs about as much as a large one on a software
        // renderer. The two neighbouring strips whose union adds least are
        // joined until four are left.
        while (strips.size() > kGroundReads) {
            size_t best = 0;
            long added = -1;
            for (size_t k = 0; k + 1 < strips.size(); ++k) {
                const Rect& a = strips[k].at;
                const Rect& b = strips[k + 1].at;
                const long whole = static_cast<long>(std::max(a.r, b.r) - std::min(a.l, b.l)) * (b.t - a.b);
                const long more = whole - static_cast<long>(a.r - a.l) * (a.t - a.b) - static_cast<long>(b.r - b.l) * (b.t - b.b);
                if (added < 0 || more < added) {
                    added = more;
                    best = k;
                }
            }
            Rect& a = strips[best].at;
            const Rect& b = strips[best + 1].at;
            a = {std::min(a.l, b.l), std::min(a.b, b.b), std::max(a.r, b.r), std::max(a.t, b.t)};
            strips.erase(strips.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        }
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t k = 0; k < strips.size(); ++k)
                if (texts[i].b >= strips[k].at.b && texts[i].t <= strips[k].at.t)
                    stripOf[i] = k;
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        size_t size = 0;
        for (Strip& s : strips) {
            s.from = size;
            size += static_cast<size_t>(s.at.r - s.at.l) * static_cast<size_t>(s.at.t - s.at.b) * 4;
        }
        if (store().size() < size)
            store().resize(size);
        for (const Strip& s : strips)
            glReadPixels(s.at.l, s.at.b, s.at.r - s.at.l, s.at.t - s.at.b, GL_RGBA, GL_UNSIGNED_BYTE,
                         store().data() + s.from);
        glPopClientAttrib();
    }

    // A text's colour comes from the colour map at its place (or the
    // scene's light), which may be near the colour of the ground it is
    // written on: white on a light board. Where it would not stand out from
    // most of the ground under its box it is darkened (or lightened on a
    // dark ground) only as far as it must, so a band keeps its hue.
    // Returns whether the ground under the box is to be cleared first.
    // `text`: the text's index in the boxes read.
    bool makeReadable(size_t text, std::array<float, 4>& colour) const
    {
        if (text >= texts.size() || texts[text].r <= texts[text].l || texts[text].t <= texts[text].b)
            return false;
        const Rect& at = texts[text];
        const Strip& s = strips[stripOf[text]];
        const size_t width = static_cast<size_t>(s.at.r - s.at.l);
        std::vector<float>& lums = luminances();
        lums.clear();
        for (GLint y = at.b; y < at.t; ++y)
            for (GLint x = at.l; x < at.r; ++x) {
                const GLubyte* p =
                    &store()[s.from + (static_cast<size_t>(y - s.at.b) * width + static_cast<size_t>(x - s.at.l)) * 4];
                lums.push_back(luminance(p));
            }
        // Every ground it stands on: all but a speck of the pixels under it
        // stand out from its colour (a text half on a white board and half
        // on blue reads on both).
        // (One pass a try: most texts read as they are.)
        const auto reads = [&](float l) {
            const float lo = (l + 0.05f) / kReadable - 0.05f, hi = (l + 0.05f) * kReadable - 0.05f;
            const auto unread = std::count_if(lums.begin(), lums.end(), [&](float g) { return g > lo && g < hi; });
            return static_cast<float>(unread) <= kSpeck * static_cast<float>(lums.size());
        };
        if (reads(luminance(colour[0], colour[1], colour[2])))
            return false;
        // Toward the ink on its own side of the ground where both read.
        const auto middle = lums.begin() + static_cast<std::ptrdiff_t>(lums.size() / 2);
        std::nth_element(lums.begin(), middle, lums.end());
        const bool lighter = luminance(colour[0], colour[1], colour[2]) >= *middle;
        if (towardInk(colour, reads, lighter))
            return false;
        // A mixed ground may suit no colour: the text is written on the
        // window's background there, as the clock times are.
        readableOnBackground(colour);
        return true;
    }

    // Makes a colour readable on the window's background.
    static void readableOnBackground(std::array<float, 4>& colour)
    {
        GLfloat background[4] = {0, 0, 0, 1};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, background);
        const float ground = luminance(background[0], background[1], background[2]);
        const float l = luminance(colour[0], colour[1], colour[2]);
        if (contrast(l, ground) < kReadable)
            towardInk(colour, [&](float m) { return contrast(m, ground) >= kReadable; }, l >= ground);
    }

    // Mixes the colour with black or white, whichever reads (white where
    // both do and `lighter`), by the least share that makes it readable;
    // false where neither ink does.
    template <typename Reads> static bool towardInk(std::array<float, 4>& colour, Reads reads, bool lighter)
    {
        const bool black = reads(0.0f), white = reads(1.0f);
        const float ink = black && white ? (lighter ? 1.0f : 0.0f) : (black ? 0.0f : 1.0f);
        if (!reads(ink))
            return false;
        const auto mixed = [&](float t) {
            std::array<float, 4> c = colour;
            for (int i = 0; i < 3; ++i)
                c[i] = colour[i] + (ink - colour[i]) * t;
            return c;
        };
        float lo = 0.0f, hi = 1.0f;
        for (int step = 0; step < 12; ++step) {
            const float t = 0.5f * (lo + hi);
            const auto c = mixed(t);
            (reads(luminance(c[0], c[1], c[2])) ? hi : lo) = t;
        }
        colour = mixed(hi);
        return true;
    }
};

// Whether a text's place is out of the view or under a text drawn over the
// scene.
bool placeHidden(const HeldName& n, const TextPlace& view)
{
    const TextPlace asked = boxAt(n.font, n.name.c_str(), n.x, n.y);
    return !inside(asked, view) ||
           std::any_of(noted.begin(), noted.end(), [&](const TextPlace& t) { return asked.touches(t, kGap); });
}

// The levels of a scale asked for within the view, and those of them shown.
void levelsOfScale(const std::vector<LaidText>& laid, int series, std::vector<size_t>& asked,
                   std::vector<size_t>& shown)
{
    for (size_t i = 0; i < laid.size(); ++i) {
        const LaidText& l = laid[i];
        if (l.kind != HeldText::Level || l.anchor.series != series || l.outside || l.hidden)
            continue;
        asked.push_back(i);
        if (l.shown)
            shown.push_back(i);
    }
}

} // namespace

void beginTextPlaces()
{
    open = true;
    boards.clear();
    axisLines.clear();
    surfaces.clear();
    axisPlaces.clear();
    knocked.clear();
    noted.clear();
    marks.clear();
    held.clear();
    group = -1;
    series = {};
    span = {};
    altSpan = {};
}

bool textPlacesOpen() { return open; }

void noteBoardPlace(float x, float y, float w, float h)
{
    if (!open)
        return;
    const Projection p;
    TextPlace box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}}) {
        float wx, wy;
        if (!p.at(cx, cy, 0.0, wx, wy))
            return;
        box = {std::min(box.left, wx), std::min(box.bottom, wy), std::max(box.right, wx), std::max(box.top, wy)};
    }
    boards.push_back(box);
}

void noteAxisLine(float x, float y, float w, float h)
{
    if (!open)
        return;
    const Projection p;
    std::array<float, 8> quad{};
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i)
        if (!p.at(corners[i][0], corners[i][1], 0.0, quad[2 * i], quad[2 * i + 1]))
            return;
    axisLines.push_back(quad);
    axisPlaces.push_back({{quad[0], quad[1]}, {quad[2], quad[3]}, {quad[4], quad[5]}, {quad[6], quad[7]}});
}

void noteAxisPlace(float x, float y, float w, float h)
{
    if (!open)
        return;
    const Projection p;
    std::vector<std::pair<float, float>> quad(4);
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i)
        if (!p.at(corners[i][0], corners[i][1], 0.0, quad[static_cast<size_t>(i)].first,
                  quad[static_cast<size_t>(i)].second))
            return;
    axisPlaces.push_back(std::move(quad));
}

const std::vector<std::vector<std::pair<float, float>>>& heldAxisPlaces() { return axisPlaces; }

void noteSurfacePlace(float x0, float y0, float z0, float x1, float y1, float z1)
{
    if (!open)
        return;
    const Projection p;
    std::vector<std::pair<float, float>> corners;
    for (const float x : {x0, x1})
        for (const float y : {y0, y1})
            for (const float z : {z0, z1}) {
                float wx, wy;
                if (!p.at(x, y, z, wx, wy))
                    return;
                corners.emplace_back(wx, wy);
            }
    surfaces.push_back(outlineOf(std::move(corners)));
}

void noteTakenPlace(const TextPlace& p)
{
    if (open)
        noted.push_back(p);
}

void noteMarkBox(const TextPlace& p)
{
    if (open)
        marks.push_back(p);
}

std::vector<TextPlace> heldMarkPlaces()
{
    std::vector<TextPlace> places;
    for (const HeldName& n : held)
        if (n.kind != HeldText::Level && n.anchor.series >= 0)
            places.push_back(boxAt(n.font, n.name.c_str(), n.x, n.y));
    return places;
}

std::vector<TextPlace> heldAxisEnds()
{
    const TextPlace view = viewportPlace();
    const size_t count = static_cast<size_t>(nextSeries + 1);
    std::vector<bool> frequency(count, false);
    for (const HeldName& n : held)
        if (n.kind == HeldText::BandName && n.anchor.series >= 0 && static_cast<size_t>(n.anchor.series) < count)
            frequency[static_cast<size_t>(n.anchor.series)] = true;
    std::vector<const HeldName*> first(count, nullptr), last(count, nullptr);
    for (const HeldName& n : held) {
        const int s = n.anchor.series;
        if (n.kind != HeldText::Plain || s < 0 || static_cast<size_t>(s) >= count || !frequency[static_cast<size_t>(s)] ||
            !inside(boxAt(n.font, n.name.c_str(), n.x, n.y), view))
            continue;
        const HeldName*& f = first[static_cast<size_t>(s)];
        const HeldName*& l = last[static_cast<size_t>(s)];
        if (!f || n.anchor.order < f->anchor.order)
            f = &n;
        if (!l || n.anchor.order > l->anchor.order)
            l = &n;
    }
    std::vector<TextPlace> places;
    for (size_t s = 0; s < count; ++s)
        for (const HeldName* n : {first[s], last[s]})
            if (n) {
                places.push_back(boxAt(n->font, n->name.c_str(), n->x, n->y));
                // And its band letter: an end shows with it. Where asked
                // and on along its band up to its far edge (where it stands
                // when its digit covers its own place), with half a line's
                // room about it.
                for (const HeldName& m : held)
                    if (m.pairedDigit == static_cast<long>(n->written)) {
                        const TextAnchor& l = m.anchor;
                        const float on = (l.toX - l.fromX) * l.ux + (l.toY - l.fromY) * l.uy -
                                         ((l.x - l.fromX) * l.ux + (l.y - l.fromY) * l.uy);
                        const TextPlace own = boxAt(m.font, m.name.c_str(), m.x, m.y);
                        const TextPlace far = moved(own, on * l.ux, on * l.uy);
                        const float room = 0.5f * l.lineHeight;
                        places.push_back({std::min(own.left, far.left) - room, std::min(own.bottom, far.bottom) - room,
                                          std::max(own.right, far.right) + room, std::max(own.top, far.top) + room});
                    }
            }
    return places;
}

void heldScaleEnds(std::vector<TextPlace>& places, std::vector<TextPlace>& stacked)
{
    const TextPlace view = viewportPlace();
    std::map<int, std::pair<const HeldName*, const HeldName*>> ends;
    for (const HeldName& n : held) {
        if (n.kind != HeldText::Level || n.anchor.series < 0 ||
            !inside(boxAt(n.font, n.name.c_str(), n.x, n.y), view))
            continue;
        auto& [first, last] = ends[n.anchor.series];
        if (!first || n.anchor.order < first->anchor.order)
            first = &n;
        if (!last || n.anchor.order > last->anchor.order)
            last = &n;
    }
    for (const auto& [s, e] : ends) {
        if (e.first == e.second)
            continue;
        for (const HeldName* n : {e.first, e.second}) {
            const TextPlace box = boxAt(n->font, n->name.c_str(), n->x, n->y);
            std::vector<int> lineEnds;
            for (const auto& [dx, dy] : levelPlaces(n->anchor, box, lineEnds))
                places.push_back(moved(box, dx, dy));
        }
        // Where the top level stands over the lowest it is placed on past
        // it (as endTextPlaces places it).
        const TextPlace first = boxAt(e.first->font, e.first->name.c_str(), e.first->x, e.first->y);
        const TextPlace asked = boxAt(e.second->font, e.second->name.c_str(), e.second->x, e.second->y);
        if (!asked.touches(first, kGap))
            continue;
        if (const auto by = pastLowestLevel(e.second->anchor, asked, e.first->anchor, first)) {
            places.push_back(moved(asked, by->first, by->second));
            stacked.push_back(places.back());
        }
    }
}

void beginTextSeries(float ax, float ay, float az, bool thinnable, bool clearGround, bool secondRow)
{
    if (open)
        series = {nextSeries++, ax, ay, az, thinnable, 0, clearGround, secondRow};
}

void endTextSeries() { series = {}; }

void pairNamesWithDigits()
{
    if (open && series.id >= 0)
        series.pairNames = true;
}

void levelLineOfSeries(float x0, float y0, float x1, float y1, float outX, float outY)
{
    if (open && series.id >= 0) {
        series.levelLine = true;
        series.lx0 = x0;
        series.ly0 = y0;
        series.lx1 = x1;
        series.ly1 = y1;
        series.ox = outX;
        series.oy = outY;
    }
}

void spanNextText(float x0, float y0, float x1, float y1, const char* shortText)
{
    if (open)
        span = {true, x0, y0, x1, y1, shortText ? shortText : ""};
}

void orBeforeFirstNextText(float x0, float y0, float x1, float y1)
{
    if (open)
        altSpan = {true, x0, y0, x1, y1, ""};
}

void beginTextGroup()
{
    if (open)
        group = nextGroup++;
}

void endTextGroup() { group = -1; }

void holdText(void* font, const char* text, HeldText kind, float x, float y, bool inSeries)
{
    const Span s = std::exchange(span, Span{});
    const Span alt = std::exchange(altSpan, Span{});
    float at[4];
    if (!open || !text || !*text || !rasterAt(at))
        return;
    HeldName n{font, kind, group >= 0 ? group : nextGroup++, text, s.shortText, at[0], at[1], at[2], {0, 0, 0, 1}, {}};
    glGetFloatv(GL_CURRENT_RASTER_COLOR, n.colour);
    n.written = held.size();
    TextAnchor& a = n.anchor;
    a.x = a.fromX = a.toX = at[0];
    a.y = a.fromY = a.toY = at[1];
    a.lineHeight = static_cast<float>(glutBitmapHeight(font));
    const Projection p;
    float ox, oy, ex, ey;
    if (s.set && p.at(s.x0, s.y0, 0, a.fromX, a.fromY) && p.at(s.x1, s.y1, 0, a.toX, a.toY)) {
        const float dx = a.toX - a.fromX, dy = a.toY - a.fromY, l = std::hypot(dx, dy);
        if (l > 0.01f) {
            a.ux = dx / l;
            a.uy = dy / l;
        }
    } else if (s.set) {
        a.fromX = a.toX = at[0];
        a.fromY = a.toY = at[1];
    }
    const bool along = inSeries && series.id >= 0;
    if (along && p.at(x, y, 0, ox, oy) && p.at(x + series.ax, y + series.ay, series.az, ex, ey)) {
        const float dx = ex - ox, dy = ey - oy, l = std::hypot(dx, dy);
        if (l > 0.01f) {
            a.ux = dx / l;
            a.uy = dy / l;
        }
    }
    if (along && kind == HeldText::BandName && series.pairNames && !held.empty() &&
        held.back().anchor.series == series.id && held.back().kind == HeldText::Plain)
        n.pairedDigit = static_cast<long>(held.back().written);
    if (along) {
        n.clearGround = series.clearGround;
        n.secondRow = series.secondRow && kind != HeldText::BandName;
        a.series = series.id;
        a.order = series.count++;
        a.thinnable = series.thinnable && kind != HeldText::BandName;
        // A level number's line at its own height, and the way out.
        float fx, fy;
        if (kind == HeldText::Level && series.levelLine && p.at(series.lx0, series.ly0, 0, a.lineX0, a.lineY0) &&
            p.at(series.lx1, series.ly1, 0, a.lineX1, a.lineY1) &&
            p.at(series.lx0 + series.ox, series.ly0 + series.oy, 0, fx, fy)) {
            const float l = std::hypot(fx - a.lineX0, fy - a.lineY0);
            a.onLine = true;
            if (l > 0.01f) {
                a.outX = (fx - a.lineX0) / l;
                a.outY = (fy - a.lineY0) / l;
            }
        }
    }
    // How far across its axis a text may stand: a band name a second row, a
    // level number beside its level, any other a row off (a digit or a time
    // stays at its mark along its axis).
    // The unit stands on its axis's row, on past the last digit.
    n.unit = kind == HeldText::BandName && !along;
    if (n.unit) {
        // At most a line off it, on the band names' side: on the other it
        // would stand among the levels.
        n.unitOf = a.unitOf = series.id;
        a.across = a.lineHeight;
        // Its span on past the axis's end reaches at least three lines: in
        // a small window the last digit alone is wider than the rows it is
        // asked within.
        const float spanLength = std::hypot(a.toX - a.fromX, a.toY - a.fromY);
        if (s.set && spanLength > 0.01f && spanLength < 3.0f * a.lineHeight) {
            a.toX = a.fromX + a.ux * 3.0f * a.lineHeight;
            a.toY = a.fromY + a.uy * 3.0f * a.lineHeight;
        }
        // Before the first digit it ends at its span's start where the axis
        // runs to the left.
        if (alt.set && p.at(alt.x0, alt.y0, 0, a.altFromX, a.altFromY) && p.at(alt.x1, alt.y1, 0, a.altToX, a.altToY)) {
            a.hasAlt = true;
            if (a.altToX < a.altFromX) {
                const float w =
                    static_cast<float>(glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text)));
                a.altFromX -= w;
                a.altToX -= w;
            }
        }
    }
    else if (kind == HeldText::BandName)
        // A name with no digit of its own beside it (the 3D waterfall's)
        // keeps to its row by the digits, whole or short, where it can: a
        // row off it stands among the peak lines' legends ("Gamma Delta").
        a.across = (along && !series.pairNames ? kOwnRow : kNameRows) * a.lineHeight;
    else if (kind == HeldText::Level)
        a.across = 4.0f * a.lineHeight;
    else if (n.secondRow)
        a.across = 2.0f * a.lineHeight;
    else
        a.across = a.lineHeight;
    held.push_back(std::move(n));
}

void placeBandNames() { (void)endTextPlaces(); }

std::vector<TextPlace> endTextPlaces()
{
    if (!open)
        return {};
    open = false;
    group = -1;
    series = {};
    span = {};
    altSpan = {};
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const TextPlace view{static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                         static_cast<float>(viewport[0] + viewport[2]), static_cast<float>(viewport[1] + viewport[3])};
    // A digit or time whose place is under a text drawn over the scene is
    // hidden there as past the view's edge: the ends of its axis are those
    // of its marks the window shows.
    std::vector<bool> named(static_cast<size_t>(nextSeries + 1), false);
    for (HeldName& n : held) {
        n.covered = n.kind == HeldText::Plain && n.anchor.series >= 0 && placeHidden(n, view);
        if (n.kind == HeldText::BandName && n.anchor.series >= 0)
            named[static_cast<size_t>(n.anchor.series)] = true;
    }
    // The surface each frequency axis and each level labels: the one
    // nearest it (a level: its line's middle; an axis: its digits' places),
    // none where two stand about as near.
    const auto surfaceNear = [&](float x, float y) {
        int nearest = -1;
        float best = INFINITY, second = INFINITY;
        for (size_t i = 0; i < surfaces.size(); ++i) {
            const auto& o = surfaces[i];
            float d = overlaps({x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f}, o) ? 0.0f : INFINITY;
            for (size_t k = 0; k < o.size() && d > 0; ++k)
                d = std::min(d, apartFrom({x, y, x, y}, o[k].first, o[k].second, o[(k + 1) % o.size()].first,
                                          o[(k + 1) % o.size()].second));
            if (d < best) {
                second = best;
                best = d;
                nearest = static_cast<int>(i);
            } else {
                second = std::min(second, d);
            }
        }
        return second - best > 2.0f ? nearest : -1;
    };
    std::vector<int> axisSurface(static_cast<size_t>(nextSeries + 1), -1);
    if (surfaces.size() > 1) {
        std::vector<std::array<float, 3>> sum(static_cast<size_t>(nextSeries + 1), {0.0f, 0.0f, 0.0f});
        for (const HeldName& n : held)
            if (n.kind == HeldText::Plain && n.anchor.series >= 0 && named[static_cast<size_t>(n.anchor.series)]) {
                auto& a = sum[static_cast<size_t>(n.anchor.series)];
                a = {a[0] + n.anchor.x, a[1] + n.anchor.y, a[2] + 1.0f};
            }
        for (size_t s = 0; s < sum.size(); ++s)
            if (sum[s][2] > 0)
                axisSurface[s] = surfaceNear(sum[s][0] / sum[s][2], sum[s][1] / sum[s][2]);
    }
    const auto surfaceOf = [&](const HeldName& n) {
        if (surfaces.size() < 2)
            return -1;
        if (n.unit)
            return n.unitOf >= 0 ? axisSurface[static_cast<size_t>(n.unitOf)] : -1;
        if (n.kind == HeldText::Level && n.anchor.onLine)
            return surfaceNear(0.5f * (n.anchor.lineX0 + n.anchor.lineX1), 0.5f * (n.anchor.lineY0 + n.anchor.lineY1));
        return -1;
    };
    // The order of placing: the two ends of each axis, texts that stand
    // alone (they may take a second row), the rest of each axis, the band
    // names, the peak lines' legends last.
    std::vector<int> first(static_cast<size_t>(nextSeries + 1), -1), last(static_cast<size_t>(nextSeries + 1), -1);
    for (const HeldName& n : held) {
        const int s = n.anchor.series;
        if (s < 0 || n.kind == HeldText::BandName || n.covered)
            continue;
        if (first[static_cast<size_t>(s)] < 0)
            first[static_cast<size_t>(s)] = n.anchor.order;
        last[static_cast<size_t>(s)] = n.anchor.order;
    }
    for (HeldName& n : held) {
        const int s = n.anchor.series;
        if (n.unit) {
            // After the lowest level: where the axis's end is crowded it
            // stands before the first digit, and the lowest level keeps the
            // scale's end.
            n.rank = 2;
            n.tier = 2;
        } else if (n.kind == HeldText::BandName)
            n.rank = 3;
        else if (isLegend(n)) {
            // A peak line's legend after the band names: they take the rows
            // they need under their axis, and the legends the room left
            // beside their lines, from the panel's end near the names on.
            n.rank = 4;
            n.tier = -static_cast<int>(n.written);
        } else if (s < 0)
            n.rank = 1;
        else if (n.anchor.order == first[static_cast<size_t>(s)] || n.anchor.order == last[static_cast<size_t>(s)]) {
            n.rank = 0;
            n.anchor.thinnable = false;
            // A frequency axis's ends before a time column's.
            n.tier = n.kind == HeldText::Plain && !named[static_cast<size_t>(s)] ? 1 : 0;
        } else {
            n.rank = n.anchor.thinnable ? 2 : 0;
        }
        // The time columns after every other text, their ends first: a
        // time is one of many marks on its rows, while a digit, band name,
        // level or legend is the only one of what it labels.
        if (isClock(n)) {
            n.tier = n.rank == 0 ? 0 : 1;
            n.rank = 5;
        }
        // The levels after every digit: the digits keep their row. The
        // lowest first (it takes the scale's best place), then the unit,
        // the top level, the middle ones.
        if (n.kind == HeldText::Level) {
            n.tier = n.rank != 0 ? 4 : n.anchor.order == first[static_cast<size_t>(s)] ? 1 : 3;
            n.rank = 2;
        }
    }
    // Levels stand at their levels: where the level axis is seen so short
    // that two would stand over each other there, one is left out (the
    // middle ones first, then the far end), never moved over the other.
    std::vector<bool> crowdedOut(held.size(), false);
    for (int s = 0; s < nextSeries; ++s) {
        std::vector<size_t> levels;
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i].kind == HeldText::Level && held[i].anchor.series == s)
                levels.push_back(i);
        std::stable_sort(levels.begin(), levels.end(),
                         [&](size_t a, size_t b) { return held[a].tier < held[b].tier; });
        std::vector<TextPlace> kept;
        for (const size_t i : levels) {
            const TextPlace asked = boxAt(held[i].font, held[i].name.c_str(), held[i].x, held[i].y);
            if (std::none_of(kept.begin(), kept.end(), [&](const TextPlace& k) { return asked.touches(k, kGap); })) {
                kept.push_back(asked);
                continue;
            }
            // A scale keeps its two ends: where the far end stands over the
            // first, it is asked for just on past it along the scale's way
            // up the window (within three lines), in the scale's order.
            HeldName& n = held[i];
            bool stacked = false;
            if (n.tier == 3 && kept.size() == 1) {
                TextAnchor& a = n.anchor;
                if (const auto by = pastLowestLevel(a, asked, held[levels.front()].anchor, kept.front())) {
                    const auto [dx, dy] = *by;
                    n.x += dx;
                    n.y += dy;
                    for (float* v : {&a.x, &a.fromX, &a.toX, &a.lineX0, &a.lineX1})
                        *v += dx;
                    for (float* v : {&a.y, &a.fromY, &a.toY, &a.lineY0, &a.lineY1})
                        *v += dy;
                    kept.push_back(moved(asked, dx, dy));
                    stacked = true;
                    n.stacked = true;
                }
            }
            crowdedOut[i] = !stacked;
        }
    }
    for (size_t i = 0; i < held.size(); ++i)
        if (crowdedOut[i])
            held[i].crowdedOut = true;
    // Where each axis's digits stand (the mean of their places).
    std::vector<std::array<float, 3>> digitsAt(static_cast<size_t>(nextSeries + 1), {0, 0, 0}), namesAt = digitsAt;
    for (const HeldName& n : held)
        if (n.anchor.series >= 0) {
            auto& d = (n.kind != HeldText::BandName ? digitsAt : namesAt)[static_cast<size_t>(n.anchor.series)];
            d = {d[0] + n.anchor.x, d[1] + n.anchor.y, d[2] + 1};
        }
    std::stable_sort(held.begin(), held.end(), [](const HeldName& a, const HeldName& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.tier < b.tier;
    });
    std::vector<TextPlace> taken = noted;
    std::vector<TextPlace> namesAsked;
    // The places a name with no digit of its own beside it keeps for its
    // short form on its row (it takes the rows past it only where it has
    // none there): no level and no other surface's name takes them.
    std::vector<TextPlace> namesKept;
    std::vector<int> namesKeptSeries;
    // A band letter's places along its band, with the digit it goes with:
    // one its digit stands on is no place the letter may take.
    std::vector<std::pair<TextPlace, size_t>> namesAlong;
    // The digits, times and units written so far, and the levels.
    std::vector<TextPlace> axisTexts, levelTexts;
    // The ends of the frequency axes written so far (their first and last
    // digits and units): a level right over or under one reads as its
    // column ("100 %" over "30 Hz").
    std::vector<TextPlace> axisEndTexts;
    // And where the units were asked for (a scale's ends may be placed
    // before them).
    std::vector<TextPlace> unitsAsked;
    for (const HeldName& n : held)
        if (n.unit)
            unitsAsked.push_back(boxAt(n.font, n.name.c_str(), n.x, n.y));
    // Whether a level at `b` stands on the row of a place a name keeps for
    // its short form, less than a line and a half from it.
    const auto byKeptName = [&](const TextPlace& b, float lineHeight) {
        return std::any_of(namesKept.begin(), namesKept.end(), [&](const TextPlace& t) {
            return sharedHeight(t, b) > 0.25f * (t.top - t.bottom) && b.touches(t, kLegendRoom * lineHeight);
        });
    };
    const auto byAxisEnd = [&](const TextPlace& b, float lineHeight) {
        const auto over = [&](const TextPlace& t) { return overOrUnder(b, t, lineHeight); };
        return std::any_of(axisEndTexts.begin(), axisEndTexts.end(), over) ||
               std::any_of(unitsAsked.begin(), unitsAsked.end(), over);
    };
    std::vector<int> axisSeries; // the series of each of axisTexts (a unit: its axis's)
    for (const HeldName& n : held)
        if (n.kind == HeldText::BandName && n.anchor.series >= 0) {
            namesAsked.push_back(boxAt(n.font, n.name.c_str(), n.x, n.y));
            const bool keepsRow = n.pairedDigit < 0;
            const TextPlace kept = boxAt(n.font, (n.shortName.empty() ? n.name : n.shortName).c_str(), n.x, n.y);
            // And the two rows past it, away from its digits, which a name
            // takes where its own row has no room.
            const auto& d = digitsAt[static_cast<size_t>(n.anchor.series)];
            if (d[2] > 0 && (n.anchor.ux != 0 || n.anchor.uy != 0)) {
                float nx = -n.anchor.uy, ny = n.anchor.ux;
                if ((d[0] / d[2] - n.anchor.x) * nx + (d[1] / d[2] - n.anchor.y) * ny > 0) {
                    nx = -nx;
                    ny = -ny;
                }
                const TextPlace own = namesAsked.back();
                for (const float rows : {1.0f, 2.0f})
                    namesAsked.push_back(
                        moved(own, rows * nx * n.anchor.lineHeight, rows * ny * n.anchor.lineHeight));
                // (Its short form, as far off its row as it may stand.)
                for (int q = 0; keepsRow && static_cast<float>(q) * 0.25f <= kOwnRow; ++q) {
                    const float off = static_cast<float>(q) * 0.25f * n.anchor.lineHeight;
                    namesKept.push_back(moved(kept, off * nx, off * ny));
                    namesKeptSeries.push_back(n.anchor.series);
                }
            } else if (keepsRow) {
                namesKept.push_back(kept);
                namesKeptSeries.push_back(n.anchor.series);
            }
            // A band letter's row along its band too, up to its far edge:
            // where its digit stands over its own place it takes one there.
            if (n.pairedDigit >= 0) {
                const TextAnchor& l = n.anchor;
                const float on = (l.toX - l.fromX) * l.ux + (l.toY - l.fromY) * l.uy -
                                 ((l.x - l.fromX) * l.ux + (l.y - l.fromY) * l.uy);
                const TextPlace own = boxAt(n.font, n.name.c_str(), n.x, n.y);
                for (const float q : {0.5f, 1.0f})
                    namesAlong.emplace_back(moved(own, q * on * l.ux, q * on * l.uy),
                                            static_cast<size_t>(n.pairedDigit));
            }
        }
    laid.clear();
    std::vector<size_t> writtenAt;
    struct Drawn {
        size_t held;
        TextPlace box;
        float x, y;
        bool shortForm;
        size_t laid;
    };
    std::vector<Drawn> toDraw;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_TEXTURE_2D);
    // A digit that may take a second row tries it only once every text has
    // had its own row: it takes no place another text labels from.
    std::vector<std::pair<size_t, size_t>> deferred;
    struct Found {
        bool placed = false;
        float dx = 0, dy = 0;
        std::vector<TextPlace> boxes;
        int end = 0; // a level's: the end of its line it stands at
    };
    // A scale stands together at the end of its levels' line its first
    // level placed took (its lowest where that has a place).
    std::vector<int> scaleEnd(static_cast<size_t>(nextSeries + 1), -1);
    // The levels of each scale written so far: where asked and where written.
    struct Written {
        int series;
        float askedX, askedY, x, y;
        TextPlace box;
    };
    std::vector<Written> levelsWritten;
    // The places the text being placed was tried at (its form and offset),
    // which a text left out keeps in the layout.
    struct Tried {
        bool shortForm;
        float dx, dy;
        const char* why;
        TextPlace met;
    };
    std::vector<Tried> tried;
    // The text a place tried last met.
    TextPlace metBox{};
    // Over a surface, or beside a level on its row (within three of the
    // digits' lines).
    const auto overSurfaceOrLevel = [&](const TextPlace& b, float lineHeight) {
        const float beside = 3.0f * lineHeight;
        return std::any_of(surfaces.begin(), surfaces.end(), [&](const auto& a) { return overlaps(b, a); }) ||
               std::any_of(levelTexts.begin(), levelTexts.end(), [&](const TextPlace& t) { return b.touches(t, beside); });
    };
    // The band names and the peak lines' legends written so far.
    std::vector<TextPlace> nameTexts, legendTexts;
    // The texts of the peak lines' rows besides their legends: their scales
    // and titles.
    std::vector<TextPlace> lineTexts;
    std::vector<float> legendLines; // the legends' line heights
    // The frequency axes' units written so far: a legend by one reads with it
    // ("AC Hz").
    std::vector<TextPlace> unitTexts;
    // Whether a level (or a peak line's legend) at `box` stands nearer the
    // line of another level of its scale (another legend's line) than its
    // own, by more than at `asked`: there it would read as that one's.
    const auto nearerAnother = [&](size_t at, const TextPlace& box, const TextPlace& asked) {
        const HeldName& n = held[at];
        const bool level = n.kind == HeldText::Level;
        const auto lineOf = [&](const TextAnchor& a) {
            return level ? std::array<float, 4>{a.lineX0, a.lineY0, a.lineX1, a.lineY1}
                         : std::array<float, 4>{a.fromX, a.fromY, a.toX, a.toY};
        };
        const auto own = lineOf(n.anchor);
        return std::any_of(held.begin(), held.end(), [&](const HeldName& m) {
            if (&m == &n || (level ? !(m.kind == HeldText::Level && m.anchor.onLine &&
                                       m.anchor.series == n.anchor.series && std::abs(m.y - n.y) > 2.5f)
                                   : !isLegend(m)))
                return false;
            const auto other = lineOf(m.anchor);
            const float now = apartFrom(box, own[0], own[1], own[2], own[3]) -
                              apartFrom(box, other[0], other[1], other[2], other[3]);
            const float was = apartFrom(asked, own[0], own[1], own[2], own[3]) -
                              apartFrom(asked, other[0], other[1], other[2], other[3]);
            return now > std::max(was, 0.0f) + 0.5f;
        });
    };
    // Whether an axis's end with no room on its row waits for the band
    // names before it takes the rows past it on their side.
    bool endsWait = false;
    // The first free place of the texts begin..end (one group) in their whole
    // or short form: their place asked for, then the places that label the same.
    // Which texts, by `written`, have been written so far, how far each was
    // moved from where it was asked for, and where it stands.
    std::vector<char> shownWritten(held.size(), 0);
    std::vector<std::pair<float, float>> shiftOf(held.size(), {0.0f, 0.0f});
    std::vector<TextPlace> boxOf(held.size());
    // Whether a level or unit at `b` stands right over or under a digit or
    // band name of another surface's axis: there it reads as that number's
    // or band's ("0" over the other surface's "0 microV", "Eye" over it).
    const auto byOtherSurfaceDigit = [&](const HeldName& n, const TextPlace& b) {
        const int own = surfaceOf(n);
        return own >= 0 && std::any_of(laid.begin(), laid.end(), [&](const LaidText& d) {
                   if (!d.shown || (d.kind != HeldText::Plain && d.kind != HeldText::BandName) || d.anchor.series < 0)
                       return false;
                   const int theirs = axisSurface[static_cast<size_t>(d.anchor.series)];
                   return theirs >= 0 && theirs != own && inColumn(b, d.box, 0.5f * n.anchor.lineHeight);
               });
    };
    // Whether a band letter at `box` reads with another number than its
    // digit: it stands nearer another shown digit of its axis, by a quarter
    // line (an "E" under a "2" moved to its second row reads with that
    // band's "D": "E D"), or, neither beside its digit on its row nor right
    // under or over it, right under or over another digit or a level ("D"
    // under the "4" after its "2", "G" under a "0 %" a column from its "30").
    const auto byAnotherDigit = [&](const HeldName& name, const TextPlace& box) {
        if (name.kind != HeldText::BandName || name.pairedDigit < 0 ||
            !shownWritten[static_cast<size_t>(name.pairedDigit)])
            return false;
        const TextPlace& mine = boxOf[static_cast<size_t>(name.pairedDigit)];
        const float line = name.anchor.lineHeight;
        const float own = boxesApart(box, mine);
        const bool byOwn = byItsDigit(box, mine, line);
        return std::any_of(held.begin(), held.end(),
                           [&](const HeldName& d) {
                               return d.kind == HeldText::Plain && d.anchor.series == name.anchor.series &&
                                      static_cast<long>(d.written) != name.pairedDigit && shownWritten[d.written] &&
                                      (boxesApart(box, boxOf[d.written]) + 0.25f * line < own ||
                                       (!byOwn && inColumn(box, boxOf[d.written], kLetterColumn * line)));
                           }) ||
               (!byOwn && std::any_of(levelTexts.begin(), levelTexts.end(),
                                      [&](const TextPlace& t) { return inColumn(box, t, kLetterColumn * line); }));
    };
    // Whether a digit at `box` stands nearer a shown letter of its axis
    // than that letter's own digit, by a quarter line: the letters of the
    // axis's ends are placed before the middle digits, which keep off them
    // ("E" by a "2" reads "2 E").
    const auto byAnotherLetter = [&](const HeldName& digit, const TextPlace& box) {
        if (digit.kind != HeldText::Plain || digit.anchor.series < 0 || isClock(digit))
            return false;
        return std::any_of(held.begin(), held.end(), [&](const HeldName& m) {
            if (m.pairedDigit < 0 || m.anchor.series != digit.anchor.series ||
                static_cast<size_t>(m.pairedDigit) == digit.written || !shownWritten[m.written] ||
                !shownWritten[static_cast<size_t>(m.pairedDigit)])
                return false;
            const TextPlace& letter = boxOf[m.written];
            return boxesApart(letter, box) + 0.25f * m.anchor.lineHeight <
                   boxesApart(letter, boxOf[static_cast<size_t>(m.pairedDigit)]);
        });
    };
    // Whether a level or a middle digit at `b` would take a band letter
    // shown before it from its digit: the letter, not beside its digit on
    // its row nor right under or over it, would stand right over or under
    // it, or (a digit of its axis) a quarter line nearer it than its own.
    const auto takesLetter = [&](const HeldName& n, const TextPlace& b) {
        const bool digit = n.kind == HeldText::Plain && n.anchor.series >= 0 && n.anchor.thinnable && !isClock(n);
        if (n.kind != HeldText::Level && !digit)
            return false;
        if (digit && byAnotherLetter(n, b))
            return true;
        return std::any_of(held.begin(), held.end(), [&](const HeldName& m) {
            if (m.pairedDigit < 0 || !shownWritten[m.written] || !shownWritten[static_cast<size_t>(m.pairedDigit)])
                return false;
            const TextPlace& letter = boxOf[m.written];
            const TextPlace& mine = boxOf[static_cast<size_t>(m.pairedDigit)];
            const float line = m.anchor.lineHeight;
            return !byItsDigit(letter, mine, line) && inColumn(letter, b, kLetterColumn * line);
        });
    };
    // What the time columns keep off, of the texts laid so far: every text
    // but those of their own column (a level's room apart on a row, a gap
    // over or under), the room between a band's digit and its letter and
    // among a scale's levels, and the places the frequency digits were
    // asked for. A time is one of many marks on its rows; beside another
    // text it reads as one with it ("G-9.258").
    struct ClockRoom {
        std::vector<TextPlace> texts;
        std::vector<int> column; // the time column of each of `texts` (-1: none)
        std::vector<TextPlace> between, digitsAsked;
    } clockRoom;
    std::vector<char> clockWritten(held.size(), 0);
    for (const HeldName& n : held)
        clockWritten[n.written] = isClock(n);
    const auto hullOf = [](const TextPlace& a, const TextPlace& b) {
        return TextPlace{std::min(a.left, b.left) + 1, std::min(a.bottom, b.bottom) + 1,
                         std::max(a.right, b.right) - 1, std::max(a.top, b.top) - 1};
    };
    const auto noteClockRoom = [&](bool withClocks) {
        clockRoom = {};
        for (const TextPlace& t : noted) {
            clockRoom.texts.push_back(t);
            clockRoom.column.push_back(-1);
        }
        std::map<int, std::vector<TextPlace>> scales;
        for (size_t i = 0; i < laid.size(); ++i) {
            const LaidText& l = laid[i];
            const bool clock = clockWritten[writtenAt[i]] != 0;
            if (l.kind == HeldText::Plain && l.anchor.series >= 0 && !clock &&
                named[static_cast<size_t>(l.anchor.series)])
                clockRoom.digitsAsked.push_back(l.askedBox);
            if (!l.shown || (clock && !withClocks))
                continue;
            clockRoom.texts.push_back(l.box);
            clockRoom.column.push_back(clock ? l.anchor.series : -1);
            if (l.kind == HeldText::Level)
                scales[l.anchor.series].push_back(l.box);
        }
        // A band name and the digit held just before it (its band's).
        for (const LaidText& name : laid)
            if (name.shown && name.kind == HeldText::BandName && name.anchor.series >= 0)
                for (const LaidText& d : laid)
                    if (d.shown && d.kind == HeldText::Plain && d.anchor.series == name.anchor.series &&
                        d.anchor.order == name.anchor.order - 1)
                        clockRoom.between.push_back(hullOf(name.box, d.box));
        for (const auto& [scale, levels] : scales)
            for (size_t a = 0; a < levels.size(); ++a)
                for (size_t b = a + 1; b < levels.size(); ++b)
                    clockRoom.between.push_back(hullOf(levels[a], levels[b]));
    };
    // Why a time of `column` may not stand at `b` (nullptr where it may).
    // Over or under another text it keeps half a line off: at its own
    // column's spacing it reads as a row of that text's column
    // ("00:00:08.183" over "20 microV").
    const auto clockRefused = [&](const TextPlace& b, int column, float lineHeight) -> const char* {
        const float over = 0.5f * lineHeight;
        for (size_t k = 0; k < clockRoom.texts.size(); ++k) {
            const TextPlace& t = clockRoom.texts[k];
            if (clockRoom.column[k] == column)
                continue;
            if (b.touches(t, kRowGap))
                return "a time on another text's row";
            if (b.left < t.right && t.left < b.right && b.bottom < t.top + over && t.bottom < b.top + over)
                return "a time right over or under another text";
        }
        for (const TextPlace& h : clockRoom.between)
            if (b.left < h.right && h.left < b.right && b.bottom < h.top && h.bottom < b.top)
                return "a time between a band's digit and its letter or among a scale's levels";
        for (const TextPlace& d : clockRoom.digitsAsked)
            if (b.touches(d, 0.0f))
                return "a time on a digit's place";
        return nullptr;
    };
    const auto search = [&](size_t begin, size_t end, bool shortForm, bool secondRowNow) {
        const HeldName& lead = held[begin];
        // A text standing alone keeps off the band names' own places where
        // it can (they are placed after it, and may not move onto the digits).
        // So do a level and a unit (placed before the names too).
        // So does a time column's end (placed before the band letters).
        const bool timeEnd = lead.kind == HeldText::Plain && lead.anchor.series >= 0 && lead.rank == 0 &&
                             !named[static_cast<size_t>(lead.anchor.series)];
        const bool spareNames = (lead.rank == 1 && lead.kind == HeldText::Plain) || lead.kind == HeldText::Level ||
                                lead.unit || timeEnd;
        // A digit off its axis's row keeps off the surfaces and off the rows
        // of the levels: there it would read as a level.
        const bool offRow = lead.secondRow;
        // A level and the digits, times and units keep a line's room between
        // them on a row, so that none reads as one of the others ("30 0 %").
        const bool levelText = lead.kind == HeldText::Level;
        // A scale's far end asked for just past its first level (the scale
        // seen end-on), which keeps off an axis's end over or under it.
        const bool farEnd = levelText && lead.stacked;
        const bool legendText = isLegend(lead);
        const bool axisText = (lead.kind == HeldText::Plain && lead.anchor.series >= 0) || lead.unit;
        const bool sparesLevels =
            lead.kind == HeldText::BandName && lead.pairedDigit < 0 && lead.anchor.series >= 0 && !lead.anchor.thinnable;
        const float rowGap = kRowGap;
        // Why the boxes are no place for the texts (nullptr where they are).
        const auto refused = [&](const std::vector<TextPlace>& boxes, bool sparing) -> const char* {
            for (const TextPlace& b : boxes) {
                const auto hits = [&](const TextPlace& t) { return b.touches(t, kGap); };
                // A level keeps off them right over or under too: "0 microV"
                // on "60" reads as one.
                const TextPlace tall{b.left, b.bottom - 2, b.right, b.top + 2};
                const auto near = [&](const TextPlace& t) { return tall.touches(t, rowGap); };
                const auto nearOnRow = [&](const TextPlace& t) { return b.touches(t, rowGap); };
                // A unit by another axis's digit reads as that one's ("0 Hz").
                bool byOtherDigit = false;
                for (size_t j = 0; lead.unit && j < axisTexts.size() && !byOtherDigit; ++j)
                    byOtherDigit = axisSeries[j] != lead.unitOf && b.touches(axisTexts[j], rowGap);
                if (!inside(b, view))
                    return kOutsideTheView;
                if (const auto t = std::find_if(taken.begin(), taken.end(), hits); t != taken.end()) {
                    metBox = *t;
                    return kOnAnotherText;
                }
                if (byOtherDigit)
                    return "a unit by another axis's digit";
                if (byOtherSurfaceDigit(lead, b))
                    return "a level or unit by another surface's digit";
                if (takesLetter(lead, b))
                    return "a level or digit by a band letter not by its digit";
                if (levelText && std::any_of(axisTexts.begin(), axisTexts.end(), near))
                    return "a level by a digit, time or unit";
                if (farEnd && byAxisEnd(b, lead.anchor.lineHeight))
                    return "a level over or under an axis's end";
                if (axisText && std::any_of(levelTexts.begin(), levelTexts.end(), nearOnRow))
                    return "a digit, time or unit on a level's row";
                // A digit by a peak line's legend reads as its band's ("L 45"),
                // as a legend keeps off the digits.
                for (size_t j = 0; axisText && j < legendTexts.size(); ++j) {
                    const TextPlace& t = legendTexts[j];
                    // Off its row, on a legend's row or the one over it
                    // (however far along), it stands among the legends'
                    // rows, alone ("45" under "60 AC Hz").
                    if (offRow && amongLegends(b, t, legendLines[j]))
                        return "a digit off its row among the legends' rows";
                    if (sharedHeight(t, b) > 0.25f * (t.top - t.bottom) && b.touches(t, kLegendRoom * legendLines[j]))
                        return "a digit on a legend's row";
                }
                // A band letter by a level reads as its unit ("0 % G"); a
                // level placed after it keeps off it alike.
                if (lead.kind == HeldText::BandName && lead.pairedDigit >= 0 &&
                    std::any_of(levelTexts.begin(), levelTexts.end(), nearOnRow))
                    return "a band name on a level's row";
                if (levelText && std::any_of(nameTexts.begin(), nameTexts.end(), nearOnRow))
                    return "a level on a band name's row";
                // Nor another surface's name (its whole name where the
                // other's letter stands: "Gamma" under "30 0" leaves no
                // room for the "E").
                for (size_t j = 0; j < namesKept.size(); ++j)
                    if ((levelText || (sparesLevels && namesKeptSeries[j] != lead.anchor.series)) &&
                        hits(namesKept[j]))
                        return "a level or name on a band name's own place";
                // Beside one on its row a level reads as its band's ("G 0
                // microV"): it keeps a line and a half off, as a legend does.
                if (levelText && byKeptName(b, lead.anchor.lineHeight))
                    return "a level on a band name's row";
                // Any other band name reads as a level's band alike ("AC 0
                // microV"): it spares the level's row where it can.
                if (sparing && sparesLevels && std::any_of(levelTexts.begin(), levelTexts.end(), nearOnRow))
                    return "a band name on a level's row";
                if (sparing && spareNames &&
                    (std::any_of(namesAsked.begin(), namesAsked.end(), hits) ||
                     std::any_of(namesAlong.begin(), namesAlong.end(), [&](const auto& p) {
                         return hits(p.first) && !(shownWritten[p.second] && p.first.touches(boxOf[p.second], kGap));
                     })))
                    return "on a band name's place";
            }
            return nullptr;
        };
        Found f;
        // A legend's letter alone labels no line: a legend shows whole.
        if (shortForm && (lead.shortName.empty() || legendText))
            return f;
        std::vector<TextPlace> wanted;
        for (size_t i = begin; i < end; ++i) {
            const std::string& t = shortForm ? held[i].shortName : held[i].name;
            wanted.push_back(boxAt(held[i].font, t.c_str(), held[i].x, held[i].y));
        }
        float towardX = 0, towardY = 0;
        if (lead.anchor.series >= 0 &&
            (lead.kind == HeldText::BandName || lead.secondRow)) {
            const auto& d =
                (lead.kind == HeldText::BandName ? digitsAt : namesAt)[static_cast<size_t>(lead.anchor.series)];
            if (d[2] > 0) {
                towardX = d[0] / d[2] - lead.anchor.x;
                towardY = d[1] / d[2] - lead.anchor.y;
            }
        } else if (lead.unit && lead.unitOf >= 0) {
            const auto& d = digitsAt[static_cast<size_t>(lead.unitOf)];
            const auto& m = namesAt[static_cast<size_t>(lead.unitOf)];
            if (d[2] > 0 && m[2] > 0) {
                towardX = d[0] / d[2] - m[0] / m[2];
                towardY = d[1] / d[2] - m[1] / m[2];
            }
        }
        std::vector<int> ends;
        const bool onLine = levelText && lead.anchor.onLine;
        auto offsets = onLine ? levelPlaces(lead.anchor, wanted.front(), ends)
                              : offsetsFor(lead.anchor, lead.kind, towardX, towardY, lead.secondRow, secondRowNow,
                                           !endsWait || secondRowNow, lead.unit);
        if (lead.unit && lead.anchor.hasAlt) {
            // Then on past the first digit, on the same side of the axis.
            TextAnchor b = lead.anchor;
            b.x = b.fromX = b.altFromX;
            b.y = b.fromY = b.altFromY;
            b.toX = b.altToX;
            b.toY = b.altToY;
            const float l = std::hypot(b.toX - b.fromX, b.toY - b.fromY);
            if (l > 0.01f) {
                b.ux = (b.toX - b.fromX) / l;
                b.uy = (b.toY - b.fromY) / l;
            }
            for (const auto& [ox, oy] : offsetsFor(b, lead.kind, towardX, towardY, false, false, true, true))
                offsets.emplace_back(b.x - lead.anchor.x + ox, b.y - lead.anchor.y + oy);
        }
        if (lead.kind == HeldText::Plain && lead.anchor.series < 0 && lead.anchor.ux == 0 && lead.anchor.uy == 0 &&
            !wanted.empty()) {
            // A text standing alone whose place reaches past the view's side
            // by less than a line: as near as it stands within the view.
            float l = wanted.front().left, r = wanted.front().right;
            for (const TextPlace& w : wanted) {
                l = std::min(l, w.left);
                r = std::max(r, w.right);
            }
            const float in = l < view.left ? view.left - l : (r > view.right ? view.right - r : 0.0f);
            if (in != 0.0f && std::abs(in) <= lead.anchor.lineHeight && r - l <= view.right - view.left) {
                const size_t n = offsets.size();
                for (size_t k = 0; k < n; ++k)
                    offsets.emplace_back(offsets[k].first + in, offsets[k].second);
            }
        }
        // A band name sparing a level's row may also step back along its
        // band, on its own row: there it still stands in its band, after
        // its own digit.
        size_t backFrom = offsets.size(), backTo = offsets.size();
        if (sparesLevels) {
            const TextAnchor& a = lead.anchor;
            const float at = (a.x - a.fromX) * a.ux + (a.y - a.fromY) * a.uy;
            backFrom = 0;
            while (backFrom < offsets.size() &&
                   std::abs(offsets[backFrom].second * a.ux - offsets[backFrom].first * a.uy) < 0.01f)
                ++backFrom;
            std::vector<std::pair<float, float>> back;
            for (int q = 1; q <= 4; ++q) {
                const float t = at - at * static_cast<float>(q) / 4.0f;
                if (std::abs(t - at) > 0.5f)
                    back.emplace_back((t - at) * a.ux, (t - at) * a.uy);
            }
            offsets.insert(offsets.begin() + static_cast<std::ptrdiff_t>(backFrom), back.begin(), back.end());
            backTo = backFrom + back.size();
        }
        const int atEnd = onLine ? scaleEnd[static_cast<size_t>(lead.anchor.series)] : -1;
        // A level keeps to the scale's end before it spares a name's place:
        // the rest of its scale stands at the end it takes.
        for (const int end : {0, 1}) {
            if (!onLine && end > 0)
                break;
            for (const bool sparing : {spareNames || sparesLevels, false}) {
                for (size_t k = 0; k < offsets.size(); ++k) {
                    if (!sparing && k >= backFrom && k < backTo)
                        continue;
                    // (It spares a level's row on its own row only: on
                    // another it would take a legend's or another name's.)
                    if (sparing && !spareNames && k >= backTo)
                        break;
                    if (onLine && ((atEnd >= 0 && ends[k] != atEnd) || ends[k] != end))
                        continue;
                    const float ox = offsets[k].first, oy = offsets[k].second;
                    // Notes why this place was refused, for a text left out.
                    const auto refuse = [&](const char* why) {
                        if (!sparing)
                            tried.push_back({shortForm, ox, oy, why, why == kOnAnotherText ? metBox : TextPlace{}});
                    };
                    // The scale reads in its order up its level axis.
                    const auto outOfOrder = [&](const Written& w) {
                        const float asked =
                            (lead.x - w.askedX) * lead.anchor.ux + (lead.y - w.askedY) * lead.anchor.uy;
                        const float now =
                            (lead.x + ox - w.x) * lead.anchor.ux + (lead.y + oy - w.y) * lead.anchor.uy;
                        return w.series == lead.anchor.series && std::abs(asked) > 1.0f && asked * now <= 0;
                    };
                    if (onLine && std::any_of(levelsWritten.begin(), levelsWritten.end(), outOfOrder)) {
                        refuse("a level out of its scale's order");
                        continue;
                    }
                    std::vector<TextPlace> at;
                    for (const TextPlace& w : wanted)
                        at.push_back(moved(w, ox, oy));
                    // Two levels of a scale on one row read as one text ("0 %  50 %").
                    if (onLine && std::any_of(levelsWritten.begin(), levelsWritten.end(), [&](const Written& w) {
                            return w.series == lead.anchor.series && sharedHeight(w.box, at.front()) > 0.5f;
                        })) {
                        refuse("a level on another level's row");
                        continue;
                    }
                    if ((onLine || legendText) &&
                        nearerAnother(begin, at.front(), boxAt(lead.font, lead.name.c_str(), lead.x, lead.y))) {
                        refuse(onLine ? "a level nearer another level's line" : "a legend nearer another legend's line");
                        continue;
                    }
                    // A legend among the band names reads as one of them;
                    // beside another legend on its row, as one legend of two
                    // lines' ("Gamma 29..40Hz ACnoise 50..60Hz").
                    const auto onRowOf = [&](const TextPlace& t, float apart) {
                        return sharedHeight(t, at.front()) > 0.25f * (at.front().top - at.front().bottom) &&
                               at.front().touches(t, apart);
                    };
                    if (legendText &&
                        (std::any_of(nameTexts.begin(), nameTexts.end(),
                                     [&](const TextPlace& t) {
                                         // A short legend ("AC") reads as a name
                                         // further off ("AC Eye Delta").
                                         return onRowOf(t, shortForm ? 4.0f * lead.anchor.lineHeight : kRowGap);
                                     }) ||
                         std::any_of(legendTexts.begin(), legendTexts.end(),
                                     [&](const TextPlace& t) { return onRowOf(t, 3.0f * lead.anchor.lineHeight); }))) {
                        refuse("a legend on a band name's or another legend's row");
                        continue;
                    }
                    // A legend's row and a neighbour's (another legend, a
                    // peak line's scale or title, a level) keep apart: a
                    // pixel between them one over the other, a line and a
                    // half along one row ("ACnoise 50..60Hz" on "BetaH
                    // 21..28Hz", "Delta 2..3Hz 100 %"). A scale, title or
                    // level keeps so off the legends alike.
                    const bool lineText = lead.kind == HeldText::Plain && lead.anchor.series < 0 && !lead.unit;
                    const auto rowsMeet = [&](const TextPlace& t) {
                        const TextPlace& b = at.front();
                        const float across = std::max(b.left - t.right, t.left - b.right);
                        const float up = std::max(b.bottom - t.top, t.bottom - b.top);
                        return (across < kGap && up < 1.0f) ||
                               (up < 0.5f && across < kLegendRoom * lead.anchor.lineHeight);
                    };
                    if ((legendText && (std::any_of(legendTexts.begin(), legendTexts.end(), rowsMeet) ||
                                        std::any_of(lineTexts.begin(), lineTexts.end(), rowsMeet) ||
                                        std::any_of(levelTexts.begin(), levelTexts.end(), rowsMeet))) ||
                        ((lineText || levelText) && std::any_of(legendTexts.begin(), legendTexts.end(), rowsMeet))) {
                        refuse("a legend's row meeting another's");
                        continue;
                    }
                    // Beside a level or a digit on its row it reads as that
                    // number's band ("AC 0 microV", "15 AC 30").
                    const auto byNumber = [&](const TextPlace& t) { return onRowOf(t, kLegendRoom * lead.anchor.lineHeight); };
                    if (legendText && (std::any_of(levelTexts.begin(), levelTexts.end(), byNumber) ||
                                       std::any_of(axisTexts.begin(), axisTexts.end(), byNumber))) {
                        refuse("a legend on a level's or digit's row");
                        continue;
                    }
                    // A short one beside a unit reads with it ("AC Hz"), as
                    // by a name.
                    if (legendText && shortForm && std::any_of(unitTexts.begin(), unitTexts.end(), [&](const TextPlace& t) {
                            return onRowOf(t, 2.0f * lead.anchor.lineHeight);
                        })) {
                        refuse("a legend on a unit's row");
                        continue;
                    }
                    if (offRow && (ox != 0 || oy != 0) &&
                        std::any_of(at.begin(), at.end(),
                                    [&](const TextPlace& b) { return overSurfaceOrLevel(b, lead.anchor.lineHeight); })) {
                        refuse("a digit off its row over a surface or by a level");
                        continue;
                    }
                    // A middle digit off its row keeps off the places of a band
                    // letter whose digit shows (its row along its band): that
                    // band would show its digit without its letter ("0" with no
                    // "E" under it).
                    if (offRow && lead.anchor.thinnable && (ox != 0 || oy != 0) &&
                        std::any_of(held.begin(), held.end(), [&](const HeldName& m) {
                            if (m.pairedDigit < 0 || static_cast<size_t>(m.pairedDigit) == lead.written ||
                                !shownWritten[static_cast<size_t>(m.pairedDigit)])
                                return false;
                            const auto [sx, sy] = shiftOf[static_cast<size_t>(m.pairedDigit)];
                            const TextPlace from = boxAt(m.font, m.name.c_str(), m.x + sx, m.y + sy);
                            const TextAnchor& l = m.anchor;
                            const float on = (l.toX - l.fromX) * l.ux + (l.toY - l.fromY) * l.uy -
                                             ((l.x - l.fromX) * l.ux + (l.y - l.fromY) * l.uy);
                            const TextPlace to = moved(from, on * l.ux, on * l.uy);
                            const TextPlace along{std::min(from.left, to.left), std::min(from.bottom, to.bottom),
                                                  std::max(from.right, to.right), std::max(from.top, to.top)};
                            // (Within half a line of them it stands nearer the
                            // letter than the letter's own digit may.)
                            const TextPlace near{along.left, along.bottom - 0.5f * m.anchor.lineHeight, along.right,
                                                 along.top + 0.5f * m.anchor.lineHeight};
                            return std::any_of(at.begin(), at.end(),
                                               [&](const TextPlace& b) { return b.touches(near, kGap); });
                        })) {
                        refuse("a digit off its row on a shown band's letter");
                        continue;
                    }
                    // Nor right under or over a digit of its axis: the two
                    // read as one column, apart from its place on the axis
                    // ("4" under the "0 E" before it).
                    if (offRow && lead.anchor.thinnable && !isClock(lead) && (ox != 0 || oy != 0) &&
                        std::any_of(held.begin(), held.end(), [&](const HeldName& m) {
                            return m.kind == HeldText::Plain && m.anchor.series == lead.anchor.series &&
                                   m.written != lead.written && shownWritten[m.written] &&
                                   std::any_of(at.begin(), at.end(), [&](const TextPlace& b) {
                                       return inColumn(b, boxOf[m.written], kLetterColumn * lead.anchor.lineHeight);
                                   });
                        })) {
                        refuse("a digit off its row in the column of another digit of its axis");
                        continue;
                    }
                    if (byAnotherDigit(lead, at.front())) {
                        refuse("a band letter by another number than its digit");
                        continue;
                    }
                    if (byAnotherLetter(lead, at.front())) {
                        refuse("a digit nearer another band's letter");
                        continue;
                    }
                    if (const char* why = isClock(lead) ? clockRefused(at.front(), lead.anchor.series,
                                                                       lead.anchor.lineHeight)
                                                        : nullptr) {
                        refuse(why);
                        continue;
                    }
                    if (const char* why = refused(at, sparing)) {
                        refuse(why);
                        continue;
                    }
                    return Found{true, ox, oy, std::move(at), onLine ? ends[k] : 0};
                }
                if (!sparing)
                    break;
            }
        }
        return f;
    };
    // Whether the band name at `next` still has a place (whole or short)
    // once `boxes` are taken.
    const auto leavesRoom = [&](size_t next, const std::vector<TextPlace>& boxes) {
        const size_t before = taken.size();
        taken.insert(taken.end(), boxes.begin(), boxes.end());
        const bool room = search(next, next + 1, false, false).placed || search(next, next + 1, true, false).placed;
        taken.resize(before);
        return room;
    };
    const auto place = [&](size_t begin, size_t end, bool secondRowNow) {
        // A name that goes with its digit moves with it (to its second row),
        // no further across its axis in all than it may stand.
        const float across = held[begin].anchor.across;
        if (held[begin].pairedDigit >= 0 && shownWritten[static_cast<size_t>(held[begin].pairedDigit)]) {
            const auto [sx, sy] = shiftOf[static_cast<size_t>(held[begin].pairedDigit)];
            held[begin].x += sx;
            held[begin].y += sy;
            held[begin].anchor.across = std::max(0.0f, across - std::hypot(sx, sy));
        }
        const HeldName& lead = held[begin];
        // A name that goes with its digit is left out with it.
        if (lead.pairedDigit >= 0 && !shownWritten[static_cast<size_t>(lead.pairedDigit)]) {
            for (size_t i = begin; i < end; ++i) {
                const HeldName& n = held[i];
                LaidText l{{}, 0, 0, n.name, n.name, n.anchor, n.kind, false};
                writtenAt.push_back(n.written);
                l.askedBox = boxAt(n.font, n.name.c_str(), n.x, n.y);
                l.outside = !inside(l.askedBox, view);
                l.hidden = !l.outside && n.covered;
                laid.push_back(std::move(l));
            }
            return;
        }
        tried.clear();
        // The whole text first, then its short form. A band name takes its
        // short form where the whole one would leave the next band's name
        // no place at all.
        bool useShort = false;
        Found f;
        const bool onLine = lead.kind == HeldText::Level && lead.anchor.onLine;
        const size_t scale = static_cast<size_t>(std::max(lead.anchor.series, 0));
        if (isLegend(lead)) {
            // At its line's height (within a quarter line), whole or short,
            // before a place further off it.
            const float across = std::exchange(held[begin].anchor.across, lead.anchor.lineHeight / 4);
            f = search(begin, end, false, false);
            if (!f.placed) {
                f = search(begin, end, true, false);
                useShort = f.placed;
            }
            held[begin].anchor.across = across;
        }
        if (!lead.crowdedOut && !f.placed)
            f = search(begin, end, false, secondRowNow);
        if (!f.placed && !lead.crowdedOut) {
            f = search(begin, end, true, secondRowNow);
            useShort = f.placed;
        } else if (lead.kind == HeldText::BandName && lead.anchor.series >= 0 && !lead.shortName.empty()) {
            size_t next = end;
            while (next < held.size() &&
                   (held[next].kind != HeldText::BandName || held[next].anchor.series != lead.anchor.series))
                ++next;
            if (next < held.size() && !leavesRoom(next, f.boxes)) {
                Found s = search(begin, end, true, secondRowNow);
                if (s.placed && leavesRoom(next, s.boxes)) {
                    f = std::move(s);
                    useShort = true;
                }
            }
        }
        // A name that keeps to its row with no place there at all: the rows
        // past it, as any band name.
        if (!f.placed && !lead.crowdedOut && lead.kind == HeldText::BandName && lead.anchor.series >= 0 &&
            lead.pairedDigit < 0 && lead.anchor.across < kNameRows * lead.anchor.lineHeight) {
            held[begin].anchor.across = kNameRows * lead.anchor.lineHeight;
            f = search(begin, end, false, secondRowNow);
            if (!f.placed) {
                f = search(begin, end, true, secondRowNow);
                useShort = f.placed;
            }
        }
        // An axis end's letter, placed before the middle digits, leaves the
        // place asked for by a digit next to it where another place by its
        // own digit is free: on the digit's row it would leave that band
        // without its digit and letter ("0 E 8 A" for "0 E 4 T 8 A").
        if (f.placed && !useShort && lead.kind == HeldText::BandName && lead.pairedDigit >= 0 &&
            lead.anchor.series >= 0) {
            // (With the digit's own letter's place, where that stands off
            // the other digits' places, and out of the digit's column: a
            // letter under it reads as its.)
            const auto digitOfAxis = [&](const HeldName& d) {
                return d.kind == HeldText::Plain && d.anchor.series == lead.anchor.series && !isClock(d);
            };
            std::vector<TextPlace> spared, digits;
            for (const HeldName& d : held) {
                if (!digitOfAxis(d) || !d.anchor.thinnable || shownWritten[d.written])
                    continue;
                const TextPlace asked = boxAt(d.font, d.name.c_str(), d.x, d.y);
                if (std::none_of(f.boxes.begin(), f.boxes.end(),
                                 [&](const TextPlace& b) { return b.touches(asked, kGap); }) ||
                    std::any_of(taken.begin(), taken.end(), [&](const TextPlace& t) { return asked.touches(t, kGap); }))
                    continue;
                const auto letter = std::find_if(held.begin(), held.end(), [&](const HeldName& m) {
                    return m.pairedDigit == static_cast<long>(d.written);
                });
                if (letter == held.end())
                    continue;
                const TextPlace own = boxAt(letter->font, letter->name.c_str(), letter->x, letter->y);
                if (std::any_of(held.begin(), held.end(), [&](const HeldName& o) {
                        return digitOfAxis(o) && o.written != d.written &&
                               own.touches(boxAt(o.font, o.name.c_str(), o.x, o.y), kGap);
                    }))
                    continue;
                spared.push_back(asked);
                spared.push_back(own);
                digits.push_back(asked);
            }
            if (!spared.empty()) {
                const size_t before = taken.size();
                taken.insert(taken.end(), spared.begin(), spared.end());
                Found s = search(begin, end, false, secondRowNow);
                taken.resize(before);
                if (s.placed && std::none_of(digits.begin(), digits.end(), [&](const TextPlace& d) {
                        return inColumn(s.boxes.front(), d, kLetterColumn * lead.anchor.lineHeight);
                    }))
                    f = std::move(s);
            }
        }
        if (onLine && f.placed && scaleEnd[scale] < 0)
            scaleEnd[scale] = f.end;
        if (onLine && f.placed)
            levelsWritten.push_back({lead.anchor.series, lead.x, lead.y, lead.x + f.dx, lead.y + f.dy, f.boxes.front()});
        held[begin].anchor.across = across;
        const bool placed = f.placed;
        const float dx = f.dx, dy = f.dy;
        std::vector<TextPlace> boxes = std::move(f.boxes);
        if (!placed && lead.secondRow && !secondRowNow && lead.rank != 0) {
            deferred.emplace_back(begin, end);
            return;
        }
        for (size_t i = begin; i < end; ++i) {
            const HeldName& n = held[i];
            LaidText l{{}, 0, 0, useShort ? n.shortName : n.name, n.name, n.anchor, n.kind, placed};
            writtenAt.push_back(n.written);
            l.askedBox = boxAt(n.font, n.name.c_str(), n.x, n.y);
            if (!placed) {
                l.outside = !inside(l.askedBox, view);
                l.hidden = !l.outside && n.covered;
                for (const Tried& t : tried)
                    l.tried.push_back(
                        {moved(boxAt(n.font, (t.shortForm ? n.shortName : n.name).c_str(), n.x, n.y), t.dx, t.dy),
                         t.why, t.met});
                laid.push_back(std::move(l));
                continue;
            }
            l.box = boxes[i - begin];
            std::copy(std::begin(n.colour), std::end(n.colour), std::begin(l.colour));
            l.font = n.font;
            l.x = n.x + dx;
            l.y = n.y + dy;
            shownWritten[n.written] = 1;
            shiftOf[n.written] = {dx, dy};
            boxOf[n.written] = l.box;
            taken.push_back(l.box);
            if (isClock(n)) {
                clockRoom.texts.push_back(l.box);
                clockRoom.column.push_back(n.anchor.series);
            }
            if ((n.kind == HeldText::Plain && n.anchor.series >= 0) || n.unit) {
                axisTexts.push_back(l.box);
                axisSeries.push_back(n.unit ? n.unitOf : n.anchor.series);
                if (n.unit)
                    unitTexts.push_back(l.box);
                if (n.unit || (n.rank == 0 && named[static_cast<size_t>(n.anchor.series)]))
                    axisEndTexts.push_back(l.box);
            }
            else if (n.kind == HeldText::Level)
                levelTexts.push_back(l.box);
            else if (n.kind == HeldText::BandName && n.anchor.series >= 0)
                nameTexts.push_back(l.box);
            else if (isLegend(n)) {
                legendTexts.push_back(l.box);
                legendLines.push_back(n.anchor.lineHeight);
            } else if (n.kind == HeldText::Plain && n.anchor.series < 0)
                lineTexts.push_back(l.box);
            laid.push_back(std::move(l));
            toDraw.push_back({i, boxes[i - begin], n.x + dx, n.y + dy, useShort, laid.size() - 1});
        }
    };
    // An end of a digit or time axis with no place is under another axis's
    // end (placed before it) or an overlay: it is hidden there, and the mark
    // next to it, inward, is its axis's end, placed next.
    const auto nextInwardIsEnd = [&](size_t at, std::vector<int>& firsts, std::vector<int>& lasts, LaidText& l) {
        const HeldName& n = held[at];
        const int s = n.anchor.series;
        if (n.rank != 0 || n.kind != HeldText::Plain || s < 0)
            return;
        const size_t si = static_cast<size_t>(s);
        const bool isFirst = n.anchor.order == firsts[si];
        if (!isFirst && n.anchor.order != lasts[si])
            return;
        l.hidden = true;
        size_t inward = held.size();
        for (size_t j = at + 1; j < held.size(); ++j) {
            const HeldName& m = held[j];
            if (m.anchor.series != s || m.kind != HeldText::Plain || m.covered || m.rank == 0 ||
                (isFirst ? m.anchor.order <= n.anchor.order : m.anchor.order >= n.anchor.order))
                continue;
            if (inward == held.size() ||
                (isFirst ? m.anchor.order < held[inward].anchor.order : m.anchor.order > held[inward].anchor.order))
                inward = j;
        }
        if (inward == held.size())
            return;
        (isFirst ? firsts : lasts)[si] = held[inward].anchor.order;
        held[inward].rank = 0;
        held[inward].anchor.thinnable = false;
        const auto from = held.begin() + static_cast<std::ptrdiff_t>(inward);
        std::rotate(held.begin() + static_cast<std::ptrdiff_t>(at) + 1, from, from + 1);
    };
    // The marks as asked, for a second laying out.
    const std::vector<HeldName> heldAsked = held;
    const std::vector<int> firstAsked = first, lastAsked = last;
    const auto placeAll = [&] {
        // Names that go with their digits come after the digits' second rows;
        // the letters of the axes' ends right after the ends, before the
        // levels and units: an end always shows, and its letter with it. The
        // time columns come after everything else.
        std::vector<std::pair<size_t, size_t>> paired, clocks;
        std::vector<char> placedEarly(held.size(), 0);
        bool endsDone = false;
        const auto placeEndLetters = [&] {
            endsDone = true;
            for (size_t begin = 0; begin < held.size();) {
                size_t end = begin + 1;
                while (end < held.size() && held[end].group == held[begin].group)
                    ++end;
                const long digit = held[begin].pairedDigit;
                if (digit >= 0 && shownWritten[static_cast<size_t>(digit)] &&
                    std::any_of(held.begin(), held.end(), [&](const HeldName& d) {
                        return static_cast<long>(d.written) == digit && d.rank == 0;
                    })) {
                    place(begin, end, false);
                    placedEarly[begin] = 1;
                }
                begin = end;
            }
        };
        for (size_t begin = 0; begin < held.size();) {
            size_t end = begin + 1;
            while (end < held.size() && held[end].group == held[begin].group)
                ++end;
            if (!endsDone && held[begin].rank > 0)
                placeEndLetters();
            if (isClock(held[begin])) {
                clocks.emplace_back(begin, end);
                begin = end;
                continue;
            }
            if (held[begin].pairedDigit >= 0) {
                if (!placedEarly[begin])
                    paired.emplace_back(begin, end);
                begin = end;
                continue;
            }
            // A group put off to its second row lays nothing yet: `laid`'s
            // last entry is then another text's, or none at all.
            const size_t laidBefore = laid.size();
            place(begin, end, false);
            if (end == begin + 1 && laid.size() > laidBefore && !laid.back().shown && !laid.back().outside)
                nextInwardIsEnd(begin, first, last, laid.back());
            begin = end;
        }
        for (const auto& [begin, end] : deferred)
            place(begin, end, true);
        for (const auto& [begin, end] : paired)
            place(begin, end, false);
        noteClockRoom(true);
        for (const auto& [begin, end] : clocks)
            place(begin, end, false);
    };
    const auto namesShown = [&] {
        return std::count_if(laid.begin(), laid.end(), [](const LaidText& l) {
            return l.kind == HeldText::BandName && l.anchor.series >= 0 && l.shown;
        });
    };
    // Laid out again from the marks as asked: with `early` the band names
    // after each scale's lowest level, which keeps its scale's place, and
    // before the units and the other levels; else as at first.
    // `unitsEarly`: units (by `written`) placed before the levels: where a
    // level took the room past an axis's end and before its first digit,
    // it has others.
    const auto namesFirst = [&](bool early, bool scaleEndsEarly = false, const std::vector<size_t>& unitsEarly = {}) {
        held = heldAsked;
        first = firstAsked;
        last = lastAsked;
        if (!unitsEarly.empty()) {
            for (HeldName& n : held)
                if (std::find(unitsEarly.begin(), unitsEarly.end(), n.written) != unitsEarly.end()) {
                    n.rank = 1;
                    n.tier = -8;
                }
            std::stable_sort(held.begin(), held.end(), [](const HeldName& a, const HeldName& b) {
                return a.rank != b.rank ? a.rank < b.rank : a.tier < b.tier;
            });
        }
        if (scaleEndsEarly) {
            // Each scale's two end levels before the texts that stand alone
            // and the middle marks of the axes: those find other places, or
            // are left out where crowded.
            for (HeldName& n : held)
                if (n.kind == HeldText::Level && n.tier < 4) {
                    n.rank = 1;
                    n.tier = n.tier - 4;
                }
            std::stable_sort(held.begin(), held.end(), [](const HeldName& a, const HeldName& b) {
                return a.rank != b.rank ? a.rank < b.rank : a.tier < b.tier;
            });
        }
        if (early) {
            for (HeldName& n : held)
                if (n.kind == HeldText::BandName && n.anchor.series >= 0) {
                    n.rank = 2;
                    n.tier = 1;
                }
            std::stable_sort(held.begin(), held.end(), [](const HeldName& a, const HeldName& b) {
                return a.rank != b.rank ? a.rank < b.rank : a.tier < b.tier;
            });
        }
        endsWait = early;
        taken = noted;
        axisTexts.clear();
        axisEndTexts.clear();
        axisSeries.clear();
        levelTexts.clear();
        nameTexts.clear();
        legendTexts.clear();
        legendLines.clear();
        lineTexts.clear();
        unitTexts.clear();
        laid.clear();
        writtenAt.clear();
        toDraw.clear();
        deferred.clear();
        scaleEnd.assign(scaleEnd.size(), -1);
        levelsWritten.clear();
        shownWritten.assign(shownWritten.size(), 0);
        placeAll();
    };
    placeAll();
    // A band name with no place left, where a scale's end stands in the
    // rows under its axis (the other surface's levels, seen from the side):
    // the names take their rows first and a level with no room left is left
    // out, as where a scale is crowded.
    const auto before = namesShown();
    const bool nameLeftOut = std::any_of(laid.begin(), laid.end(), [](const LaidText& l) {
        return l.kind == HeldText::BandName && l.anchor.series >= 0 && !l.shown && !l.outside;
    });
    bool early = false;
    if (nameLeftOut) {
        namesFirst(true);
        early = namesShown() > before;
        if (!early)
            namesFirst(false);
    }
    // A scale with one level shown of two or more asked for within the
    // view reads as no scale: its end levels take their places before the
    // texts that may move or be left out, where that leaves out nothing
    // else that must show.
    const auto scalesRead = [&] {
        std::vector<std::pair<int, int>> levels(static_cast<size_t>(nextSeries + 1), {0, 0});
        for (const LaidText& l : laid)
            if (l.kind == HeldText::Level && l.anchor.series >= 0 && !l.outside && !l.hidden) {
                auto& [asked, shown] = levels[static_cast<size_t>(l.anchor.series)];
                ++asked;
                shown += l.shown;
            }
        int whole = 0, partial = 0;
        for (const auto& [asked, shown] : levels) {
            whole += asked >= 2 && shown >= 2;
            partial += asked >= 2 && shown < 2;
        }
        return std::pair{whole, partial};
    };
    // The texts that must show: all but the middle marks of an axis.
    const auto keptShown = [&] {
        return std::count_if(laid.begin(), laid.end(), [](const LaidText& l) {
            return l.shown && !l.anchor.thinnable && l.kind != HeldText::Level;
        });
    };
    bool scaleEnds = false;
    if (scalesRead().second > 0) {
        const int whole = scalesRead().first;
        const auto kept = keptShown();
        namesFirst(early, true);
        scaleEnds = scalesRead().first > whole && keptShown() >= kept;
        if (!scaleEnds)
            namesFirst(early);
    }
    // A unit left out while its axis's digits show: it is placed before the
    // levels, where that leaves out nothing else that must show and leaves
    // no scale without a level (one left with a level takes its other end
    // below, as any).
    const auto scalesUnread = [&] {
        std::vector<std::pair<int, int>> levels(static_cast<size_t>(nextSeries + 1), {0, 0});
        for (const LaidText& l : laid)
            if (l.kind == HeldText::Level && l.anchor.series >= 0 && !l.outside && !l.hidden) {
                ++levels[static_cast<size_t>(l.anchor.series)].first;
                levels[static_cast<size_t>(l.anchor.series)].second += l.shown;
            }
        return std::count_if(levels.begin(), levels.end(), [](const auto& c) { return c.first > 0 && c.second == 0; });
    };
    const auto unitsShown = [&] {
        return std::count_if(laid.begin(), laid.end(), [](const LaidText& l) {
            return l.shown && l.kind == HeldText::BandName && l.anchor.series < 0;
        });
    };
    std::vector<size_t> unitsLeftOut;
    for (size_t i = 0; i < laid.size(); ++i) {
        const LaidText& l = laid[i];
        if (!l.shown && !l.outside && l.kind == HeldText::BandName && l.anchor.series < 0 &&
            std::any_of(laid.begin(), laid.end(), [&](const LaidText& d) {
                return d.shown && d.kind == HeldText::Plain && d.anchor.series == l.anchor.unitOf;
            }))
            unitsLeftOut.push_back(writtenAt[i]);
    }
    if (!unitsLeftOut.empty()) {
        const auto unread = scalesUnread();
        const auto units = unitsShown();
        const auto others = keptShown() - units;
        namesFirst(early, scaleEnds, unitsLeftOut);
        if (unitsShown() <= units || keptShown() - unitsShown() < others || scalesUnread() > unread)
            namesFirst(early, scaleEnds);
    }
    // A scale that still shows fewer than two levels reads as no scale: its
    // lowest level stands near where it was asked for (within three lines),
    // and its missing end just past the level shown, over or under it as
    // the scale runs up the window (within three lines, a line aside at
    // most), where that is free; a level's line goes with it, as where a
    // far end stands over the first.
    // Digits moved off their rows keep a few lines from any level.
    // (By the taller of the two lines: a digit's are taller than a level's.)
    std::vector<std::pair<TextPlace, float>> offRowDigits;
    for (const LaidText& l : laid)
        if (l.shown && l.kind == HeldText::Plain && l.anchor.series >= 0 &&
            std::abs(-(l.x - l.anchor.x) * l.anchor.uy + (l.y - l.anchor.y) * l.anchor.ux) > 2.5f)
            offRowDigits.emplace_back(l.box, l.anchor.lineHeight);
    const auto heldOf = [&](size_t at) {
        return std::find_if(held.begin(), held.end(), [&](const HeldName& n) {
            return n.written == writtenAt[at] && n.kind == HeldText::Level;
        });
    };
    // Whether a level may stand at `b`, clear of `apart` too.
    const auto fits = [&](const HeldName& n, const TextPlace& b, const std::vector<TextPlace>& apart) {
        const TextPlace tall{b.left, b.bottom - 2, b.right, b.top + 2};
        return inside(b, view) &&
               std::none_of(apart.begin(), apart.end(), [&](const TextPlace& t) { return tall.touches(t, kGap); }) &&
               std::none_of(taken.begin(), taken.end(), [&](const TextPlace& t) { return b.touches(t, kGap); }) &&
               std::none_of(axisTexts.begin(), axisTexts.end(),
                            [&](const TextPlace& t) { return tall.touches(t, kRowGap); }) &&
               std::none_of(nameTexts.begin(), nameTexts.end(),
                            [&](const TextPlace& t) { return b.touches(t, kRowGap); }) &&
               (!n.stacked || !byAxisEnd(b, n.anchor.lineHeight)) && !byOtherSurfaceDigit(n, b) &&
               !byKeptName(b, n.anchor.lineHeight) &&
               // Nor over or under a band letter away from its digit: "0 %"
               // over a "G" a column from its "30" reads as its unit.
               !takesLetter(n, b) &&
               // Nor on a peak line's legend's row, where the legend reads as its band.
               std::none_of(legendTexts.begin(), legendTexts.end(), [&](const TextPlace& t) {
                   return sharedHeight(t, b) > 0.25f * (t.top - t.bottom) && b.touches(t, kLegendRoom * n.anchor.lineHeight);
               }) &&
               std::none_of(offRowDigits.begin(), offRowDigits.end(), [&](const std::pair<TextPlace, float>& t) {
                   return b.touches(t.first, 3.0f * std::max(n.anchor.lineHeight, t.second));
               });
    };
    // Writes the level laid at `at` moved by (dx, dy) from where it was
    // asked for, its line with it.
    const auto write = [&](size_t at, std::vector<HeldName>::iterator h, float dx, float dy) {
        const HeldName& n = *h;
        const TextPlace b = moved(boxAt(n.font, n.name.c_str(), n.x, n.y), dx, dy);
        LaidText& l = laid[at];
        l.anchor = n.anchor;
        TextAnchor& a = l.anchor;
        for (float* v : {&a.x, &a.fromX, &a.toX, &a.lineX0, &a.lineX1})
            *v += dx;
        for (float* v : {&a.y, &a.fromY, &a.toY, &a.lineY0, &a.lineY1})
            *v += dy;
        l.text = n.name;
        l.shown = true;
        l.hidden = false;
        l.outside = false;
        l.box = b;
        l.askedBox = b;
        l.x = n.x + dx;
        l.y = n.y + dy;
        std::copy(std::begin(n.colour), std::end(n.colour), std::begin(l.colour));
        l.font = n.font;
        taken.push_back(b);
        levelTexts.push_back(b);
        const auto drawn = std::find_if(toDraw.begin(), toDraw.end(), [&](const Drawn& d) { return d.laid == at; });
        const Drawn d{static_cast<size_t>(h - held.begin()), b, l.x, l.y, false, at};
        if (drawn != toDraw.end())
            *drawn = d;
        else
            toDraw.push_back(d);
    };
    // A level's line goes with it: no level of its scale shown may then
    // stand nearer that line than its own (by more than where it was asked).
    const auto readsAsOthers = [&](size_t at, const HeldName& n, float dx, float dy) {
        const TextAnchor& a = n.anchor;
        return std::any_of(laid.begin(), laid.end(), [&](const LaidText& q) {
            if (!q.shown || q.kind != HeldText::Level || q.anchor.series != a.series || &q == &laid[at])
                return false;
            const TextAnchor& o = q.anchor;
            const auto nearer = [&](const TextPlace& box) {
                return apartFrom(box, o.lineX0, o.lineY0, o.lineX1, o.lineY1) -
                       apartFrom(box, a.lineX0 + dx, a.lineY0 + dy, a.lineX1 + dx, a.lineY1 + dy);
            };
            return nearer(q.box) > std::max(nearer(q.askedBox), 0.0f) + 0.5f;
        });
    };
    // Writes the level laid at `at` at the first free of `moves` from where
    // it was asked for, clear of `apart` too.
    const auto rescue = [&](size_t at, const std::vector<std::pair<float, float>>& moves,
                            const std::vector<TextPlace>& apart) {
        const auto h = heldOf(at);
        if (h == held.end())
            return false;
        const TextPlace from = boxAt(h->font, h->name.c_str(), h->x, h->y);
        for (const auto& [dx, dy] : moves)
            if (fits(*h, moved(from, dx, dy), apart) && !readsAsOthers(at, *h, dx, dy)) {
                write(at, h, dx, dy);
                return true;
            }
        return false;
    };
    // Steps of a pixel up to `reach` one way (or both, nearest first), each
    // also up to `wide` lines aside by half lines.
    const auto steps = [](float base, float way, float reach, float line, bool both, float wide = 1.0f) {
        std::vector<std::pair<float, float>> out;
        for (float d = 0; d <= reach; d += 1)
            for (float aside = 0; aside <= wide; aside = aside > 0 ? -aside : 0.5f - aside)
                for (const float w : {way, -way}) {
                    out.emplace_back(aside * line, base + w * d);
                    if (!both || d == 0)
                        break;
                }
        std::stable_sort(out.begin(), out.end(), [&](const auto& p, const auto& q) {
            return std::abs(p.first) + std::abs(p.second - base) < std::abs(q.first) + std::abs(q.second - base);
        });
        return out;
    };
    // A level still left out whose place is under a text drawn over the
    // scene is hidden there, as a digit is: the scale's ends are those the
    // window shows.
    for (size_t i = 0; i < laid.size(); ++i) {
        LaidText& l = laid[i];
        if (l.kind != HeldText::Level || l.shown || l.outside)
            continue;
        const auto h = heldOf(i);
        l.hidden = h != held.end() && placeHidden(*h, view);
    }
    // Places the level laid at `missing` just past the one laid at `kept`
    // (shown, or with `none` placed with it as a pair).
    const auto placePast = [&](size_t kept, size_t missing, bool none) {
        const LaidText& keep = laid[kept];
        const auto hk = heldOf(kept);
        const auto hm = missing < laid.size() ? heldOf(missing) : held.end();
        if (hk == held.end() || hm == held.end())
            return false;
        const TextPlace keepFrom = boxAt(hk->font, hk->name.c_str(), hk->x, hk->y);
        const TextPlace missFrom = boxAt(hm->font, hm->name.c_str(), hm->x, hm->y);
        const float line = hk->anchor.lineHeight;
        // Over the level shown where the missing one was asked for higher
        // up the window (or higher on the scale, seen level).
        const float rise = hm->y - hk->y;
        const float up = std::abs(rise) > 2.5f ? (rise > 0 ? 1.0f : -1.0f)
                                               : (hm->anchor.order > hk->anchor.order ? 1.0f : -1.0f);
        // Just past a place of the one shown, level with it, then on up or
        // down.
        const auto pastOf = [&](const TextPlace& k) {
            return (up > 0 ? k.top - missFrom.bottom : k.bottom - missFrom.top) + up * (kGap + 2.0f);
        };
        if (!none) {
            const TextPlace keepAsked = moved(keep.box, keep.anchor.x - keep.x, keep.anchor.y - keep.y);
            const TextPlace both{std::min(keep.box.left, keepAsked.left), std::min(keep.box.bottom, keepAsked.bottom),
                                 std::max(keep.box.right, keepAsked.right), std::max(keep.box.top, keepAsked.top)};
            std::vector<std::pair<float, float>> moves = steps(pastOf(both), up, 3.0f * line, line, false);
            for (auto& [dx, dy] : moves)
                dx += keep.x - keep.anchor.x;
            if (rescue(missing, moves, {keep.box, keepAsked}))
                return true;
        }
        // No room past it: the level shown makes room, moved up or down
        // (within three lines, two aside at most), and the missing end
        // stands just past it there.
        const TextPlace keepBox = keep.box;
        if (!none) {
            const auto own = std::find_if(taken.begin(), taken.end(), [&](const TextPlace& t) {
                return t.left == keepBox.left && t.bottom == keepBox.bottom && t.right == keepBox.right &&
                       t.top == keepBox.top;
            });
            if (own == taken.end())
                return false;
            taken.erase(own);
            const auto level = std::find_if(levelTexts.begin(), levelTexts.end(), [&](const TextPlace& t) {
                return t.left == keepBox.left && t.bottom == keepBox.bottom && t.right == keepBox.right &&
                       t.top == keepBox.top;
            });
            if (level != levelTexts.end())
                levelTexts.erase(level);
        }
        bool done = false;
        for (const auto& [kx, ky] : steps(0.0f, -up, 3.0f * line, line, true, 2.0f)) {
            const TextPlace k = moved(keepFrom, kx, ky);
            if (!fits(*hk, k, {}))
                continue;
            for (const auto& [mx, my] : steps(pastOf(k), up, 2.0f * line, line, false)) {
                if (!fits(*hm, moved(missFrom, kx + mx, my), {k}))
                    continue;
                write(kept, hk, kx, ky);
                write(missing, hm, kx + mx, my);
                done = true;
                break;
            }
            if (done)
                break;
        }
        if (!done && !none) {
            taken.push_back(keepBox);
            levelTexts.push_back(keepBox);
        }
        return done;
    };
    const auto byOrder = [&](size_t p, size_t q) { return laid[p].anchor.order < laid[q].anchor.order; };
    // A scale reads by its two ends: an end left out (under an overlay, or
    // asked for past the view's edge, too) while another level shows stands
    // past the level shown nearest it along the scale.
    // (In the BS mix, whose band letters stand by their digits; the 3D
    // waterfall's scales keep the two-level rule below.)
    const bool lettered = std::any_of(held.begin(), held.end(), [](const HeldName& n) { return n.pairedDigit >= 0; });
    const auto placeEnds = [&](int s) {
        if (!lettered)
            return;
        // Kept only where the end stands on a row of its own among its
        // scale's levels shown ("0 % 100 %" on one row reads as one text).
        const auto onOwnRow = [&](size_t at) {
            const LaidText& e = laid[at];
            return std::none_of(laid.begin(), laid.end(), [&](const LaidText& q) {
                return &q != &e && q.shown && q.kind == HeldText::Level && q.anchor.series == s &&
                       sharedHeight(q.box, e.box) > 0.5f;
            });
        };
        for (int end = 0; end < 2; ++end) {
            std::vector<size_t> levels, shown;
            for (size_t i = 0; i < laid.size(); ++i)
                if (laid[i].kind == HeldText::Level && laid[i].anchor.series == s) {
                    levels.push_back(i);
                    if (laid[i].shown)
                        shown.push_back(i);
                }
            if (levels.size() < 2 || shown.empty())
                return;
            const auto [lowest, top] = std::minmax_element(levels.begin(), levels.end(), byOrder);
            if (laid[*lowest].shown && laid[*top].shown)
                return;
            const size_t missing = laid[*top].shown ? *lowest : *top;
            const auto apart = [&](size_t i) { return std::abs(laid[i].anchor.order - laid[missing].anchor.order); };
            const size_t kept = *std::min_element(shown.begin(), shown.end(),
                                                  [&](size_t p, size_t q) { return apart(p) < apart(q); });
            const std::vector<LaidText> laidWas = laid;
            const std::vector<TextPlace> takenWas = taken, levelsWas = levelTexts;
            const std::vector<Drawn> drawWas = toDraw;
            const std::vector<char> writtenWas = shownWritten;
            const auto undo = [&] {
                laid = laidWas;
                taken = takenWas;
                levelTexts = levelsWas;
                toDraw = drawWas;
                shownWritten = writtenWas;
            };
            if (placePast(kept, missing, false) && onOwnRow(missing) && onOwnRow(kept))
                continue;
            undo();
            // No place past it: the middle level shown nearest the end gives
            // its place up to it (the ends read the scale, a middle level
            // only between them).
            size_t middle = laid.size();
            for (const size_t i : shown)
                if (i != *lowest && i != *top && (middle == laid.size() || apart(i) < apart(middle)))
                    middle = i;
            const auto hm = heldOf(missing);
            if (middle == laid.size() || hm == held.end())
                return;
            const TextPlace gone = laid[middle].box;
            const auto same = [&](const TextPlace& t) {
                return t.left == gone.left && t.bottom == gone.bottom && t.right == gone.right && t.top == gone.top;
            };
            taken.erase(std::remove_if(taken.begin(), taken.end(), same), taken.end());
            levelTexts.erase(std::remove_if(levelTexts.begin(), levelTexts.end(), same), levelTexts.end());
            toDraw.erase(std::remove_if(toDraw.begin(), toDraw.end(), [&](const Drawn& d) { return d.laid == middle; }),
                         toDraw.end());
            laid[middle].shown = false;
            laid[middle].box = {};
            shownWritten[writtenAt[middle]] = 0;
            const TextPlace from = boxAt(hm->font, hm->name.c_str(), hm->x, hm->y);
            // Where it stood, or a little aside (up to three lines).
            std::vector<std::pair<float, float>> moves =
                steps(0.0f, 1.0f, hm->anchor.lineHeight, hm->anchor.lineHeight, true, 3.0f);
            for (auto& [dx, dy] : moves) {
                dx += gone.left - from.left;
                dy += gone.bottom - from.bottom;
            }
            if (rescue(missing, moves, {}) && onOwnRow(missing))
                continue;
            undo();
            return;
        }
    };
    for (int s = 0; s < nextSeries; ++s) {
        placeEnds(s);
        // Fewer than two levels shown: the end farthest along the scale
        // from the level shown; with none shown the lowest and the far end
        // are placed as a pair.
        std::vector<size_t> asked, shown;
        levelsOfScale(laid, s, asked, shown);
        if (asked.size() < 2 || shown.size() >= 2)
            continue;
        const bool none = shown.empty();
        if (none)
            shown.push_back(*std::min_element(asked.begin(), asked.end(), byOrder));
        const size_t kept = shown.front();
        size_t missing = laid.size();
        for (const size_t i : asked)
            if (i != kept && !laid[i].shown &&
                (missing == laid.size() || std::abs(laid[i].anchor.order - laid[kept].anchor.order) >
                                               std::abs(laid[missing].anchor.order - laid[kept].anchor.order)))
                missing = i;
        placePast(kept, missing, none);
        placeEnds(s);
    }
    // A scale's lowest or top level still left out (the lowest level's line
    // is its axis's row, whose end texts stand where it was asked): it
    // stands on past its line's end at the scale's end, up to three lines
    // out (past the unit there); where none is free, the whole scale stands
    // at its lines' other end, where each of its levels finds a place.
    // The times shown so far make room (each is checked again below, and
    // one a level now stands by is left out).
    const std::vector<TextPlace> axisBefore = axisTexts;
    std::vector<TextPlace> clocksShown;
    for (size_t i = 0; i < laid.size(); ++i)
        if (laid[i].shown && clockWritten[writtenAt[i]])
            clocksShown.push_back(laid[i].box);
    const auto isClockBox = [&](const TextPlace& t) {
        return std::any_of(clocksShown.begin(), clocksShown.end(), [&](const TextPlace& c) {
            return c.left == t.left && c.bottom == t.bottom && c.right == t.right && c.top == t.top;
        });
    };
    std::erase_if(axisTexts, isClockBox);
    std::erase_if(taken, isClockBox);
    // (The waterfall's surfaces; the BS mix scales keep their places.)
    for (int s = 0; !surfaces.empty() && s < nextSeries; ++s) {
        std::vector<size_t> levels;
        for (size_t i = 0; i < laid.size(); ++i)
            if (laid[i].kind == HeldText::Level && laid[i].anchor.series == s && laid[i].anchor.onLine &&
                !laid[i].outside && heldOf(i) != held.end())
                levels.push_back(i);
        if (levels.size() < 2)
            continue;
        std::sort(levels.begin(), levels.end(),
                  [&](size_t p, size_t q) { return laid[p].anchor.order < laid[q].anchor.order; });
        std::vector<size_t> missing;
        for (const size_t i : {levels.front(), levels.back()})
            if (!laid[i].shown)
                missing.push_back(i);
        if (missing.empty())
            continue;
        // The end of its line a shown level stands at.
        int end = -1;
        for (const size_t i : levels)
            if (laid[i].shown) {
                const LaidText& l = laid[i];
                const float cx = 0.5f * (l.box.left + l.box.right), cy = 0.5f * (l.box.bottom + l.box.top);
                end = std::hypot(cx - l.anchor.lineX1, cy - l.anchor.lineY1) <
                              std::hypot(cx - l.anchor.lineX0, cy - l.anchor.lineY0)
                          ? 1
                          : 0;
                break;
            }
        // The moves of a level on past its line's end `e`, nearest first.
        const auto pastEnd = [&](size_t at, int e) {
            std::vector<std::pair<float, float>> out;
            const auto h = heldOf(at);
            const TextAnchor& a = h->anchor;
            const TextPlace from = boxAt(h->font, h->name.c_str(), h->x, h->y);
            float ux = a.lineX1 - a.lineX0, uy = a.lineY1 - a.lineY0;
            const float length = std::hypot(ux, uy);
            if (length < kEndOn * a.lineHeight)
                return out;
            ux /= length;
            uy /= length;
            if (e == 0) {
                ux = -ux;
                uy = -uy;
            }
            const float px = e ? a.lineX1 : a.lineX0, py = e ? a.lineY1 : a.lineY0;
            const float cx = 0.5f * (from.left + from.right), cy = 0.5f * (from.bottom + from.top);
            const float w = from.right - from.left, ht = from.top - from.bottom;
            // On its row first, then half a line and a line off it, either
            // way (the way out first), there also in over the end by up to
            // a line (by the window's edge).
            for (const float off : {0.0f, 0.5f, -0.5f, 1.0f, -1.0f})
                for (const float lines : {0.0f, -0.5f, 0.5f, -1.0f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}) {
                    if (lines < 0 && off == 0)
                        continue;
                    const float d = kGap + lines * a.lineHeight;
                    const float ox = off * a.outX * a.lineHeight, oy = off * a.outY * a.lineHeight;
                    if (std::abs(ux) >= std::abs(uy))
                        out.emplace_back(px + std::copysign(d + 0.5f * w, ux) - cx + ox, py - cy + oy);
                    else
                        out.emplace_back(px - cx + ox, py + std::copysign(d + 0.5f * ht, uy) - cy + oy);
                }
            return out;
        };
        const auto placeAt = [&](const std::vector<size_t>& which, int e) {
            std::vector<std::pair<size_t, std::pair<float, float>>> found;
            std::vector<TextPlace> apart;
            for (const size_t at : which) {
                const auto h = heldOf(at);
                const TextPlace from = boxAt(h->font, h->name.c_str(), h->x, h->y);
                bool placed = false;
                for (const auto& [dx, dy] : pastEnd(at, e))
                    if (fits(*h, moved(from, dx, dy), apart) && !readsAsOthers(at, *h, dx, dy)) {
                        found.push_back({at, {dx, dy}});
                        apart.push_back(moved(from, dx, dy));
                        placed = true;
                        break;
                    }
                if (!placed)
                    return false;
            }
            for (const auto& [at, d] : found) {
                write(at, heldOf(at), d.first, d.second);
                laid[at].hidden = false;
            }
            return true;
        };
        if (end >= 0 && placeAt(missing, end))
            continue;
        // The whole scale at the other end: the levels shown make room.
        const int other = end >= 0 ? 1 - end : 0;
        std::vector<TextPlace> freed;
        for (const size_t i : levels)
            if (laid[i].shown) {
                const TextPlace b = laid[i].box;
                const auto same = [&](const TextPlace& t) {
                    return t.left == b.left && t.bottom == b.bottom && t.right == b.right && t.top == b.top;
                };
                taken.erase(std::remove_if(taken.begin(), taken.end(), same), taken.end());
                levelTexts.erase(std::remove_if(levelTexts.begin(), levelTexts.end(), same), levelTexts.end());
                laid[i].shown = false;
                freed.push_back(b);
            }
        if (placeAt(levels, other))
            continue;
        for (const size_t i : levels)
            for (const TextPlace& b : freed)
                if (laid[i].box.left == b.left && laid[i].box.bottom == b.bottom && laid[i].box.right == b.right &&
                    laid[i].box.top == b.top) {
                    laid[i].shown = true;
                    taken.push_back(b);
                    levelTexts.push_back(b);
                }
    }
    axisTexts = axisBefore;
    taken.insert(taken.end(), clocksShown.begin(), clocksShown.end());
    // Leaves out after all the text laid at `at`, written before: its
    // place is free again.
    const auto leaveOut = [&](size_t at) {
        LaidText& l = laid[at];
        const auto same = [&](const TextPlace& t) {
            return t.left == l.box.left && t.bottom == l.box.bottom && t.right == l.box.right && t.top == l.box.top;
        };
        taken.erase(std::remove_if(taken.begin(), taken.end(), same), taken.end());
        for (size_t j = axisTexts.size(); j-- > 0;)
            if (same(axisTexts[j])) {
                axisTexts.erase(axisTexts.begin() + static_cast<std::ptrdiff_t>(j));
                axisSeries.erase(axisSeries.begin() + static_cast<std::ptrdiff_t>(j));
            }
        shownWritten[writtenAt[at]] = 0;
        l.shown = false;
        l.box = {};
        toDraw.erase(std::remove_if(toDraw.begin(), toDraw.end(), [&](const Drawn& d) { return d.laid == at; }),
                     toDraw.end());
    };
    // A middle digit whose band letter found no place (its place in the
    // view) is left out with it: the band's digit and letter show together,
    // or neither. The room it leaves is free for the texts left out there.
    const auto dropLoneDigits = [&] {
        for (const HeldName& m : held) {
            if (m.pairedDigit < 0 || !shownWritten[static_cast<size_t>(m.pairedDigit)])
                continue;
            const auto letter = std::find(writtenAt.begin(), writtenAt.end(), m.written);
            const auto digit = std::find(writtenAt.begin(), writtenAt.end(), static_cast<size_t>(m.pairedDigit));
            if (letter == writtenAt.end() || digit == writtenAt.end())
                continue;
            const LaidText& l = laid[static_cast<size_t>(letter - writtenAt.begin())];
            const LaidText& d = laid[static_cast<size_t>(digit - writtenAt.begin())];
            if (l.shown || l.outside || l.hidden || !d.shown || !d.anchor.thinnable)
                continue;
            leaveOut(static_cast<size_t>(digit - writtenAt.begin()));
        }
    };
    dropLoneDigits();
    // A mark, band name or unit of an axis left out for a text that has
    // moved or gone since (a level the scales made room with, a middle time
    // mark that yielded to one): it takes the room that text left, where
    // that is still free of every text written. With `clocks`, every time
    // left out tries its places again (a time keeps off more than the
    // texts it met).
    const auto retakeRoomLeft = [&](bool clocks) {
    noteClockRoom(true);
    for (size_t i = 0; i < laid.size(); ++i) {
        LaidText& l = laid[i];
        if (l.shown || l.outside || l.hidden)
            continue;
        if (clocks ? !clockWritten[writtenAt[i]]
                   : l.kind == HeldText::Level || (l.anchor.series < 0 && l.anchor.unitOf < 0) ||
                         std::none_of(l.tried.begin(), l.tried.end(), [&](const LaidText::Tried& t) {
                             return t.why == kOnAnotherText &&
                                    std::none_of(taken.begin(), taken.end(), [&](const TextPlace& k) {
                                        return k.left == t.met.left && k.bottom == t.met.bottom &&
                                               k.right == t.met.right && k.top == t.met.top;
                                    });
                         }))
            continue;
        const auto h = std::find_if(held.begin(), held.end(), [&](const HeldName& n) { return n.written == writtenAt[i]; });
        if (h == held.end())
            continue;
        // A band name only with its digit.
        if (h->pairedDigit >= 0 && !shownWritten[static_cast<size_t>(h->pairedDigit)])
            continue;
        const size_t at = static_cast<size_t>(h - held.begin());
        tried.clear();
        Found f = search(at, at + 1, false, true);
        if (!f.placed) {
            l.tried.clear();
            for (const Tried& t : tried)
                l.tried.push_back({moved(boxAt(h->font, h->name.c_str(), h->x, h->y), t.dx, t.dy), t.why, t.met});
            continue;
        }
        const HeldName& n = *h;
        l.shown = true;
        l.tried.clear();
        l.box = f.boxes.front();
        std::copy(std::begin(n.colour), std::end(n.colour), std::begin(l.colour));
        l.font = n.font;
        l.x = n.x + f.dx;
        l.y = n.y + f.dy;
        taken.push_back(l.box);
        shownWritten[n.written] = 1;
        boxOf[n.written] = l.box;
        if (isClock(n)) {
            clockRoom.texts.push_back(l.box);
            clockRoom.column.push_back(n.anchor.series);
        }
        if (n.kind == HeldText::Plain || n.unit) {
            axisTexts.push_back(l.box);
            axisSeries.push_back(n.unit ? n.unitOf : n.anchor.series);
            if (n.unit)
                unitTexts.push_back(l.box);
        }
        toDraw.push_back({at, l.box, l.x, l.y, false, i});
    }
    };
    retakeRoomLeft(false);
    // A scale still short of two levels where a time column's marks stand
    // on its places (the BS mix's corners, where the times meet the level
    // scales): a middle time mark yields its place to the scale's end. The
    // column keeps its ends and the times between them read on; a scale
    // with one level reads as none.
    const auto middleTime = [&](const LaidText& l) {
        return l.shown && l.kind == HeldText::Plain && l.anchor.series >= 0 && l.anchor.thinnable &&
               !named[static_cast<size_t>(l.anchor.series)];
    };
    // Writes the level laid at `at` at the first of `moves` from where it
    // was asked for that is free once the middle time marks it meets are
    // left out, and leaves those out.
    // `with`: a level of the scale shown, with which it keeps the scale's
    // order up the window, on rows of their own.
    const auto pushIn = [&](size_t at, const std::vector<std::pair<float, float>>& moves,
                            const std::vector<TextPlace>& apart, const LaidText* with = nullptr) {
        const auto h = heldOf(at);
        if (h == held.end())
            return false;
        const TextPlace from = boxAt(h->font, h->name.c_str(), h->x, h->y);
        for (const auto& [dx, dy] : moves) {
            const TextPlace b = moved(from, dx, dy);
            if (readsAsOthers(at, *h, dx, dy))
                continue;
            if (with && (sharedHeight(b, with->box) > 0.5f ||
                         (std::abs(with->anchor.y - (h->anchor.y + dy)) > 2.5f &&
                          (with->y - (h->y + dy)) * (with->anchor.y - (h->anchor.y + dy)) <= 0)))
                continue;
            const TextPlace tall{b.left, b.bottom - 2, b.right, b.top + 2};
            std::vector<size_t> yield;
            for (size_t j = 0; j < laid.size(); ++j)
                if (middleTime(laid[j]) && (b.touches(laid[j].box, kGap) || tall.touches(laid[j].box, kRowGap)))
                    yield.push_back(j);
            if (yield.empty()) {
                if (!fits(*h, b, apart))
                    continue;
                write(at, h, dx, dy);
                return true;
            }
            const auto sameBox = [](const TextPlace& p, const TextPlace& q) {
                return p.left == q.left && p.bottom == q.bottom && p.right == q.right && p.top == q.top;
            };
            const std::vector<TextPlace> takenWas = taken, axisWas = axisTexts;
            const std::vector<int> seriesWas = axisSeries;
            for (const size_t j : yield) {
                const auto t = std::find_if(taken.begin(), taken.end(),
                                            [&](const TextPlace& p) { return sameBox(p, laid[j].box); });
                if (t != taken.end())
                    taken.erase(t);
                for (size_t k = 0; k < axisTexts.size(); ++k)
                    if (sameBox(axisTexts[k], laid[j].box)) {
                        axisTexts.erase(axisTexts.begin() + static_cast<std::ptrdiff_t>(k));
                        axisSeries.erase(axisSeries.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
            }
            if (!fits(*h, b, apart)) {
                taken = takenWas;
                axisTexts = axisWas;
                axisSeries = seriesWas;
                continue;
            }
            for (const size_t j : yield) {
                laid[j].shown = false;
                laid[j].box = {};
                toDraw.erase(std::remove_if(toDraw.begin(), toDraw.end(), [&](const Drawn& d) { return d.laid == j; }),
                             toDraw.end());
            }
            write(at, h, dx, dy);
            return true;
        }
        return false;
    };
    for (int s = 0; s < nextSeries; ++s) {
        if (std::none_of(laid.begin(), laid.end(), middleTime))
            break;
        std::vector<size_t> asked, shown;
        levelsOfScale(laid, s, asked, shown);
        if (asked.size() < 2 || shown.size() >= 2)
            continue;
        const auto byOrder = [&](size_t p, size_t q) { return laid[p].anchor.order < laid[q].anchor.order; };
        const float line = laid[asked.front()].anchor.lineHeight;
        // About where it was asked for: on it first, then up or down and a
        // line aside, within three lines.
        const auto around = [&](size_t at, float wide = 1.0f) {
            std::vector<std::pair<float, float>> moves = steps(0.0f, 1.0f, 3.0f * line, line, true, wide);
            if (laid[at].shown)
                for (auto& [dx, dy] : moves) {
                    dx += laid[at].x - laid[at].anchor.x;
                    dy += laid[at].y - laid[at].anchor.y;
                }
            return moves;
        };
        // Then the places the level may take at its line's other end.
        const auto atEnds = [&](size_t at) {
            std::vector<std::pair<float, float>> moves;
            const auto h = heldOf(at);
            if (h == held.end() || !h->anchor.onLine || laid[at].shown)
                return moves;
            std::vector<int> ends;
            for (const auto& [ex, ey] : levelPlaces(h->anchor, boxAt(h->font, h->name.c_str(), h->x, h->y), ends))
                for (const auto& [dx, dy] : steps(0.0f, 1.0f, line, line, true))
                    moves.emplace_back(ex + dx, ey + dy);
            return moves;
        };
        if (shown.empty()) {
            const size_t lowest = *std::min_element(asked.begin(), asked.end(), byOrder);
            // Up to two lines aside where none is free nearer.
            if (!pushIn(lowest, around(lowest), {}) && !pushIn(lowest, around(lowest, 2.0f), {}) &&
                !pushIn(lowest, atEnds(lowest), {}))
                continue;
            shown.push_back(lowest);
        }
        // The far end, else a middle level: the scale reads with two.
        const size_t kept = shown.front();
        std::vector<size_t> missing;
        for (const size_t i : asked)
            if (i != kept && !laid[i].shown)
                missing.push_back(i);
        std::stable_sort(missing.begin(), missing.end(), [&](size_t p, size_t q) {
            return std::abs(laid[p].anchor.order - laid[kept].anchor.order) >
                   std::abs(laid[q].anchor.order - laid[kept].anchor.order);
        });
        // Clear of the level shown where it stands and where it was asked
        // for: at their levels the two would stand over each other.
        const LaidText& k = laid[kept];
        const std::vector<TextPlace> apart{k.box, moved(k.box, k.anchor.x - k.x, k.anchor.y - k.y)};
        for (const size_t m : missing)
            if (pushIn(m, around(m), apart, &laid[kept]) || pushIn(m, atEnds(m), apart, &laid[kept]))
                break;
    }
    for (int s = 0; s < nextSeries; ++s)
        placeEnds(s);
    dropLoneDigits();
    retakeRoomLeft(false);
    // A time another text has come beside since (a level the scales made
    // room with, a mark that took the room left) is left out there, the
    // later of two times of two columns that meet.
    noteClockRoom(false);
    for (size_t i = 0; i < laid.size(); ++i) {
        LaidText& l = laid[i];
        if (!l.shown || !clockWritten[writtenAt[i]])
            continue;
        if (const char* why = clockRefused(l.box, l.anchor.series, l.anchor.lineHeight)) {
            l.tried = {{l.box, why, {}}};
            leaveOut(i);
            continue;
        }
        clockRoom.texts.push_back(l.box);
        clockRoom.column.push_back(l.anchor.series);
    }
    retakeRoomLeft(true);
    // A level still left out whose place is under an end of a frequency
    // axis (placed first, as it must show) is hidden there, as a digit under
    // another axis's end: its scale's ends are those the window shows.
    for (LaidText& l : laid)
        if (l.kind == HeldText::Level && !l.shown && !l.outside && !l.hidden &&
            std::any_of(axisEndTexts.begin(), axisEndTexts.end(), [&](const TextPlace& t) {
                return sharedHeight(l.askedBox, t) > 0 && l.askedBox.touches(t, 0.0f);
            }))
            l.hidden = true;
    // A name that keeps to its row but found no place there stands on the
    // rows past it, as any band name may.
    for (LaidText& l : laid) {
        TextAnchor& a = l.anchor;
        if (l.shown && l.kind == HeldText::BandName && a.series >= 0 && a.across < kNameRows * a.lineHeight &&
            std::abs(-(l.x - a.x) * a.uy + (l.y - a.y) * a.ux) > a.across + 0.01f)
            a.across = kNameRows * a.lineHeight;
    }
    // The grounds are cleared before any text is written, so that no
    // clearing cuts into a text written next to it.
    for (const Drawn& d : toDraw)
        if (held[d.held].clearGround)
            clearGroundUnder(d.box, viewport);
    for (const Drawn& d : toDraw)
        clearAxisLinesUnder(d.box, viewport);
    // A level, legend or title over the scene's marks (the time lines'
    // cubes stand dense at the surfaces' ends, an axis's marker at its
    // corner) is read on cleared ground, beside what it labels, with a
    // letter's room about it clear of the marks (a cube touching a "0"
    // reads as part of it); digits and names keep their axis's colours.
    for (const Drawn& d : toDraw) {
        const HeldName& n = held[d.held];
        if ((n.kind == HeldText::Level || n.anchor.series < 0) &&
            std::any_of(marks.begin(), marks.end(), [&](const TextPlace& m) { return d.box.touches(m, 3.0f); }))
            clearGroundUnder(d.box, viewport, 3);
    }
    // The ground under each text, read once every clearing is done and
    // before any text is written: a text whose colour would not stand out
    // from it is darkened or lightened.
    std::vector<TextPlace> boxes;
    for (const Drawn& d : toDraw)
        boxes.push_back(d.box);
    std::vector<std::array<float, 4>> colours;
    // Where a text's ground suits no colour it is cleared: a pixel about it
    // may be a neighbour's ground, read already, so each text by a clearing
    // has its ground read again (and its own box alone cleared then).
    std::vector<TextPlace> cleared;
    {
        const Ground ground(boxes, viewport);
        for (const Drawn& d : toDraw) {
            const HeldName& n = held[d.held];
            std::array<float, 4> c{n.colour[0], n.colour[1], n.colour[2], n.colour[3]};
            if (ground.makeReadable(colours.size(), c))
                cleared.push_back({d.box.left - 1, d.box.bottom - 1, d.box.right + 1, d.box.top + 1});
            colours.push_back(c);
        }
    }
    for (const TextPlace& c : cleared)
        clearGroundUnder({c.left + 1, c.bottom + 1, c.right - 1, c.top - 1}, viewport);
    if (!cleared.empty()) {
        const Ground again(boxes, viewport);
        for (size_t i = 0; i < toDraw.size(); ++i) {
            const TextPlace& b = toDraw[i].box;
            if (std::none_of(cleared.begin(), cleared.end(), [&](const TextPlace& c) {
                    return c.left < b.right + 1 && b.left - 1 < c.right && c.bottom < b.top + 1 && b.bottom - 1 < c.top;
                }))
                continue;
            const HeldName& n = held[toDraw[i].held];
            std::array<float, 4> c{n.colour[0], n.colour[1], n.colour[2], n.colour[3]};
            if (again.makeReadable(i, c))
                clearGroundUnder(b, viewport, 0);
            colours[i] = c;
        }
    }
    for (size_t i = 0; i < toDraw.size(); ++i)
        std::copy(colours[i].begin(), colours[i].end(), std::begin(laid[toDraw[i].laid].colour));
    for (const Drawn& d : toDraw) {
        const HeldName& n = held[d.held];
        // Each text is marked in a feedback record of the frame.
        glPassThrough(1.0f);
        // The raster colour as the text's place gave it; unlit, as a
        // window position is.
        // A label stands in front of the scene: no post or tick of the
        // scene covers part of it.
        glDisable(GL_DEPTH_TEST);
        glColor4fv(colours[static_cast<size_t>(&d - toDraw.data())].data());
        glWindowPos3f(d.x, d.y, n.z);
        bitmapText(n.font, (d.shortForm ? n.shortName : n.name).c_str());
    }
    glPopAttrib();
    // The layout lists the texts in the order they were written.
    std::vector<LaidText> inOrder(laid.size());
    for (size_t i = 0; i < laid.size(); ++i)
        inOrder[writtenAt[i]] = std::move(laid[i]);
    laid = std::move(inOrder);
    taken.insert(taken.end(), boards.begin(), boards.end());
    boards.clear();
    lastSurfaces = std::move(surfaces);
    surfaces.clear();
    lastAxes = std::move(axisPlaces);
    axisPlaces.clear();
    noted.clear();
    lastMarks = std::move(marks);
    marks.clear();
    held.clear();
    nextSeries = 0;
    nextGroup = 0;
    return taken;
}

const std::vector<LaidText>& lastTextLayout() { return laid; }

const std::vector<std::vector<std::pair<float, float>>>& lastSurfacePlaces() { return lastSurfaces; }

const std::vector<TextPlace>& lastMarkPlaces() { return lastMarks; }

const std::vector<std::vector<std::pair<float, float>>>& lastAxisPlaces() { return lastAxes; }

} // namespace studio
