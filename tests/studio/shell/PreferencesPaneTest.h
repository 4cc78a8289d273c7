// A real preferences window opened at one tab, closed after each test.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/shell/WindowController.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWidget>

namespace prefstest {

class PreferencesPaneTest : public ::testing::Test {
protected:
    // The window as its menu item opens it at this tab; controller and the
    // tab's pane are there.
    void openPreferences(int tab)
    {
        studio::WindowController::sharedWindowController()->setTabN(tab);
        window = platform::appkit::loadNibNamed(QStringLiteral("Preferences"), nullptr);
        ASSERT_TRUE(window);
        controller = dynamic_cast<studio::WindowController*>(window->findChild<QObject*>("WindowController"));
        ASSERT_TRUE(controller);
        ASSERT_TRUE(controller->paneView(tab));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
    }
    // The control of this name under root; a failure when there is none.
    template <class T>
    static T* controlIn(QObject* root, const char* name)
    {
        auto* o = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(o) << name;
        return o;
    }

    QPointer<QWidget> window;
    studio::WindowController* controller = nullptr;
};

} // namespace prefstest
