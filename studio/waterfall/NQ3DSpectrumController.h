// The drawer manager of the BS mix and 3D waterfall windows: opens, closes
// and sizes their four drawers (left, bottom, and two sharing the right edge,
// one above the other).
// Edge numbers: 0 left, 1 bottom, 2 right, 3 top.
#pragma once

#include "platform/appkit/Drawer.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QSize>

namespace studio {

// The width rule of the right drawers: a requested width rounded up to tens,
// kept within 50..250.
int drawerContentWidth(float requested);

class NQ3DSpectrumController : public QObject, public platform::appkit::NibObject {
public:
    explicit NQ3DSpectrumController(QObject* parent = nullptr) : QObject(parent) {}

    static platform::appkit::Drawer::Edge edgeOf(int edge);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    void openLeftDrawer() { open(leftDrawer, -1); }
    void closeLeftDrawer() { close(leftDrawer); }
    void toggleLeftDrawer() { toggle(leftDrawer, -1); }
    void toggleLeftXDrawer() { toggle(leftDrawer, 0); }
    void openBottomDrawer() { open(bottomDrawer, 1); }
    void closeBottomDrawer() { close(bottomDrawer); }
    void toggleBottomDrawer() { toggle(bottomDrawer, 1); }
    void openUpperRightDrawer() { open(upperRightDrawer, 2); }
    void closeUpperRightDrawer() { close(upperRightDrawer); }
    void toggleUpperRightDrawer() { toggle(upperRightDrawer, 2); }
    void openLowerRightDrawer() { open(lowerRightDrawer, 2); }
    void closeLowerRightDrawer() { close(lowerRightDrawer); }
    void toggleLowerRightDrawer() { toggle(lowerRightDrawer, 2); }

    void setupLeftDrawer();
    void setupBottomDrawer();
    void setupUpperRightDrawer();
    void setupLowerRightDrawer();

    // The window delegate's resize, passed on by the window controller.
    void windowDidResize();
    void setBottomDrawerOffsets();
    void setRightDrawerOffsets();
    // drawerWillResizeContents:toSize:
    QSize drawerWillResizeContents(platform::appkit::Drawer* drawer, QSize requested);

    QWidget* myParentWindow = nullptr;
    platform::appkit::Drawer* leftDrawer = nullptr;
    platform::appkit::Drawer* bottomDrawer = nullptr;
    platform::appkit::Drawer* upperRightDrawer = nullptr;
    platform::appkit::Drawer* lowerRightDrawer = nullptr;

private:
    static void open(platform::appkit::Drawer* d, int edge);
    static void close(platform::appkit::Drawer* d);
    static void toggle(platform::appkit::Drawer* d, int edge);
    platform::appkit::Drawer* makeDrawer(QSize size, int edge);
};

// The 3D waterfall window's drawer manager: the same drawers and rules.
class NQ2DSpectrumController : public NQ3DSpectrumController {
public:
    using NQ3DSpectrumController::NQ3DSpectrumController;
};

} // namespace studio
