// A waterfall window's nib loaded as the shell does, paused, with its
// controller; and the close notification posted from another thread.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace waterfalltest
