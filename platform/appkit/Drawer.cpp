#include "platform/appkit/Drawer.h"

#include <QEvent>
#include <QVBoxLayout>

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
    if (window_ && window_->isVisible() && panel_) {
        place();
        panel_->show();
    }
}

void Drawer::close()
{
    open_ = false;
    if (panel_)
        panel_->hide();
}

void Drawer::toggle()
{
    if (open_)
        close();
    else
        open();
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
    const QSize hint = panel_->sizeHint();
    QRect r;
    switch (edge_) {
    case Left:
        r = QRect(outer.left() - hint.width(), inner.top(), hint.width(), inner.height());
        break;
    case Right:
        r = QRect(outer.right() + 1, inner.top(), hint.width(), inner.height());
        break;
    case Top:
        r = QRect(inner.left(), outer.top() - hint.height(), inner.width(), hint.height());
        break;
    case Bottom:
        r = QRect(inner.left(), outer.bottom() + 1, inner.width(), hint.height());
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
