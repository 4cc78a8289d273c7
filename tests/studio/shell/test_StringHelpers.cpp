// The script runner's switch and the bounded string helpers.
#include "studio/shell/AppleScript.h"
#include "studio/shell/StringHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace studio;

TEST(AppleScript, NothingRunsWhileTheSwitchIsOff)
{
    ASSERT_EQ(AppleScriptON.load(), 0);
    EXPECT_EQ(SimpleRunAppleScript("tell application \"Hoverlune\"\nquit\nend tell"), -50);
    EXPECT_EQ(SimpleRunAppleScript(std::string()), -50);
    EXPECT_EQ(SimpleRunAppleScript(static_cast<const char*>(nullptr)), -50);
    // Even with the switch on there is no engine: -50 and a null result.
    AEDesc result{"TEXT", "stale"};
    EXPECT_EQ(LowRunAppleScript("error \"x\"", 9, &result), -50);
    EXPECT_TRUE(result.descriptorType.empty());
    EXPECT_TRUE(result.data.empty());
    EXPECT_FALSE(AppleScriptAvailable());
}

TEST(StringHelpers, NSStringToCStagesInLatin1AndCutsToTheBuffers)
{
    struct Case {
        QString in;
        std::string out;
    } const cases[] = {
        {QStringLiteral("ftp://host/dir"), "ftp://host/dir"},
        {QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 ?"}, // the euro sign has no Latin-1 byte
        {QString(300, QLatin1Char('a')), std::string(255, 'a')},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringToC(c.in), c.out);
        char small[8];
        std::memset(small, 'x', sizeof small);
        NSStringToC(c.in, small, sizeof small);
        EXPECT_EQ(std::string(small), c.out.substr(0, 7));
    }
    show(QStringLiteral("abc"));
    EXPECT_EQ(length, 3);
    show(QString()); // no conversion: the staged text stays
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(outCHARX, "abc");
}

TEST(StringHelpers, PascalCopiesComparesAndCFStrings)
{
    const unsigned char empty[] = {0, 'z'};
    char out[16];
    std::memset(out, 'x', sizeof out);
    PtoCstr2(empty, out, sizeof out);
    EXPECT_EQ(out[0], '\0');
    const unsigned char hello[] = {5, 'h', 'e', 'l', 'l', 'o'};
    PtoCstr2(hello, out, sizeof out);
    EXPECT_STREQ(out, "hello");
    PtoCstr2(hello, out, 3);
    EXPECT_STREQ(out, "he");

    EXPECT_EQ(strComp11("Wendr-12345A", "Wendr-12345B"), 1);
    EXPECT_EQ(strComp11("Wendr-1234", "Wendr-1235"), 0);
    EXPECT_EQ(strComp11("abc", "abc"), 1);
    EXPECT_EQ(strComp11("abc", std::string_view("abc\0d", 5)), 0); // zero bytes count

    EXPECT_EQ(outputCFStringFromC("string0"), "string0");
    // Texts a user writes are kept whole, past any buffer size, characters of
    // several bytes too.
    const std::string accents = std::string(510, 'q') + "\xC3\xA9\xC3\xA9" + std::string(600, 'q');
    EXPECT_EQ(outputCFStringFromC(accents.c_str()), accents);
    EXPECT_EQ(outputCFStringFromC(nullptr), "");
}
