// Windows need an application object; the shell's classes must be known to
// the nib loader (done when the shell library loads).
#include "studio/shell/WindowController.h"

#include "tests/support/WindowTestMain.h"

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, true);
}
