// The whole main of a test program whose tests open windows.
#pragma once

#include "platform/appkit/Alert.h"
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

namespace velm4test {

// The main of a program whose tests open windows: an application object
// and, where asked, alerts recorded rather than shown.
inline int runWindowTests(int argc, char** argv, bool recordAlerts)
{
    if (auto rc = runWithoutDisplay(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    if (recordAlerts)
        platform::appkit::setAlertRecordMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace velm4test
