// Views need an application object; alerts are recorded, not shown.
#include "tests/support/WindowTestMain.h"

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, true);
}
