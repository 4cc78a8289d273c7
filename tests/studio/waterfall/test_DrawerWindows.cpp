// Every window with drawers, at its least size and at sizes around it: each
// drawer button lies whole inside its window, and a click on it opens its
// drawer on the screen within a frame or two of the window's picture, at the
// width of the drawer's contents, whole on the screen wherever the window stands.
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Drawer.h"
#include "platform/appkit/Nib.h"
#include "studio/graphs/NQnewaveAppController.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include "tests/support/DrawerWindowChecks.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using velmtest::DrawerWindow;

const std::vector<DrawerWindow>& drawerWindows()
{
    static const std::vector<DrawerWindow> windows = {
        {"BS mix waterfall", [] { return NQ3DSpectrumAppController::openWindow(nullptr); },
         {{"toggleBottom", "bottomDrawer"},
          {"toggleUpperRight", "upperRightDrawer"},
          {"toggleLowerRight", "lowerRightDrawer"},
          {"toggleLeft", "leftDrawer"}}},
        {"3D waterfall", [] { return NQ2DSpectrumAppController::openWindow(nullptr); },
         {{"toggleBottom", "bottomDrawer"},
          {"toggleUpperRight", "upperRightDrawer"},
          {"toggleLowerRight", "lowerRightDrawer"},
          {"toggleLeft", "leftDrawer"}}},
        {"cubic tunnel",
         [] {
             registerCubicTunnelNibClasses();
             return platform::appkit::loadNibNamed(QStringLiteral("NQnewave"), nullptr);
         },
         {{"leftDrawerButton", "leftDrawer"},
          {"bottomDrawerButton", "bottomDrawer"},
          {"upperRightDrawerButton", "upperRightDrawer"},
          {"lowerRightDrawerButton", "lowerRightDrawer"}}},
        {"phone link",
         [] {
             NQSoundControllerX::registerNibClass();
             QWidget* w = platform::appkit::loadNibNamed(QStringLiteral("NQDrawerSoundX"), nullptr);
             if (w && !w->isVisible())
                 w->show();
             return w;
         },
         {{"toggleLeftDrawerButton", "leftDrawer"}}},
    };
    return windows;
}

class DrawerWindows : public ::testing::Test {
protected:
    void SetUp() override { setPauseX = 1; }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QApplication::processEvents();
        setPauseX = 0;
    }
};

TEST_F(DrawerWindows, EveryDrawerButtonStaysInsideItsWindowAtItsLeastSize)
{
    for (const DrawerWindow& dw : drawerWindows())
        velmtest::expectDrawerButtonsInsideAtLeastSize(dw);
}

// A drawer comes out within a frame or two of its click, at its contents'
// width, on the screen; a large window at the screen's edge included.
TEST_F(DrawerWindows, ADrawerOpensWithinAFrameOrTwoOfItsClickAtItsContentsWidth)
{
    for (const DrawerWindow& dw : drawerWindows())
        velmtest::expectDrawersOpenWithinAFrameOrTwo(dw, [](bool running) { setPauseX = running ? 0 : 1; });
}

TEST_F(DrawerWindows, EveryDrawerIsWholeOnTheScreenAtEachScreenEdgeAndCorner)
{
    for (const DrawerWindow& dw : drawerWindows())
        velmtest::expectDrawersWholeOnTheScreenAtEveryEdge(dw);
}

} // namespace
} // namespace studio
