#pragma once
// Operating a control of a shown window as a person would (--control): a
// button is clicked, a pop-up chooses the item of a title, a tab view shows
// the tab of a title, an item view (list, tree, column browser) selects and
// clicks the item at a "/"-separated path of titles, a text field is typed
// into and left, "=drag:X1,Y1,X2,Y2" drags across a view (the press at once,
// the moves and the release over the next frames), "=key:KEYS" types keys
// such as "Ctrl+C" on any control. "Window/control"
// names the window by its title (or
// object name) and the control by its object name; "=value" gives the item
// or tab title or the text, and for a check box "1" or "0" the state to click it to.

#include <QString>

namespace velmhost {

// False (with *error) when the window or the control is not there, or a
// pop-up has no such item.
bool operateControl(const QString& spec, QString* error);

}  // namespace velmhost
