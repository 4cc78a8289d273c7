// The drawer manager of a sound window: a left drawer from the nib and a
// bottom, an upper-right and a lower-right drawer it creates on first use.
// It opens, closes and toggles them, keeps their offsets along the window's
// edges when the window resizes and keeps the two right drawers' widths
// summing to 300.
#pragma once

#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

namespace platform::appkit {
class Drawer;
}

namespace studio {

// Offsets of the drawers for a window frame.
struct RightDrawerOffsets {
    int upperLeading, upperTrailing, lowerLeading, lowerTrailing;
};
RightDrawerOffsets rightDrawerOffsets(double frameHeight);
int bottomDrawerTrailingOffset(double frameWidth); // width - 700
// A right drawer's width: up to a multiple of 10, within 50 .. 250.
int drawerContentWidth(double requested);

class NQDrawerSoundController : public QObject, public platform::appkit::NibObject {
public:
    // windowClass 0..9 names the class ("NQDrawerSoundController", ..A..I).
    explicit NQDrawerSoundController(int windowClass = 0, QObject* parent = nullptr);
    static QString className(int windowClass);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    void openLeftDrawer();
    void closeLeftDrawer();
    void openBottomDrawer();
    void closeBottomDrawer();
    void openUpperRightDrawer();
    void closeUpperRightDrawer();
    void openLowerRightDrawer();
    void closeLowerRightDrawer();
    void toggleLeftDrawer();
    void toggleBottomDrawer();
    void toggleUpperRightDrawer();
    void toggleLowerRightDrawer();

    void setupLeftDrawer();
    void setupBottomDrawer();
    void setupUpperRightDrawer();
    void setupLowerRightDrawer();

    void windowDidResize();
    void setBottomDrawerOffsets();
    void setRightDrawerOffsets();
    QSize drawerWillResizeContents(platform::appkit::Drawer* drawer, QSize size);
    void timerUpdate() {}

    QWidget* myParentWindow = nullptr;
    platform::appkit::Drawer* leftDrawer = nullptr;
    platform::appkit::Drawer* bottomDrawer = nullptr;
    platform::appkit::Drawer* upperRightDrawer = nullptr;
    platform::appkit::Drawer* lowerRightDrawer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether opening the bottom or a right drawer makes it when the nib
    // has none (the sound windows); otherwise those actions do nothing.
    bool makesDrawers_ = true;

private:
    platform::appkit::Drawer* makeDrawer(const char* contentName, QSize size, int edge);
    void toggle(platform::appkit::Drawer* d, void (NQDrawerSoundController::*open)());

    [[maybe_unused]] const int class_;
};

// The sound-window drawer manager whose teardown says so on standard output.
class NQDrawerController : public NQDrawerSoundController {
public:
    explicit NQDrawerController(QObject* parent = nullptr) : NQDrawerSoundController(0, parent) {}
    ~NQDrawerController() override;
};

} // namespace studio
