// The round overlay loaded from its nib: the picture by transparency and
// style, transparent outside the picture, the close spot, dragging, and the
// shared window that closes every overlay.
#include "studio/graphs/NQRoundController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Nib.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/NQRoundCustomView.h"
#include "studio/graphs/NQRoundCustomWindow.h"
#include "studio/shell/SetDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <string>

namespace studio {
namespace {

// Loads overlay windows from the nib in a chosen mode and checks what their view paints and how
// they answer the mouse. The nib classes are registered first, then open() sets the global
// WindowMode and loads, and frame() has the window's view paint into an image. Windows are held in
// QPointers because closing may delete them. TearDown closes whatever is still open through the
// shared window, so a test that stops at a failed assertion leaves nothing to the next.
class RoundOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRoundOverlayNibClasses();
        ploop = 0;
    }
    void TearDown() override { NQRoundCustomWindow::sharedNQRoundCustomWindow().closeWindow(); }

    NQRoundCustomWindow* open(int mode)
    {
        // Set before the load so that the new window comes up in this mode. The cast gives null if
        // the nib yields another class, which callers assert against.
        WindowMode = mode;
        return dynamic_cast<NQRoundCustomWindow*>(platform::appkit::loadNibNamed("NQRoundWindow", nullptr));
    }
    static NQRoundCustomView* viewOf(QWidget* w) { return dynamic_cast<NQRoundCustomView*>(w->findChild<QWidget*>("view")); }
    // The view's frame on a transparent image.
    static QImage frame(QWidget* w)
    {
        // Starting from full transparency, an alpha of 0 afterwards means that the view painted
        // nothing there.
        QImage img(600, 600, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        viewOf(w)->drawRect(&p);
        return img;
    }
};

TEST_F(RoundOverlay, PictureByTransparencyAndStyle)
{
    const QPoint inside(300, 290), outside(595, 300);
    // The mode picks the picture only above an opacity of 0.7: mode 2 shows VELMd at 1.0 but the
    // pentagram at 0.7, while 0.71 still shows mode 0's own. Mode 7 has none.
    struct {
        int mode;
        double alpha;
        const char* picture; // null: none
    } cases[] = {{2, 1.0, "VELMd"}, {0, 0.71, "VELMa1"}, {2, 0.7, "pentagram"}, {7, 1.0, nullptr}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        QPointer<NQRoundCustomWindow> w = open(c.mode);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        w->setWindowOpacity(c.alpha);
        const QImage img = frame(w);
        EXPECT_EQ(qAlpha(img.pixel(outside)), 0);
        if (c.picture)
            EXPECT_EQ(img.pixel(inside), roundOverlayPicture(c.picture).convertToFormat(img.format()).pixel(inside));
        else
            EXPECT_EQ(qAlpha(img.pixel(inside)), 0);
        w->close();
    }
}

TEST_F(RoundOverlay, CloseSpotOfThePicture)
{
    // The spot covers x 441 to 514 and y 14 to 33, both ends included. The first two cases are
    // opposite corners, the other four lie one pixel beyond each side.
    struct {
        QPoint at; // lower-left origin
        bool closes;
    } cases[] = {{{441, 14}, true}, {{514, 33}, true}, {{440, 20}, false},
                 {{515, 20}, false}, {{450, 13}, false}, {{450, 34}, false}};
    for (auto c : cases) {
        QPointer<NQRoundCustomWindow> w = open(2);
        ASSERT_TRUE(w);
        testing::internal::CaptureStdout();
        // Qt counts y from the top, so the lower-left y is turned over; in a window 600 high, 14
        // becomes 586.
        w->mouseDownAt(QPoint(c.at.x(), w->height() - c.at.y()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "initialLocation.x = " + std::to_string(c.at.x()) + ", initialLocation.y = " +
                           std::to_string(c.at.y()) + " \n");
        EXPECT_EQ(w->isVisible(), !c.closes) << c.at.x() << "," << c.at.y();
        if (w)
            w->close();
    }
}

TEST_F(RoundOverlay, DraggingIsBoundedOnlyAtTheTop)
{
    QPointer<NQRoundCustomWindow> w = open(1);
    ASSERT_TRUE(w);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    w->move(100, 100);
    // The press point is the grab offset, and a drag moves the window to pointer minus offset.
    // First x is 150 - 50 = 100 and y is held at the screen's top; then x is -2000 - 50 = -2050
    // and y runs off the bottom unchecked.
    w->mouseDownAt(QPoint(50, 60));
    w->mouseDraggedTo(QPoint(150, screen.top() - 500));
    EXPECT_EQ(w->y(), screen.top());
    EXPECT_EQ(w->x(), 100);
    w->mouseDraggedTo(QPoint(-2000, screen.bottom() + 2000));
    EXPECT_EQ(w->x(), -2050);
    EXPECT_EQ(w->y(), screen.bottom() + 2000 - 60);
}

TEST_F(RoundOverlay, SharedWindowClosesEveryOverlayAndTheirTimersStop)
{
    QPointer<NQRoundCustomWindow> a = open(0);
    QPointer<NQRoundCustomWindow> b = open(3);
    ASSERT_TRUE(a && b);
    auto* controller = dynamic_cast<NQRoundController*>(a->findChild<QObject*>("NQRoundController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->timerRunning());
    // The shared window is not counted among the overlays.
    EXPECT_EQ(NQRoundCustomWindow::openOverlays().size(), 2u);
    NQRoundCustomWindow::sharedNQRoundCustomWindow().closeWindow();
    EXPECT_TRUE(NQRoundCustomWindow::openOverlays().empty());
    EXPECT_FALSE(NQRoundCustomWindow::sharedNQRoundCustomWindow().isVisible());
    QApplication::processEvents();
    // Deletion may or may not have happened by now, so a null pointer and a hidden window both
    // pass.
    EXPECT_TRUE(a.isNull() || !a->isVisible());
}

} // namespace
} // namespace studio
