/*
 * Checks how lines of an FTP directory listing are parsed and printed again in one fixed layout.
 * Each line goes through parseFTPListingLine with a fixed time as "now", and the entry through
 * formatFTPListingEntry. Unix and DOS style lines are covered, and so are lines that must be
 * refused.
 */
#include "NQSerialFFT/FTPListing.h"

#include <gtest/gtest.h>

using namespace studio;

namespace {

// 14 Dec 2026, noon, local time.
std::time_t fixedNow()
{
    std::tm t{};
    // struct tm counts years from 1900 and months from 0, so 126 and 11 are December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 12;
    // Lets mktime find out whether daylight saving applies.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(FTPListing, LinesPrintAsModeOwnerGroupSizeDateAndName)
{
    struct Case {
        const char* line;
        const char* printed; // by field: mode, owner, group, size, date, name; nullptr: no entry
    } cases[] = {
        {"-rw-r--r--   1 velm     staff        2200 Dec 14 12:41 VELM4up.txt",
         "-rw-r--r--  " "     velm" "    staff" "     2200 " "  12/14/26 12:41 " "VELM4up.txt\n"},
        // A date later in the year than today is last year's; a year has no time.
        {"drwxr-xr-x   2 root     root         4096 Dec 20 08:05 live",
         "drwxr-xr-x  " "     root" "     root" "     4096 " "  12/20/25 08:05 " "live\n"},
        {"-rw-------   1 a        b               0 Mar  3  2019 old file.dat",
         "-rw-------  " "        a" "        b" "        0 " "  03/03/19 00:00 " "old file.dat\n"},
        {"lrwxrwxrwx   1 u        g               7 Jan  2 10:00 now -> target",
         "lrwxrwxrwx  " "        u" "        g" "        7 " "  01/02/26 10:00 " "now -> target\n"},
        // Set-id and sticky bits, with and without execute.
        {"drwsr-Sr-t   3 u        g              10 Feb 28 23:59 odd",
         "drwsr-Sr-t  " "        u" "        g" "       10 " "  02/28/26 23:59 " "odd\n"},
        // No group column.
        {"-rw-r--r-- 1 owner 5 Jan 1 00:00 x", "-rw-r--r--  " "    owner" "        5 " "  01/01/26 00:00 " "x\n"},
        {"total 12", nullptr},
    };
    // Dec 14 12:41 lies 41 minutes after this time and still counts as 2026, so the day decides
    // and not the hour. Dec 20 becomes 2025.
    const std::time_t now = fixedNow();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        auto e = parseFTPListingLine(k.line, now);
        ASSERT_TRUE(e);
        if (!k.printed) {
            // A "total" line is understood but names no file: it parses and is marked to be
            // skipped, unlike a line that fails to parse.
            EXPECT_TRUE(e->skip);
            continue;
        }
        EXPECT_EQ(formatFTPListingEntry(*e), k.printed);
    }
}

TEST(FTPListing, DosLinesGiveTypeSizeDateAndName)
{
    const std::time_t now = fixedNow();
    auto dir = parseFTPListingLine("12-01-26  01:05PM       <DIR>          Folder", now);
    ASSERT_TRUE(dir);
    // DOS lines carry no rights, owner or group, so the mode is the type and nine dashes and the
    // other two are left out. 01:05PM turns into 13:05.
    EXPECT_EQ(formatFTPListingEntry(*dir), "d---------  " "  12/01/26 13:05 " "Folder\n");
    auto file = parseFTPListingLine("12-01-26  09:30AM                 1234 a b.txt", now);
    ASSERT_TRUE(file);
    EXPECT_EQ(formatFTPListingEntry(*file), "----------  " "     1234 " "  12/01/26 09:30 " "a b.txt\n");
}

TEST(FTPListing, LinesOfNoKnownFormatFailToParse)
{
    // Faults in turn: nothing, plain words, month Foo, type x, no name, day 40, a q among the
    // rights, and hour 25 with XM.
    for (const char* line : {"", "hello world", "-rw-r--r-- 1 a b 5 Foo 1 00:00 x", "xrw-r--r-- 1 a b 5 Jan 1 00:00 x",
                             "-rw-r--r-- 1 a b 5 Jan 1 00:00", "-rw-r--r-- 1 a b 5 Jan 40 00:00 x",
                             "-rwq------ 1 a b 5 Jan 1 00:00 x", "12-01-26  25:05XM  <DIR> d"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseFTPListingLine(line, fixedNow()));
    }
}

} // namespace
