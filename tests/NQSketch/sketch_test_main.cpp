// Graphics draw with QPainter and text areas edit in QTextEdit: a
// QApplication is needed.
#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
