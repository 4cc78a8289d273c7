#include "platform/appkit/Drawer.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform::appkit {

Drawer::Drawer(QWidget* window, QWidget* content, Edge edge)
    : QObject(window)
    , window_(window)
    , edge_(edge)
{
    // A tool window owned by the main window stays above it and closes with it.
    panel_ = new QWidget(window, Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(4, 4, 4, 4);
    if (content)
        layout->addWidget(content);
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
    open_ = true;
    state_ = Opening;
    if (window_ && window_->isVisible() && panel_) {
        place();
        panel_->show();
    }
    QPointer<Drawer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_ == Opening)
            self->state_ = Open;
    });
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
    if (open_)
        place();
}

void Drawer::place()
{
    if (!window_ || !panel_)
        return;
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    QSize hint = panel_->sizeHint();
    if (content_.isValid())
        hint = content_;
    // Offsets shorten the drawer along its edge; it keeps at least 1 point.
    const int alongV = std::max(1, inner.height() - leading_ - trailing_);
    const int alongH = std::max(1, inner.width() - leading_ - trailing_);
    QRect r;
    switch (edge_) {
    case Left:
        r = QRect(outer.left() - hint.width(), inner.top() + leading_, hint.width(), alongV);
        break;
    case Right:
        r = QRect(outer.right() + 1, inner.top() + leading_, hint.width(), alongV);
        break;
    case Top:
        r = QRect(inner.left() + leading_, outer.top() - hint.height(), alongH, hint.height());
        break;
    case Bottom:
        r = QRect(inner.left() + leading_, outer.bottom() + 1, alongH, hint.height());
        break;
    }
    panel_->setGeometry(r);
}

bool Drawer::eventFilter(QObject* watched, QEvent* event)
{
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
