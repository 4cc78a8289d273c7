/*
 * Translates key events, Qt keys and X key symbols into Mac virtual key codes, and key codes back
 * into Qt keys, by linear scans of constant tables. Events and symbols are first reduced to a Qt
 * key plus a keypad flag, then go through macKeyCodeForQtKey, so the tables are the one place that
 * decides a code. Lookups towards a key code return -1 for no match, because 0 is a real code (the
 * A key), while the lookup back to a Qt key returns 0. The tables are read-only, so calls share no
 * changing state and need no order.
 */
#include "platform/appkit/KeyCodes.h"

#include <QKeyEvent>

namespace platform::appkit {
namespace {

// One pairing of a Mac key code with a Qt key. A code may stand in several rows; scans stop at the
// first match, so row order decides which key a code gives back.
struct Entry {
    int code;
    int key;
};

// Main keyboard, unshifted keys.
constexpr Entry mainKeys[] = {
    {0x00, Qt::Key_A}, {0x01, Qt::Key_S}, {0x02, Qt::Key_D}, {0x03, Qt::Key_F}, {0x04, Qt::Key_H},
    {0x05, Qt::Key_G}, {0x06, Qt::Key_Z}, {0x07, Qt::Key_X}, {0x08, Qt::Key_C}, {0x09, Qt::Key_V},
    {0x0B, Qt::Key_B}, {0x0C, Qt::Key_Q}, {0x0D, Qt::Key_W}, {0x0E, Qt::Key_E}, {0x0F, Qt::Key_R},
    {0x10, Qt::Key_Y}, {0x11, Qt::Key_T}, {0x12, Qt::Key_1}, {0x13, Qt::Key_2}, {0x14, Qt::Key_3},
    {0x15, Qt::Key_4}, {0x16, Qt::Key_6}, {0x17, Qt::Key_5}, {0x18, Qt::Key_Equal}, {0x19, Qt::Key_9},
    {0x1A, Qt::Key_7}, {0x1B, Qt::Key_Minus}, {0x1C, Qt::Key_8}, {0x1D, Qt::Key_0},
    {0x1E, Qt::Key_BracketRight}, {0x1F, Qt::Key_O}, {0x20, Qt::Key_U}, {0x21, Qt::Key_BracketLeft},
    {0x22, Qt::Key_I}, {0x23, Qt::Key_P}, {0x24, Qt::Key_Return}, {0x25, Qt::Key_L}, {0x26, Qt::Key_J},
    {0x27, Qt::Key_Apostrophe}, {0x28, Qt::Key_K}, {0x29, Qt::Key_Semicolon}, {0x2A, Qt::Key_Backslash},
    {0x2B, Qt::Key_Comma}, {0x2C, Qt::Key_Slash}, {0x2D, Qt::Key_N}, {0x2E, Qt::Key_M},
    {0x2F, Qt::Key_Period}, {0x30, Qt::Key_Tab}, {0x31, Qt::Key_Space}, {0x32, Qt::Key_QuoteLeft},
    {0x33, Qt::Key_Backspace}, {0x35, Qt::Key_Escape},
    {0x60, Qt::Key_F5}, {0x61, Qt::Key_F6}, {0x62, Qt::Key_F7}, {0x63, Qt::Key_F3}, {0x64, Qt::Key_F8},
    {0x65, Qt::Key_F9}, {0x67, Qt::Key_F11}, {0x69, Qt::Key_F13}, {0x6B, Qt::Key_F14}, {0x6D, Qt::Key_F10},
    {0x6F, Qt::Key_F12}, {0x71, Qt::Key_F15}, {0x72, Qt::Key_Help}, {0x73, Qt::Key_Home},
    {0x74, Qt::Key_PageUp}, {0x75, Qt::Key_Delete}, {0x76, Qt::Key_F4}, {0x77, Qt::Key_End},
    {0x78, Qt::Key_F2}, {0x79, Qt::Key_PageDown}, {0x7A, Qt::Key_F1}, {0x7B, Qt::Key_Left},
    {0x7C, Qt::Key_Right}, {0x7D, Qt::Key_Down}, {0x7E, Qt::Key_Up},
    {0x6A, Qt::Key_F16}, {0x40, Qt::Key_F17}, {0x4F, Qt::Key_F18}, {0x50, Qt::Key_F19}, {0x5A, Qt::Key_F20},
    // PC keys on the Mac keys in their places: Insert on Help, Num Lock on
    // the keypad's Clear, Print, Scroll Lock and Pause on F13..F15.
    {0x72, Qt::Key_Insert}, {0x47, Qt::Key_NumLock}, {0x69, Qt::Key_Print}, {0x6B, Qt::Key_ScrollLock},
    {0x71, Qt::Key_Pause}, {0x6E, Qt::Key_Menu},
};

// Letters of the Russian (also Ukrainian, Belarusian, Serbian and
// Macedonian) and Greek layouts, upper case as Qt keys carry them, on the
// key that types them.
constexpr Entry cyrillicGreekKeys[] = {
    {0x0C, 0x419}, {0x0D, 0x426}, {0x0E, 0x423}, {0x0F, 0x41A}, {0x11, 0x415}, {0x10, 0x41D}, {0x20, 0x413},
    {0x22, 0x428}, {0x1F, 0x429}, {0x23, 0x417}, {0x21, 0x425}, {0x1E, 0x42A}, {0x00, 0x424}, {0x01, 0x42B},
    {0x02, 0x412}, {0x03, 0x410}, {0x05, 0x41F}, {0x04, 0x420}, {0x26, 0x41E}, {0x28, 0x41B}, {0x25, 0x414},
    {0x29, 0x416}, {0x27, 0x42D}, {0x06, 0x42F}, {0x07, 0x427}, {0x08, 0x421}, {0x09, 0x41C}, {0x0B, 0x418},
    {0x2D, 0x422}, {0x2E, 0x42C}, {0x2B, 0x411}, {0x2F, 0x42E}, {0x32, 0x401},
    {0x01, 0x406}, {0x1E, 0x407}, {0x27, 0x404}, {0x2A, 0x490}, {0x1F, 0x40E},                // і ї є ґ ў
    {0x0C, 0x409}, {0x0D, 0x40A}, {0x1E, 0x402}, {0x26, 0x408}, {0x27, 0x40B}, {0x06, 0x405}, // љ њ ђ ј ћ ѕ
    {0x07, 0x40F}, {0x1E, 0x403}, {0x27, 0x40C},                                             // џ ѓ ќ
    {0x00, 0x391}, {0x0B, 0x392}, {0x05, 0x393}, {0x02, 0x394}, {0x0E, 0x395}, {0x06, 0x396}, {0x04, 0x397},
    {0x20, 0x398}, {0x22, 0x399}, {0x28, 0x39A}, {0x25, 0x39B}, {0x2E, 0x39C}, {0x2D, 0x39D}, {0x26, 0x39E},
    {0x1F, 0x39F}, {0x23, 0x3A0}, {0x0F, 0x3A1}, {0x01, 0x3A3}, {0x11, 0x3A4}, {0x10, 0x3A5}, {0x03, 0x3A6},
    {0x07, 0x3A7}, {0x08, 0x3A8}, {0x09, 0x3A9},
};

// Shifted symbols of the US layout, on the key that types them.
constexpr Entry shiftedKeys[] = {
    {0x12, Qt::Key_Exclam}, {0x13, Qt::Key_At}, {0x14, Qt::Key_NumberSign}, {0x15, Qt::Key_Dollar},
    {0x17, Qt::Key_Percent}, {0x16, Qt::Key_AsciiCircum}, {0x1A, Qt::Key_Ampersand}, {0x1C, Qt::Key_Asterisk},
    {0x19, Qt::Key_ParenLeft}, {0x1D, Qt::Key_ParenRight}, {0x1B, Qt::Key_Underscore}, {0x18, Qt::Key_Plus},
    {0x21, Qt::Key_BraceLeft}, {0x1E, Qt::Key_BraceRight}, {0x2A, Qt::Key_Bar}, {0x29, Qt::Key_Colon},
    {0x27, Qt::Key_QuoteDbl}, {0x2B, Qt::Key_Less}, {0x2F, Qt::Key_Greater}, {0x2C, Qt::Key_Question},
    {0x32, Qt::Key_AsciiTilde}, {0x24, Qt::Key_Enter}, {0x30, Qt::Key_Backtab},
};

// These Qt keys also stand in other tables under other codes: Key_1 is 0x53 here but 0x12 on the
// main keyboard. That is why the keypad needs a table of its own.
constexpr Entry keypadKeys[] = {
    {0x41, Qt::Key_Period}, {0x43, Qt::Key_Asterisk}, {0x45, Qt::Key_Plus}, {0x47, Qt::Key_Clear},
    {0x4B, Qt::Key_Slash}, {0x4C, Qt::Key_Enter}, {0x4E, Qt::Key_Minus}, {0x51, Qt::Key_Equal},
    {0x52, Qt::Key_0}, {0x53, Qt::Key_1}, {0x54, Qt::Key_2}, {0x55, Qt::Key_3}, {0x56, Qt::Key_4},
    {0x57, Qt::Key_5}, {0x58, Qt::Key_6}, {0x59, Qt::Key_7}, {0x5B, Qt::Key_8}, {0x5C, Qt::Key_9},
};

// Returns the code of the first row holding the key, or -1. Callers must test for >= 0, not for
// non-zero, or Key_A would count as missing.
template <std::size_t N>
int codeIn(const Entry (&table)[N], int key)
{
    for (const Entry& e : table)
        if (e.key == key)
            return e.code;
    return -1;
}

} // namespace

int macKeyCodeForQtKey(int qtKey, bool keypad)
{
    // The keypad table goes first, so Key_5 gives 0x57 with the flag and 0x17 without. A key that
    // table lacks falls through to the others: a keypad Key_Left still gives 0x7B.
    if (keypad) {
        const int c = codeIn(keypadKeys, qtKey);
        if (c >= 0)
            return c;
    }
    const int c = codeIn(mainKeys, qtKey);
    if (c >= 0)
        return c;
    // A shifted symbol gives the code of the key that types it, so Key_Exclam and Key_1 both give
    // 0x12. The last table's -1 is the answer for an unknown key.
    const int shifted = codeIn(shiftedKeys, qtKey);
    return shifted >= 0 ? shifted : codeIn(cyrillicGreekKeys, qtKey);
}

// Gives the unshifted US key, since the shifted and the Cyrillic and Greek tables are not
// searched. Where a code repeats, the earliest row wins: 0x72 gives Key_Help, not Key_Insert, and
// 0x47 gives Key_NumLock, because the main table is scanned before the keypad's Key_Clear. The
// keypad origin is lost: 0x53 and 0x12 both give Key_1.
int qtKeyForMacKeyCode(int code)
{
    for (const Entry& e : mainKeys)
        if (e.code == code)
            return e.key;
    for (const Entry& e : keypadKeys)
        if (e.code == code)
            return e.key;
    return 0;
}

int macKeyCode(const QKeyEvent* event)
{
    if (!event)
        return -1;
    return macKeyCodeForQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
}

namespace {

// Upper-case letters of the X Cyrillic symbols 0x6c0..0x6df (0x6e0..0x6ff
// are their capitals) and of 0x6a1..0x6af (capitals 0x6b1..0x6bf).
constexpr char16_t kCyrillicKoi[] = u"ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
constexpr char16_t kCyrillicExtra[] = u"ЂЃЁЄЅІЇЈЉЊЋЌҐЎЏ";

// The Qt key of a symbol that types a letter or sign (upper case, as Qt
// gives it), 0 for none.
int qtKeyOfText(unsigned ks)
{
    // Stays 0 when no range below matches, which the check at the end turns into "none".
    unsigned u = 0;
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF))
        u = ks;
    else if (ks >= 0x01000100 && ks <= 0x0110FFFF)
        u = ks - 0x01000000;
    else if (ks >= 0x6C0 && ks <= 0x6FF)
        u = kCyrillicKoi[(ks - 0x6C0) % 32];
    else if ((ks >= 0x6A1 && ks <= 0x6AF) || (ks >= 0x6B1 && ks <= 0x6BF))
        u = kCyrillicExtra[(ks - 0x6A1) % 16];
    else if ((ks >= 0x7C1 && ks <= 0x7D9) || (ks >= 0x7E1 && ks <= 0x7F9)) {
        // Capitals start at 0x7C1 and small letters 32 higher, so the remainder folds both onto
        // one index: 0x7E1 gives 0, hence 0x391. Index 0x11 needs the exception, as 0x391 + 0x11
        // is 0x3A2, which is no letter.
        const unsigned i = (ks - 0x7C1) % 32;
        u = i == 0x11 || i == 0x12 ? 0x3A3 : 0x391 + i; // sigma and final sigma
    }
    // A code point above 0xFFFF would be cut to a different character by the char16_t cast below.
    if (u == 0 || u > 0xFFFF)
        return 0;
    // Small letters must be raised to match the tables: 0x61 becomes 0x41, which is Key_A.
    return QChar(char16_t(u)).toUpper().unicode();
}

} // namespace

// Tries keypad digits, other keypad symbols, function keys, editing keys and finally text, and
// returns -1 when none fits. The keypad branches pass the keypad flag, so 0xFF8D (Enter) gives
// 0x4C while 0xFF0D (Return) gives 0x24.
int macKeyCodeForKeysym(unsigned ks)
{
    // The keypad: its symbols are keys of their own only as numbers, signs
    // and Enter; with Num Lock off they are the navigation keys, as Qt has them.
    struct Sym {
        unsigned ks;
        int key;
    };
    static constexpr Sym kKeypad[] = {
        {0xFF80, Qt::Key_Space},  {0xFF89, Qt::Key_Tab},     {0xFF8D, Qt::Key_Enter},    {0xFF91, Qt::Key_F1},
        {0xFF92, Qt::Key_F2},     {0xFF93, Qt::Key_F3},      {0xFF94, Qt::Key_F4},       {0xFF95, Qt::Key_Home},
        {0xFF96, Qt::Key_Left},   {0xFF97, Qt::Key_Up},      {0xFF98, Qt::Key_Right},    {0xFF99, Qt::Key_Down},
        {0xFF9A, Qt::Key_PageUp}, {0xFF9B, Qt::Key_PageDown}, {0xFF9C, Qt::Key_End},     {0xFF9D, Qt::Key_Clear},
        {0xFF9E, Qt::Key_Insert}, {0xFF9F, Qt::Key_Delete},  {0xFFBD, Qt::Key_Equal},    {0xFFAA, Qt::Key_Asterisk},
        {0xFFAB, Qt::Key_Plus},   {0xFFAC, Qt::Key_Comma},   {0xFFAD, Qt::Key_Minus},    {0xFFAE, Qt::Key_Period},
        {0xFFAF, Qt::Key_Slash},
    };
    static constexpr Sym kOthers[] = {
        {0xFF08, Qt::Key_Backspace}, {0xFF09, Qt::Key_Tab},     {0xFF0D, Qt::Key_Return},  {0xFF1B, Qt::Key_Escape},
        {0xFFFF, Qt::Key_Delete},    {0xFF50, Qt::Key_Home},    {0xFF51, Qt::Key_Left},    {0xFF52, Qt::Key_Up},
        {0xFF53, Qt::Key_Right},     {0xFF54, Qt::Key_Down},    {0xFF55, Qt::Key_PageUp},  {0xFF56, Qt::Key_PageDown},
        {0xFF57, Qt::Key_End},       {0xFF63, Qt::Key_Insert},  {0xFF6A, Qt::Key_Help},    {0xFF7F, Qt::Key_NumLock},
        {0xFF61, Qt::Key_Print},     {0xFF14, Qt::Key_ScrollLock}, {0xFF13, Qt::Key_Pause}, {0xFF67, Qt::Key_Menu},
        {0xFF0B, Qt::Key_Clear},     {0xFE20, Qt::Key_Backtab},
    };
    // Relies on both digit runs being consecutive: 0xFFB5 becomes Key_5, then 0x57.
    if (ks >= 0xFFB0 && ks <= 0xFFB9)
        return macKeyCodeForQtKey(Qt::Key_0 + int(ks - 0xFFB0), true);
    for (const Sym& s : kKeypad)
        if (s.ks == ks)
            return macKeyCodeForQtKey(s.key, true);
    // Function keys are consecutive on both sides too: 0xFFC2 is four past F1, so Key_F5 and code
    // 0x60.
    if (ks >= 0xFFBE && ks <= 0xFFD1) // F1..F20
        return macKeyCodeForQtKey(Qt::Key_F1 + int(ks - 0xFFBE));
    for (const Sym& s : kOthers)
        if (s.ks == ks)
            return macKeyCodeForQtKey(s.key);
    // Example: 0x6C1 picks index 1, the letter 0x410, which the Cyrillic table puts on code 0x03.
    const int key = qtKeyOfText(ks);
    return key ? macKeyCodeForQtKey(key) : -1;
}

// Each pressed modifier adds its own flag, so the result is 0 when none is held.
int macModifiers(bool shift, bool control, bool option, bool command, bool capsLock)
{
    return (command ? cmdKey : 0) | (shift ? shiftKey : 0) | (capsLock ? alphaLock : 0) | (option ? optionKey : 0) |
        (control ? controlKey : 0);
}

} // namespace platform::appkit
