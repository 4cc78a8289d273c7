/*
 * Checks the grab window's drawing and animation helpers: where a centred image starts, what a
 * page transition shows, how a box folds and how long a tab switch takes. The first two are static
 * functions and are tested with plain values. The widget tests show real windows and turn the
 * event loop until the animation has ended, with a time limit so that a stuck one fails instead of
 * hanging.
 */
#include "NQDrawerSound/GrabViews.h"
#include "NQDrawerSound/MainController.h"
#include "NibWindowTestKit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTabBar>

using namespace studio;

namespace {

using velmtest::spin;

QImage filled(QSize s, QColor c)
{
    QImage i(s, QImage::Format_ARGB32_Premultiplied);
    i.fill(c);
    return i;
}

} // namespace

TEST(GrabViews, CentredImagesAndTransitions)
{
    // Half the spare room, rounded down below zero too: 301 - 100 = 201 gives 100, and 200 - 301 =
    // -101 gives -51, not -50. An empty image gets (0, 0), not the middle of the view.
    const struct {
        QSize image, view;
        QPoint origin;
    } cases[] = {{{100, 50}, {300, 200}, {100, 75}}, {{100, 50}, {301, 200}, {100, 75}}, {{301, 50}, {200, 50}, {-51, 0}},
                 {{0, 0}, {300, 200}, {0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(HybridImageView::originForCenteredImage(c.image, c.view), c.origin);

    const QImage red = filled({80, 60}, Qt::red), blue = filled({80, 60}, Qt::blue);
    for (int style = 0; style <= 9; ++style) {
        // Every transition starts on the old page and ends on the new one.
        EXPECT_EQ(AnimatingTabView::transitionFrame(style, red, blue, 0.0).pixel(40, 30), qRgb(255, 0, 0)) << style;
        EXPECT_EQ(AnimatingTabView::transitionFrame(style, red, blue, 1.0).pixel(70, 50), qRgb(0, 0, 255)) << style;
    }
    // Style 9 draws what style 6 draws. A frame from the middle is compared because the ends look
    // alike for all the styles.
    EXPECT_EQ(AnimatingTabView::transitionFrame(9, red, blue, 0.4), AnimatingTabView::transitionFrame(6, red, blue, 0.4));
}

TEST(GrabViews, ABoxFoldsKeepingItsTopAndItsSiblingsFollow)
{
    QWidget parent;
    parent.resize(400, 400);
    CollapsibleBox box(&parent);
    box.setGeometry(10, 20, 200, 150);
    QLabel below(&parent);
    below.setGeometry(10, 180, 100, 20);
    QLabel above(&parent);
    above.setGeometry(10, 0, 100, 15);
    parent.show();
    box.setExpanded(true); // unchanged: nothing
    EXPECT_EQ(box.size(), QSize(200, 150));
    box.setExpanded(false, false);
    EXPECT_EQ(box.geometry(), QRect(10, 20, 200, 38));
    box.setExpanded(true, false);
    EXPECT_EQ(box.geometry(), QRect(10, 20, 200, 150));

    // Animated, with the grab window's controller deciding: the siblings below move too.
    MainController c;
    box.setAnimationDelegate(&c);
    box.setExpanded(false);
    EXPECT_EQ(box.height(), 150); // the event loop runs the animation
    // Its frames come from the event loop: on a loaded machine the last one
    // may come well after kAnimationMs, so wait for the end, not for a time.
    const auto done = [&] { return box.height() == 38 && below.y() == 180 - 112; };
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        spin(20);
    EXPECT_EQ(box.geometry(), QRect(10, 20, 200, 38));
    // The fold takes 150 - 38 = 112 pixels away, so the label below rises from 180 to 68, while
    // the one over the box's top stays.
    EXPECT_EQ(below.y(), 180 - 112);
    EXPECT_EQ(above.y(), 0);
}

TEST(GrabViews, AShiftClickRunsTheNextSwitchSlowly)
{
    AnimatingTabView tabs;
    tabs.addTab(new QLabel("first"), "One");
    tabs.addTab(new QLabel("second"), "Two");
    tabs.addTab(new QLabel("third"), "Three");
    tabs.resize(300, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, Qt::ShiftModifier, tabs.tabBar()->tabRect(1).center());
    ASSERT_TRUE(tabs.animation());
    EXPECT_EQ(tabs.animation()->duration(), 3000);
    EXPECT_EQ(tabs.currentIndex(), 1);
    QElapsedTimer t;
    t.start();
    // animation() turns null once the switch is done, here after about 3000 ms.
    while (tabs.animation() && t.elapsed() < 5000)
        spin(20);
    EXPECT_FALSE(tabs.animation());
    // Selected from code after the slow run is over: the duration is back to 500, so Shift counts
    // for one switch.
    tabs.selectTabViewItem(2);
    ASSERT_TRUE(tabs.animation());
    EXPECT_EQ(tabs.animation()->duration(), 500);
}
