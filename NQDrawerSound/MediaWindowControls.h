// Helpers that the sound and movie windows share for their controls and
// panels: path parts, switch boxes, the source and brain-switch pop-ups,
// the properties panel and one-column lists. Main thread only.
#pragma once

#include <QString>

#include <array>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QTableWidget;
class QWidget;

namespace studio {

// "a/b/c.wav" -> "c.wav" (the whole text without a slash).
std::string lastComponent(const std::string& path);
// "a/b/c.wav" -> "a/b" ("" without a slash).
std::string folderOf(const std::string& path);

// Checks or clears a box without the change being taken for a click.
void setButtonState(QAbstractButton* b, int v);

// The source pop-up of the current device layout (channels, then
// coherences), with item `selected` chosen.
void fillSourcePopup(QComboBox* p, int selected);
// The brain-switch pop-up: prefix + "0" .. prefix + "8".
void fillSwitchPopup(QComboBox* p, const QString& prefix, int selected);

// The rate and the volume brain switch `sw` of result block `source` asks
// for, with the window's offset or factor.
float brainRateOf(int source, int sw, float offset);
int brainVolumeOf(int source, int sw, float factor);

// The eight band boxes and their lamps: all dark, or one band alone set to
// `state` (a band outside 0..7 changes nothing).
void clearBandLamps(const std::array<QAbstractButton*, 8>& buttons, std::array<int, 8>& lamps);
void setBandLampAlone(const std::array<QAbstractButton*, 8>& buttons, std::array<int, 8>& lamps, int band, int state);

// Makes a properties panel a hidden tool window of `window`.
void setUpPropertiesPanel(QWidget* panel, QWidget* window, const QString& title);

// One read-only row a name.
void fillNameColumn(QTableWidget* table, const std::vector<std::string>& names);

} // namespace studio
