/*
 * Shows one owned MediaPlayer and turns mouse presses on its bar into player calls. The player
 * holds the time, rate and selection; the view reads them and the frame afresh at each paint, so
 * its actions change the player and then ask for a repaint. barRect and trackRect give the layout
 * to both painting and hit testing, and timeAtX reverses the time-to-pixel mapping of paintEvent.
 */
#include "platform/media/MovieView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace platform::media {

MovieView::MovieView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(120, kBarHeight + 20);
    ticker_ = new QTimer(this);
    ticker_->setInterval(100);
    // Keeps the time mark moving when no new frame arrives, as with a sound; a hidden bar gives an
    // empty rectangle, so nothing is repainted.
    connect(ticker_, &QTimer::timeout, this, [this] { update(barRect()); });
    ticker_->start();
}

MovieView::~MovieView() = default;

void MovieView::setMovie(std::unique_ptr<MediaPlayer> movie)
{
    movie_ = std::move(movie);
    if (movie_) {
        // Both settings are kept in the view, so they can be set before a movie exists and carry
        // over to the next one.
        movie_->setLooping(loop_);
        movie_->setPlaysSelectionOnly(selectionOnly_);
        movie_->frameChanged = [this](const QImage&) { update(); };
        // A stream that fails while playing says so in the picture.
        movie_->errorOccurred = [this](const std::string& text) { setCaption(QString::fromStdString(text)); };
    }
    update();
}

void MovieView::start()
{
    if (movie_)
        movie_->start();
    update();
}

void MovieView::stop()
{
    if (movie_)
        movie_->stop();
    update();
}

void MovieView::setRate(float rate)
{
    // The rate lives only in the player: without one the call is lost and rate() reports 1.
    if (movie_)
        movie_->setRate(rate);
}

void MovieView::setLoopMode(bool loop)
{
    loop_ = loop;
    if (movie_)
        movie_->setLooping(loop);
}

void MovieView::setPlaysSelectionOnly(bool only)
{
    selectionOnly_ = only;
    if (movie_)
        movie_->setPlaysSelectionOnly(only);
}

void MovieView::gotoBeginning()
{
    if (movie_)
        movie_->goToBeginning();
    update();
}

void MovieView::gotoEnd()
{
    if (movie_)
        movie_->goToEnd();
    update();
}

void MovieView::stepForward()
{
    if (movie_)
        movie_->stepForward();
    update();
}

void MovieView::stepBackward()
{
    if (movie_)
        movie_->stepBackward();
    update();
}

void MovieView::setControllerVisible(bool visible)
{
    controllerVisible_ = visible;
    update();
}

QSize MovieView::sizeHint() const
{
    QSize s = movie_ ? movie_->naturalSize() : QSize();
    // No movie or no picture gives 320x60, not magnified. A 320x240 movie at factor 2 with the bar
    // gives 640x498.
    if (s.isEmpty())
        s = QSize(320, 60);
    else
        s *= magnification_;
    return s + QSize(0, controllerVisible_ ? kBarHeight : 0);
}

QRect MovieView::barRect() const
{
    return controllerVisible_ ? QRect(0, height() - kBarHeight, width(), kBarHeight) : QRect();
}

QRect MovieView::trackRect() const
{
    const QRect bar = barRect();
    // The left inset leaves room for the square play button: a view 120 wide has a track 92 wide
    // starting at 22.
    return bar.isEmpty() ? QRect() : bar.adjusted(kBarHeight + 4, 5, -6, -5);
}

long MovieView::timeAtX(int x) const
{
    const QRect t = trackRect();
    if (!movie_ || t.width() <= 0)
        return 0;
    // Clamping lets a drag run past either end. With duration 3000 and that 92-pixel track, x = 68
    // gives 46/92, so 1500.
    const double f = std::clamp(double(x - t.left()) / t.width(), 0.0, 1.0);
    return static_cast<long>(f * movie_->duration());
}

void MovieView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect picture(0, 0, width(), height() - (controllerVisible_ ? kBarHeight : 0));
    p.fillRect(picture, Qt::black);
    const QImage frame = currentFrame();
    if (!frame.isNull()) {
        // An unfitted frame may be larger than the picture area; the bar, painted later, covers
        // what spills onto it.
        QSize s = fit_ ? frame.size().scaled(picture.size(), Qt::KeepAspectRatio) : frame.size() * magnification_;
        QRect r(QPoint(0, 0), s);
        r.moveCenter(picture.center());
        p.drawImage(r, frame);
    } else if (!caption_.isEmpty()) {
        p.setPen(QColor(180, 220, 255));
        p.drawText(picture.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, caption_);
    }
    if (!controllerVisible_)
        return;
    const QRect bar = barRect();
    p.fillRect(bar, QColor(214, 214, 214));
    // Play button: a triangle when it stands, two bars when it plays.
    const QRect button(bar.left() + 3, bar.top() + 3, kBarHeight - 6, kBarHeight - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    if (isMoving()) {
        p.drawRect(button.left(), button.top(), button.width() / 3, button.height());
        p.drawRect(button.right() - button.width() / 3, button.top(), button.width() / 3, button.height());
    } else {
        const QPoint tri[3] = {button.topLeft(), button.bottomLeft(), QPoint(button.right(), button.center().y())};
        p.drawPolygon(tri, 3);
    }
    const QRect track = trackRect();
    p.setBrush(QColor(250, 250, 250));
    p.setPen(QColor(120, 120, 120));
    p.drawRect(track);
    // Also keeps the divisions by the duration below from dividing by zero.
    if (!movie_ || movie_->duration() <= 0)
        return;
    const double dur = movie_->duration();
    if (movie_->selectionDuration() > 0) {
        const int x0 = track.left() + int(track.width() * movie_->selectionStart() / dur);
        const int x1 = track.left() + int(track.width() * (movie_->selectionStart() + movie_->selectionDuration()) / dur);
        p.fillRect(QRect(QPoint(x0, track.top() + 1), QPoint(x1, track.bottom())), QColor(120, 160, 230));
    }
    const int x = track.left() + int(track.width() * std::min(1.0, movie_->currentTime() / dur));
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    p.drawRect(QRect(x - 2, bar.top() + 2, 4, kBarHeight - 4));
}

void MovieView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (!movie_ || !barRect().contains(pos))
        return QWidget::mousePressEvent(e);
    if (pos.x() < trackRect().left()) {
        // Tests isMoving, not isPlaying, so a movie held by a zero or negative rate gets start(),
        // matching the triangle shown.
        isMoving() ? stop() : start();
        return;
    }
    const long t = timeAtX(pos.x());
    if (e->modifiers() & Qt::ShiftModifier) {
        // The anchor stays fixed for the whole drag, while -1 means no drag is under way. The
        // zero-length selection paints no highlight until the mouse moves.
        dragAnchor_ = t;
        movie_->setSelection(t, 0);
    } else {
        movie_->setCurrentTime(t);
    }
    update();
}

void MovieView::mouseMoveEvent(QMouseEvent* e)
{
    if (!movie_ || dragAnchor_ < 0)
        return QWidget::mouseMoveEvent(e);
    const long t = timeAtX(e->position().toPoint().x());
    // Works in both directions: anchor 1500 dragged back to 750 selects from 750 for 750.
    movie_->setSelection(std::min(t, dragAnchor_), std::abs(t - dragAnchor_));
    update();
}

void MovieView::mouseReleaseEvent(QMouseEvent* e)
{
    dragAnchor_ = -1;
    QWidget::mouseReleaseEvent(e);
}

} // namespace platform::media
