// The scene draws GLUT solids and text: GLUT once per process, then the
// application object.
#include "platform/appkit/Alert.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    int glutArgc = 1;
    char name[] = "underwater-test";
    char* glutArgv[] = {name, nullptr};
    glutInit(&glutArgc, glutArgv);
    QApplication app(argc, argv);
    platform::appkit::setAlertRecordMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
