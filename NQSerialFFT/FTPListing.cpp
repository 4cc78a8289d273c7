/*
 * Turns one line of an FTP directory listing into an FTPListingEntry and prints an entry as a line
 * again. A first token that starts with a digit sends the line to the DOS reader, other lines go
 * to the Unix reader, and a total line comes back as an entry marked skip. Both readers split off
 * a limited number of tokens for the leading columns and cut the name from the untouched line, so
 * blanks within names survive. The type numbers the readers set are the ones FTPModeString turns
 * back into letters. No state is kept between calls.
 */
#include "NQSerialFFT/FTPListing.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace studio {

namespace {

struct Token {
    std::string text;
    size_t end; // position after the token in the line
};

// Stops after count tokens or at the end of the line, so a result shorter than count tells the
// caller that columns are missing.
std::vector<Token> tokens(const std::string& line, size_t count)
{
    std::vector<Token> out;
    size_t i = 0;
    while (out.size() < count) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

bool allDigits(const std::string& s)
{
    // At most 18 digits keep the value below 10^18, so the std::stoll calls on checked text can
    // neither overflow nor meet an empty string.
    if (s.empty() || s.size() > 18)
        return false;
    for (unsigned char c : s)
        if (!std::isdigit(c))
            return false;
    return true;
}

// Gives 0 to 11 as tm_mon counts, whatever the case of the letters ("Dec" gives 11), and -1 for
// other text.
int monthOf(const std::string& s)
{
    static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3)
        return -1;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && std::tolower(static_cast<unsigned char>(s[k])) == months[m][k];
        if (same)
            return m;
    }
    return -1;
}

int typeOf(char c)
{
    switch (c) {
    case 'd': return 4;
    case '-': return 8;
    case 'l': return 10;
    case 'p': return 1;
    case 'c': return 2;
    case 'b': return 6;
    case 's': return 12;
    default: return -1;
    }
}

// "rwxr-xr-x" with s/S/t/T into permission bits; false when malformed.
bool modeOf(const std::string& p, int& mode)
{
    if (p.size() < 9)
        return false;
    mode = 0;
    for (int who = 0; who < 3; ++who) {
        const char r = p[who * 3], w = p[who * 3 + 1], x = p[who * 3 + 2];
        // The shift is 6, 3 and 0 for owner, group and others, so "rwxr-xr-x" adds up to 0700 +
        // 0050 + 0005 = 0755.
        const int shift = (2 - who) * 3;
        if (r != 'r' && r != '-')
            return false;
        if (w != 'w' && w != '-')
            return false;
        if (r == 'r')
            mode |= 4 << shift;
        if (w == 'w')
            mode |= 2 << shift;
        // The third place of each triple shares execute with a special bit: small letter for both,
        // capital for the special bit alone. "rwsr-xr-x" gives 04755, "rwSr--r--" gives 04644.
        const char special = who == 2 ? 't' : 's';
        const int specialBit = who == 0 ? 04000 : who == 1 ? 02000 : 01000;
        if (x == 'x') {
            mode |= 1 << shift;
        } else if (x == special) {
            mode |= (1 << shift) | specialBit;
        } else if (x == std::toupper(static_cast<unsigned char>(special))) {
            mode |= specialBit;
        } else if (x != '-') {
            return false;
        }
    }
    return true;
}

// "HH:MM" (this or last year) or a four-digit year.
bool timeOrYear(const std::string& s, std::tm& t, bool& hasYear)
{
    int a = 0, b = 0;
    char extra = 0;
    // The trailing %c catches text after the minutes: "12:345" converts three items instead of two
    // and is refused.
    if (std::sscanf(s.c_str(), "%2d:%2d%c", &a, &b, &extra) == 2 && a < 24 && b < 60) {
        t.tm_hour = a;
        t.tm_min = b;
        hasYear = false;
        return true;
    }
    if (s.size() == 4 && allDigits(s)) {
        t.tm_year = std::stoi(s) - 1900;
        hasYear = true;
        return true;
    }
    return false;
}

std::optional<FTPListingEntry> parseUnix(const std::string& line, std::time_t now)
{
    // Seven tokens are the least a usable line has: with the month at index 3 they end in size,
    // month, day, time and name.
    auto t = tokens(line, 9);
    if (t.size() < 7 || t[0].text.size() < 10)
        return std::nullopt;
    FTPListingEntry e;
    e.type = typeOf(t[0].text[0]);
    if (e.type < 0 || !modeOf(t[0].text.substr(1, 9), e.mode))
        return std::nullopt;
    // The date's month follows the size; the group column may be missing.
    size_t m = 0;
    // A month name counts only after a number. With "bob mar 120 Jan 5" the group "mar" follows
    // "bob" and is passed over, and "Jan" after 120 is taken.
    for (size_t i = 3; i + 2 < t.size(); ++i)
        if (monthOf(t[i].text) >= 0 && allDigits(t[i - 1].text)) {
            m = i;
            break;
        }
    if (m == 0 || m + 2 >= t.size())
        return std::nullopt;
    // The month's index tells which columns exist: 5 or more means owner and group, 4 an owner
    // alone, 3 neither.
    e.owner = m >= 4 ? t[2].text : "";
    e.group = m >= 5 ? t[3].text : "";
    e.hasSize = true;
    e.size = std::stoll(t[m - 1].text);
    std::tm d{};
    d.tm_mon = monthOf(t[m].text);
    if (!allDigits(t[m + 1].text) || t[m + 1].text.size() > 2)
        return std::nullopt;
    d.tm_mday = std::stoi(t[m + 1].text);
    bool hasYear = false;
    if (d.tm_mday < 1 || d.tm_mday > 31 || !timeOrYear(t[m + 2].text, d, hasYear))
        return std::nullopt;
    if (!hasYear) {
        // A date without a year lies in the last twelve months.
        std::tm today{};
        localtime_r(&now, &today);
        d.tm_year = today.tm_year;
        // With today at 10 March 2025, "Dec 24" falls in 2024 while "Mar 11" stays in 2025: within
        // the month one day ahead is still taken as this year.
        if (d.tm_mon > today.tm_mon || (d.tm_mon == today.tm_mon && d.tm_mday > today.tm_mday + 1))
            d.tm_year -= 1;
    }
    e.hasDate = true;
    e.date = d;
    // The name is the rest of the line after one blank (names may hold blanks).
    size_t start = t[m + 2].end;
    // Just one blank is the separator; further ones belong to the name.
    if (start < line.size() && line[start] == ' ')
        ++start;
    e.name = line.substr(start);
    if (e.name.empty())
        return std::nullopt;
    // Only links are split, at the first arrow; a plain file named "a -> b" keeps its whole name.
    if (e.type == 10) {
        if (auto arrow = e.name.find(" -> "); arrow != std::string::npos) {
            e.link = e.name.substr(arrow + 4);
            e.name = e.name.substr(0, arrow);
        }
    }
    return e;
}

// "12-14-26  01:05PM  <DIR>  name" or "... 1234 name".
std::optional<FTPListingEntry> parseDos(const std::string& line)
{
    auto t = tokens(line, 3);
    if (t.size() < 3)
        return std::nullopt;
    int mo = 0, day = 0, year = 0, hour = 0, minute = 0;
    char sep1 = 0, sep2 = 0, extra = 0;
    char ampm[3] = {};
    // Exactly five conversions are wanted; a sixth means that something follows the year.
    if (std::sscanf(t[0].text.c_str(), "%2d%c%2d%c%4d%c", &mo, &sep1, &day, &sep2, &year, &extra) != 5 ||
        sep1 != '-' || sep2 != '-' || mo < 1 || mo > 12 || day < 1 || day > 31)
        return std::nullopt;
    if (std::sscanf(t[1].text.c_str(), "%2d:%2d%2s", &hour, &minute, ampm) != 3 || hour > 12 || minute > 59)
        return std::nullopt;
    const bool pm = (ampm[0] == 'P' || ampm[0] == 'p');
    if (!pm && ampm[0] != 'A' && ampm[0] != 'a')
        return std::nullopt;
    FTPListingEntry e;
    e.hasDate = true;
    e.date.tm_mon = mo - 1;
    e.date.tm_mday = day;
    // Two-digit years below 70 belong to 2000 and the others to 1900: 26 becomes 2026 and is
    // stored as 126, 99 becomes 1999.
    e.date.tm_year = (year < 100 ? (year < 70 ? 2000 + year : 1900 + year) : year) - 1900;
    // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12
    // and 01 PM gives 13.
    e.date.tm_hour = hour % 12 + (pm ? 12 : 0);
    e.date.tm_min = minute;
    if (t[2].text == "<DIR>") {
        e.type = 4;
    } else if (allDigits(t[2].text)) {
        e.type = 8;
        e.hasSize = true;
        e.size = std::stoll(t[2].text);
    } else {
        return std::nullopt;
    }
    size_t start = t[2].end;
    // All blanks are skipped here, unlike in the Unix reader, so a name cannot keep leading ones.
    while (start < line.size() && line[start] == ' ')
        ++start;
    e.name = line.substr(start);
    if (e.name.empty())
        return std::nullopt;
    return e;
}

} // namespace

std::optional<FTPListingEntry> parseFTPListingLine(const std::string& line, std::time_t now)
{
    // Three tokens are asked for although a total line has two, because a third one shows that the
    // line is something else.
    auto t = tokens(line, 3);
    if (t.size() == 2 && t[0].text == "total" && allDigits(t[1].text)) {
        FTPListingEntry e;
        e.skip = true;
        return e;
    }
    if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0].text[0])))
        return parseDos(line);
    return parseUnix(line, now);
}

std::string FTPModeString(int type, int mode)
{
    char s[12];
    switch (type) {
    case 4: s[0] = 'd'; break;
    case 8: s[0] = '-'; break;
    case 10: s[0] = 'l'; break;
    case 1: s[0] = 'p'; break;
    case 2: s[0] = 'c'; break;
    case 6: s[0] = 'b'; break;
    case 12: s[0] = 's'; break;
    default: s[0] = '?'; break;
    }
    static const char rwx[] = "rwx";
    // The bit number runs from 8 for the owner's r down to 0 for the others' x.
    for (int who = 0; who < 3; ++who)
        for (int k = 0; k < 3; ++k)
            s[1 + who * 3 + k] = (mode & (1 << ((2 - who) * 3 + (2 - k)))) ? rwx[k] : '-';
    // The special bits overwrite the execute letters, so they must come after the loop: they read
    // the 'x' or '-' it left to choose the small or the capital letter.
    if (mode & 04000)
        s[3] = s[3] == 'x' ? 's' : 'S';
    if (mode & 02000)
        s[6] = s[6] == 'x' ? 's' : 'S';
    if (mode & 01000)
        s[9] = s[9] == 'x' ? 't' : 'T';
    s[10] = ' ';
    s[11] = '\0';
    return s;
}

// The skip flag is not looked at: the entry of a total line has no fields and would print as a
// bare line feed, so callers test skip first.
std::string formatFTPListingEntry(const FTPListingEntry& e)
{
    std::string out;
    char field[128]; // holds the widest date and time fields below
    if (e.type != 0) {
        out += FTPModeString(e.type, e.mode);
        out += ' ';
    }
    if (!e.owner.empty()) {
        std::snprintf(field, sizeof field, "%9s", e.owner.c_str());
        // The buffer could cut a very long name, so names wider than the column are added whole
        // from the string.
        out += e.owner.size() > 9 ? e.owner : field;
    }
    if (!e.group.empty()) {
        std::snprintf(field, sizeof field, "%9s", e.group.c_str());
        out += e.group.size() > 9 ? e.group : field;
    }
    if (e.hasSize) {
        std::snprintf(field, sizeof field, "%9lld ", static_cast<long long>(e.size));
        out += field;
    }
    if (e.hasDate) {
        char date[40], time[32]; // room for any int the fields could hold
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", e.date.tm_mon + 1, e.date.tm_mday,
                      (e.date.tm_year + 1900) % 100);
        std::snprintf(time, sizeof time, "%02d:%02d", e.date.tm_hour, e.date.tm_min);
        std::snprintf(field, sizeof field, "%10s %5s ", date, time);
        out += field;
    }
    out += e.name;
    if (!e.link.empty())
        out += " -> " + e.link;
    out += '\n';
    return out;
}

} // namespace studio
