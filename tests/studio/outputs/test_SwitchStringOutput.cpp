// Switch conditions, the strings a tick chooses, and whole ticks on a pipe.
#include "studio/outputs/SwitchStringOutput.h"

#include "studio/outputs/SerialReports.h"

#include "NQSerialFFT/PortSettings.h"
#include "tests/support/OutPortPipe.h"

#include <gtest/gtest.h>

using namespace studio;

// Runs a table of codes, float counts and integer values through BSCondition, which has three
// outcomes: 1 when the condition holds, 0 when it fails, and -1 for a code outside 0..10.
TEST(BSConditionTest, Codes)
{
    const struct {
        int code;
        float c;
        int v;
        // The count is not truncated before comparing: 12.5 against 12 fails code 0. Range limits
        // are excluded: with v 10, code 8 takes 5.5 and 14.5 but not 5.0 or 15.0, and code 10
        // takes 29.9 but not 30.0.
        int holds;
    } cases[] = {
        {0, 12.5f, 12, 0}, {1, 12.5f, 12, 1}, {0, 12.0f, 12, 1},  {2, 14.0f, 13, 1}, {2, 13.0f, 13, 0},
        {3, 12.0f, 13, 1}, {4, 13.0f, 13, 1}, {5, 13.5f, 13, 0},  {6, 12.5f, 13, 1}, {6, 12.0f, 13, 0},
        {7, 11.5f, 13, 1}, {8, 5.5f, 10, 1},  {8, 14.5f, 10, 1},  {8, 5.0f, 10, 0},  {8, 15.0f, 10, 0},
        {9, 0.5f, 10, 1},  {10, 29.9f, 10, 1}, {10, 30.0f, 10, 0}, {2, 0.0f, -1, 1},
        {11, 5.0f, 5, -1}, {-1, 5.0f, 5, -1}, {100, 0.0f, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BSCondition(c.code, c.c, c.v), c.holds) << "code " << c.code << " c " << c.c << " v " << c.v;
}

TEST(SwitchStrings, OrderElseAndDisabledSwitches)
{
    SerialSwitchSettings s{};
    SwitchCounts counts{};
    for (int src = 0; src < 10; ++src)
        for (int n = 0; n < 9; ++n)
            s[src][n] = {0, 50, 2, 0, "s" + std::to_string(src) + std::to_string(n),
                         "x" + std::to_string(src) + std::to_string(n)};
    // Each switch compares with its own value.
    for (int n = 0; n < 9; ++n) {
        // Sending is on, but code 2 asks for count > value and 20 > 50 fails, so without an else
        // switch these give no string.
        s[0][n].send = 1;
        counts[0][n] = 20;
    }
    // 20 > 1 holds, which gives "s00".
    s[0][0].value = 1;
    s[0][4].elseOn = 1;             // condition fails: its else string
    s[3][2] = {0, 0, 2, 1, "", "off"}; // send off: else string whatever the count
    // Code 0 with value 0 matches the count left at zero. Source 9 comes last because strings are
    // ordered by source, then by switch number.
    s[9][8] = {1, 0, 0, 0, "nine", ""};
    s[5][1] = {1, 0, 12, 1, "never", "never"}; // code outside 0..10: nothing at all
    s[5][2] = {1, 0, -3, 1, "never", "never"};
    s[6][0].elseOn = 2;             // only 1 turns an else switch on
    EXPECT_EQ(switchStrings(s, counts), (std::vector<std::string>{"s00", "x04", "off", "nine"}));
}

TEST(SwitchStringTick, ReportsThenStringsWhileOn)
{
    NQAppController::sharedNQAppController();  // start-up values
    velmtest::OutPortPipe line;
    {
        std::lock_guard lock(serialOutputMutex);
        OptionOutputSendBS0X[0] = 1;
        BS0ConditionX[0] = 2;
        // 0 > -1 holds, so even a count of zero sends "string0".
        OptionOutputSendBS0Xint[0] = -1;
        BS3ConditionEX[4] = 1;
    }
    needupdateSerialOutNotification();
    EXPECT_EQ(line.drain(), "");  // output off
    SerialOutX = 1;
    OptionOutputSendRawdataX = 1;
    ploop = 0;
    ploopZA = 0;
    needupdateSerialOutNotification();
    needupdateSerialOutNotification();
    // Nothing changes between the two ticks, yet both write the full text: reports first, then
    // strings, each ended by a carriage return.
    EXPECT_EQ(line.drain(), "R1::00000000000::;\rR2::00000000000::;\rstring0\rstringX3\r"
                            "R1::00000000000::;\rR2::00000000000::;\rstring0\rstringX3\r");
    // These settings are globals of the process, so later tests would otherwise inherit an active
    // output.
    SerialOutX = 0;
    OptionOutputSendRawdataX = 0;
    {
        std::lock_guard lock(serialOutputMutex);
        OptionOutputSendBS0X[0] = 0;
        OptionOutputSendBS0Xint[0] = 13;
        BS3ConditionEX[4] = 0;
    }
}
