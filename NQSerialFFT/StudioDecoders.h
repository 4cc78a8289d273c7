// velmstudio's edition of the engine's digit and reply decoders, as the
// device decoders use them: one place that picks the edition.
#pragma once

#include <cstdint>

namespace studio {

// One sample of a three-digit hexadecimal field (old firmware: 12-bit
// two's complement; new firmware: (value - 512) x 2).
int studioReternHusb(uint8_t h0, uint8_t h1, uint8_t h2);
// 8-bit bit reversal; arguments above 255 come back unchanged.
unsigned studioBitRev8(unsigned x);
// Reply decoders; text is at least 8 bytes readable ("sr", "ov", "bl" replies).
void studioPrintHrsNumber(const uint8_t* text, int n);
void studioPrintHovNumber(const uint8_t* text);
void studioPrintHovBNumber(const uint8_t* text, int n);
void studioPrintHblNumber(const uint8_t* text);

} // namespace studio
