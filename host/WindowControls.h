#pragma once
// Operating a control of a shown window as a person would (--control),
// "Window/control[=value]": the window by its title (or object name), the
// control by its object name (a button also by its title). What the value
// does depends on the control:
// - none: a button is clicked (a dialog's by its title);
// - "1" or "0": a check box is clicked to that state;
// - TITLE: a pop-up chooses that item, a tab view shows that tab, a radio
//   group chooses that cell (or the cell of that tag); an item view (list,
//   tree, table, column browser) selects and clicks the item at a
//   "/"-separated path of titles;
// - NUMBER: a slider moves to it (in the units it shows), a spin box or
//   stepper takes it;
// - TEXT: a text field is typed into and left; "#RRGGBB" a colour well takes;
// - "key:KEYS" types keys such as "Ctrl+C" and "drag:X1,Y1,X2,Y2" drags the
//   mouse across it (the press at once, the moves and the release over the
//   next frames), on any control.
// A value the control cannot take as a hand could is an error, as is a
// disabled control.

#include <QSize>
#include <QString>

namespace velmhost {

// False (with *error) when the window or the control is not there, or the
// control cannot take the value.
bool operateControl(const QString& spec, QString* error);
// Drags begun by operateControl whose release is still to come.
int dragsUnderWay();
// What can be checked before the window is shown: the shape of the argument and
// of a drag or keys. False with *error.
bool checkControlSpec(const QString& spec, QString* error);

// Resizing a shown window as dragging its corner does (--resize),
// "TITLE=WxH": the window's own area becomes W x H pixels, held within its
// least and greatest size, its top left corner kept unless that would take
// it off the screen (then it moves up and left as far as needed, as a person
// moves a window before dragging its corner).
// The shape alone, before the window is there: false with *error.
bool parseWindowSize(const QString& spec, QString* title, QSize* size, QString* error);
// False (with *error) when no such window is shown or it has a fixed size
// other than W x H; else *said tells the size it took, and why when that is
// not W x H.
bool resizeWindow(const QString& spec, QString* said, QString* error);

}  // namespace velmhost
