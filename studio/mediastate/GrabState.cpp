/*
 * Holds the state shared by the grab windows and the menu, with the rules for when a timed save
 * fires and how its file is named. The name functions work on plain strings; only
 * freeNumberedName() looks at the disk.
 */
#include "studio/mediastate/GrabState.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace studio {

int timerX = 10;
int AutoSaveImageTimer = 0;
std::string outputFolder = "~/Desktop/";
std::string outputPath = "GrabOutput";
std::string string1 = "GrabOutput";
int usedbrowse = 0;
int firsttimeGrab = 1;
GrabWindowLink* lastGrabWindow = nullptr;

bool autoSaveTickCaptures(int& counter, int interval)
{
    // With an interval of 10 the count climbs from 1 to 8 in seven ticks and the eighth captures,
    // so captures come every 8 ticks. Starting from 0 takes one tick more. An interval of 3 or
    // less captures on every tick once the count is 1.
    if (counter <= interval - 3) {
        ++counter;
        return false;
    }
    counter = 1;
    return true;
}

int autoSaveInterval(float seconds) { return static_cast<int>(seconds); }

namespace {

std::string extensionOf(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "a.b/pic" has no extension.
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = name.substr(dot + 1);
    // tolower() is undefined for negative values, hence the unsigned char for bytes above 127.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

} // namespace

int fileTypeOfName(const std::string& name, int current)
{
    const std::string e = extensionOf(name);
    if (e == "bmp")
        return kBMP;
    if (e == "jpg" || e == "jpeg")
        return kJPEG;
    if (e == "jp2")
        return kJPEG2000;
    if (e == "png")
        return kPNG;
    if (e == "tif" || e == "tiff")
        return kTIFF;
    return current;
}

std::string nameWithTypeExtension(const std::string& name, int type)
{
    // Indexed by BitmapFileType; the null entry is kGIF.
    static const char* const ext[6] = {"tiff", "bmp", nullptr, "jpg", "png", "jp2"};
    if (type < 0 || type > 5 || !ext[type])
        return name;
    const auto slash = name.find_last_of('/');
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = name.size();
    return name.substr(0, dot) + "." + ext[type];
}

std::string freeNumberedName(const std::string& folder, const std::string& name)
{
    int n = 0;
    char ext[16] = {0};
    int used = 0;
    // %n is not counted in the result of 2. Comparing it with the length rejects trailing
    // characters, so "GrabOutput3.png.old" comes back unchanged.
    if (std::sscanf(name.c_str(), "GrabOutput%d.%15[a-z0-9]%n", &n, ext, &used) != 2 ||
        used != static_cast<int>(name.size()))
        return name;
    std::string candidate = name;
    std::error_code ec;
    // symlink_status() does not follow links, so a dangling link still counts as a taken name.
    while (std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(folder) / candidate, ec)))
        candidate = "GrabOutput" + std::to_string(++n) + "." + ext;
    return candidate;
}

} // namespace studio
