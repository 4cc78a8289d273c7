// Digit, field and reply decoders of the device text protocol, the 8-bit bit
// reversal of the byte-mirror sample format, and velmstudio's text-to-number
// parsers. Each bundle links its own copy, so the reply results below are
// per bundle. velmstudio's edition differs in the new-firmware sample scale,
// the battery scale and in logging long "ov" replies: those routines take the
// edition as a parameter.
#pragma once

#include <atomic>

namespace engine {

enum class DecoderEdition {
    Engine, // velmimage and velmsolid
    Studio, // velmstudio
};

// Results of the reply decoders; written by the decoding thread, read anywhere.
extern std::atomic<int> rsMonitor;         // rate of the last "sr" reply
extern std::atomic<double> batteryMonitor; // volts of the last "bl" reply
extern std::atomic<int> ovMonitor;         // cleared by the "sr" and "bl" decoders

// Digit values: '1'..'9' count, '-' is -1 for CharToInt10, anything else 0.
int CharToInt10(char c);
// Hexadecimal digit value, '0' and anything unknown 0.
int CharToInt(char c);
// Hexadecimal value with its top bit inverted (first digit of a 12-bit
// two's-complement field).
int CharToInt2(char c);

// 1 when the first five characters of a and b are equal (port names), else 0.
int strComp(const char* a, const char* b);

// Decimal value of the first n (1..4) characters; 120 for any other n.
int reternHrs(char d0, char d1, char d2, char d3, int n);
// Decimal value of the first n (4..10) characters of d, wrapping in 32 bits;
// 0 for any other n. Reads d[0..n-1] only.
int reternBov(const char* d, int n);
// Battery volts of a three-digit hexadecimal field: V*15/1024 (engine) or
// V*16/1024 (velmstudio).
double reternHbl(char h0, char h1, char h2, DecoderEdition edition = DecoderEdition::Engine);
// One sample of a three-digit hexadecimal field. Old firmware: the 12-bit
// two's-complement value; new firmware: (value - 512) * 4 (engine) or * 2
// (velmstudio).
int reternHusb(char h0, char h1, char h2, int oldFirmware, DecoderEdition edition = DecoderEdition::Engine);

// Reply decoders; text starts with the reply's two letters.
// "sr": reads text[0..1] and text[3..2+n] when n is 1..4.
void printHrsNumber(const char* text, int n);
// Logs a seven-byte "ov" reply (reads text[0..5]).
void printHovNumber(const char* text);
// Logs an "ov" reply of 8..14 bytes in velmstudio (reads text[3..2+n] when n is
// 4..10); nothing in the engine.
void printHovBNumber(const char* text, int n, DecoderEdition edition = DecoderEdition::Engine);
// "bl": reads text[0..5].
void printHblNumber(const char* text, DecoderEdition edition = DecoderEdition::Engine);

// 8-bit bit reversal; arguments above 255 (as unsigned) come back unchanged.
int bitRev8MK(int x);
int bitRevRev8MK(int x);

// velmstudio's parsers of the decimal texts of its settings records.
int srtToLong(const char* s);
double srtToFloat(const char* s);

} // namespace engine
