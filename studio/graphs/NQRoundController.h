// The round overlay's controller: a 1/30 s timer that redraws the window
// (the wave keeps moving while the window or the slider is dragged), the
// transparency slider, and the end of both when the window closes.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

class QTimer;

namespace studio {

class NQRoundController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    explicit NQRoundController(QObject* parent = nullptr);
    ~NQRoundController() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    void timerUpdate();
    void changeTransparency(QObject* sender);
    void closeTheWindow(QWidget* window) override;
    void windowWillClose(QWidget* window) override;
    bool timerRunning() const;
    QWidget* window() const { return itsWindow; }

private:
    QWidget* itsWindow = nullptr;
    QTimer* timer = nullptr;
};

// Makes the overlay's classes known to the nib loader.
void registerRoundOverlayNibClasses();

} // namespace studio
