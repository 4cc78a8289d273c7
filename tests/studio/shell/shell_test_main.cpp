// Windows need an application object; the shell's classes must be known to
// the nib loader (done when the shell library loads).
#include "platform/appkit/Alert.h"
#include "studio/shell/WindowController.h"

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
