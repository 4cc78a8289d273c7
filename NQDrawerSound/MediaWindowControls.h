// Helpers that the sound and movie windows share for their controls and
// panels: path parts, switch boxes, the source and brain-switch pop-ups,
// the properties panel and one-column lists. Main thread only.
#pragma once

#include <QString>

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

// Makes a properties panel a hidden tool window of `window`.
void setUpPropertiesPanel(QWidget* panel, QWidget* window, const QString& title);

// One read-only row a name.
void fillNameColumn(QTableWidget* table, const std::vector<std::string>& names);

} // namespace studio
