// Virtual key codes of the Mac keyboard (US layout), which the recording's
// key markers store, mapped to and from Qt keys.
#pragma once

class QKeyEvent;

namespace platform::appkit {

// -1 when the key has no virtual key code. `keypad` picks the keypad code of
// digits and operators. Shifted symbols ("!", "@", ...) map to the code of
// their key.
int macKeyCodeForQtKey(int qtKey, bool keypad = false);
// Qt::Key of a virtual key code (the unshifted key), 0 when unknown.
int qtKeyForMacKeyCode(int code);
// Virtual key code of a key event, -1 when none.
int macKeyCode(const QKeyEvent* event);
// Virtual key code of an X key symbol as this program's own window reports
// the same key: the symbol goes to the Qt key (and keypad flag) the X
// platform gives it, then through the table above. -1 when none.
int macKeyCodeForKeysym(unsigned keysym);

// Modifier values of a modifier-change event: command (Super) 0x100, shift
// 0x200, caps lock 0x400, option (Alt) 0x800, control 0x1000.
enum MacModifier : int { cmdKey = 0x100, shiftKey = 0x200, alphaLock = 0x400, optionKey = 0x800, controlKey = 0x1000 };
int macModifiers(bool shift, bool control, bool option, bool command, bool capsLock);

} // namespace platform::appkit
