// velmstudio's edition of the engine's digit and reply decoders.
#include "NQSerialFFT/StudioDecoders.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/Decoders.h"

namespace studio {

namespace {
// Passed to the engine functions that take an edition; the other wrappers only convert types.
constexpr auto kEdition = engine::DecoderEdition::Studio;
// Views the same bytes as char, so a text must stay readable until the engine call returns.
inline const char* chars(const uint8_t* t) { return reinterpret_cast<const char*>(t); }
} // namespace

int studioReternHusb(uint8_t h0, uint8_t h1, uint8_t h2)
{
    // oldBluetooth is loaded again for each sample, so a change of firmware format takes effect
    // with the next one.
    return engine::reternHusb(static_cast<char>(h0), static_cast<char>(h1), static_cast<char>(h2),
                              oldBluetooth.load(), kEdition);
}

unsigned studioBitRev8(unsigned x) { return static_cast<unsigned>(engine::bitRevRev8MK(static_cast<int>(x))); }

void studioPrintHrsNumber(const uint8_t* text, int n) { engine::printHrsNumber(chars(text), n); }

void studioPrintHovNumber(const uint8_t* text) { engine::printHovNumber(chars(text)); }

void studioPrintHovBNumber(const uint8_t* text, int n) { engine::printHovBNumber(chars(text), n, kEdition); }

void studioPrintHblNumber(const uint8_t* text) { engine::printHblNumber(chars(text), kEdition); }

} // namespace studio
