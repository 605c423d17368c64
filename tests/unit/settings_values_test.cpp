/*
 * Pins down how text from the settings file turns into numbers, flags, lists and section names,
 * down to the odd inputs. Most tests run a table of texts through one parser and compare the
 * results, with null and empty text among the cases. The parsers differ in strictness: some reject
 * a text with anything left over, others ignore the rest. The last test takes the whole path
 * instead: it loads a small file into a SettingsReader, builds a section name and reads keys
 * through the functions that combine lookup, parsing and default.
 */
#include "settings/values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/section_names.h"

namespace {
constexpr int32_t Def = 4321;  // a default no case below produces by parsing

// The whole text has to be a number, or the default comes back. Blanks may lead but not follow, so
// " 7" is 7 while "12 " gives the default.
TEST(SettingsValues, LongSyntax) {
    struct Case { const char* text; int32_t expected; };
    // The longest accepted text has 63 characters. Both strings have the value 7, so length alone
    // decides the outcome. They are named variables because the table keeps pointers into them.
    const std::string digits63 = std::string(62, '0') + "7";
    const std::string digits64 = std::string(63, '0') + "7";
    // Values out of range are clamped to the int32_t limits instead of falling back to the
    // default, so 0xFFFFFFFF gives 2147483647 and not -1. After a leading 0x, the rest is read as
    // a base-16 number that may carry its own sign or prefix: "0x0x10" leaves "0x10", which is 16,
    // while "0x0x" leaves "0x", where the x is left over and the default applies.
    const Case cases[] = {
        {nullptr, Def},
        {"", Def},
        {"0", 0},
        {"60", 60},
        {"-1", -1},
        {"+12", 12},
        {" 7", 7},
        {"\t-7", -7},
        {"010", 10},     // decimal, never octal
        {" 0x10", Def},  // the prefix counts only at the start: decimal 0, then "x10"
        {"0x10", 16},
        {"0X3C", 60},
        {"0xff", 255},
        {"0x", Def},
        {"0X", Def},
        {"12abc", Def},
        {"12 ", Def},
        {"abc", Def},
        {"-", Def},
        {"1.5", Def},
        {"0x1G", Def},
        {"0x-1", -1},   // the prefix is followed by a signed base-16 number
        {"0x 5", 5},
        {"0x0x10", 16},
        {"0x0x", Def},
        {"-0x10", Def},  // no prefix: decimal 0 and the rest "x10"
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", 2147483647},
        {"-99999999999999999999999999", INT32_MIN},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", 2147483647},
        {"0x80000000", 2147483647},
        {"0xFFFFFFFFFFFFFFFFFFFF", 2147483647},
        {"0x-80000000", INT32_MIN},
        {"0x-80000001", INT32_MIN},
        {digits63.c_str(), 7},
        {digits64.c_str(), Def},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLong(c.text, Def), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(SettingsValues, BoolSyntax) {
    struct Case { const char* text; bool def; bool expected; };
    // The first character decides, in either case: t, y and 1 are true, f, n and 0 are false,
    // which is why "10" counts as true. An o needs its second character to tell on from off. In
    // the decided cases the default is the opposite of the expected result, so merely returning it
    // would fail.
    const Case cases[] = {
        {"yes", false, true},   {"True", false, true},  {"1", false, true},
        {"on", false, true},    {"ON", false, true},    {"t", false, true},
        {"Y", false, true},     {"10", false, true},
        {"off", true, false},   {"OFF", true, false},   {"no", true, false},
        {"0", true, false},     {"false", true, false}, {"F", true, false},
        {"maybe", true, true},  {"maybe", false, false},
        {"", true, true},       {"", false, false},
        {nullptr, true, true},  {nullptr, false, false},
        {"o", true, true},      {"o", false, false},
        {"ox", false, false},   {"ox", true, true},
        {" 1", false, false},   {"2", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBool(c.text, c.def), c.expected)
            << (c.text ? c.text : "(null)") << " default " << c.def;
    }
}

// Unlike ParseLong, this parser accepts trailing text and stops at the first character that is no
// digit: "12G4" gives 0x12. A minus sign wraps around in 32 bits, so "-0x10" becomes 0xFFFFFFF0,
// while a number too large for 32 bits saturates at 0xFFFFFFFF.
TEST(SettingsValues, HexadecimalItem) {
    struct Case { const char* text; bool hasNumber; uint32_t expected; };
    const Case cases[] = {
        {"1a2b", true, 0x1A2B},
        {"12G4", true, 0x12},
        {"0x10", true, 0x10},
        {"0X10", true, 0x10},
        {"  ff", true, 0xFF},
        {"\tAbCd", true, 0xABCD},
        {"+7", true, 7},
        {"-1", true, 0xFFFFFFFF},
        {"-0x10", true, 0xFFFFFFF0},
        {"FFFFFFFF", true, 0xFFFFFFFF},
        {"0", true, 0},
        {"0x", true, 0},     // the 0 is the number, "x" the ignored rest
        {"0xZ", true, 0},
        {"100000000", true, 0xFFFFFFFF},  // beyond 32 bits
        {"", false, 0},
        {"   ", false, 0},
        {"G1", false, 0},
        {"x1", false, 0},
        {"-", false, 0},
        {"- 1", false, 0},
        {"ZZZZZZZZ", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        // No case expects this value, so finding it afterwards proves that a failed parse leaves
        // the caller's variable alone.
        const uint32_t untouched = 0x5A5A5A5A;
        uint32_t value = untouched;
        EXPECT_EQ(HexStringToUInt(c.text, &value), c.hasNumber) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.hasNumber ? c.expected : untouched) << (c.text ? c.text : "(null)");
    }
}

TEST(SettingsValues, Hex32Literal) {
    struct Case { const char* text; uint32_t expected; };
    // The text must be exactly ten characters long and start with 0x or 0X. The eight after the
    // prefix follow the looser hexadecimal rule, so "0x1234ZZZZ" gives 0x1234, but at least one
    // digit must be found.
    const Case cases[] = {
        {"0x3F800000", 0x3F800000},
        {"0x3f800000", 0x3F800000},
        {"0X3F800000", 0x3F800000},
        {"0xBF800000", 0xBF800000},
        {"0x00000000", 0},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"0x1234ZZZZ", 0x1234},
        {"0x  123456", 0x123456},
        {"0x0x123456", 0x123456},  // the eight characters may carry a prefix of their own
        {"0xZZZZZZZZ", HexNotSet},
        {"0x3F80000", HexNotSet},    // seven digits
        {"0x03F800000", HexNotSet},  // nine digits
        {"0x0", HexNotSet},
        {"3F800000", HexNotSet},
        {"003F800000", HexNotSet},   // ten characters, but no x
        {"1x3F800000", HexNotSet},
        {"", HexNotSet},
        {nullptr, HexNotSet},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHexLiteral(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

std::vector<std::string> Items(const char* text) {
    std::vector<std::string> items;
    // Each item is copied into a string, so the result does not depend on how long the pointer
    // passed to the callback stays valid.
    ForEachListItem(text, [&items](const char* item) { items.emplace_back(item); });
    return items;
}

TEST(SettingsValues, ListRule) {
    using Names = std::vector<std::string>;
    struct Case { const char* text; Names expected; };
    // A semicolon ends an item rather than separating two, so "1;2;3" loses its 3 and "5" yields
    // nothing. An item of more than eight characters is skipped without stopping the list. Empty
    // items, blanks and duplicates are passed on.
    const Case cases[] = {
        {"1;2;3", {"1", "2"}},
        {"1;2;3;", {"1", "2", "3"}},
        {"5", {}},
        {"", {}},
        {nullptr, {}},
        {";", {""}},
        {";;7;", {"", "", "7"}},
        {"12345678;123456789;x;", {"12345678", "x"}},
        {"a b;  ;", {"a b", "  "}},
        {"X;X;", {"X", "X"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Items(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(SettingsValues, NameList) {
    std::vector<std::string> names;
    // Names keep their order, duplicates and empty entries. ABCDEFGHI is dropped for its nine
    // characters and tail for its missing semicolon.
    ParseNameList("X;X;;ABCDEFGHI;Tex01;tail", names);
    EXPECT_EQ(names, (std::vector<std::string>{"X", "X", "", "Tex01"}));
}

TEST(SettingsValues, IdList) {
    using Ids = std::vector<uint32_t>;
    struct Case { const char* text; Ids expected; };
    // Ids come out in ascending unsigned order without duplicates, unlike names. "1" and "01" are
    // the same id, and items without a hexadecimal number, such as "zz" or an empty one, add
    // nothing. In "-1;1;" the -1 becomes 0xFFFFFFFF and therefore sorts last.
    const Case cases[] = {
        {"10;2;A;2;", {0x2, 0xA, 0x10}},
        {"1;1;01;", {1}},
        {"123456789;5;", {5}},
        {"5", {}},
        {";;7;", {7}},
        {"zz;3;;G;", {3}},
        {"FFFFFFFF;0;80000000;7FFFFFFF;", {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
        {"-1;1;", {1, 0xFFFFFFFF}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        Ids ids;
        ParseHexIdList(c.text, ids);
        EXPECT_EQ(ids, c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(SettingsValues, LongListsStayFast) {
    // 200,000 distinct ids written in descending order: inserting each at the front of the
    // list in turn would take minutes.
    std::string text;
    const uint32_t count = 200000;
    // The largest item is 30D40, five digits, so it stays below the eight-character limit for
    // items and fits the buffer with its semicolon.
    for (uint32_t i = count; i > 0; --i) {
        char item[16];
        std::snprintf(item, sizeof item, "%X;", i);
        text += item;
    }
    std::vector<uint32_t> ids;
    ParseHexIdList(text.c_str(), ids);
    ASSERT_EQ(ids.size(), count);
    EXPECT_EQ(ids.front(), 1u);
    EXPECT_EQ(ids.back(), count);

    std::vector<std::string> names;
    ParseNameList(text.c_str(), names);
    EXPECT_EQ(names.size(), count);
}

TEST(SettingsValues, NumberedSectionNames) {
    // The plain form writes as few digits as the number needs, the other always pads to eight.
    // Both use capital letters.
    EXPECT_EQ(HexSectionName("PRES", 0x1A), "PRES1A");
    EXPECT_EQ(HexSectionName("PRES", 0), "PRES0");
    EXPECT_EQ(HexSectionName("KEY", 0xFFFFFFFF), "KEYFFFFFFFF");
    EXPECT_EQ(HexSectionName8("PT", 0x1A), "PT0000001A");
    EXPECT_EQ(HexSectionName8("PT", 0xDEADBEEF), "PTDEADBEEF");
    // A prefix this long shows that the name is not cut to a small fixed buffer.
    const std::string longPrefix(1000, 'P');
    EXPECT_EQ(HexSectionName8(longPrefix.c_str(), 1), longPrefix + "00000001");
}

TEST(SettingsValues, ReadersLookUpKeysOfALoadedFile) {
    SettingsReader reader;
    ASSERT_EQ(reader.LoadData(
                  "[pres1a]\n"
                  "const1 = 0x3f800000\n"
                  "Const2=0xBF800000\n"
                  "Count = 0x3C\n"
                  "Bad = 12abc\n"
                  "Flag = on\n"
                  "Name = some text here\n"),
              SI_OK);
    // The built name is PRES1A while the file says [pres1a]; sections and keys are both found
    // regardless of case.
    const std::string section = HexSectionName("PRES", 0x1A);
    EXPECT_EQ(ReadHex32(reader, section.c_str(), "Const1"), 0x3F800000u);
    EXPECT_EQ(ReadHex32(reader, "Pres1A", "CONST2"), 0xBF800000u);
    EXPECT_EQ(ReadHex32(reader, section.c_str(), "Const3"), HexNotSet);
    EXPECT_EQ(ReadHex32(reader, "PRES1B", "Const1"), HexNotSet);
    EXPECT_EQ(ReadLong(reader, section.c_str(), "count", Def), 60);
    // A value that is present but malformed gives the same default as a missing key.
    EXPECT_EQ(ReadLong(reader, section.c_str(), "Bad", Def), Def);
    EXPECT_EQ(ReadLong(reader, section.c_str(), "Missing", Def), Def);
    EXPECT_TRUE(ReadBool(reader, section.c_str(), "FLAG", false));
    EXPECT_FALSE(ReadBool(reader, section.c_str(), "Missing", false));
    EXPECT_STREQ(ReadText(reader, section.c_str(), "name"), "some text here");
    EXPECT_STREQ(ReadText(reader, section.c_str(), "Missing"), "");
    // Passing nullptr as the default lets a caller detect a missing key, which otherwise reads as
    // an empty string.
    EXPECT_EQ(ReadText(reader, section.c_str(), "Missing", nullptr), nullptr);
}
}  // namespace
