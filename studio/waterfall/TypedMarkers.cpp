#include "studio/waterfall/TypedMarkers.h"

namespace studio {

namespace {

// Key codes 0..92: plain and shifted characters, 0 for none.
constexpr char kPlain[93] = {
    'a', 's', 'd', 'f', 'h', 'g', 'z', 'x', 'c', 'v', 0,   'b', 'q', 'w', 'e', 'r', 'y', 't', '1', '2', '3', '4',
    '6', '5', '=', '9', '7', '-', '8', '0', ']', 'o', 'u', '[', 'i', 'p', '\n', 'l', 'j', '\'', 'k', ';', '\\', ',',
    '/', 'n', 'm', '.', 0,   ' ', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   '*', 0,   '+', 0,   0,   0,   0,   0,   '/', 0,   0,   '-', 0,   0,   '=', '0', '1', '2', '3', '4', '5',
    '6', '7', 0,   '8', '9'};
constexpr char kShifted[50] = {
    'A', 'S', 'D', 'F', 'H', 'G', 'Z', 'X', 'C', 'V', 0,   'B', 'Q', 'W', 'E', 'R', 'Y',
    'T', '!', '@', '#', '$', '^', '%', '+', '(', '&', '_', '*', ')', '}', 'O', 'U', '{',
    'I', 'P', 0,   'L', 'J', '"', 'K', ':', '|', '<', '?', 'N', 'M', '>', 0,   ' '};

} // namespace

int markerCharacter(int v)
{
    char c = 0;
    if (v >= 1000 && v <= 1049)
        c = kShifted[v - 1000];
    else if (v >= 0 && v <= 92)
        c = kPlain[v];
    return c != 0 ? static_cast<unsigned char>(c) : -1;
}

int convertIntToASCII(int v)
{
    const int c = markerCharacter(v);
    return c >= 0 ? c : v;
}

int markerModifier(bool command, bool control, bool option, bool shift)
{
    int m = 0;
    if (command)
        m = 2;
    if (control)
        m = 3;
    if (option)
        m = 4;
    if (shift)
        m = 1;
    return m;
}

} // namespace studio
