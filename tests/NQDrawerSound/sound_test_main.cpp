// Sound windows need an application object and the nib classes; sound goes
// to a fake sink.
#include "NQDrawerSound/SoundWindows.h"
#include "platform/appkit/Alert.h"
#include "platform/media/MediaPlayer.h"

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    platform::appkit::setAlertRecordMode(true);
    platform::media::setAudioOutput(platform::media::AudioOutput::Fake);
    studio::wireMediaWindows();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
