// Opening the ten sound windows: the browser's cycle through the window
// classes, a folder or file handed over as the browser does, and the
// reopening of the windows a Brain Note's sound settings name.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace studio {

// Makes the sound, movie and frame-stepper classes known to the nib loader
// and links the display pane's movie transparency; done once when the bundle
// loads.
void wireMediaWindows();

// Loads the nib of the window class `openSound` names, advancing the cycle
// first (so the waking window k sees k + 1, the tenth 0). Null on failure
// ("Failed to load NQDrawerSound.nib" and a beep).
QWidget* openNextSoundWindow();

// Hands a folder's sounds (sorted full paths) or one file to the next window
// and opens it, as the media browser does.
QWidget* openSoundFolder(const std::string& folder, const std::vector<std::string>& paths);
QWidget* openSoundFile(const std::string& path);

// After a document or preferences load: opens window k for every slot k
// holding rows, when slot 0 holds rows.
void reopenSoundWindows();

} // namespace studio
