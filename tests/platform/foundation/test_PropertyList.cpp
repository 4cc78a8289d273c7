/*
 * Checks the property list reader on its ASCII, XML and binary syntaxes, and the writer that gives
 * sorted ASCII text. Many tests make a round trip, from a tree to text and back, and compare
 * trees; others pin the exact layout, error messages and warnings. The binary lists are put
 * together byte by byte to reach the limits on depth, references and lengths. The last tests cover
 * the limits on input and tree size, the writer that streams one array, and the read that consumes
 * its input.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using platform::foundation::parsePropertyList;
using platform::foundation::PropertyList;
using platform::foundation::PropertyListError;
using platform::foundation::propertyListText;

namespace {

// A fixture that cannot be opened reads as empty text, so a wrong VELM4_FIXTURES shows up as a
// failed parse in the tests that expect a tree.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(VELM4_FIXTURES) + "/plist/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tree that all three settings fixtures must give; a change here needs the same change in each
// of those files. The writer test also searches its output for texts that come from these values.
PropertyList fixtureTree()
{
    using A = PropertyList::Array;
    using D = PropertyList::Dictionary;
    return D{
        {"VELM4", "493"},
        {"VELM4data", A{"4.9.3", "a \"quoted\" word", "tab\there", "line\nbreak", "caf\xC3\xA9", "AB",
                        "back\\slash", "", "100%d", "bare-word_1.5:/$"}},
        {"bytes", PropertyList::Data{1, 2, 3, 4, 5, 6, 0xff}},
        {"empty", PropertyList::Data{}},
        {"nested", D{{"inner", A{A{}, D{}, A{"one", "two"}}}, {"deep", D{{"deeper", D{{"deepest", "x"}}}}}}},
        {"smile", "\xF0\x9F\x98\x80"},
    };
}

} // namespace

TEST(PropertyList, TheThreeSyntaxesOfOneFileGiveOneTree)
{
    for (const char* name : {"settings.txt", "settings.xml", "settings.bplist"}) {
        SCOPED_TRACE(name);
        PropertyListError error;
        auto tree = parsePropertyList(readFixture(name), &error);
        ASSERT_TRUE(tree) << error.message;
        EXPECT_EQ(*tree, fixtureTree());
    }
}

TEST(PropertyList, WriterEmitsSortedAsciiTextThatReadsBack)
{
    const PropertyList tree = fixtureTree();
    const std::string text = propertyListText(tree);
    // The loop variable must be unsigned: as a signed char a byte such as 0xC3 would be negative
    // and pass the comparison.
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << text;
    EXPECT_NE(text.find("\"caf\\U00E9\""), std::string::npos);
    // U+1F600 does not fit in four hex digits, so it is written as a surrogate pair: 0x1F600 -
    // 0x10000 = 0xF600, whose upper ten bits give D83D and lower ten DE00.
    EXPECT_NE(text.find("\"\\UD83D\\UDE00\""), std::string::npos);
    EXPECT_NE(text.find("<01020304 0506ff>"), std::string::npos);
    // The " =" in the search keeps "VELM4" from being found inside "VELM4data".
    EXPECT_LT(text.find("VELM4 ="), text.find("VELM4data ="));
    EXPECT_LT(text.find("nested ="), text.find("smile ="));
    auto back = parsePropertyList(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
}

TEST(PropertyList, WriterLayout)
{
    using A = PropertyList::Array;
    using D = PropertyList::Dictionary;
    // The keys are given as b, a, c and must come out sorted. The text with a space and the empty
    // text need quotes, an empty dictionary stays on one line, and eight data bytes are split into
    // groups of four.
    const PropertyList tree = D{{"b", A{"x y", PropertyList::Data{0, 1, 2, 3, 4, 5, 6, 7}}}, {"a", D{}}, {"c", ""}};
    EXPECT_EQ(propertyListText(tree), "{\n"
                                      "\ta = {};\n"
                                      "\tb = (\n"
                                      "\t\t\"x y\",\n"
                                      "\t\t<00010203 04050607>\n"
                                      "\t);\n"
                                      "\tc = \"\";\n"
                                      "}\n");
}

TEST(PropertyList, TextsSurviveEscapingBothWays)
{
    const std::string samples[] = {
        "100% \"sure\" \\ done", "\x01\x7f control", "tab\tnew\nline\rreturn", "K\xC3\xB6ln \xE2\x82\xAC",
        "\xF0\x9F\x8E\xB5 notes", "/* not a comment */ // nor this", "http://host/a/*b", "",
    };
    for (const std::string& s : samples) {
        SCOPED_TRACE(s);
        auto back = parsePropertyList(propertyListText(PropertyList::Array{s}));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->array()->at(0), PropertyList(s));
    }
    // A binary list is known by these first eight bytes, so a top-level text that says the same
    // must be written in a form that does not start with them.
    auto magic = parsePropertyList(propertyListText(PropertyList("bplist00")));
    ASSERT_TRUE(magic);
    EXPECT_EQ(*magic->text(), "bplist00");
    // Bytes that are not UTF-8, quoted as they are, escaped or in octal,
    // come back byte for byte through a read and a write (written as ASCII).
    for (const char* quoted : {"\"caf\xE9\"", "\"caf\\\xE9\"", "\"caf\\351\""}) {
        SCOPED_TRACE(quoted);
        // All three spellings stand for the one byte 0xE9; octal 351 is 3*64 + 5*8 + 1 = 233 =
        // 0xE9.
        auto read = parsePropertyList(quoted);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read->text(), "caf\xE9");
        const std::string text = propertyListText(*read);
        for (unsigned char c : text) ASSERT_LT(c, 0x80) << text;
        auto again = parsePropertyList(text);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again->text(), "caf\xE9");
    }
    // Holds several kinds of bad UTF-8: bytes that never occur in it, a lead byte without its
    // continuation, a three-byte sequence cut after two, and a lone continuation byte.
    const std::string broken = "\xFF\xFE half \xC3 \xE2\x82 end\x80";
    auto back = parsePropertyList(propertyListText(PropertyList::Array{broken}));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->array()->at(0).text(), broken);
}

TEST(PropertyList, AKeyGivenTwiceIsReportedAndTheLastOneWins)
{
    PropertyListError error;
    auto tree = parsePropertyList("{\n a = 1;\n b = 2;\n a = 3;\n}", &error);
    ASSERT_TRUE(tree);
    EXPECT_EQ(*tree->find("a")->text(), "3");
    // The warning names the line of the repeat, not of the first "a", and is given although the
    // parse succeeds.
    EXPECT_EQ(error.warnings, std::vector<std::string>{"line 4: the key \"a\" is given twice; the last one is taken"});
    // One key in two dictionaries is no repeat.
    PropertyListError nested;
    ASSERT_TRUE(parsePropertyList("{ a = 1; b = { a = 2; }; }", &nested));
    EXPECT_TRUE(nested.warnings.empty());
}

TEST(PropertyList, ErrorsNameTheLine)
{
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"", "line 1: no property list"},
        {"{\n a = \"open\n\n", "line 2: unterminated quoted string"},
        {"{\n a = b\n c = d; }", "line 3: expected ';' after the value of \"a\""},
        {"{ a = b; ", "line 1: unterminated dictionary"},
        {"(a b)", "line 1: expected ',' or ')' in an array"},
        {"(a,\n\n <0102 030>)", "line 3: data has an odd number of hex digits"},
        {"<01 0 2>", "line 1: data has a hex digit split from its pair"},
        {"\n<01zz>", "line 2: data holds a character that is not a hex digit"},
        {"<0102", "line 1: unterminated data"},
        {"/* open\n", "line 1: unterminated comment"},
        {"{ a = b; } extra", "line 1: unexpected text after the property list"},
        {"{ = b; }", "line 1: unexpected character '='"},
        {"\"\\U\"", "line 1: \\U needs hex digits"},
        {"(\"ok\",\n \"\\400\")", "line 2: octal escape above \\377"},
        {"\"\\777\"", "line 1: octal escape above \\377"},
        {std::string(65, '(') + std::string(65, ')'), "line 1: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        PropertyListError error;
        EXPECT_FALSE(parsePropertyList(c.input, &error));
        EXPECT_EQ(error.message, c.message);
    }
    // 64 levels of nesting are still read.
    EXPECT_TRUE(parsePropertyList(std::string(64, '(') + std::string(64, ')')));
}

TEST(PropertyList, MalformedXmlAndBinaryAreErrors)
{
    const std::string xml = readFixture("settings.xml");
    const std::string bin = readFixture("settings.bplist");
    // The binary list loses 20 bytes of its 32-byte trailer, so the last 32 bytes left are not a
    // trailer; the third input is too short to hold one. Only the presence of a message is
    // checked, not its words.
    for (const std::string& bad : {xml.substr(0, xml.size() / 2), bin.substr(0, bin.size() - 20),
                                   std::string("bplist00garbage")}) {
        PropertyListError error;
        EXPECT_FALSE(parsePropertyList(bad, &error));
        EXPECT_FALSE(error.message.empty());
    }
}

namespace {

// A binary list of `objects` (their bytes), one-byte offsets and references,
// object 0 at the top.
std::string binaryList(const std::vector<std::string>& objects)
{
    std::string out = "bplist00";
    std::string table;
    for (const std::string& o : objects) {
        // The offset is taken before the object is appended, so the first one is 8, just past the
        // header. Offsets have one byte, so header and objects together must stay below 256 bytes.
        table.push_back(static_cast<char>(out.size()));
        out += o;
    }
    const std::size_t tableAt = out.size();
    out += table;
    std::string trailer(32, '\0');
    // Offsets and references are one byte wide. The counts and positions are big-endian eight-byte
    // numbers, so a small value goes in the last byte of its field; the number of the top object
    // stays 0.
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<char>(objects.size());
    trailer[31] = static_cast<char>(tableAt);
    return out + trailer;
}

} // namespace

TEST(PropertyList, HostileBinaryListsAreRefused)
{
    // Twenty arrays deep is within the nesting limit, but following each reference would reach the
    // text 8^20 times from fewer than 200 bytes. Only a limit on the number of references can stop
    // that.
    std::vector<std::string> fanOut; // each array holds its successor 8 times
    for (int i = 0; i < 20; ++i) fanOut.push_back("\xA8" + std::string(8, static_cast<char>(i + 1)));
    fanOut.push_back("\x51x");
    // The first list is an array whose one element is itself, so the depth limit has to end the
    // walk; its explicit length keeps the zero byte. The others refer to object 5 where there is
    // only one, put 'x' where an integer with the length belongs, claim 2^63 - 1 bytes of data,
    // and use an empty array as a key.
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {binaryList({std::string("\xA1\x00", 2)}), "nested deeper than 64 levels"},
        {binaryList(fanOut), "binary property list refers to its objects too often"},
        {binaryList({"\xA1\x05"}), "binary property list refers to a missing object"},
        {binaryList({"\x5Fx"}), "binary property list has a bad length"},
        {binaryList({"\x4F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"}), "truncated binary property list"},
        {binaryList({"\xD1\x01\x01", "\xA0"}), "binary property list has a key that is not a text"},
    };
    for (const Case& c : cases) {
        PropertyListError error;
        EXPECT_FALSE(parsePropertyList(c.bytes, &error));
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(PropertyList, BinaryTextWithANulReads)
{
    auto tree = parsePropertyList(readFixture("nul-text.bplist"));
    ASSERT_TRUE(tree);
    // The length is given because a plain literal would end at the zero byte and compare with "x"
    // alone.
    EXPECT_EQ(*tree->find("a"), PropertyList(std::string("x\0y", 3)));
}

TEST(PropertyList, RefusesInputOver512MiB)
{
    const std::size_t size = platform::foundation::kPropertyListMaxBytes + 1;
    // An untouched anonymous mapping takes address space but hardly any memory, so the test can
    // offer one byte more than the limit cheaply, as long as the reader checks the size before it
    // looks at the bytes.
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    PropertyListError error;
    EXPECT_FALSE(parsePropertyList(std::string_view(static_cast<const char*>(m), size), &error));
    EXPECT_EQ(error.message, "property list larger than 512 MiB");
    munmap(m, size);
}

// A few bytes a value can ask for a tree many times the file's size: past
// the tree's memory a read keeps what it has built, leaves the rest out and
// says how much. A large data block (a long recording) is kept whole.
TEST(PropertyList, ATreeBeyondItsMemoryIsCutAndSaysSo)
{
    std::string manyValues = "(";
    for (int i = 0; i < 3'000'000; ++i) manyValues += "a,";
    manyValues += "a)";
    // One array referring four million times to one text (offsets of four
    // bytes: the array is larger than one byte can reach).
    std::string shared = "bplist00";
    // The array's length follows as a four-byte integer: 0x003D0900 is 4,000,000. Each reference
    // is the single byte 1, the number of the text object.
    shared += std::string("\xAF\x12\x00\x3D\x09\x00", 6) + std::string(4'000'000, '\x01');
    const std::size_t textAt = shared.size();
    shared += "\x51x";
    const std::size_t tableAt = shared.size();
    shared += std::string("\x00\x00\x00\x08", 4);
    // Written high byte first: the text starts at 8 + 6 + 4,000,000 = 4,000,014, which gives 00 3D
    // 09 0E.
    for (int shift = 24; shift >= 0; shift -= 8) shared += static_cast<char>((textAt >> shift) & 0xff);
    std::string trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 1;
    trailer[15] = 2;
    for (int i = 0; i < 4; ++i) trailer[28 + i] = static_cast<char>((tableAt >> (24 - 8 * i)) & 0xff);
    shared += trailer;
    std::string recording = "{CH1 = <";
    // 8 << 20 rounds of four bytes each make 32 MiB of data, from twice as many hex digits.
    for (int i = 0; i < 8 << 20; ++i) recording += "0102a0ff";
    recording += ">; CH2 = (b, c);}";
    const struct {
        const char* what;
        const std::string& bytes;
        bool cut;
    } cases[] = {
        {"many small values", manyValues, true},
        {"shared values", shared, true},
        {"a 32 MB data block", recording, false},
    };
    // An element is reckoned at one and a half times its size, so the bounds below follow
    // sizeof(PropertyList) and need no change when the type grows.
    const std::size_t slot = sizeof(PropertyList) * 3 / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyListError error;
        const auto tree = parsePropertyList(c.bytes, &error);
        ASSERT_TRUE(tree) << error.message;
        if (!c.cut) {
            EXPECT_EQ(error.valuesLeftOut, 0u);
            EXPECT_TRUE(error.warnings.empty());
            EXPECT_EQ(tree->find("CH1")->data()->size(), std::size_t(32) << 20);
            continue;
        }
        ASSERT_TRUE(tree->array());
        const std::size_t kept = tree->array()->size();
        EXPECT_LE(kept, kPropertyListMaxTreeBytes / slot);
        // The lower bound catches a reader that gives up far too early: at least half of what fits
        // has to be kept.
        EXPECT_GT(kept, kPropertyListMaxTreeBytes / slot / 2);
        EXPECT_GT(error.valuesLeftOut, 0u);
        // All the values left out share one warning that carries their count.
        ASSERT_EQ(error.warnings.size(), 1u);
        EXPECT_EQ(error.warnings[0], std::to_string(error.valuesLeftOut) +
                                         " values were left out: keeping them would take the property list past the "
                                         "160 MB it may take in memory");
    }
}

// A list written an element at a time is the whole tree's text byte for
// byte, wherever its key sorts among the others and whatever the texts say
// (one of them looks like the list's own entries).
TEST(PropertyList, AListWrittenAnElementAtATimeIsTheWholeTreesText)
{
    const PropertyList::Array elements{PropertyList("a\nb"), PropertyList(PropertyList::Dictionary{{"k", "v"}}),
                                       PropertyList(PropertyList::Data{1, 2, 3, 4, 5}),
                                       PropertyList(PropertyList::Array{PropertyList("\t\t\"x\"\n")})};
    const PropertyList::Dictionary others{{"b", PropertyList("\t\t\"x\"\n")}, {"m", PropertyList(PropertyList::Array{})}};
    // The keys sort before, between and after "b" and "m", the empty one first of all. "m" is
    // already in others, so there the streamed array must take the place of the existing entry, as
    // the assignment to whole[key] does.
    for (const std::string key : {"a", "c", "m", "z", ""}) {
        for (std::size_t count : {std::size_t(0), std::size_t(1), elements.size()}) {
            SCOPED_TRACE(key + " " + std::to_string(count));
            PropertyList::Dictionary whole = others;
            // Takes the first count elements; a count of 0 checks that an empty array is laid out
            // as the whole-tree writer does it.
            whole[key] = PropertyList(PropertyList::Array(elements.begin(), elements.begin() + long(count)));
            std::ostringstream streamed;
            platform::foundation::writePropertyListWithArray(
                others, key, count, [&](std::size_t i) { return elements[i]; }, streamed);
            EXPECT_EQ(streamed.str(), propertyListText(PropertyList(whole)));
        }
    }
}

// Bytes handed over to the read give the tree a read of a view gives, for
// a text large enough that what is read is let go along the way.
TEST(PropertyList, AReadThatLetsItsBytesGoGivesTheSameTree)
{
    PropertyList::Dictionary d;
    PropertyList::Array list;
    // The letter of each name changes from one entry to the next, so text taken from the wrong
    // place would show in the comparison.
    for (int i = 0; i < 20000; ++i)
        list.emplace_back(PropertyList::Dictionary{{"Class", "Rectangle"}, {"Name", std::string(200, char('a' + i % 26))}});
    d["list"] = PropertyList(std::move(list));
    d["picture"] = PropertyList(PropertyList::Data(std::size_t(12) << 20, 0x5a));
    const std::string text = propertyListText(PropertyList(d));
    // Keeps the test meaningful: the 12 MiB picture alone needs 24 MiB of hex digits, and a
    // smaller sample might never reach the point where bytes are let go.
    ASSERT_GT(text.size(), std::size_t(16) << 20);
    const auto viewed = parsePropertyList(text);
    // Hands over a copy, since the call takes the string it is given.
    auto handed = platform::foundation::parseOwnedPropertyList(std::string(text));
    ASSERT_TRUE(viewed && handed);
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would try to print both large trees on a
    // failure. The check against d below catches a mistake that both reads share.
    EXPECT_TRUE(*viewed == *handed);
    EXPECT_TRUE(*handed == PropertyList(d));
}
