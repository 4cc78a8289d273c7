// What the menu controller and the grab windows share: the timed auto-save
// interval and tick count, the output folder and names, the rules of the
// tick, the file types and their extensions, and the grab window opened
// last (whose result "Save Grab Image" saves). Main thread only.
#pragma once

#include <string>

namespace studio {

extern int timerX;             // auto-save interval in seconds, 10
extern int AutoSaveImageTimer; // ticks since the last auto-save
extern std::string outputFolder; // "~/Desktop/"
extern std::string outputPath;   // "GrabOutput"
extern std::string string1;      // the last generated name
extern int usedbrowse;           // the folder was chosen in a panel
extern int firsttimeGrab;        // no grab window opened yet, 1

enum BitmapFileType { kTIFF = 0, kBMP = 1, kGIF = 2, kJPEG = 3, kPNG = 4, kJPEG2000 = 5 };

// One tick of the timed save: true when this tick captures (the count then
// restarts at 1), else the count grows.
bool autoSaveTickCaptures(int& counter, int interval);
// The interval a menu item's seconds give (truncated toward zero).
int autoSaveInterval(float seconds);
// The type a typed name asks for by its extension (lower-cased): bmp, jpg,
// jpeg, jp2, png, tif, tiff; any other keeps `current`.
int fileTypeOfName(const std::string& name, int current);
// The name with the extension of the type (GIF and unknown types keep it).
std::string nameWithTypeExtension(const std::string& name, int type);
// "GrabOutputN.ext" in `folder` that does not exist yet, from N on; other
// names are returned as they are.
std::string freeNumberedName(const std::string& folder, const std::string& name);

// The grab window opened last (the one that runs the timed save).
class GrabWindowLink {
public:
    virtual ~GrabWindowLink() = default;
    virtual bool saveGrabImage() = 0;
};
extern GrabWindowLink* lastGrabWindow;

} // namespace studio
