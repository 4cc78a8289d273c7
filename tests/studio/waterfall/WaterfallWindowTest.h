// A waterfall window's nib loaded as the shell does, paused, with its
// controller; and the close notification posted from another thread.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSet>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace waterfalltest {

template <class Controller>
class WaterfallWindowTest : public ::testing::Test {
protected:
    // Opens the window; the controller has no meta-object of its own, so it
    // is found by its nib name.
    void openWindow(const char* controllerName)
    {
        window = Controller::openWindow(nullptr);
        ASSERT_NE(window, nullptr);
        controller = dynamic_cast<Controller*>(window->findChild<QObject*>(controllerName));
        ASSERT_NE(controller, nullptr);
        QTest::qWait(100);
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QApplication::processEvents();
        studio::setPauseX = 0;
        studio::DeviceConfig = 1;
    }
    // Posts `name` as a patch does, from a thread of its own.
    static void postFromAnotherThread(const char* name)
    {
        std::thread poster([name] { platform::foundation::NotificationCenter::defaultCenter().postNotificationName(name); });
        poster.join();
    }
    QWidget* window = nullptr;
    Controller* controller = nullptr;
};

// What a frame shows of a surface: the pixels that differ from the same
// frame without it, sorted by colour (the fill colour of the flat and
// hidden-line looks is (204, 51, 204)).
struct SurfacePixels {
    int all = 0, white = 0, dark = 0, magenta = 0, exactFill = 0, colours = 0;
};

inline SurfacePixels surfacePixels(const QImage& shown, const QImage& without)
{
    SurfacePixels p;
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y), b = without.pixelColor(x, y);
            if (std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) + std::abs(c.blue() - b.blue()) < 40)
                continue;
            ++p.all;
            colours.insert(c.rgb());
            p.white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            p.dark += std::max({c.red(), c.green(), c.blue()}) < 60;
            p.magenta += c.red() > 150 && c.green() < 110 && c.blue() > 150;
            p.exactFill += std::abs(c.red() - 204) <= 2 && std::abs(c.green() - 51) <= 2 && std::abs(c.blue() - 204) <= 2;
        }
    p.colours = static_cast<int>(colours.size());
    return p;
}

// The look of draw mode `mode` (0..3) in those pixels: white lines; the fill
// colour under a white mesh; lit, shaded across the surface.
inline void expectDrawModeLook(int mode, const SurfacePixels& p)
{
    ASSERT_GT(p.all, 2000) << "mode " << mode << ": the surface shows";
    switch (mode) {
    case 0:
        EXPECT_GT(p.white, p.all * 8 / 10) << "wireframe lines are white";
        EXPECT_LT(p.dark, p.all / 20);
        break;
    case 1:
        EXPECT_GT(p.magenta, p.all / 3) << "hidden line fills with its colour";
        EXPECT_GT(p.white, p.all / 20) << "under a white mesh";
        EXPECT_LT(p.dark, p.all / 20);
        break;
    default:
        EXPECT_GT(p.colours, 30) << "mode " << mode << " is lit: shaded across the surface";
        EXPECT_LT(p.exactFill, p.all / 2) << "mode " << mode;
        EXPECT_LT(p.white, p.all / 2) << "mode " << mode;
        break;
    }
}

} // namespace waterfalltest
