// The player delivers its messages through the Qt event loop, so the tests
// run under an application object; sound goes to a fake sink.
#include "platform/media/MediaPlayer.h"

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    platform::media::setAudioOutput(platform::media::AudioOutput::Fake);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
