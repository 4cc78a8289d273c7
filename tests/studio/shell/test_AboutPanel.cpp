// The about panel of the hand-over controller: loaded from its nib once,
// centred on the screen and brought to front each time it is asked for.
#include "NQSerialFFT/NQController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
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
