// Windows need an application object; alerts are recorded, not shown.
#include "platform/appkit/Alert.h"

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    platform::appkit::setAlertRecordMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
