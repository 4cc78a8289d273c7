/*
 * Reads property lists and writes them as text. parse() looks at the first bytes and passes binary
 * and XML input to other readers; the rest goes through TextReader, a recursive parser whose
 * methods share a cursor, a line number and a memory budget. TextWriter does the reverse through a
 * fixed buffer that is emptied when the writer is destroyed. Both rest on isBare() and on the same
 * escapes, so a change on one side needs its match on the other. Spellings noted while reading can
 * be handed to the writer, which then repeats them.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListSpellings.h"
#include "platform/foundation/PropertyListReaders.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include <sys/mman.h>
#include <unistd.h>


namespace platform::foundation {

// A value that is no dictionary gives null, the same as a missing key. The pointer leads into the
// dictionary itself, so it is good only while that entry stays.
const PropertyList* PropertyList::find(const std::string& key) const
{
    const Dictionary* d = dictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

namespace {

// Characters a string may hold without quotes.
constexpr bool isBare(unsigned char c)
{
    // string() ends a bare text at the first character outside this set, and spellText() quotes a
    // text that holds one. Separators such as '=', ';' and ',' must stay out of it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '/' || c == ':' || c == '.' || c == '-';
}

// -1: not a hex digit; -2: white space inside data.
constexpr std::array<signed char, 256> kHexValue = [] {
    std::array<signed char, 256> t{};
    // Filled with -1 first because 0 is the value of the digit '0'. One lookup then tells a digit,
    // white space and other bytes apart.
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = -2;
    return t;
}();

} // namespace

// Picks the shortest form: U+20AC lies below 0x10000 and becomes the three bytes E2 82 AC. The
// value is not checked here, so surrogates must be dealt with before the call, as quotedText()
// does.
void detail::appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

using detail::appendUtf8;

// Length of a valid UTF-8 sequence at p (its code point in cp), or 0.
int decodeUtf8(const unsigned char* p, const unsigned char* e, char32_t& cp)
{
    // p must be below e. A byte under 0x80 ends in the last branch and gives 0 too, so ASCII has
    // to be handled before the call.
    const unsigned char c = *p;
    int len;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is not read past
    // e.
    if (e - p < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms: C0 AF decodes to 0x2F, below the minimum of 0x80 for two bytes.
    // Surrogates and values past 0x10FFFF go the same way, and the writer then spells their bytes
    // in octal.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return len;
}

// The writer's spelling of a text, handed to put() in pieces.
template <class Put>
void spellText(const std::string& s, Put&& put)
{
    // "//" and "/*" would read back as the start of a comment, and a
    // list that starts "bplist" as a binary one.
    bool bare = !s.empty() && s.find("//") == std::string::npos && s.find("/*") == std::string::npos &&
                s.rfind("bplist", 0) != 0;
    for (unsigned char c : s)
        if (!isBare(c)) {
            bare = false;
            break;
        }
    // An empty text has bare false from the start and is written as a pair of quotes, since
    // nothing at all could not be read back.
    if (bare) {
        put(std::string_view(s));
        return;
    }
    // Writes one 16-bit unit, padded to four digits because the reader takes up to four: a hex
    // digit that follows in the text is then not drawn into the escape.
    const auto unit = [&](char32_t u) {
        static const char digits[] = "0123456789ABCDEF";
        const char o[6] = {'\\', 'U', digits[(u >> 12) & 0xF], digits[(u >> 8) & 0xF], digits[(u >> 4) & 0xF],
                           digits[u & 0xF]};
        put(std::string_view(o, 6));
    };
    put(std::string_view("\""));
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        // Plain characters in one piece.
        const auto* run = p;
        while (p < e && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') ++p;
        if (p != run) put(std::string_view(reinterpret_cast<const char*>(run), std::size_t(p - run)));
        if (p == e) break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            switch (c) {
            case '"': put(std::string_view("\\\"")); break;
            case '\\': put(std::string_view("\\\\")); break;
            case '\n': put(std::string_view("\\n")); break;
            case '\t': put(std::string_view("\\t")); break;
            case '\r': put(std::string_view("\\r")); break;
            default: {
                char o[5];
                // Three digits in full, because the reader takes up to three. Byte 1 before the
                // character '2' gives \0012; a short \12 would read back as a newline.
                std::snprintf(o, sizeof o, "\\%03o", c);
                put(std::string_view(o, 4));
            }
            }
            continue;
        }
        char32_t cp = 0;
        const int len = decodeUtf8(p, e, cp);
        if (len == 0) { // not UTF-8: the byte itself, as the reader takes it back
            char o[5];
            std::snprintf(o, sizeof o, "\\%03o", c);
            put(std::string_view(o, 4));
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
            // Beyond 16 bits the code point is split into a surrogate pair. U+1F600 leaves 0xF600,
            // whose upper bits give D83D and whose lower ten give DE00; quotedText() joins them
            // again.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    put(std::string_view("\""));
}

// Whether the writer could spell `text` otherwise than the quoted `raw`.
bool mayBeSpelledOtherwise(std::string_view raw, const std::string& text)
{
    // An escape or a byte outside printable ASCII is where two quoted spellings of one text can
    // differ. raw includes both quotes, so it holds at least two characters.
    for (unsigned char c : raw.substr(1, raw.size() - 2))
        if (c == '\\' || c >= 0x7f || c < 0x20) return true;
    // Quoted where the writer writes it bare.
    if (text.empty()) return false;
    // A yes here may be too much: "a//b" passes as bare although spellText() quotes it. note()
    // compares the full spellings and drops such a case.
    for (unsigned char c : text)
        if (!isBare(c)) return false;
    return true;
}


// ---------------------------------------------------------------- text reader

class TextReader {
public:
    // letGo: the reader owns the bytes and hands back their pages behind it.
    TextReader(std::string_view s, PropertyListError* error, std::size_t maxTreeBytes, bool letGo = false)
        : p_(s.data()), end_(s.data() + s.size()), error_(error), budget_(error, maxTreeBytes), letGo_(letGo),
          released_(s.data()) {}

    // Reads one string ahead to tell a dictionary without braces from a lone text: "a = b;" has
    // '=' behind the first string, "a" has not. The cursor then goes back and the string is read
    // again, as a key or as the value.
    std::optional<PropertyList> document()
    {
        if (!skipSpace()) return std::nullopt;
        if (p_ == end_) return fail("no property list");
        // A bare "key = value;" list at the top is a dictionary without braces.
        const char* save = p_;
        // Goes back together with the cursor, since a quoted key or a comment behind it may span
        // lines that would otherwise be counted twice.
        const int saveLine = line_;
        if (*p_ == '"' || isBare(static_cast<unsigned char>(*p_))) {
            auto key = string();
            if (!key) return std::nullopt;
            if (!skipSpace()) return std::nullopt;
            if (p_ < end_ && *p_ == '=') {
                p_ = save;
                line_ = saveLine;
                // This body runs to the end of the text, so no check for trailing text follows it.
                return dictionaryBody(0, /*braced=*/false);
            }
            p_ = save;
            line_ = saveLine;
        }
        auto v = value(0);
        if (!v) return std::nullopt;
        if (!skipSpace()) return std::nullopt;
        if (p_ != end_) return fail("unexpected text after the property list");
        return v;
    }

private:
    // Pages of text already read go back to the system as the tree grows:
    // a large file's text and its tree are never both held whole. The
    // reader never looks back past a value it has read.
    void letGoBehind()
    {
        // Waiting for 8 MiB to gather behind the cursor keeps the system calls few.
        constexpr std::ptrdiff_t kStep = std::ptrdiff_t(8) << 20;
        if (!letGo_ || p_ - released_ < kStep) return;
        static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        // Only whole pages between the two marks may go: the first may be shared with other
        // memory, the last holds text still to be read. With 4096-byte pages, marks at 0x1010 and
        // 0x802020 give the range 0x2000 to 0x802000.
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(released_) + page - 1) & ~(page - 1);
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(p_) & ~(page - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        // Set to the page start and not to p_, so that the part of the page left standing falls
        // into the next range.
        released_ = reinterpret_cast<const char*>(to);
    }

    // The first failure wins: failed_ keeps a later one from replacing its line and message. The
    // return type lets a method report and give up in one statement.
    std::nullopt_t fail(const std::string& what)
    {
        if (error_ && !failed_) {
            error_->line = line_;
            error_->message = "line " + std::to_string(line_) + ": " + what;
        }
        failed_ = true;
        return std::nullopt;
    }

    // Skips white space and comments; false (with the error set) on an
    // unterminated comment.
    bool skipSpace()
    {
        while (p_ < end_) {
            const char c = *p_;
            if (c == '\n') {
                ++line_;
                ++p_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
                const int startLine = line_;
                p_ += 2;
                for (;;) {
                    if (p_ + 1 >= end_) {
                        // The lines inside the comment have been counted by now; the error is to
                        // name the one where it began.
                        line_ = startLine;
                        fail("unterminated comment");
                        return false;
                    }
                    if (*p_ == '*' && p_[1] == '/') {
                        p_ += 2;
                        break;
                    }
                    if (*p_ == '\n') ++line_;
                    ++p_;
                }
            } else {
                break;
            }
        }
        return true;
    }

    // depth counts the braces and parentheses open around the value. The limit bounds the
    // recursion through dictionaryBody() and arrayBody(), and with it the stack that nested input
    // can take.
    std::optional<PropertyList> value(int depth)
    {
        if (depth >= kPropertyListMaxDepth) return fail("nested deeper than 64 levels");
        if (!skipSpace()) return std::nullopt;
        if (p_ == end_) return fail("unexpected end of the property list");
        switch (*p_) {
        case '{':
            // The opening character is taken here, so the bodies begin just behind it. This lets
            // document() use dictionaryBody() where there is no brace.
            ++p_;
            return dictionaryBody(depth + 1, true);
        case '(':
            ++p_;
            return arrayBody(depth + 1);
        case '<':
            ++p_;
            return dataBody();
        default: {
            auto s = string();
            if (!s) return std::nullopt;
            return PropertyList(std::move(*s));
        }
        }
    }

    // Reads entries up to '}' or, without braces, to the end of the text. An entry the budget
    // turns down has been parsed in full by then, so syntax errors in it are still found.
    std::optional<PropertyList> dictionaryBody(int depth, bool braced)
    {
        if (depth >= kPropertyListMaxDepth) return fail("nested deeper than 64 levels");
        PropertyList::Dictionary dict;
        // Held in a local because containers nested in the values overwrite opened_.
        const bool kept = budget_.open();
        for (;;) {
            if (!skipSpace()) return std::nullopt;
            if (p_ == end_) {
                if (!braced) break;
                return fail("unterminated dictionary");
            }
            if (braced && *p_ == '}') {
                ++p_;
                break;
            }
            auto key = string();
            if (!key) return std::nullopt;
            if (!skipSpace()) return std::nullopt;
            if (p_ == end_ || *p_ != '=') return fail("expected '=' after the key \"" + *key + "\"");
            ++p_;
            auto v = value(depth);
            if (!v) return std::nullopt;
            if (!skipSpace()) return std::nullopt;
            // The ';' is required after the last entry too: "{a = b}" is refused.
            if (p_ == end_ || *p_ != ';') return fail("expected ';' after the value of \"" + *key + "\"");
            ++p_;
            // Has to come before the insertion, after which the new key itself would be found.
            if (dict.find(*key) != dict.end() && error_)
                error_->warnings.push_back("line " + std::to_string(line_) + ": the key \"" + *key +
                                           "\" is given twice; the last one is taken");
            // The budget looks at key and value before they are moved from. opened_ is here what a
            // container read as this value left behind.
            if (budget_.takeEntry(*key, *v, opened_)) dict.insert_or_assign(std::move(*key), std::move(*v));
            letGoBehind();
        }
        // Puts back the answer for this container, which the enclosing body passes to takeEntry()
        // or takeElement() next.
        opened_ = kept;
        return PropertyList(std::move(dict));
    }

    std::optional<PropertyList> arrayBody(int depth)
    {
        PropertyList::Array arr;
        const bool kept = budget_.open();
        // Set already here because the empty array returns early; the elements may change it, so
        // the end of the method sets it again.
        opened_ = kept;
        if (!skipSpace()) return std::nullopt;
        if (p_ < end_ && *p_ == ')') {
            ++p_;
            return PropertyList(std::move(arr));
        }
        for (;;) {
            auto v = value(depth);
            if (!v) return std::nullopt;
            if (budget_.takeElement(*v, opened_)) arr.push_back(std::move(*v));
            letGoBehind();
            if (!skipSpace()) return std::nullopt;
            if (p_ == end_) return fail("unterminated array");
            if (*p_ == ')') {
                ++p_;
                break;
            }
            if (*p_ != ',') return fail("expected ',' or ')' in an array");
            ++p_;
            if (!skipSpace()) return std::nullopt;
            // "(a, )" is an array of one element. Without this check value() would meet the ')'
            // and refuse it.
            if (p_ < end_ && *p_ == ')') { // trailing comma
                ++p_;
                break;
            }
        }
        opened_ = kept;
        return PropertyList(std::move(arr));
    }

    std::optional<PropertyList> dataBody()
    {
        PropertyList::Data bytes;
        // Reserve for the common case of dense hex; spaces make it a bound.
        const char* close = static_cast<const char*>(std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_)));
        // The position of '>' serves twice: it ends the decoding loop, and half the distance to it
        // is the most bytes there can be.
        if (!close) return fail("unterminated data");
        // Filled a block at a time: only what is decoded takes memory, and
        // the text behind it is let go as it goes.
        bytes.reserve(static_cast<std::size_t>(close - p_) / 2);
        constexpr std::size_t kBlock = std::size_t(1) << 20;
        std::uint8_t* out = bytes.data();
        std::uint8_t* blockEnd = out;
        const auto* s = reinterpret_cast<const unsigned char*>(p_);
        const auto* e = reinterpret_cast<const unsigned char*>(close);
        while (s < e) {
            const int hi = kHexValue[*s];
            if (hi >= 0) {
                if (out == blockEnd) {
                    const std::size_t n = static_cast<std::size_t>(out - bytes.data());
                    // Stays within the reserved capacity, so the bytes are not moved. For "0a 1b"
                    // five characters reserve two bytes, enough for both pairs; out is still
                    // worked out again from data().
                    bytes.resize(std::min(bytes.capacity(), n + kBlock));
                    out = bytes.data() + n;
                    blockEnd = bytes.data() + bytes.size();
                    // The loop runs on s, so p_ has to catch up before letGoBehind() can see how
                    // far the text has been used.
                    p_ = reinterpret_cast<const char*>(s);
                    letGoBehind();
                }
                if (s + 1 < e) {
                    const int lo = kHexValue[s[1]];
                    if (lo >= 0) {
                        *out++ = static_cast<std::uint8_t>((hi << 4) | lo);
                        s += 2;
                        continue;
                    }
                }
                // A digit whose partner is missing or behind a space.
                p_ = reinterpret_cast<const char*>(s);
                // "<a b>" gets the first message and "<abc>" the second. Spaces may stand between
                // pairs but not inside one.
                return fail(s + 1 < e && kHexValue[s[1]] == -2 ? "data has a hex digit split from its pair"
                                                               : "data has an odd number of hex digits");
            }
            if (hi == -2) {
                // Data may run over many lines, and the line number must follow for later errors
                // to name the right one.
                if (*s == '\n') ++line_;
                ++s;
                continue;
            }
            p_ = reinterpret_cast<const char*>(s);
            return fail("data holds a character that is not a hex digit");
        }
        // Cuts off the part of the last block that was not filled.
        bytes.resize(static_cast<std::size_t>(out - bytes.data()));
        p_ = close + 1;
        letGoBehind();
        return PropertyList(std::move(bytes));
    }

    // Reads a key or a text. A bare one is taken as it stands and not converted: 12 gives the text
    // "12".
    std::optional<std::string> string()
    {
        if (p_ == end_) {
            fail("unexpected end of the property list");
            return std::nullopt;
        }
        if (*p_ == '"') return quoted();
        const char* start = p_;
        while (p_ < end_ && isBare(static_cast<unsigned char>(*p_))) ++p_;
        // No bare character at the cursor, as with the ';' in "a = ;". An unprintable byte is
        // shown as '?' to keep the message readable.
        if (p_ == start) {
            std::string what = "unexpected character '";
            what += (*p_ >= 0x20 && *p_ < 0x7f) ? std::string(1, *p_) : "?";
            fail(what + "'");
            return std::nullopt;
        }
        return std::string(start, p_);
    }

    std::optional<std::string> quoted()
    {
        // The raw spelling, quotes included, is taken from the input between this mark and the
        // cursor. No pages are let go in between, so it can still be read.
        const char* open = p_;
        auto text = quotedText();
        if (text && spellings_ && mayBeSpelledOtherwise(std::string_view(open, std::size_t(p_ - open)), *text))
            spellings_->note(*text, std::string_view(open, std::size_t(p_ - open)));
        return text;
    }

    // Turns a quoted text into its bytes. Plain stretches are copied whole; escapes are worked out
    // one at a time, with a high surrogate held back until it is known whether its partner
    // follows.
    std::optional<std::string> quotedText()
    {
        const int startLine = line_;
        ++p_;
        std::string out;
        char32_t pendingHigh = 0; // a \U high surrogate waiting for its pair
        auto flushHigh = [&] {
            // A high half left without its partner becomes U+FFFD, so no lone surrogate gets into
            // the result.
            if (pendingHigh) appendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        };
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\') {
                if (*p_ == '\n') ++line_;
                ++p_;
            }
            if (p_ != run) {
                flushHigh();
                // As they stand, UTF-8 or not: a text comes back byte for byte.
                out.append(run, p_);
            }
            if (p_ == end_) {
                // A missing quote is noticed at the end of the text, perhaps many lines on; the
                // error names the line where the string began.
                line_ = startLine;
                fail("unterminated quoted string");
                return std::nullopt;
            }
            if (*p_ == '"') {
                ++p_;
                flushHigh();
                return out;
            }
            // Escape.
            ++p_;
            if (p_ == end_) continue; // reported as unterminated above
            const char c = *p_++;
            if (c == 'U') {
                char32_t unit = 0;
                int n = 0;
                // One to four digits are taken, so "\U41" gives an 'A' when no further hex digit
                // follows.
                while (n < 4 && p_ < end_ && kHexValue[static_cast<unsigned char>(*p_)] >= 0) {
                    unit = unit * 16 + static_cast<char32_t>(kHexValue[static_cast<unsigned char>(*p_)]);
                    ++p_;
                    ++n;
                }
                if (n == 0) {
                    fail("\\U needs hex digits");
                    return std::nullopt;
                }
                if (unit >= 0xD800 && unit < 0xDC00) {
                    // With two high halves in a row the first has lost its partner and must be
                    // settled before the second is held.
                    flushHigh();
                    pendingHigh = unit;
                } else if (unit >= 0xDC00 && unit < 0xE000) {
                    if (pendingHigh) {
                        // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
                        appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                        pendingHigh = 0;
                    } else {
                        appendUtf8(out, 0xFFFD);
                    }
                } else {
                    flushHigh();
                    appendUtf8(out, unit);
                }
                continue;
            }
            // An escape of another kind between two halves breaks the pair.
            flushHigh();
            if (c >= '0' && c <= '7') {
                // Up to three octal digits, one byte (the writer's form of
                // bytes that are not UTF-8).
                unsigned v = static_cast<unsigned>(c - '0');
                // "\303\251" gives the bytes C3 A9, one at a time. Three digits can reach 511,
                // hence the check below: \400 does not fit a byte.
                for (int n = 1; n < 3 && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++n) v = v * 8 + (*p_++ - '0');
                if (v > 0377) {
                    fail("octal escape above \\377");
                    return std::nullopt;
                }
                out.push_back(static_cast<char>(v));
                continue;
            }
            switch (c) {
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'v': out.push_back('\v'); break;
            // This newline stands behind a backslash, where the loop over plain characters does
            // not see it, so it is counted here.
            case '\n': ++line_; out.push_back('\n'); break;
            default:
                // \" \\ \' and any other byte stand for themselves.
                out.push_back(c);
                break;
            }
        }
    }

public:
    // Not owned. Null means that no spellings are kept.
    PropertyListSpellings* spellings_ = nullptr; // when set, texts spelled otherwise are noted

private:
    const char* p_;
    const char* end_;
    PropertyListError* error_;
    // Its destructor reports the values left out, so that warning comes when the reader goes away
    // and not while it reads.
    detail::TreeBudget budget_;
    const bool letGo_;
    // Start of the text whose pages have not yet been handed back; only letGoBehind() moves it.
    const char* released_;
    bool opened_ = true; // whether the container read last is kept
    int line_ = 1;
    bool failed_ = false;
};

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------- writer

class TextWriter {
public:
    explicit TextWriter(std::ostream& out) : out_(out) {}
    // The last part of the text reaches the stream here. The stream must outlive the writer and is
    // complete only after it is gone.
    ~TextWriter() { flush(); }

    // Starts where the caller left the line and ends without a newline. indent is the level of
    // that line, to which the closing bracket returns; the contents go one level deeper.
    void value(const PropertyList& v, int indent)
    {
        switch (v.kind()) {
        case PropertyList::Kind::Text: string(*v.text()); break;
        case PropertyList::Kind::Data: data(*v.data()); break;
        case PropertyList::Kind::Array: {
            const auto& a = *v.array();
            if (a.empty()) {
                put("()");
                break;
            }
            put("(\n");
            for (std::size_t i = 0; i < a.size(); ++i) {
                tabs(indent + 1);
                value(a[i], indent + 1);
                // Array elements are parted by commas, with none after the last, while dictionary
                // entries below end in ';' throughout, as dictionaryBody() demands.
                put(i + 1 < a.size() ? ",\n" : "\n");
            }
            tabs(indent);
            put(')');
            break;
        }
        case PropertyList::Kind::Dictionary: {
            const auto& d = *v.dictionary();
            if (d.empty()) {
                put("{}");
                break;
            }
            put("{\n");
            for (const auto& [k, item] : d) {
                tabs(indent + 1);
                string(k);
                put(" = ");
                value(item, indent + 1);
                put(";\n");
            }
            tabs(indent);
            put('}');
            break;
        }
        }
    }

    // The top dictionary, the array at `key` made an element at a time.
    void dictionaryWithArray(const PropertyList::Dictionary& d, const std::string& key, std::size_t count,
                             const std::function<PropertyList(std::size_t)>& element)
    {
        const auto array = [&] {
            put('\t');
            string(key);
            put(" = ");
            if (count == 0) {
                put("()");
            } else {
                put("(\n");
                for (std::size_t i = 0; i < count; ++i) {
                    put("\t\t");
                    // The element is a temporary that is gone once written, so the array does not
                    // have to be in memory as a whole.
                    value(element(i), 2);
                    put(i + 1 < count ? ",\n" : "\n");
                }
                put('\t');
                put(')');
            }
            put(";\n");
        };
        put("{\n");
        bool written = false;
        for (const auto& [k, item] : d) {
            // Relies on the dictionary giving its keys in ascending order. With the entries a and
            // c and the key b, the array goes in before c, where b would have stood as an ordinary
            // entry.
            if (!written && !(k < key)) {
                array();
                written = true;
            }
            // An entry of the same name gives way to the array, which has been written by this
            // point.
            if (k == key)
                continue;
            put('\t');
            string(k);
            put(" = ");
            value(item, 1);
            put(";\n");
        }
        // The key sorts behind all entries, or there are none.
        if (!written)
            array();
        put('}');
    }

    void flush()
    {
        if (n_) out_.write(buf_.data(), static_cast<std::streamsize>(n_));
        n_ = 0;
    }

    void put(char c)
    {
        // Emptied before the store and not after it, so n_ may equal the buffer size between calls
        // but the index stays inside.
        if (n_ == buf_.size()) flush();
        buf_[n_++] = c;
    }
    void put(std::string_view s)
    {
        for (char c : s) put(c);
    }

private:
    void tabs(int n)
    {
        for (int i = 0; i < n; ++i) put('\t');
    }

    void string(const std::string& s)
    {
        // A noted spelling brings its own quotes and escapes and goes out unchanged. It is looked
        // up by text alone, so it applies wherever that text occurs, as a key or a value.
        if (spellings_ && !spellings_->empty())
            if (const std::string* spelled = spellings_->find(s)) {
                put(*spelled);
                return;
            }
        spellText(s, [this](std::string_view piece) { put(piece); });
    }

public:
    const PropertyListSpellings* spellings_ = nullptr;

private:
    void data(const PropertyList::Data& d)
    {
        static const auto pairs = [] {
            std::array<char, 512> t{};
            static const char digits[] = "0123456789abcdef";
            // Two characters for each byte value: 0xAF has its "af" at 350 and 351.
            for (int i = 0; i < 256; ++i) {
                t[2 * i] = digits[i >> 4];
                t[2 * i + 1] = digits[i & 15];
            }
            return t;
        }();
        put('<');
        const std::uint8_t* p = d.data();
        const std::size_t n = d.size();
        std::size_t i = 0;
        // Whole groups straight into the buffer: 8 digits and a space each.
        while (i + 4 <= n) {
            // Nine characters are the most a group takes, a space and eight digits, so one check
            // covers the direct copies below.
            if (buf_.size() - n_ < 9) flush();
            char* o = buf_.data() + n_;
            if (i) *o++ = ' ';
            for (int k = 0; k < 4; ++k) {
                std::memcpy(o, &pairs[2 * p[i + k]], 2);
                o += 2;
            }
            n_ = static_cast<std::size_t>(o - buf_.data());
            i += 4;
        }
        // One to three bytes are left over. The space goes in only behind a whole group: five
        // bytes give "<01020304 05>", three give "<010203>".
        if (i < n && i) put(' ');
        for (; i < n; ++i) {
            put(pairs[2 * p[i]]);
            put(pairs[2 * p[i] + 1]);
        }
        put('>');
    }

    std::ostream& out_;
    std::array<char, 1 << 16> buf_{};
    std::size_t n_ = 0;
};

} // namespace

// Reports once for the whole tree, when the reader that holds the budget is destroyed. The error
// object must therefore outlive the reader.
detail::TreeBudget::~TreeBudget()
{
    if (leftOut_ == 0 || !error_) return;
    error_->valuesLeftOut += leftOut_;
    // Each value left out may itself be small: it is the tree as a whole
    // that would have gone past its memory.
    error_->warnings.push_back(std::to_string(leftOut_) + (leftOut_ == 1 ? " value was" : " values were") +
                               " left out: keeping " + (leftOut_ == 1 ? "it" : "them") +
                               " would take the property list past the " +
                               std::to_string(max_ >> 20) + " MB it may take in memory");
}

namespace {

std::optional<PropertyList> parse(std::string_view bytes, PropertyListError* error, std::size_t maxTreeBytes, bool letGo,
                                  PropertyListSpellings* spellings = nullptr)
{
    if (bytes.size() > kPropertyListMaxBytes) {
        if (error) {
            error->line = 0;
            error->message = "property list larger than 512 MiB";
        }
        return std::nullopt;
    }
    if (startsWith(bytes, "bplist")) {
        return detail::parseBinaryPropertyList(bytes, error, maxTreeBytes);
    }
    // A view for telling the format only; skipping the byte order mark and white space here leaves
    // bytes untouched for the reader.
    std::string_view head = bytes;
    if (startsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\n' || head.front() == '\r'))
        head.remove_prefix(1);
    // A lone '<' would not do as a test, since it opens data in the text format.
    if (startsWith(head, "<?xml") || startsWith(head, "<!DOCTYPE") || startsWith(head, "<plist")) {
        return detail::parseXmlPropertyList(bytes, error, maxTreeBytes);
    }
    // A local, so its budget has reported any values left out by the time the caller gets the
    // result.
    TextReader reader(bytes, error, maxTreeBytes, letGo);
    reader.spellings_ = spellings;
    return reader.document();
}

} // namespace

std::optional<PropertyList> parsePropertyList(std::string_view bytes, PropertyListError* error, std::size_t maxTreeBytes)
{
    // The bytes belong to the caller, so their pages must not be let go.
    return parse(bytes, error, maxTreeBytes, false);
}

std::optional<PropertyList> parseOwnedPropertyList(std::string&& bytes, PropertyListError* error, std::size_t maxTreeBytes)
{
    // Moved into a local that lives until parse() returns. Being the sole owner is what allows the
    // reader to drop the pages behind it.
    std::string owned = std::move(bytes);
    // Small texts are not worth the calls.
    return parse(owned, error, maxTreeBytes, owned.size() >= (std::size_t(16) << 20));
}

void writePropertyList(const PropertyList& value, std::ostream& out)
{
    // The writer is destroyed on return, which sends the rest of its buffer to out.
    TextWriter w(out);
    w.value(value, 0);
    w.put('\n');
}

void writePropertyListWithArray(const PropertyList::Dictionary& top, const std::string& key, std::size_t count,
                                const std::function<PropertyList(std::size_t)>& element, std::ostream& out)
{
    TextWriter w(out);
    w.dictionaryWithArray(top, key, count, element);
    w.put('\n');
}

void PropertyListSpellings::note(const std::string& text, std::string_view spelling)
{
    // Past the limit, or when the text has a spelling already, nothing is noted. The first
    // differing spelling of a text stays.
    if (bytes_ + text.size() + spelling.size() > kMaxBytes || spelled_.count(text)) return;
    std::string canonical;
    spellText(text, [&](std::string_view piece) { canonical.append(piece); });
    // The writer would produce this spelling by itself, so there is nothing to remember.
    if (canonical == spelling) return;
    bytes_ += text.size() + spelling.size();
    spelled_.emplace(text, std::string(spelling));
}

std::optional<PropertyList> parseOwnedPropertyListNotingSpellings(std::string&& bytes, PropertyListError* error,
                                                                  std::size_t maxTreeBytes,
                                                                  PropertyListSpellings* spellings)
{
    std::string owned = std::move(bytes);
    // Spellings come from TextReader alone; binary or XML input leaves the object as it was.
    return parse(owned, error, maxTreeBytes, owned.size() >= (std::size_t(16) << 20), spellings);
}

void writePropertyListWithArraySpelled(const PropertyList::Dictionary& top, const std::string& key, std::size_t count,
                                       const std::function<PropertyList(std::size_t)>& element, std::ostream& out,
                                       const PropertyListSpellings* spellings)
{
    TextWriter w(out);
    // Has to be set before the first text is written. With null the writer uses its own spelling
    // throughout.
    w.spellings_ = spellings;
    w.dictionaryWithArray(top, key, count, element);
    w.put('\n');
}

std::string propertyListText(const PropertyList& value)
{
    std::ostringstream s;
    writePropertyList(value, s);
    return std::move(s).str();
}

namespace detail {

std::string realText(double v)
{
    char buf[64];
    // Seventeen significant digits are enough to get the same double back: 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string dateText(double secondsSince2001)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also goes to
    // realText() and does not reach the cast to an integer.
    if (!(secondsSince2001 > -1e11 && secondsSince2001 < 1e11)) return realText(secondsSince2001);
    // Adds the seconds from 1970 to the start of 2001, so 0 gives "2001-01-01 00:00:00 +0000". The
    // cast drops fractions of a second.
    const std::time_t t = static_cast<std::time_t>(secondsSince2001) + 978307200;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

} // namespace detail

} // namespace platform::foundation
