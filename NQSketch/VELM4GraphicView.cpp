#include "NQSketch/VELM4GraphicView.h"

#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4DrawGrid.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphColorRamps.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace studio {

VELM4CanvasLinks& canvasLinks()
{
    static VELM4CanvasLinks links;
    return links;
}

VELM4GraphicView::VELM4GraphicView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(false);
    unhideKnobsTimer_.setSingleShot(true);
    unhideKnobsTimer_.setInterval(500);
    QObject::connect(&unhideKnobsTimer_, &QTimer::timeout, this, [this] {
        knobsHidden_ = false;
        invalidateSelection();
        // What the document no longer holds is no longer selected.
        if (document_) {
            std::vector<VELM4Graphic*> gone;
            for (auto& g : selection_)
                if (!document_->containsGraphic(g.get()))
                    gone.push_back(g.get());
            for (VELM4Graphic* g : gone)
                deselectGraphic(g);
        }
    });
    keepLaterTimer_.setSingleShot(true);
    keepLaterTimer_.setInterval(250);
    QObject::connect(&keepLaterTimer_, &QTimer::timeout, this, [this] {
        if (laterSurface_ && keptServes() && isVisible())
            refreshKept(*laterSurface_, nullptr);
        laterSurface_.reset();
    });
    resetColor(2);
    resetColor2DBar(2);
    resetBColor2DBar();
    num_ = numX;
    for (auto& gain : displayGainX)
        gain = 1.0f;
}

VELM4GraphicView::~VELM4GraphicView()
{
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    endEditing();
}

const std::vector<GraphicPtr>& VELM4GraphicView::graphics() const
{
    static const std::vector<GraphicPtr> none;
    return document_ ? document_->graphics() : none;
}

void VELM4GraphicView::setDemoNumber(int n)
{
    num_ = n;
    forgetKeptPicture();
    std::printf("setDemoNumber %d\n", n);
    update();
}

void VELM4GraphicView::invalidateGraphic(VELM4Graphic* g)
{
    if (!g)
        return;
    setNeedsDisplayInRect(g->drawingBounds());
    if (document_ && graphicIsSelected(g) && !document_->containsGraphic(g))
        deselectGraphic(g);
}

void VELM4GraphicView::setShowsGrid(bool on)
{
    if (on == showsGrid_)
        return;
    showsGrid_ = on;
    forgetKeptPicture();
    update();
}

void VELM4GraphicView::setGridSpacing(float s)
{
    if (s == gridSpacing_)
        return;
    gridSpacing_ = s;
    forgetKeptPicture();
    update();
}

void VELM4GraphicView::setGridColor(const QColor& c)
{
    if (c == gridColor_)
        return;
    gridColor_ = c;
    forgetKeptPicture();
    update();
}

void VELM4GraphicView::setNeedsDisplayInRect(const QRectF& r)
{
    const QRect area = r.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!keepPictureAsIs_) {
        nearEdgeKnown_ = false; // graphics changed otherwise than all moved
        keepStale(area);
    }
    update(area);
}

void VELM4GraphicView::keepStale(const QRectF& r)
{
    if (kept_.image.isNull())
        return;
    const QTransform toKept = kept_.deviceTransform * QTransform::fromTranslate(-kept_.deviceArea.x(), -kept_.deviceArea.y());
    kept_.stale |= toKept.mapRect(r).toAlignedRect().adjusted(-1, -1, 1, 1) & kept_.image.rect();
    // Thousands of changes: one rectangle around them costs less to keep.
    constexpr int kSeparateAreas = 32;
    if (kept_.stale.rectCount() > kSeparateAreas)
        kept_.stale = kept_.stale.boundingRect();
}

void VELM4GraphicView::forgetKeptPicture()
{
    laterSurface_.reset();
    kept_ = {};
    nearEdgeKnown_ = false;
    nearEdge_.clear();
}

void VELM4GraphicView::resizeEvent(QResizeEvent* e)
{
    forgetKeptPicture();
    QWidget::resizeEvent(e);
}

void VELM4GraphicView::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        forgetKeptPicture();
    QWidget::changeEvent(e);
}

void VELM4GraphicView::scrollKept(QPointF d)
{
    if (kept_.image.isNull()) {
        nearEdgeKnown_ = false;
        return;
    }
    // Whole pixels of the surface, over white: a grid stays where it is.
    const double s = kept_.deviceTransform.m11();
    const double fx = d.x() * s, fy = d.y() * s;
    const int dx = int(std::lround(fx)), dy = int(std::lround(fy));
    QImage& k = kept_.image;
    const QRect all = k.rect();
    if (showsGrid_ || fx != dx || fy != dy || std::abs(dx) >= k.width() || std::abs(dy) >= k.height()) {
        kept_.stale = all;
        nearEdgeKnown_ = false;
        return;
    }
    const int w = k.width() - std::abs(dx), bytes = w * 4;
    const int from = std::max(0, -dx), to = std::max(0, dx);
    const auto row = [&](int y) {
        std::memmove(k.scanLine(y + dy) + to * 4, k.constScanLine(y) + from * 4, std::size_t(bytes));
    };
    if (dy > 0)
        for (int y = k.height() - 1 - dy; y >= 0; --y)
            row(y);
    else
        for (int y = -dy; y < k.height(); ++y)
            row(y);
    kept_.stale.translate(dx, dy);
    kept_.stale &= all;
    kept_.stale |= QRegion(all) - all.translated(dx, dy);
    // An outline reaching past the canvas is cut to it before it is drawn,
    // and the cut moved is not the cut made where it now is (its edges'
    // shading differs along the whole of a long line): one seen that is cut
    // there or here is drawn again.
    const QRectF canvas = QRectF(rect());
    nearEdgeMoved_ += QPointF(std::abs(d.x()), std::abs(d.y()));
    if (!nearEdgeKnown_ || nearEdgeMoved_.x() > kEdgeBand || nearEdgeMoved_.y() > kEdgeBand) {
        // Those whose outline lies within the band on either side of the
        // edge; the others stay well inside or out of sight for that long.
        const QRectF within = canvas.adjusted(kEdgeBand, kEdgeBand, -kEdgeBand, -kEdgeBand);
        // (Out of sight: their drawing reaches a few points past the outline.)
        const QRectF around = canvas.adjusted(-2 * kEdgeBand, -2 * kEdgeBand, 2 * kEdgeBand, 2 * kEdgeBand);
        nearEdge_.clear();
        for (const GraphicPtr& g : graphics()) {
            // An outline lies within the bounds and the line's width around
            // them: one well inside needs no outline built to know it.
            const double lw = std::abs(double(g->strokeLineWidth())) + 1.0;
            const QRectF most = g->storedBounds().normalized().adjusted(-lw, -lw, lw, lw);
            if (within.contains(most) || !(around.intersects(most) || around.intersects(most.translated(-d))))
                continue;
            bool curved = false;
            const QRectF outline = g->outlineReach(&curved);
            if (!outline.isNull() && !within.contains(outline) &&
                (around.intersects(outline) || around.intersects(outline.translated(-d))))
                nearEdge_.push_back({g, outline, g->drawingBounds(), curved});
        }
        nearEdgeMoved_ = {};
        nearEdgeKnown_ = true;
    } else {
        for (NearEdge& e : nearEdge_) {
            e.outline.translate(d);
            e.drawn.translate(d);
        }
    }
    const QRectF seen = QRectF(visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect());
    for (const NearEdge& e : nearEdge_) {
        const QRectF was = e.drawn.translated(-d);
        if (!e.drawn.intersects(seen) && !was.intersects(seen))
            continue;
        // Where it was beside the canvas, as where it is beside the canvas
        // moved; a place within a hair of the edge is taken as a change.
        const bool cutNow = VELM4Graphic::outlineReachesPast(e.outline, canvas);
        const bool cutThen = VELM4Graphic::outlineReachesPast(e.outline, canvas.translated(d));
        const bool close = cutNow != VELM4Graphic::outlineReachesPast(e.outline, canvas.adjusted(-1e-3, -1e-3, 1e-3, 1e-3)) ||
                           cutNow != VELM4Graphic::outlineReachesPast(e.outline, canvas.adjusted(1e-3, 1e-3, -1e-3, -1e-3)) ||
                           cutThen != VELM4Graphic::outlineReachesPast(e.outline, canvas.translated(d).adjusted(-1e-3, -1e-3, 1e-3, 1e-3)) ||
                           cutThen != VELM4Graphic::outlineReachesPast(e.outline, canvas.translated(d).adjusted(1e-3, 1e-3, -1e-3, -1e-3));
        if (cutNow || cutThen || close) {
            keepStale(e.drawn);
            keepStale(was);
        }
    }
}

std::optional<VELM4GraphicView::KeptSurface> VELM4GraphicView::keptSurfaceOf(QPainter& p) const
{
    // The pixels of an image in memory, in whole pixels of a scale of the
    // canvas's own.
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) || !image->isDetached())
        return std::nullopt;
    const QTransform m = p.deviceTransform();
    if (m.type() > QTransform::TxScale || m.m11() != m.m22() || m.m11() <= 0 || m.dx() != std::floor(m.dx()) ||
        m.dy() != std::floor(m.dy()))
        return std::nullopt;
    QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        seen = rect();
    const QRect area = m.mapRect(QRectF(seen)).toAlignedRect() & image->rect();
    if (area.isEmpty())
        return std::nullopt;
    return KeptSurface{image, format, m, area};
}

bool VELM4GraphicView::refreshKept(const KeptSurface& surface, const QRegion* within)
{
    const QTransform& m = surface.deviceTransform;
    const QRect& area = surface.deviceArea;
    if (kept_.image.isNull() || kept_.deviceTransform != m || kept_.deviceArea != area ||
        kept_.image.format() != surface.format) {
        kept_ = {};
        nearEdgeKnown_ = false;
        kept_.image = QImage(area.size(), surface.format);
        if (kept_.image.isNull())
            return false;
        kept_.deviceTransform = m;
        kept_.deviceArea = area;
        kept_.stale = kept_.image.rect();
    }
    const QTransform toKept = m * QTransform::fromTranslate(-area.x(), -area.y());
    // The live spectrum under the graphics is drawn fresh at every repaint.
    if (num_ > 0)
        keepStale(underlayArea());
    const QRegion redraw = within ? kept_.stale & *within : kept_.stale;
    // Drawn on a piece of its own with no clip of the painter's, as the
    // graphics are drawn on the surface, and only the stale pixels taken.
    // The piece keeps the picture's origin: an outline's points go to the
    // rasterizer's fixed point rounded toward zero, so a point moved across
    // the origin rounds the other way and shades the edges otherwise.
    const QRect piece = redraw.isEmpty() ? QRect() : redraw.boundingRect();
    QImage scratch;
    QImage* into = &kept_.image;
    if (redraw != QRegion(kept_.image.rect())) {
        scratch = QImage(piece.isEmpty() ? QSize(1, 1) : QSize(piece.right() + 1, piece.bottom() + 1), surface.format);
        into = &scratch;
    }
    into->setDotsPerMeterX(int(std::lround(logicalDpiX() / 0.0254)));
    into->setDotsPerMeterY(int(std::lround(logicalDpiY() / 0.0254)));
    if (into == &scratch && !piece.isEmpty()) {
        // Only the piece is drawn on and taken.
        const auto white = QColor(Qt::white).rgba();
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(scratch.scanLine(y)) + piece.x(), piece.width(), white);
    } else {
        into->fill(Qt::white);
    }
    QPainter q(into);
    q.setRenderHint(QPainter::Antialiasing);
    q.setFont(font());
    q.setPen(palette().color(foregroundRole()));
    q.setBackground(palette().brush(backgroundRole()));
    q.setWorldTransform(toKept);
    QRegion logical;
    QRectF bounds;
    if (!piece.isEmpty()) {
        const QTransform back = toKept.inverted();
        for (const QRect& r : redraw)
            logical |= back.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1);
        bounds = QRectF(logical.boundingRect());
    }
    // Every repaint tells the inspector and the announcements, drawn or not;
    // the picture is kept without knobs, also when they show.
    const bool knobs = knobsHidden_;
    knobsHidden_ = true;
    exposed_ = &logical;
    drawRect(q, bounds);
    exposed_ = nullptr;
    knobsHidden_ = knobs;
    q.end();
    if (into == &scratch && !piece.isEmpty())
        for (const QRect& r : redraw)
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(kept_.image.scanLine(y) + r.x() * 4, scratch.constScanLine(y) + r.x() * 4,
                            std::size_t(r.width()) * 4);
    kept_.stale -= redraw;
    return true;
}

bool VELM4GraphicView::keptServes() const
{
    // Kept only as drawn with no knobs and nothing over the graphics.
    return !editing_ && !creating_ && tracking_ != Tracking::Rubberband && rubberbandRect_.isNull();
}

bool VELM4GraphicView::paintFromKept(QPainter& p, const QRegion& exposed)
{
    if ((!knobsHidden_ && !selection_.empty()) || !keptServes())
        return false;
    const auto surface = keptSurfaceOf(p);
    if (!surface)
        return false;
    const QRect& area = surface->deviceArea;
    // The surface's pixels this repaint may set, in the kept picture's.
    QRegion needed;
    const QRegion clip = p.paintEngine()->systemClip();
    if (!clip.isEmpty()) {
        needed = clip.translated(-area.x(), -area.y());
    } else {
        const QTransform toKept = surface->deviceTransform * QTransform::fromTranslate(-area.x(), -area.y());
        for (const QRect& r : exposed)
            needed |= toKept.mapRect(QRectF(r)).toAlignedRect();
    }
    needed &= QRect(QPoint(0, 0), area.size());
    if (!refreshKept(*surface, &needed))
        return false;
    for (const QRect& r : needed)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(surface->image->scanLine(y + area.y()) + (r.x() + area.x()) * 4,
                        kept_.image.constScanLine(y) + r.x() * 4, std::size_t(r.width()) * 4);
    return true;
}

void VELM4GraphicView::keepForLater(QPainter& p)
{
    // A large drawing shown with its knobs: the picture without them is
    // drawn while the window waits, so that the first nudge finds it.
    constexpr std::size_t kWorthKeeping = 256;
    if (graphics().size() < kWorthKeeping || !keptServes())
        return;
    const auto surface = keptSurfaceOf(p);
    if (!surface)
        return;
    if (!kept_.image.isNull() && kept_.deviceTransform == surface->deviceTransform &&
        kept_.deviceArea == surface->deviceArea && kept_.stale.isEmpty())
        return;
    laterSurface_ = *surface;
    laterSurface_->image = nullptr; // the surface's pixels are not touched later
    keepLaterTimer_.start();
}

void VELM4GraphicView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Graphics outside the exposed parts are not drawn, also when those
    // parts lie far apart.
    const QRegion exposed = e->region();
    if (paintFromKept(p, exposed))
        return;
    exposed_ = &exposed;
    drawRect(p, QRectF(e->rect()));
    exposed_ = nullptr;
    keepForLater(p);
}

QRectF VELM4GraphicView::underlayArea()
{
    // The three bar layers and the labels laid on circles around their
    // centres (the farthest at 1255, 320 with a radius of 50 and a line).
    return QRectF(-80, -80, 1255 + 160, 540 + 80);
}

void VELM4GraphicView::redrawLiveParts()
{
    if (num_ > 0)
        setNeedsDisplayInRect(underlayArea());
}

bool VELM4GraphicView::drawnAsSelected(const VELM4Graphic* g) const
{
    if (knobsHidden_ || g == editing_)
        return false;
    bool selected = graphicIsSelected(g);
    if (tracking_ == Tracking::Rubberband && !rubberbandRect_.isNull()) {
        for (auto& r : rubberbandGraphics_)
            if (r.get() == g && selected == rubberbandIsDeselecting_) {
                selected = !selected;
                break;
            }
    }
    return selected;
}

void VELM4GraphicView::drawRect(QPainter& p, const QRectF& r)
{
    p.fillRect(r, Qt::white);
    if (showsGrid_)
        VELM4DrawGridWithSettingsInRect(p, gridSpacing_, gridColor(), r);
    drawBrainGraph(p);

    // Held, not copied (drawing may call out): thousands of references
    // taken and let go at every repaint cost more than the repaint of a
    // small area. Where each draws is kept beside the list, so that only
    // the graphics in the area are read.
    static const std::vector<GraphicPtr> none;
    std::shared_ptr<const std::vector<QRectF>> places;
    std::shared_ptr<const std::vector<GraphicPtr>> held;
    if (document_) {
        places = document_->drawingBoundsOfGraphics();
        held = document_->graphicsSnapshot();
    }
    const std::vector<GraphicPtr>& list = held ? *held : none;
    const int n = int(list.size());
    if (!places || places->size() != list.size()) {
        auto own = std::make_shared<std::vector<QRectF>>();
        own->reserve(list.size());
        for (const GraphicPtr& g : list)
            own->push_back(g->drawingBounds());
        places = std::move(own);
    }
    // Which may keep a drawn copy: those drawn since the list was new.
    if (mayKeepDrawnOf_.lock() != held || mayKeepDrawn_.size() != list.size()) {
        mayKeepDrawn_.assign(list.size(), 1);
        mayKeepDrawnOf_ = held;
    }
    announceState_ = 0;
    announceLast_ = 0;
    const bool key = isActiveWindow();
    auto& links = canvasLinks();
    const QRectF shown(visibleRegion().boundingRect());
    const std::vector<bool> hidden = hiddenUnderKnobs(p, list, r);
    for (int k = 0; k < n; ++k) {
        const std::size_t at = std::size_t(n - 1 - k);
        VELM4Graphic* g = list[at].get();
        const bool selected = drawnAsSelected(g);
        const QRectF& db = (*places)[at];
        if (db.intersects(r) && (!exposed_ || exposed_->intersects(db.toAlignedRect().adjusted(-1, -1, 1, 1)))) {
            if (!hidden.empty() && hidden[at]) {
                // Knobs in front cover every pixel it would draw.
            } else if (g->drawsWithinDrawingBounds()) {
                g->drawInView(p, this, selected);
            } else {
                p.save();
                p.setClipRect(db, Qt::IntersectClip);
                g->drawInView(p, this, selected);
                p.restore();
            }
            mayKeepDrawn_[at] = 1;
        } else if (mayKeepDrawn_[at] && !db.intersects(shown)) {
            g->releaseDrawingCache(); // scrolled away: its drawn copy goes
            mayKeepDrawn_[at] = 0;
        }
        if (num_ > 0 && links.setBrainSWrect)
            links.setBrainSWrect(g->storedBounds(), k, num_ - 1);
        if (key)
            announce(g, k, selected);
    }
    if (creating_ && creating_->drawingBounds().intersects(r)) {
        p.save();
        p.setClipRect(creating_->drawingBounds(), Qt::IntersectClip);
        creating_->drawInView(p, this, false);
        p.restore();
    }
    if (!rubberbandRect_.isNull()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rubberbandRect_);
        p.restore();
    }
}

std::vector<bool> VELM4GraphicView::hiddenUnderKnobs(const QPainter& p, const std::vector<GraphicPtr>& list,
                                                     const QRectF& r) const
{
    // Knobs are opaque squares on whole pixels: whatever lies under them
    // when they are drawn is gone. Walking from the front, a graphic whose
    // every pixel the knobs of graphics in front of it cover is not drawn;
    // the picture stays the same to the pixel. With everything selected a
    // crowded drawing is mostly such graphics.
    constexpr std::size_t kWorthIt = 64;
    if (knobsHidden_ || selection_.empty() || list.size() < kWorthIt)
        return {};
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {};
    const QPalette pal = QGuiApplication::palette();
    if (pal.color(QPalette::Shadow).alpha() != 255 || pal.color(QPalette::Highlight).alpha() != 255)
        return {};
    const QRect area = r.toAlignedRect().intersected(rect());
    if (area.isEmpty())
        return {};
    const int words = (area.width() + 63) / 64;
    std::vector<std::uint64_t> covered(std::size_t(words) * std::size_t(area.height()), 0);
    // Calls f(row's words, first word, last word, mask of the first, mask
    // of the last) for each row of rect within the area.
    const auto rows = [&](const QRect& rect, auto&& f) {
        const QRect c = rect.intersected(area);
        if (c.isEmpty())
            return true;
        const int x0 = c.left() - area.left(), x1 = c.right() - area.left();
        const int w0 = x0 / 64, w1 = x1 / 64;
        const std::uint64_t m0 = ~std::uint64_t(0) << (x0 % 64);
        const std::uint64_t m1 = ~std::uint64_t(0) >> (63 - x1 % 64);
        for (int y = c.top(); y <= c.bottom(); ++y)
            if (!f(&covered[std::size_t(y - area.top()) * std::size_t(words)], w0, w1, m0, m1))
                return false;
        return true;
    };
    const auto allCovered = [&](const QRect& rect) {
        return rows(rect, [](const std::uint64_t* row, int w0, int w1, std::uint64_t m0, std::uint64_t m1) {
            if (w0 == w1)
                return (row[w0] & (m0 & m1)) == (m0 & m1);
            if ((row[w0] & m0) != m0 || (row[w1] & m1) != m1)
                return false;
            for (int w = w0 + 1; w < w1; ++w)
                if (row[w] != ~std::uint64_t(0))
                    return false;
            return true;
        });
    };
    const auto cover = [&](const QRect& rect) {
        rows(rect, [](std::uint64_t* row, int w0, int w1, std::uint64_t m0, std::uint64_t m1) {
            if (w0 == w1) {
                row[w0] |= m0 & m1;
                return true;
            }
            row[w0] |= m0;
            row[w1] |= m1;
            for (int w = w0 + 1; w < w1; ++w)
                row[w] = ~std::uint64_t(0);
            return true;
        });
    };
    // The whole pixels a rectangle touches (QRectF::toAlignedRect, inline:
    // asked some twenty times a graphic).
    const auto aligned = [](const QRectF& f) {
        const int l = int(std::floor(f.left())), t = int(std::floor(f.top()));
        return QRect(l, t, int(std::ceil(f.right())) - l, int(std::ceil(f.bottom())) - t);
    };
    std::vector<bool> hidden(list.size(), false);
    auto* self = const_cast<VELM4GraphicView*>(this);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const VELM4Graphic* g = list[i].get();
        // All a graphic draws lies within its drawing bounds' whole pixels;
        // an outline with its knobs, within the pixels the outline's stroke
        // touches (and one more) and its knobs.
        const QRect clip = aligned(g->drawingBounds());
        if (!clip.intersects(area))
            continue;
        const bool selected = drawnAsSelected(g);
        const std::vector<QRectF> knobs = selected ? g->handleRects(self) : std::vector<QRectF>();
        bool covered = false;
        if (g->drawsWithinDrawingBounds()) {
            const double out = (g->drawsStroke() ? std::max(double(g->strokeLineWidth()), 1.0) : 0.0) / 2 + 1;
            covered = allCovered(aligned(g->storedBounds().adjusted(-out, -out, out, out)) & clip) &&
                      std::all_of(knobs.begin(), knobs.end(),
                                  [&](const QRectF& k) { return allCovered(aligned(k) & clip); });
        } else {
            covered = allCovered(clip);
        }
        if (covered && g->keepsWhatItDraws()) {
            hidden[i] = true;
            continue;
        }
        for (const QRectF& k : knobs)
            if (k.x() == std::floor(k.x()) && k.y() == std::floor(k.y()) && k.width() == std::floor(k.width()) &&
                k.height() == std::floor(k.height()))
                cover(aligned(k) & clip);
    }
    return hidden;
}

void VELM4GraphicView::announce(VELM4Graphic*, int k, bool selected)
{
    auto& links = canvasLinks();
    auto say = [&](int n) {
        if (isMovingObject != 0)
            return;
        if (links.showSearchField)
            links.showSearchField(n);
        if (links.setBrainSWCH)
            links.setBrainSWCH(n);
    };
    // The BS mix waterfall highlights the announced switch.
    auto flashOn = [&](int n) { setONFlashBSdisplay(n, num_ - 1); };
    auto flashOff = [&] { setOffFlashBSdisplay(numZ, num_ - 1); };
    if (selected) {
        if (numZ != k) {
            announceState_ = 2;
            if (isMovingObject == 0)
                numZ = k > 7 ? 7 : k;
        } else if (k == 7 && announceLast_ != 7) {
            if (isMovingObject == 0)
                announceLast_ = 7;
            announceState_ = 1;
            if (moveByX == 0) {
                say(announceLast_);
                flashOn(announceLast_);
            }
        }
        return;
    }
    if (announceState_ == 2) {
        if (isMovingObject == 0)
            announceLast_ = numZ;
        if (moveByX != 0) {
            moveByX = 0;
        } else {
            say(announceLast_);
            flashOn(announceLast_);
            flashOff();
            moveByX = 0;
        }
        announceState_ = 0;
    } else if (announceState_ == 1) {
        if (moveByX == 0)
            flashOff();
        moveByX = 0;
        announceState_ = 0;
    }
}

void VELM4GraphicView::drawBrainGraph(QPainter& p)
{
    if (num_ <= 0)
        return;
    // The live spectrum of the source under the drawing, by the shared
    // bar-graph view, into this painter.
    auto& bars = NQ2DBarGraphView::sharedNQ2DBarGraphView();
    bars.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, num_);
    bars.draw2DBarY(&p, QRectF(40, 0, 450, 350), 0, 0.7f, 0.5f, num_);
    if (showFrequencyTimeSW_)
        bars.draw2DBarZ(&p, QRectF(40, 0, 450, 540), 0, 0.7f, 0.5f, num_);
    struct Label {
        const char* text;
        int x, y;
    };
    static const Label bands[] = {{"0..2", 30, 300},   {"2..4", 67, 300},   {"4..8", 100, 300}, {"8..12", 150, 300},
                                  {"12..15", 200, 300}, {"15..20", 250, 300}, {"20..30", 340, 300},
                                  {"Eye", 30, 320},    {"Delta", 67, 320},  {"Theta", 100, 320}, {"Alpha", 150, 320},
                                  {"BetaL", 200, 320}, {"BetaM", 250, 320}, {"BetaH", 340, 320}};
    static const Label coherence[] = {{"100%", 1, 153}, {"50%", 3, 200}, {"0%", 6, 250}};
    static const Label channels[] = {{"20\u00b5V", 1, 45}, {"10\u00b5V", 1, 150}, {"0\u00b5V", 5, 250}};
    static const Label axis[] = {{"0 Hz", 25, 265},   {"10 Hz", 150, 269},  {"20 Hz", 290, 269},
                                 {"30 Hz", 405, 269}, {"40 Hz", 555, 269},  {"50 Hz", 695, 269},
                                 {"60 Hz", 835, 269}, {"70 Hz", 975, 269},  {"80 Hz", 1115, 269},
                                 {"90 Hz", 1255, 269}};
    for (const Label& l : bands)
        drawScale(p, QString::fromUtf8(l.text), QPointF(l.x, l.y), 50.0);
    for (const Label& l : num_ > 4 ? coherence : channels)
        drawScale(p, QString::fromUtf8(l.text), QPointF(l.x, l.y), 50.0);
    for (const Label& l : axis)
        drawScale(p, QString::fromUtf8(l.text), QPointF(l.x, l.y), 50.0);
}

void VELM4GraphicView::drawScale(QPainter& p, const QString& label, QPointF center, double radius)
{
    // One layout per label; each glyph is placed on the circle by its own
    // position (220 taken as radians, as the labels were always drawn).
    const double startingAngle = 220.0;
    QTextLayout layout(label, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const double usedHeight = line.height();
    p.save();
    p.setPen(Qt::black);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const auto indexes = run.glyphIndexes();
        const auto positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const double vx = positions[i].x(), vy = positions[i].y();
            const double distance = radius + usedHeight - vy;
            const double angle = startingAngle + vx / distance;
            const double px = center.x() + distance * std::sin(angle), py = center.y() + distance * std::cos(angle);
            QGlyphRun one = run;
            one.setGlyphIndexes({indexes[i]});
            one.setPositions({positions[i]});
            p.save();
            p.translate(px, py);
            p.rotate(-angle * 180.0 / M_PI);
            p.drawGlyphRun(QPointF(-vx, -vy), one);
            p.restore();
        }
    }
    p.restore();
}

void VELM4GraphicView::nameStep(const QString& key)
{
    if (document_)
        document_->undoManager().setActionName(localizedString(QStringLiteral("UndoStrings"), key));
}

} // namespace studio
