// The about panel of the hand-over controller: loaded from its nib once,
// centred on the screen and brought to front each time it is asked for.
#include "NQSerialFFT/NQController.h"
#include "studio/shell/AboutWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>
#include <QScreen>
#include <QTest>
#include <QWidget>

using studio::NQController;

TEST(AboutPanel, LoadsOnceCentredAndInFront)
{
    auto& controller = NQController::sharedNQController();
    QWidget* panel = controller.showAboutPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 60000));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((panel->frameGeometry().center() - centre).manhattanLength(), 4);
    if (const char* shot = std::getenv("VELM4_SHOT_DIR"))
        panel->grab().save(QString::fromLatin1(shot) + "/AboutPanel.png");

    panel->move(0, 0);
    panel->hide();
    EXPECT_EQ(controller.showAboutPanel(), panel); // the loaded panel is kept
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 60000));
    EXPECT_LE((panel->frameGeometry().center() - centre).manhattanLength(), 4);
    panel->close();
}

// Every line of the window is shown whole: the long library lines wrap inside
// the window rather than run past its right edge, the licence names complete.
TEST(AboutPanel, EveryLineShowsWholeInsideTheWindow)
{
    QWidget* panel = studio::showAboutWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 60000));
    auto* libs = panel->findChild<QLabel*>("librariesText");
    ASSERT_TRUE(libs);
    EXPECT_TRUE(libs->text().endsWith("MIT / SGI Free Software License B")) << libs->text().toStdString();
    // Narrower than the longest line.
    const int narrow = 380;
    panel->resize(narrow, 420);
    QTest::qWait(50);
    EXPECT_LE(panel->width(), narrow) << "no line holds the window wider";
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        const QRect r = label->geometry();
        EXPECT_TRUE(panel->rect().contains(r)) << label->objectName().toStdString();
        if (label->wordWrap())
            EXPECT_LE(label->heightForWidth(r.width()), r.height()) << label->objectName().toStdString();
        else
            EXPECT_LE(label->sizeHint().width(), r.width()) << label->objectName().toStdString();
    }
    panel->close();
}
