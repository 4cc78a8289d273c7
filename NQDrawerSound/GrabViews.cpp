/*
 * Folds a group box between two sizes and switches tab pages behind an animated overlay. A fold
 * swaps the current size with the remembered one, then either sets the geometry at once or
 * animates the box and what lies below it. A tab switch takes pictures of the old and the new
 * page, changes the real page at once and covers it with the overlay. Each animation step stores
 * its progress first and then repaints the overlay, which has transitionFrame compose the two
 * pictures for that moment. When the animation ends, finish removes the overlay and lets the next
 * switch begin.
 */
#include "NQDrawerSound/GrabViews.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace studio {

// ---------------------------------------------------------------------------
// Folding box.

CollapsibleBox::CollapsibleBox(QWidget* parent)
    : QGroupBox(parent)
{
}

QRect CollapsibleBox::frameForNewSizePinnedToTopLeft(QSize size) const
{
    // Qt's y runs downwards: keeping x and y keeps the top edge.
    return QRect(geometry().topLeft(), size);
}

void CollapsibleBox::setExpanded(bool expanded, bool animate)
{
    // Without this return a repeated call would swap the two sizes again and give the box the size
    // of the opposite state.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    // Current and remembered size change places. A 300x200 box folded for the first time has no
    // other size yet, so it goes to 300x38 and remembers 300x200 for unfolding.
    QSize next = other_.isValid() ? other_ : QSize(width(), 38);
    other_ = size();
    setFrameSize(next, animate);
}

// The delegate is asked for animated changes only. If it answers false, the box leaves its
// geometry alone, as the delegate has taken over the move.
void CollapsibleBox::setFrameSize(QSize size, bool animate)
{
    const QRect target = frameForNewSizePinnedToTopLeft(size);
    if (animate) {
        if (delegate_ && !delegate_->collapsibleBoxShouldAnimateToFrame(this, target, expanded_))
            return;
        animateViewAndSiblings(this, target);
        return;
    }
    setGeometry(target);
    update();
}

void CollapsibleBox::animateViewAndSiblings(QWidget* view, const QRect& target)
{
    if (!view)
        return;
    // Both values are read before an animation starts, since they describe the old position that
    // the siblings are compared with.
    const int dy = target.height() - view->height();
    const int y = view->y();
    // In a layout the layout moves the siblings: animate the height it keeps.
    if (QWidget* parent = view->parentWidget(); parent && parent->layout()) {
        auto* a = new QVariantAnimation(view);
        a->setDuration(kAnimationMs);
        a->setStartValue(view->height());
        a->setEndValue(target.height());
        // A fixed height is what a layout respects; a geometry set directly would be overwritten
        // at its next pass. The height stays fixed at the target afterwards.
        QObject::connect(a, &QVariantAnimation::valueChanged, view, [view](const QVariant& v) { view->setFixedHeight(v.toInt()); });
        a->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    const auto move = [](QWidget* w, const QRect& to) {
        // With no start value the animation begins at the geometry the widget has when it starts.
        // It belongs to the widget, so it goes away with it.
        auto* a = new QPropertyAnimation(w, "geometry", w);
        a->setDuration(kAnimationMs);
        a->setEndValue(to);
        a->start(QAbstractAnimation::DeleteWhenStopped);
    };
    move(view, target);
    // Folding from 200 to 38 gives dy = -162, so a sibling at y = 250 moves up to 88. Siblings
    // that start at the same y as the view, beside it, stay where they are.
    if (QWidget* parent = view->parentWidget())
        for (QObject* o : parent->children())
            if (auto* sibling = qobject_cast<QWidget*>(o); sibling && sibling != view && sibling->y() > y)
                move(sibling, sibling->geometry().translated(0, dy));
}

// The top 20 pixels count as the title. The press goes on to the group box in either case.
void CollapsibleBox::mousePressEvent(QMouseEvent* e)
{
    // A click on the title folds or unfolds the box.
    if (e->position().y() < 20)
        setExpanded(!expanded_);
    QGroupBox::mousePressEvent(e);
}

// ---------------------------------------------------------------------------
// Tab transitions.

void ClearBitmapImageRep(QImage& image) { image.fill(Qt::transparent); }

TabViewAnimation::TabViewAnimation(AnimatingTabView* view, int durationMs)
    : QVariantAnimation(view)
    , view_(view)
{
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(durationMs);
    setEasingCurve(QEasingCurve::InOutQuad);
}

// Called for each step through updateCurrentValue, before valueChanged is emitted, so the overlay
// repaints with the new progress.
void TabViewAnimation::setCurrentProgress(float p)
{
    progress_ = p;
    if (view_)
        view_->update();
}

void TabViewAnimation::updateCurrentValue(const QVariant& value) { setCurrentProgress(value.toFloat()); }

namespace {

// Draws the running transition over the tab view's pages.
class TransitionOverlay : public QWidget {
public:
    TransitionOverlay(AnimatingTabView* view, QWidget* parent)
        : QWidget(parent)
        , view_(view)
    {
        // Lets clicks through to the tab view while the overlay lies over it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QImage from, to;
    int style = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // animation() turns null once the finished animation has deleted itself; a late paint then
        // draws the last frame.
        const float t = view_->animation() ? view_->animation()->currentProgress() : 1.0f;
        QPainter(this).drawImage(0, 0, AnimatingTabView::transitionFrame(style, from, to, t));
    }

private:
    AnimatingTabView* view_;
};

QImage crossfade(const QImage& a, const QImage& b, double t)
{
    // For opaque pages t = 0.25 mixes three parts of a with one part of b.
    QImage out = a.copy();
    QPainter p(&out);
    p.setOpacity(t);
    p.drawImage(0, 0, b);
    return out;
}

} // namespace

const QImage& AnimatingTabView::inputShadingImage()
{
    // "restrictedshine": a soft white highlight on transparent.
    static const QImage img = [] {
        QImage i(64, 64, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        QPainter p(&i);
        QRadialGradient g(QPointF(32, 20), 40);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(i.rect(), g);
        return i;
    }();
    return img;
}

const QImage& AnimatingTabView::inputMaskImage()
{
    // "transitionmask": grey noise the disintegration follows.
    static const QImage img = [] {
        QImage i(64, 64, QImage::Format_Grayscale8);
        // A fixed seed gives the same noise in every run, so the pixels vanish in the same pattern
        // each time.
        QRandomGenerator rng(4711);
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                i.scanLine(y)[x] = static_cast<uchar>(rng.bounded(256));
        return i;
    }();
    return img;
}

// Both pages are first drawn onto transparent canvases of the larger width and height, so pages of
// different sizes can be combined pixel by pixel. A negative style ends in the default case, the
// ripple.
QImage AnimatingTabView::transitionFrame(int style, const QImage& from, const QImage& to, double t)
{
    if (style > 7)
        style = 6; // above 7 as the ripple
    t = std::clamp(t, 0.0, 1.0);
    const int w = std::max(from.width(), to.width()), h = std::max(from.height(), to.height());
    QImage a(w, h, QImage::Format_ARGB32_Premultiplied), b(w, h, QImage::Format_ARGB32_Premultiplied);
    ClearBitmapImageRep(a);
    ClearBitmapImageRep(b);
    QPainter(&a).drawImage(0, 0, from);
    QPainter(&b).drawImage(0, 0, to);
    QImage out = a.copy();
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(w / 2.0, h / 2.0);
    // Half the diagonal: a circle of this radius around the centre reaches the corners. A 300x400
    // page gives 250.
    const double reach = std::hypot(w, h) / 2.0;
    switch (style) {
    case 0: { // copy machine: a light bar sweeps and leaves the new page behind
        // With w = 400 and t = 0.25, x is 100: columns 0 to 99 show the new page and the bar
        // covers 94 to 105.
        const int x = static_cast<int>(t * w);
        p.drawImage(QRect(0, 0, x, h), b, QRect(0, 0, x, h));
        p.fillRect(QRect(x - 6, 0, 12, h), QColor(180, 220, 255, 160));
        break;
    }
    case 1: { // disintegrate: pixels go where the mask is below the time
        const QImage mask = inputMaskImage().scaled(w, h);
        // Mask values run from 0 to 255, so threshold 0 at t = 0 replaces nothing and 256 at t = 1
        // replaces every pixel.
        const int threshold = static_cast<int>(t * 256);
        for (int y = 0; y < h; ++y) {
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            const auto* n = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            const uchar* m = mask.constScanLine(y);
            for (int x = 0; x < w; ++x)
                if (m[x] < threshold)
                    o[x] = n[x];
        }
        break;
    }
    case 2: // dissolve
        p.end();
        return crossfade(a, b, t);
    case 3: { // flash: to white and back into the new page
        p.end();
        QImage f = crossfade(a, b, t);
        QPainter q(&f);
        // The sine is 0 at both ends and 1 at t = 0.5, where opaque white hides the change of
        // pages.
        q.fillRect(f.rect(), QColor(255, 255, 255, static_cast<int>(255 * std::sin(t * M_PI))));
        return f;
    }
    case 4: { // mod: rings of the new page widen until they meet
        QPainterPath rings;
        rings.setFillRule(Qt::OddEvenFill);
        // Each pair of circles bounds a ring 24 * t wide under the odd-even rule. At t = 0.5 the
        // first ring runs from radius 12 to 24; at t = 1 each inner circle meets the next smaller
        // outer one. The limit of reach + 24 makes the last ring cover the corners.
        for (double r = 24; r < reach + 24; r += 24) {
            rings.addEllipse(centre, r, r);
            const double inner = r - 24 * t;
            rings.addEllipse(centre, inner, inner);
        }
        p.setClipPath(rings);
        p.drawImage(0, 0, b);
        break;
    }
    case 5: { // page curl: the old page turns away from the corner, shaded
        // The triangle's two legs grow to w + h, at which its long side passes through the top
        // left corner and the whole page is revealed. The shine sits in the middle of that side.
        const double d = t * (w + h);
        QPainterPath revealed;
        revealed.addPolygon(QPolygonF({QPointF(w, h), QPointF(w - d, h), QPointF(w, h - d)}));
        revealed.closeSubpath();
        p.setClipPath(revealed);
        p.drawImage(0, 0, b);
        p.setClipping(false);
        if (t > 0 && t < 1)
            p.drawImage(QRectF(w - d / 2 - 32, h - d / 2 - 32, 64, 64), inputShadingImage());
        break;
    }
    case 7: { // swipe: a soft edge wipes across
        // The 40 pixel edge starts wholly left of the page and ends wholly right of it. With w =
        // 400 and t = 0.5, x is 180: the new page is solid up to column 179 and fades out over 180
        // to 219.
        const int x = static_cast<int>(t * (w + 40)) - 40;
        p.drawImage(QRect(0, 0, std::max(0, x), h), b, QRect(0, 0, std::max(0, x), h));
        for (int i = 0; i < 40 && x + i < w; ++i) {
            if (x + i < 0)
                continue;
            p.setOpacity(1.0 - i / 40.0);
            p.drawImage(QRect(x + i, 0, 1, h), b, QRect(x + i, 0, 1, h));
        }
        break;
    }
    default: { // 6, ripple: a widening circle with a shine on its rim
        const double r = t * reach;
        QPainterPath circle;
        circle.addEllipse(centre, r, r);
        p.setClipPath(circle);
        p.drawImage(0, 0, b);
        p.setClipping(false);
        // The shine is left out at both ends so that neither resting page carries it. The factor
        // 0.7, about the cosine of 45 degrees, puts it on the upper right of the rim.
        if (t > 0 && t < 1)
            p.drawImage(QRectF(centre.x() + r * 0.7 - 32, centre.y() - r * 0.7 - 32, 64, 64), inputShadingImage());
        break;
    }
    }
    return out;
}

AnimatingTabView::AnimatingTabView(QWidget* parent)
    : QTabWidget(parent)
{
    tabBar()->installEventFilter(this);
    // The tab bar emits this before it changes its own index, so the old page is still current
    // when its picture is taken. A click beside the tabs gives -1.
    connect(tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != currentIndex())
            selectTabViewItem(index);
    });
}

AnimatingTabView::~AnimatingTabView() = default;

// The filter sees the press before the tab bar does, so the flag is set by the time tabBarClicked
// starts the switch.
bool AnimatingTabView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier))
        slowMotion_ = true;
    return QTabWidget::eventFilter(watched, event);
}

void AnimatingTabView::selectTabViewItem(int index)
{
    if (index < 0 || index >= count() || switching_)
        return;
    QWidget* a = currentWidget();
    QWidget* b = widget(index);
    // With nothing to show or no second page, the index changes without a transition.
    if (!a || !b || a == b || !isVisible()) {
        setCurrentIndex(index);
        return;
    }
    switching_ = true;
    imageRect_ = a->geometry().united(b->geometry());
    first_ = QImage(imageRect_.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the page paints nothing.
    ClearBitmapImageRep(first_);
    a->render(&first_);
    // From here currentIndex() is already the new page, although the overlay still shows the
    // transition.
    setCurrentIndex(index);
    // Gives the new page the size of the joint rectangle, so both pictures match.
    b->resize(imageRect_.size());
    second_ = QImage(imageRect_.size(), QImage::Format_ARGB32_Premultiplied);
    ClearBitmapImageRep(second_);
    b->render(&second_);
    auto* overlay = new TransitionOverlay(this, this);
    overlay->from = first_;
    overlay->to = second_;
    overlay->style = style_;
    // Page geometry is relative to the pages' parent, while the overlay is a child of the tab view
    // itself.
    overlay->setGeometry(imageRect_.translated(b->parentWidget() ? b->parentWidget()->mapTo(this, QPoint(0, 0)) : QPoint()));
    overlay->show();
    overlay_ = overlay;
    animation_ = new TabViewAnimation(this, slowMotion_ ? 3000 : 500);
    connect(animation_, &QVariantAnimation::valueChanged, overlay, [overlay] { overlay->update(); });
    connect(animation_, &QAbstractAnimation::finished, this, [this] { finish(); });
    // The slow setting holds for one animated switch.
    slowMotion_ = false;
    animation_->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnimatingTabView::finish()
{
    if (overlay_) {
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
    switching_ = false;
    update();
}

} // namespace studio
