// The round overlay: a frameless, see-through window above ordinary windows
// that shows a picture with the live left/right raw wave over it. It is
// dragged by its picture and closed by the picture's close spot. The X11
// stand-in has no window shadow that follows the picture.
#pragma once

#include "platform/appkit/Nib.h"

#include <QPoint>
#include <QWidget>

#include <vector>

namespace studio {

class NQRoundCustomWindow : public QWidget, public platform::appkit::NibObject {
public:
    explicit NQRoundCustomWindow(QWidget* parent = nullptr);
    ~NQRoundCustomWindow() override;

    // A window of its own that is never shown; its closeWindow closes every
    // open overlay.
    static NQRoundCustomWindow& sharedNQRoundCustomWindow();
    // The overlays open now (main thread).
    static std::vector<NQRoundCustomWindow*> openOverlays();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void closeWindowX(QObject* sender);
    void closeWindow();

    // Where the last mouse-down fell, origin at the lower-left corner.
    QPoint initialLocation() const { return initialLocation_; }
    // The mouse-down and drag of the window, in window (y down) and global
    // coordinates.
    void mouseDownAt(QPoint windowPos);
    void mouseDraggedTo(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QPoint initialLocation_;
    bool shared_ = false;
};

} // namespace studio
