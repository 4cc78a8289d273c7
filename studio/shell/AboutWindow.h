// Two windows of the Window menu that the shell builds itself: the About
// window (the about panel with the program's version, build date and the
// libraries it runs on) and the video-with-brainwave transport window.
#pragma once

#include <QString>
#include <QWidget>

namespace studio {

// "Name version — licence" lines of the libraries the program runs on.
QStringList aboutLibraries();
// The about panel, filled and centred; one panel for the process.
QWidget* showAboutWindow();

// The "Video with Brainwave" window: record, pause, stop and play of the
// recording with video. One window: opening it again brings it to front.
QWidget* showVideoWithBrainwaveWindow();

// Registers "aboutTobel", "MainMenuTV" and "NQEEGSpectrumSetting" (the
// preferences on their analysis tab) as window openers.
void registerShellWindowOpeners();

} // namespace studio
