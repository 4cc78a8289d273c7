/*
 * Turns the characters of device replies and settings texts into numbers. Single characters go
 * through lookup tables built at compile time, the field decoders combine those digits by place
 * value, and the reply decoders check the two leading letters before they store or log a result.
 * Only the three atomics change at run time. The two settings parsers use no table and walk their
 * text from the last character to the first.
 */
#include "engine/Decoders.h"

#include <array>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine {

std::atomic<int> rsMonitor{0};
std::atomic<double> batteryMonitor{0.0};
std::atomic<int> ovMonitor{0};

namespace {

// Each table has 256 entries, so every byte value is a valid index. Entries that are not set stay
// 0, which is how '0' and unknown characters decode to 0.
struct Tables {
    std::array<int8_t, 256> dec{};
    std::array<int8_t, 256> hex{};
    std::array<int8_t, 256> hex2{};
    std::array<uint8_t, 256> rev{};
};

constexpr Tables makeTables()
{
    Tables t{};
    for (int c = '1'; c <= '9'; ++c) {
        t.dec[c] = static_cast<int8_t>(c - '0');
        t.hex[c] = static_cast<int8_t>(c - '0');
    }
    t.dec[static_cast<unsigned char>('-')] = -1;
    for (int c = 0; c < 6; ++c) {
        t.hex['A' + c] = static_cast<int8_t>(10 + c);
        t.hex['a' + c] = static_cast<int8_t>(10 + c);
    }
    // Offset digit: the hexadecimal value with its top bit flipped, for the
    // recognised digits only.
    for (int c = 0; c < 256; ++c) {
        bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        // Flipping the top bit maps '0' to 8, '8' to 0 and 'F' to 7, so that subtracting 2048
        // later yields the signed value.
        t.hex2[c] = digit ? static_cast<int8_t>(t.hex[c] ^ 8) : 0;
    }
    for (int x = 0; x < 256; ++x) {
        int r = 0;
        // Bit b moves to bit 7 - b: 1 becomes 128 and 6 becomes 96.
        for (int b = 0; b < 8; ++b)
            if (x & (1 << b))
                r |= 0x80 >> b;
        t.rev[x] = static_cast<uint8_t>(r);
    }
    return t;
}

constexpr Tables kTables = makeTables();

// Plain char may be signed, and a byte above 127 would then be a negative index.
inline unsigned char u(char c) { return static_cast<unsigned char>(c); }

bool startsWith(const char* text, char a, char b)
{
    // Testing the first character against NUL keeps an empty text from being read past its end.
    return text && text[0] == a && text[0] != 0 && text[1] == b;
}

} // namespace

int CharToInt10(char c) { return kTables.dec[u(c)]; }
int CharToInt(char c) { return kTables.hex[u(c)]; }
int CharToInt2(char c) { return kTables.hex2[u(c)]; }

int strComp(const char* a, const char* b)
{
    // Stops at a NUL, so a name shorter than five characters is not overread.
    if (!a || !b)
        return 0;
    return std::strncmp(a, b, 5) == 0 ? 1 : 0;
}

int reternHrs(char d0, char d1, char d2, char d3, int n)
{
    if (n < 1 || n > 4)
        return 120;
    const char d[4] = {d0, d1, d2, d3};
    int v = 0;
    // Only the first n digits count, so '2', '5', '6' with n = 3 gives 256 whatever d3 holds.
    for (int i = 0; i < n; ++i)
        v = v * 10 + CharToInt10(d[i]);
    return v;
}

int reternBov(const char* d, int n)
{
    if (n < 4 || n > 10 || !d)
        return 0;
    // Ten digits may pass 2^31: the sum wraps in 32 bits.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10u + static_cast<uint32_t>(CharToInt10(d[i]));
    // Values from 2^31 up come back negative: "4294967295" gives -1.
    return static_cast<int32_t>(v);
}

double reternHbl(char h0, char h1, char h2, DecoderEdition edition)
{
    int v = CharToInt(h0) * 256 + CharToInt(h1) * 16 + CharToInt(h2);
    double scale = edition == DecoderEdition::Studio ? 16.0 : 15.0;
    // The field "200" is 512, which gives 7.5 V in the engine edition and 8 V in Studio.
    return v * scale * 0.0009765625;
}

int reternHusb(char h0, char h1, char h2, int oldFirmware, DecoderEdition edition)
{
    // "000" gives 0, "7FF" 2047, "800" -2048 and "FFF" -1.
    if (oldFirmware)
        return CharToInt2(h0) * 256 + CharToInt(h1) * 16 + CharToInt(h2) - 2048;
    // The field is centred on 512: "300" is 768, so 256 remains and becomes 1024 in the engine
    // edition or 512 in Studio.
    int v = CharToInt(h0) * 256 + CharToInt(h1) * 16 + CharToInt(h2) - 512;
    return static_cast<int>((v) * (edition == DecoderEdition::Studio ? 2.0 : 4.0));
}

void printHrsNumber(const char* text, int n)
{
    if (startsWith(text, 's', 'r') && n >= 1 && n <= 4) {
        char d[4] = {' ', ' ', ' ', ' '};
        // The value starts at text[3]; the character at text[2] is skipped unchecked.
        for (int i = 0; i < n; ++i)
            d[i] = text[3 + i];
        rsMonitor = reternHrs(d[0], d[1], d[2], d[3], n);
    }
    // Logs the stored rate, which is still the previous one when the text was not accepted.
    std::printf("printHrsNumber = %d\n", rsMonitor.load());
    ovMonitor = 0;
}

void printHovNumber(const char* text)
{
    int v = startsWith(text, 'o', 'v') ? reternHrs(text[3], text[4], text[5], ' ', 3) : 0;
    std::printf("printHovNumber = %d\n", v);
}

void printHovBNumber(const char* text, int n, DecoderEdition edition)
{
    if (edition != DecoderEdition::Studio)
        return;
    if (startsWith(text, 'o', 'v') && n >= 4 && n <= 10)
        std::printf("printHovNumber = %d\n", reternBov(text + 3, n));
    else
        std::printf("printHovNumber = %d\n", n);
}

void printHblNumber(const char* text, DecoderEdition edition)
{
    if (startsWith(text, 'b', 'l'))
        batteryMonitor = reternHbl(text[3], text[4], text[5], edition);
    ovMonitor = 0;
}

int bitRev8MK(int x)
{
    // As unsigned, a negative argument is far above 255, so it also comes back unchanged.
    if (static_cast<unsigned>(x) > 255u)
        return x;
    return kTables.rev[static_cast<unsigned>(x)];
}

// Reversing twice restores the byte, so the same table serves both directions.
int bitRevRev8MK(int x) { return bitRev8MK(x); }

int srtToLong(const char* s)
{
    if (!s)
        return 0;
    const size_t len = std::strlen(s);
    double sum = 0.0;
    bool negative = false;
    double weight = 1.0;
    // Every character takes up a decimal place, even one that adds nothing, and a '-' anywhere
    // makes the result negative.
    for (size_t j = 0; j < len; ++j, weight *= 10.0) {
        char c = s[len - 1 - j];
        if (c == '-')
            negative = true;
        else if (c >= '1' && c <= '9')
            sum += (c - '0') * weight;
        // Truncate after each character; a text too long for an int stays
        // at the int limit instead of overflowing.
        sum = std::trunc(sum);
        if (sum > static_cast<double>(INT_MAX))
            sum = static_cast<double>(INT_MAX);
    }
    int v = static_cast<int>(sum);
    // The sum is at most INT_MAX, so negating it cannot overflow; the lowest result is
    // -2147483647.
    return negative ? -v : v;
}

double srtToFloat(const char* s)
{
    if (!s)
        return 0.0;
    const size_t len = std::strlen(s);
    float sum = 0.0f;
    float sign = 1.0f;
    bool pointPassed = false;
    int p = 0;
    for (size_t j = 0; j < len; ++j) {
        char c = s[len - 1 - j];
        if (c == '.') {
            p = static_cast<int>(j);
            pointPassed = true;
        } else if (c == '-') {
            sign = -1.0f;
        } else if (c >= '1' && c <= '9') {
            // Digits left of the point lie one character further along, so one is taken off their
            // exponent. "12.5" sums to 5 + 20 + 100 = 125 with p = 1, and the final scaling gives
            // 12.5.
            int e = static_cast<int>(j) - (pointPassed ? 1 : 0);
            sum += static_cast<float>((c - '0') * std::pow(10.0, e));
        }
    }
    return static_cast<double>(sum * sign) * std::pow(10.0, -p);
}

} // namespace engine
