// A view that plays a MediaPlayer: it paints the player's last frame (a
// sound shows its name over black) above a controller bar with the play
// button and the time line. A click on the time line moves the movie there;
// a shift-drag marks the selection that "selection only" playback keeps to.
#pragma once

#include "platform/media/MediaPlayer.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace platform::media {

class MovieView : public QWidget {
public:
    static constexpr int kBarHeight = 18;

    explicit MovieView(QWidget* parent = nullptr);
    ~MovieView() override;

    // Takes the player, replacing (and closing) the previous one.
    void setMovie(std::unique_ptr<MediaPlayer> movie);
    MediaPlayer* movie() const { return movie_.get(); }

    void start();
    void stop();
    bool isPlaying() const { return movie_ && movie_->isPlaying(); }
    // Playing and not held by a negative rate: what the play buttons show.
    bool isMoving() const { return isPlaying() && movie_->rate() > 0.0f; }
    void setRate(float rate);
    float rate() const { return movie_ ? movie_->rate() : 1.0f; }
    void setLoopMode(bool loop);
    bool loops() const { return loop_; }
    void setPlaysSelectionOnly(bool only);
    bool playsSelectionOnly() const { return selectionOnly_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isEditable() const { return editable_; }
    void gotoBeginning();
    void gotoEnd();
    void stepForward();
    void stepBackward();

    void setControllerVisible(bool visible);
    bool isControllerVisible() const { return controllerVisible_; }
    // The picture is drawn at natural size x factor, or fitted to the view.
    void setMagnification(double factor) { magnification_ = factor; update(); }
    double magnification() const { return magnification_; }
    void setFitsWindow(bool fit) { fit_ = fit; update(); }
    // Text painted over a movie without video (a sound's name).
    void setCaption(const QString& caption) { caption_ = caption; update(); }

    QImage currentFrame() const { return movie_ ? movie_->currentFrame() : QImage(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRect barRect() const;
    QRect trackRect() const;
    long timeAtX(int x) const;

    std::unique_ptr<MediaPlayer> movie_;
    QTimer* ticker_ = nullptr;
    bool loop_ = false;
    bool selectionOnly_ = false;
    bool editable_ = false;
    bool controllerVisible_ = true;
    bool fit_ = true;
    double magnification_ = 1.0;
    QString caption_;
    long dragAnchor_ = -1;
};

} // namespace platform::media
