#include "platform/appkit/Drawer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#ifdef VELM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform::appkit {

namespace {

constexpr int kMargin = 4;
// The outer margin holds the resize handle: wide enough to catch with a mouse.
constexpr int kHandle = 6;

bool isSide(Drawer::Edge e) { return e == Drawer::Left || e == Drawer::Right; }

Drawer::Edge opposite(Drawer::Edge e)
{
    switch (e) {
    case Drawer::Left: return Drawer::Right;
    case Drawer::Right: return Drawer::Left;
    case Drawer::Top: return Drawer::Bottom;
    case Drawer::Bottom: return Drawer::Top;
    }
    return e;
}

// The drawers of a window (children of it; Drawer has no meta-object of its own).
QList<Drawer*> drawersOf(const QWidget* window)
{
    QList<Drawer*> out;
    if (window)
        for (QObject* o : window->children())
            if (auto* d = dynamic_cast<Drawer*>(o))
                out.append(d);
    return out;
}

// Sends what the program has asked of the window system so far. A window
// whose frames keep the event loop busy (GL views at a large size) leaves the
// loop no time to sleep, when the requests would otherwise go out: a panel
// shown then came on the screen only after several of its window's frames.
void showNow()
{
#ifdef VELM_HAVE_XCB
    if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* c = x11->connection())
            xcb_flush(c);
#endif
}

QRect availableOf(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

Drawer::Drawer(QWidget* window, QWidget* content, Edge edge)
    : QObject(window)
    , window_(window)
    , edge_(edge)
    , shown_(edge)
{
    // A tool window owned by the main window stays above it and closes with it.
    panel_ = new QWidget(window, Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // Contents larger than the drawer scroll rather than push the panel past
    // its edge (over a neighbouring drawer or off the screen).
    scroll_ = new QScrollArea(panel_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    if (content) {
        // Controls placed by hand (no layout) give the scroll area no size
        // to keep: it would shrink them out of sight rather than scroll.
        // The size they were laid out in (the content's own, as a nib sized
        // it, or else the controls' rectangle with its margin repeated on
        // the far side), read before the scroll area resizes the content,
        // becomes the least it is shown at.
        if (!content->layout()) {
            QRect laid;
            for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow())
                    laid |= child->geometry();
            QSize least = content->minimumSize();
            if (laid.isValid()) {
                const QSize reach(laid.right() + 1, laid.bottom() + 1);
                least = least.expandedTo(content->testAttribute(Qt::WA_Resized)
                                             ? content->size().expandedTo(reach)
                                             : reach + QSize(std::max(0, laid.left()), std::max(0, laid.top())));
            }
            content->setMinimumSize(least);
        }
        scroll_->setWidget(content);
        // Contents that grow once shown (texts filled in) widen the open drawer.
        content->installEventFilter(this);
    }
    layout->addWidget(scroll_);
    handle_ = new QWidget(panel_);
    handle_->installEventFilter(this);
    connect(this, &QObject::objectNameChanged, handle_, [this](const QString& name) {
        handle_->setObjectName(name + QStringLiteral("Edge"));
        // The panel is a window of its own: named after the drawer on the screen.
        panel_->setWindowTitle(name);
    });
    if (window_)
        window_->installEventFilter(this);
}

Drawer::~Drawer()
{
    if (window_)
        window_->removeEventFilter(this);
}

void Drawer::open()
{
    growToContents();
    open_ = true;
    state_ = Opening;
    if (window_ && window_->isVisible() && panel_) {
        fitWindow();
        place();
        panel_->show();
        showNow();
    }
    QPointer<Drawer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_ == Opening)
            self->state_ = Open;
    });
}

void Drawer::growToContents()
{
    // A drawer opens at least as deep as its contents, as far as its maximum
    // lets it; a person may make it smaller once it is open.
    if (content_.isValid()) {
        const QSize want = naturalContentSize().boundedTo(max_);
        if (isSide(edge_))
            content_.setWidth(std::max(content_.width(), want.width()));
        else
            content_.setHeight(std::max(content_.height(), want.height()));
    }
}

void Drawer::close()
{
    open_ = false;
    state_ = Closing;
    if (panel_)
        panel_->hide();
    QPointer<Drawer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_ == Closing)
            self->state_ = Closed;
    });
}

void Drawer::toggle()
{
    if (state_ == Opening || state_ == Open)
        close();
    else
        open();
}

void Drawer::setLeadingOffset(int v)
{
    leading_ = v;
    if (open_)
        place();
}

void Drawer::setTrailingOffset(int v)
{
    trailing_ = v;
    if (open_)
        place();
}

void Drawer::setContentSize(QSize s)
{
    content_ = QSize(std::clamp(s.width(), min_.width(), std::max(min_.width(), max_.width())),
                     std::clamp(s.height(), min_.height(), std::max(min_.height(), max_.height())));
    if (open_)
        place();
}

void Drawer::setMinContentSize(QSize s)
{
    min_ = s;
    if (content_.isValid())
        setContentSize(content_);
}

void Drawer::setMaxContentSize(QSize s)
{
    max_ = s;
    if (content_.isValid())
        setContentSize(content_);
}

void Drawer::resizeContents(QSize requested)
{
    setContentSize(willResizeContents ? willResizeContents(this, requested) : requested);
}

void Drawer::setEdge(Edge e)
{
    edge_ = e;
    shown_ = e;
    if (open_)
        place();
}

QSize Drawer::naturalContentSize() const
{
    const QWidget* c = scroll_->widget();
    return c ? c->sizeHint().expandedTo(c->minimumSize()).expandedTo(QSize(0, 0)) : QSize(0, 0);
}

QSize Drawer::shownContentSize() const
{
    // Set by the program or by dragging, else the contents' own; kept within
    // the limits across the edge.
    const QSize s = content_.isValid() ? content_ : naturalContentSize();
    return s.boundedTo(max_).expandedTo(min_);
}

QRect Drawer::rectOn(Edge e) const
{
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    // Offsets shorten the drawer along its edge; it keeps at least 1 point.
    const int alongV = std::max(1, inner.height() - leading_ - trailing_);
    const int alongH = std::max(1, inner.width() - leading_ - trailing_);
    // The content size is the contents' own area: the panel's margins, its
    // handle and a scroll bar for contents longer than the drawer come on
    // top, so that the contents keep their whole depth.
    const QSize want = naturalContentSize();
    const int bar = panel_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const int trim = kMargin + kHandle;
    int depth = isSide(e) ? shownContentSize().width() : shownContentSize().height();
    depth += trim;
    if (isSide(e) && want.height() > alongV - 2 * kMargin)
        depth += bar;
    if (!isSide(e) && want.width() > alongH - 2 * kMargin)
        depth += bar;
    switch (e) {
    case Left: return QRect(outer.left() - depth, inner.top() + leading_, depth, alongV);
    case Right: return QRect(outer.right() + 1, inner.top() + leading_, depth, alongV);
    case Top: return QRect(inner.left() + leading_, outer.top() - depth, alongH, depth);
    case Bottom: return QRect(inner.left() + leading_, outer.bottom() + 1, alongH, depth);
    }
    return {};
}

int Drawer::extent() const
{
    const QRect r = rectOn(edge_);
    return isSide(edge_) ? r.width() : r.height();
}

void Drawer::fitWindow()
{
    const QRect avail = availableOf(window_);
    if (avail.isEmpty())
        return;
    const QRect frame = window_->frameGeometry();
    // What must be on the screen, tried in turn on each axis: the window with
    // all its open drawers; else with the one opening now, at its contents'
    // size (the others then lie over the window's edge, place); else the
    // window alone. A drawer counts across its edge and along it: one longer
    // than its window's edge (offsets past its ends) needs room there too.
    QRect all = frame, mine = frame;
    for (Drawer* d : drawersOf(window_))
        if (d == this || d->open_) {
            const QRect r = d->rectOn(d->edge_);
            all |= r;
            if (d == this)
                mine |= r;
        }
    const auto shift = [](int lo, int hi, int availLo, int availHi) -> std::optional<int> {
        if (hi - lo > availHi - availLo)
            return std::nullopt;
        return lo < availLo ? availLo - lo : hi > availHi ? availHi - hi : 0;
    };
    const auto firstFit = [&](auto lo, auto hi, int availLo, int availHi) {
        for (const QRect& r : {all, mine, frame})
            if (const auto d = shift(lo(r), hi(r), availLo, availHi))
                return *d;
        return 0;
    };
    const int dx = firstFit([](const QRect& r) { return r.left(); }, [](const QRect& r) { return r.right(); },
                            avail.left(), avail.right());
    const int dy = firstFit([](const QRect& r) { return r.top(); }, [](const QRect& r) { return r.bottom(); },
                            avail.top(), avail.bottom());
    if (dx != 0 || dy != 0)
        window_->move(window_->pos() + QPoint(dx, dy));
}

void Drawer::place()
{
    if (!window_ || !panel_)
        return;
    const QRect avail = availableOf(window_);
    const auto fits = [&](Edge e, const QRect& r) {
        if (avail.isEmpty())
            return true;
        return isSide(e) ? r.left() >= avail.left() && r.right() <= avail.right()
                         : r.top() >= avail.top() && r.bottom() <= avail.bottom();
    };
    const auto taken = [&](Edge e) {
        for (Drawer* d : drawersOf(window_))
            if (d != this && d->open_ && d->shown_ == e)
                return true;
        return false;
    };
    Edge e = edge_;
    QRect r = rectOn(e);
    if (!fits(e, r)) {
        const Edge o = opposite(e);
        const QRect other = rectOn(o);
        if (fits(o, other) && !taken(o)) {
            e = o;
            r = other;
        } else if (!avail.isEmpty()) {
            // No room beside the window for the whole contents: over its edge,
            // on the screen, rather than narrowed to cut them.
            if (isSide(e))
                r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width() + 1)));
            else
                r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height() + 1)));
        }
    }
    shown_ = e;
    // The handle sits in the margin of the edge away from the window.
    const int l = e == Left ? kHandle : kMargin, t = e == Top ? kHandle : kMargin;
    const int rm = e == Right ? kHandle : kMargin, b = e == Bottom ? kHandle : kMargin;
    panel_->layout()->setContentsMargins(l, t, rm, b);
    panel_->setGeometry(r);
    const QSize p = r.size();
    switch (e) {
    case Left: handle_->setGeometry(0, 0, kHandle, p.height()); break;
    case Right: handle_->setGeometry(p.width() - kHandle, 0, kHandle, p.height()); break;
    case Top: handle_->setGeometry(0, 0, p.width(), kHandle); break;
    case Bottom: handle_->setGeometry(0, p.height() - kHandle, p.width(), kHandle); break;
    }
    handle_->setCursor(isSide(e) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    handle_->raise();
}

void Drawer::dragHandle(QEvent* event)
{
    auto* m = static_cast<QMouseEvent*>(event);
    const QPoint at = m->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
        dragging_ = true;
        pressAt_ = at;
        pressSize_ = shownContentSize();
        return;
    }
    if (!dragging_)
        return;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The last move already sized the drawer.
        dragging_ = false;
        return;
    }
    // The edge follows the mouse: away from the window makes the drawer larger.
    const QPoint d = at - pressAt_;
    QSize want = pressSize_;
    switch (shown_) {
    case Left: want.rwidth() -= d.x(); break;
    case Right: want.rwidth() += d.x(); break;
    case Top: want.rheight() -= d.y(); break;
    case Bottom: want.rheight() += d.y(); break;
    }
    if (want != shownContentSize())
        resizeContents(want);
}

bool Drawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == handle_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            dragHandle(event);
            return true;
        default:
            break;
        }
    }
    if (open_ && event->type() == QEvent::LayoutRequest && watched == scroll_->widget()) {
        growToContents();
        const QSize shown = panel_ ? panel_->size() : QSize();
        const int depth = isSide(shown_) ? shown.width() : shown.height();
        if (window_ && window_->isVisible() && extent() > depth)
            place();
    }
    if (watched == window_ && panel_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (open_)
                place();
            break;
        case QEvent::Show:
            if (open_) {
                place();
                panel_->show();
            }
            break;
        case QEvent::Hide:
            panel_->hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::appkit
