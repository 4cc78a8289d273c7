// Graphics draw with QPainter and text areas edit in QTextEdit: a
// QApplication is needed.
#include "tests/support/WindowTestMain.h"

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, false);
}
