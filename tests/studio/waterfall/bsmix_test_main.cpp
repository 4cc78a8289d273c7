// The BS mix drawing tests draw GLUT solids inside our own contexts: GLUT is
// initialised once per process, as velmhost does.
#include "tests/support/OffscreenGL.h"

#include <GL/freeglut_std.h>

#include <QApplication>

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    // Widgets (the BS mix window) need a QApplication; GL-only tests take it
    // as their GUI application.
    static int qtArgc = 1;
    static char qtName[] = "bsmix_test";
    static char* qtArgv[] = {qtName, nullptr};
    new QApplication(qtArgc, qtArgv);
    velm4test::startGuiApp("bsmix_test");
    int glutArgc = 1;
    char name[] = "bsmix_test";
    char* glutArgv[] = {name, nullptr};
    glutInit(&glutArgc, glutArgv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
