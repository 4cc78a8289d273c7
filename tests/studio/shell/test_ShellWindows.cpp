// Windows of the Window menu that the shell builds itself: the About window
// and the video-with-brainwave transport window that the Grab menu's
// "Record" opens.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/shell/AboutWindow.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/WindowOpeners.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace studio;

namespace {

int visibleWindowsTitled(const QString& title)
{
    return int(velmtest::shownWindows(title).size());
}

} // namespace

TEST(ShellWindows, AboutNamesTheProgramItsVersionBuildAndLibraries)
{
    registerShellWindowOpeners();
    QWidget* about = openWindowNib(QStringLiteral("aboutTobel"), nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About VELM4"));
    const QString build = about->findChild<QLabel*>(QStringLiteral("buildText"))->text();
    // The program's one version, as Brain Notes and the update window name it.
    EXPECT_TRUE(build.startsWith(QStringLiteral("Version 4.9.3, built "))) << build.toStdString();
    EXPECT_TRUE(build.contains(QStringLiteral(__DATE__).right(4))) << build.toStdString();
    // The about panel's own text stays.
    EXPECT_TRUE(about->findChild<QLabel*>(QStringLiteral("versionText"))->text().contains(QStringLiteral("EEG analysis")));
    const QString libraries = about->findChild<QLabel*>(QStringLiteral("librariesText"))->text();
    for (const QString& name : {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("GStreamer 1."),
                                QStringLiteral("JACK"), QStringLiteral("RtMidi"), QStringLiteral("libcurl"),
                                QStringLiteral("Avahi")})
        EXPECT_TRUE(libraries.contains(name)) << name.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("version unknown")));
    // One panel: asking again brings the same one.
    EXPECT_EQ(openWindowNib(QStringLiteral("aboutTobel"), nullptr), about);
    about->close();
}

TEST(ShellWindows, RecordFromTheGrabMenuStartsInTheVideoWindowAndItsStopEndsIt)
{
    registerShellWindowOpeners();
    NQAppController& c = NQAppController::sharedNQAppController();
    c.loadWindowNibHook = nullptr;
    ploop = 0;
    setRecModeX = 0;
    setPauseX = 1;
    AutoSaveX = 0;
    c.setStartRecordVideoandBrainwave();
    const QString title = QStringLiteral("Video with Brainwave");
    ASSERT_EQ(visibleWindowsTitled(title), 1);
    EXPECT_EQ(setRecModeX.load(), 1);
    EXPECT_EQ(setPauseX.load(), 0);
    EXPECT_EQ(AutoSaveX.load(), 1);

    QWidget* window = velmtest::shownWindow(title);
    auto button = [&](const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); };
    // The window's Record is the menu's: still one window.
    button("recordButton")->click();
    EXPECT_EQ(visibleWindowsTitled(title), 1);
    EXPECT_EQ(AutoSaveX.load(), 1);
    button("stopRecordButton")->click();
    EXPECT_EQ(AutoSaveX.load(), 0);
    EXPECT_EQ(setPauseX.load(), 1); // the stop leaves the transport paused
    button("playButton")->click();
    EXPECT_EQ(setRecModeX.load(), 0);
    EXPECT_EQ(setPauseX.load(), 0);
    window->close();
    setPauseX = 1;
}
