// The BS mix drawing tests draw GLUT solids inside our own contexts: GLUT is
// initialised once per process, as velmhost does.
#include "tests/support/OffscreenGL.h"

#include <GL/freeglut_std.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    velm4test::startGuiApp("bsmix_test");
    int glutArgc = 1;
    char name[] = "bsmix_test";
    char* glutArgv[] = {name, nullptr};
    glutInit(&glutArgc, glutArgv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
