// The cubic tunnel window's four drawers: left (modes), bottom (shapes),
// upper right (speeds, colours, images) and lower right (brain switch). The
// two right drawers share the right edge: one takes the upper half, the
// other the lower, and their widths add up to 300.
#pragma once

#include "platform/appkit/Drawer.h"
#include "platform/appkit/Nib.h"

#include <QObject>

namespace studio {

class NQnewaveController : public QObject, public platform::appkit::NibObject {
public:
    explicit NQnewaveController(QObject* parent = nullptr);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    // Offsets of the bottom and right drawers for the window's size.
    void windowDidResize();
    // A right drawer's proposed size: width rounded up to a multiple of 10
    // within 50..250, the other right drawer gets 300 minus it.
    QSize drawerWillResizeContents(platform::appkit::Drawer* drawer, QSize size);

    platform::appkit::Drawer* leftDrawer = nullptr;
    platform::appkit::Drawer* bottomDrawer = nullptr;
    platform::appkit::Drawer* upperRightDrawer = nullptr;
    platform::appkit::Drawer* lowerRightDrawer = nullptr;
    QWidget* myParentWindow = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void toggle(platform::appkit::Drawer* d, platform::appkit::Drawer::Edge edge);
};

} // namespace studio
