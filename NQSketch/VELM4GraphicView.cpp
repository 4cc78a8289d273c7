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
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <cstdio>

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
    update();
}

void VELM4GraphicView::setGridSpacing(float s)
{
    if (s == gridSpacing_)
        return;
    gridSpacing_ = s;
    update();
}

void VELM4GraphicView::setGridColor(const QColor& c)
{
    if (c == gridColor_)
        return;
    gridColor_ = c;
    update();
}

void VELM4GraphicView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Graphics outside the exposed parts are not drawn, also when those
    // parts lie far apart.
    const QRegion exposed = e->region();
    exposed_ = &exposed;
    drawRect(p, QRectF(e->rect()));
    exposed_ = nullptr;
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
        update(underlayArea().toAlignedRect());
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

    const auto list = graphics(); // a copy: drawing may call out
    const int n = int(list.size());
    announceState_ = 0;
    announceLast_ = 0;
    const bool key = isActiveWindow();
    auto& links = canvasLinks();
    const QRectF shown(visibleRegion().boundingRect());
    for (int k = 0; k < n; ++k) {
        VELM4Graphic* g = list[std::size_t(n - 1 - k)].get();
        const bool selected = drawnAsSelected(g);
        const QRectF db = g->drawingBounds();
        if (db.intersects(r) && (!exposed_ || exposed_->intersects(db.toAlignedRect().adjusted(-1, -1, 1, 1)))) {
            p.save();
            p.setClipRect(db, Qt::IntersectClip);
            g->drawInView(p, this, selected);
            p.restore();
        } else if (!db.intersects(shown)) {
            g->releaseDrawingCache(); // scrolled away: its drawn copy goes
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
