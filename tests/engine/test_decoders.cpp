/*
 * Checks the engine's text decoders against fixed tables, with no device involved. Single digits
 * come first, since their values explain the field results: three hex digits make a sample or a
 * battery voltage, decimal digits a rate or an ov value. The reply test works through global
 * monitors, so its calls depend on order: a value set by one reply has to survive the next text
 * that is not a valid reply of that kind. Bit reversal, port name comparison and number parsing
 * follow, each with odd input that still has a defined result.
 */
#include "engine/Decoders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using engine::DecoderEdition;

TEST(Decoders, DigitValues)
{
    struct Row {
        char c;
        int dec, hex, hex2;
    };
    // hex2 is the hex value moved by 8 within 0..15, so '1' gives 9 and '9' gives 1. With such a
    // top digit, subtracting 2048 yields a signed 12-bit number: FFF is 7 x 256 + 255 - 2048 = -1.
    const Row rows[] = {
        {'0', 0, 0, 8},  {'1', 1, 1, 9},    {'7', 7, 7, 15}, {'8', 8, 8, 0},  {'9', 9, 9, 1},
        {'A', 0, 10, 2}, {'a', 0, 10, 2},   {'F', 0, 15, 7}, {'f', 0, 15, 7}, {'G', 0, 0, 0},
        {'-', -1, 0, 0}, {' ', 0, 0, 0},    {'\r', 0, 0, 0}, {'\xff', 0, 0, 0},
    };
    for (const Row& r : rows) {
        // The cast makes '\xff' show as 255 even where char is signed.
        SCOPED_TRACE(std::string("char ") + std::to_string(static_cast<unsigned char>(r.c)));
        EXPECT_EQ(engine::CharToInt10(r.c), r.dec);
        EXPECT_EQ(engine::CharToInt(r.c), r.hex);
        EXPECT_EQ(engine::CharToInt2(r.c), r.hex2);
    }
}

TEST(Decoders, DecimalFields)
{
    EXPECT_EQ(engine::reternHrs('1', '2', '0', ' ', 3), 120);
    EXPECT_EQ(engine::reternHrs('1', '2', 'x', 'x', 2), 12);
    EXPECT_EQ(engine::reternHrs('0', ' ', ' ', ' ', 1), 0);
    EXPECT_EQ(engine::reternHrs('9', '9', '9', '9', 4), 9999);
    // '-' has the decimal value -1, so this is -1 x 10 + 5.
    EXPECT_EQ(engine::reternHrs('-', '5', ' ', ' ', 2), -5);
    // A length outside 1..4 takes two digits as hundreds and tens: 1 x 100 + 2 x 10.
    EXPECT_EQ(engine::reternHrs('1', '2', '3', '4', 5), 120);
    EXPECT_EQ(engine::reternHrs('1', '2', '3', '4', 0), 120);

    EXPECT_EQ(engine::reternBov("1234", 4), 1234);
    EXPECT_EQ(engine::reternBov("0000012345", 10), 12345);
    // Three and eleven digits are outside the accepted lengths and give 0.
    EXPECT_EQ(engine::reternBov("123", 3), 0);
    EXPECT_EQ(engine::reternBov("12345678901", 11), 0);
    // Ten digits above 2^31 wrap in 32 bits.
    EXPECT_EQ(engine::reternBov("4294967295", 10), -1);
}

TEST(Decoders, SampleAndBatteryFieldsByEdition)
{
    struct Row {
        const char* field;
        int old;
        int newEngine;
        int newStudio;
    };
    // New firmware is (raw - 512) x 4 for Engine and x 2 for Studio: 3FF is 511 x 4 = 2044.
    // Characters that are no hex digits count as 0, hence -2048 for "zz!".
    const Row rows[] = {
        {"800", -2048, 1536 * 4, 1536 * 2},
        {"FFF", -1, 3583 * 4, 3583 * 2},
        {"000", 0, -2048, -1024},
        {"7FF", 2047, 1535 * 4, 1535 * 2},
        {"200", 512, 0, 0},
        {"3FF", 1023, 2044, 1022},
        {"zz!", -2048, -2048, -1024},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const char* f = r.field;
        EXPECT_EQ(engine::reternHusb(f[0], f[1], f[2], 1), r.old);
        EXPECT_EQ(engine::reternHusb(f[0], f[1], f[2], 0, DecoderEdition::Engine), r.newEngine);
        EXPECT_EQ(engine::reternHusb(f[0], f[1], f[2], 0, DecoderEdition::Studio), r.newStudio);
    }
    // 0x140 is 320 counts: 320 x 15 / 1024 = 4.6875 for Engine, 320 / 64 = 5.0 for Studio.
    EXPECT_DOUBLE_EQ(engine::reternHbl('1', '4', '0'), 4.6875);
    EXPECT_DOUBLE_EQ(engine::reternHbl('1', '4', '0', DecoderEdition::Studio), 5.0);
    EXPECT_DOUBLE_EQ(engine::reternHbl('x', '0', '0'), 0.0);
}

TEST(Decoders, RepliesSetTheMonitors)
{
    engine::rsMonitor = 7;
    engine::ovMonitor = 3;
    engine::printHrsNumber("sr 120\r", 3);
    EXPECT_EQ(engine::rsMonitor, 120);
    EXPECT_EQ(engine::ovMonitor, 0);

    // Not an "sr" reply, or a length outside 1..4: the rate stays, ov is cleared.
    engine::ovMonitor = 3;
    engine::printHrsNumber("xx 250\r", 3);
    engine::printHrsNumber("sr 25000\r", 5);
    EXPECT_EQ(engine::rsMonitor, 120);
    EXPECT_EQ(engine::ovMonitor, 0);

    engine::batteryMonitor = 0.0;
    engine::printHblNumber("bl 140\r");
    EXPECT_DOUBLE_EQ(engine::batteryMonitor, 4.6875);
    engine::printHblNumber("bl 140\r", DecoderEdition::Studio);
    EXPECT_DOUBLE_EQ(engine::batteryMonitor, 5.0);
    // A text that is no "bl" reply keeps the voltage but still clears ov.
    engine::ovMonitor = 3;
    engine::printHblNumber("xl 200\r");
    EXPECT_DOUBLE_EQ(engine::batteryMonitor, 5.0);
    EXPECT_EQ(engine::ovMonitor, 0);
}

TEST(Decoders, OvRepliesAreOnlyLogged)
{
    testing::internal::CaptureStdout();
    engine::printHovNumber("ov 123\r");
    engine::printHovBNumber("ov 12345\r", 5, DecoderEdition::Engine);
    engine::printHovBNumber("ov 12345\r", 5, DecoderEdition::Studio);
    engine::printHovBNumber("ov 12\r", 2, DecoderEdition::Studio);
    // Four calls leave three lines, so the whole text is compared to catch an extra one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "printHovNumber = 123\nprintHovNumber = 12345\nprintHovNumber = 2\n");
}

TEST(Decoders, BitReversal)
{
    // 0x41 is 01000001 and reverses to 10000010, which is 0x82. Values outside 0..255 come back
    // unchanged.
    const int rows[][2] = {{0, 0}, {1, 128}, {2, 64}, {3, 192}, {255, 255}, {0x80, 1}, {0x41, 0x82}, {300, 300}, {-3, -3}};
    for (const auto& r : rows) {
        EXPECT_EQ(engine::bitRev8MK(r[0]), r[1]) << r[0];
        EXPECT_EQ(engine::bitRevRev8MK(r[0]), r[1]) << r[0];
    }
    EXPECT_EQ(static_cast<unsigned char>(engine::bitRev8MK(-3)), 253);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(engine::bitRev8MK(engine::bitRev8MK(x)), x);
}

TEST(Decoders, PortNamesCompareByFiveCharacters)
{
    // 1 means equal here, the opposite of strcmp.
    EXPECT_EQ(engine::strComp("Wendr-1", "Wendr"), 1);
    EXPECT_EQ(engine::strComp("USA19QW", "USA19"), 1);
    EXPECT_EQ(engine::strComp("USA28", "USA19"), 0);
}

TEST(Decoders, TextToNumberParsers)
{
    struct LongRow {
        const char* text;
        int value;
    };
    // A character that is no digit still takes a place as 0: "1.5" runs 1, 10, 105. Too large a
    // number stops at the int maximum.
    const LongRow longs[] = {{"123", 123}, {"-12", -12}, {"1.5", 105}, {"", 0}, {"0", 0}, {"abc7", 7},
                             {"99999999999999999999", 2147483647}};
    for (const auto& r : longs)
        EXPECT_EQ(engine::srtToLong(r.text), r.value) << r.text;
    EXPECT_EQ(engine::srtToLong(nullptr), 0);

    struct FloatRow {
        const char* text;
        double value;
    };
    const FloatRow floats[] = {{"1.5", 1.5}, {"-0.3333", -0.3333}, {"12", 12.0}, {"-.5", -0.5}, {"", 0.0}, {"0.25", 0.25}};
    for (const auto& r : floats)
        EXPECT_NEAR(engine::srtToFloat(r.text), r.value, 1e-6) << r.text;
    EXPECT_EQ(engine::srtToFloat(nullptr), 0.0);
}
