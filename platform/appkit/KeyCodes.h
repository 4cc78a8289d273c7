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

} // namespace platform::appkit
