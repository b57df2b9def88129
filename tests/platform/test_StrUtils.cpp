/*
 * Checks the string helpers by giving them literal UTF-8 text and comparing the result with a
 * literal answer: trimming, case conversion, comparison, searching, copying by character, UTF-16
 * conversion, replacing, splitting and quoting. Two families of case functions run side by side,
 * one folding ASCII letters and one, with the Ansi prefix, folding accented, Greek and Cyrillic
 * letters too. Nothing is shared between tests except the table of case pairs, so they can run in
 * any order.
 */
#include "platform/StrUtils.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;

namespace {

TEST(TrimTest, RemovesControlCharactersAndBlanksOnly)
{
    // One row holds an input and the answers for trimming both ends, the left end and the right
    // end. Trim and TrimView share the first answer, so the two must agree.
    const struct {
        const char* text;
        const char* both;
        const char* left;
        const char* right;
    } cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\t\na\r\n", "a", "a\r\n", "\t\na"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"ñ ", "ñ", "ñ ", "ñ"},             // bytes above 0x7F are not blanks
        {"\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // nor is a no-break space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Trim(c.text), c.both);
        EXPECT_EQ(TrimLeft(c.text), c.left);
        EXPECT_EQ(TrimRight(c.text), c.right);
        EXPECT_EQ(TrimView(c.text), c.both);
    }
}

TEST(CaseTest, UpperAndLowerCaseTouchAsciiOnly)
{
    EXPECT_EQ(UpperCase("abc xyz ñá 09"), "ABC XYZ ñá 09");
    EXPECT_EQ(LowerCase("ABC XYZ ÑÁ"), "abc xyz ÑÁ");
}

// A lower and upper pair that must convert in both directions. The name becomes part of the test's
// name, so it must be unique and made of ASCII letters, digits or underscores.
struct CaseRow {
    const char* name;
    const char* lower;
    const char* upper;
};

class AnsiCaseTest : public testing::TestWithParam<CaseRow> {};

TEST_P(AnsiCaseTest, BothWays)
{
    EXPECT_EQ(AnsiUpperCase(GetParam().lower), GetParam().upper);
    EXPECT_EQ(AnsiLowerCase(GetParam().upper), GetParam().lower);
}

// Add a row here only if its two texts map exactly onto each other. A letter such as ς, whose
// capital lowers to σ, would fail the way back and belongs in OneWayMappings.
const CaseRow kCaseRows[] = {
    {"Ascii", "abc xyz 09", "ABC XYZ 09"},
    {"SpanishVowels", "áéíóú", "ÁÉÍÓÚ"},
    {"EnieAndDiaeresis", "ñandú pingüino", "ÑANDÚ PINGÜINO"},
    {"Latin1Rest", "àâãäåæçèêëìîïðòôõöøùûýþ", "ÀÂÃÄÅÆÇÈÊËÌÎÏÐÒÔÕÖØÙÛÝÞ"},
    {"YWithDiaeresisLeavesLatin1", "ÿ", "Ÿ"},
    {"LatinExtendedA", "āăąćčďđēěğħĳķĺľłńňōőœŕřśšşťŧūůűųŵŷźżž", "ĀĂĄĆČĎĐĒĚĞĦĲĶĹĽŁŃŇŌŐŒŔŘŚŠŞŤŦŪŮŰŲŴŶŹŻŽ"},
    {"Vietnamese", "ạảấ", "ẠẢẤ"},
    {"Greek", "αβγ άέώ", "ΑΒΓ ΆΈΏ"},
    {"Cyrillic", "привет ёђ", "ПРИВЕТ ЁЂ"},
    {"NoCase", "ß 1 € 中", "ß 1 € 中"},
};

// The prefix registers these cases as Letters/AnsiCaseTest, so the plain tests below that use the
// name AnsiCaseTest form a separate suite.
INSTANTIATE_TEST_SUITE_P(Letters, AnsiCaseTest, testing::ValuesIn(kCaseRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AnsiCaseTest, OneWayMappings)
{
    // The expected mu is written as bytes because the Greek capital looks the same as a Latin M.
    EXPECT_EQ(AnsiUpperCase("ı ſ ς µ"), "I S Σ \xCE\x9C");  // µ becomes Greek capital mu
    EXPECT_EQ(AnsiLowerCase("I S Σ"), "i s σ") << "never the dotless or long forms";
}

TEST(AnsiCaseTest, Latin1AndExtendedAAreConsistent)
{
    // Every letter that changes must change back, and lower must not
    // produce upper-case letters.
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        const char32_t up = utf8::ToUpper(cp);
        const char32_t low = utf8::ToLower(cp);
        if (up != cp && cp != 0x131 && cp != 0x17F) {
            EXPECT_EQ(utf8::ToLower(up), cp) << std::hex << static_cast<uint32_t>(cp);
        }
        // There is no exemption here: if İ (0x130) lowered to plain i, the check would fail,
        // because i goes back up to I.
        if (low != cp) {
            EXPECT_EQ(utf8::ToUpper(low), cp) << std::hex << static_cast<uint32_t>(cp);
        }
    }
}

// The result is a byte offset, not a character position. In "Añ\xC3" the A takes byte 0 and ñ
// bytes 1 and 2, so the cut sequence starts at 3; npos means the whole text is well formed.
TEST(Utf8Test, FirstInvalidIsWhereTheFirstMalformedSequenceStarts)
{
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"", std::string_view::npos},
        {"Año \xF0\x9F\x93\x88", std::string_view::npos},
        {"a\xFF" "b\xFF", 1},
        {"Añ\xC3", 3},                 // truncated at the end
        {"\xC1\xA1", 0},              // overlong 'a'
        {"ok\xED\xA0\x80", 2},         // a surrogate
    };
    for (const auto& [text, at] : cases)
        EXPECT_EQ(utf8::FirstInvalid(text), at) << text;
}

TEST(AnsiCaseTest, InvalidBytesSurvive)
{
    // The literal is split because a hex escape takes in all the hex digits after it, and b is
    // one. The letters on both sides of the bad byte are still converted.
    EXPECT_EQ(AnsiUpperCase("a\xFF" "b"), "A\xFF" "B");
    EXPECT_EQ(AnsiUpperCase("a\xC3"), "A\xC3") << "truncated sequence at the end";
    EXPECT_EQ(AnsiUpperCase("\xC3\x28"), "\xC3\x28");
    EXPECT_EQ(AnsiUpperCase("\xC1\xA1"), "\xC1\xA1") << "overlong form of 'a'";
    EXPECT_EQ(AnsiUpperCase("\xED\xA0\x80"), "\xED\xA0\x80") << "an encoded surrogate";
}

TEST(CompareTest, SameTextAndCompareText)
{
    EXPECT_TRUE(SameText("Hola", "hOLA"));
    EXPECT_FALSE(SameText("Árbol", "árbol")) << "ASCII case only";
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_TRUE(AnsiSameText("ÁRBOL", "árbol"));
    EXPECT_FALSE(AnsiSameText("arbol", "árbol"));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so folding to lower case would reverse the
    // sign.
    EXPECT_GT(CompareText("_", "a"), 0) << "letters fold to upper case, below '_'";
    // é starts with byte 0xC3, or 195, against 90 for the folded Z. Read as signed char it would
    // be negative and sort first.
    EXPECT_GT(CompareText("é", "z"), 0) << "bytes above 0x7F compare unsigned";
}

// Positions start at 1, which leaves 0 to mean not found; an empty search text also gives 0. In
// "ñaña" the first a is the third byte but the second character.
TEST(PosTest, CharacterPositions)
{
    EXPECT_EQ(Pos("lo", "hola"), 0);
    EXPECT_EQ(Pos("la", "hola"), 3);
    EXPECT_EQ(Pos("a", "ñaña"), 2) << "characters, not bytes";
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    EXPECT_EQ(PosIgnoreCase("ÑA", "mañana"), 3);
    EXPECT_EQ(PosIgnoreCase("where", "SELECT * FROM T WHERE X"), 17);
    EXPECT_EQ(PosIgnoreCase("x", "abc"), 0);
}

TEST(Utf8Test, CharacterHelpers)
{
    const std::string s = "ñandú";
    EXPECT_EQ(Utf8Length(s), 5u);
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Left(s, 2), "ña");
    EXPECT_EQ(Utf8Left(s, 99), s);
    EXPECT_EQ(Utf8Copy(s, 2, 3), "and");
    // The start is moved up to 1 without shortening the count, so two characters still come back.
    EXPECT_EQ(Utf8Copy(s, 0, 2), "ña") << "a start below 1 reads as 1";
    EXPECT_EQ(Utf8Copy(s, 5, 10), "ú");
    EXPECT_EQ(Utf8Copy(s, 6, 1), "");
    EXPECT_EQ(Utf8Right(s, 2), "dú");
    EXPECT_EQ(Utf8Right(s, 9), s);
    EXPECT_EQ(Utf8Right(s, 0), "");
}

TEST(Utf8Test, Utf16RoundTrip)
{
    const std::string text = "año € 𝄞";
    const std::u16string wide = Utf8ToUtf16(text);
    // The last character lies above U+FFFF and so becomes two UTF-16 units, a surrogate pair.
    EXPECT_EQ(wide, u"año € \xD834\xDD1E");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // Conversion replaces a malformed byte with U+FFFD, whereas the case functions above leave
    // such bytes as they are.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\xFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800)), "a\xEF\xBF\xBD") << "lone surrogate";
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"b"), "\xEF\xBF\xBD" "b");
}

TEST(ReplaceSplitQuoteTest, Basics)
{
    // Inserted text is not searched again; otherwise the new dashes would match without end.
    EXPECT_EQ(StringReplaceAll("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(StringReplaceAll("aaa", "aa", "b"), "ba") << "left to right, no overlaps";
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(StringReplaceAll("abc", "abc", ""), "");

    EXPECT_EQ(SplitString("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // N separators give N + 1 parts, so an empty text yields one empty part and a trailing comma
    // adds another.
    EXPECT_EQ(SplitString("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitString("a,", ','), (std::vector<std::string>{"a", ""}));

    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(QuotedStr("di \"x\"", '"'), "\"di \"\"x\"\"\"");
}

}  // namespace
