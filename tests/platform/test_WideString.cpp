/*
 * Checks the BSTR-style strings: UTF-16 text with its byte count stored just before the first
 * character and a zero after the last. Strings are made from a terminated source, a source with a
 * length, or UTF-8, and UniqueBStr owns each one that is allocated. A null pointer stands for an
 * empty string when read.
 */
#include "platform/WideString.h"

#include <gtest/gtest.h>

#include <cstring>

using plat::UniqueBStr;

namespace {

// Reads the four bytes in front of the text, so the pointer must be non-null and come from the
// allocating functions. For "Hola" they hold 8: four characters of two bytes.
uint32_t storedByteCount(const char16_t* text)
{
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return bytes;
}

TEST(WideStringTest, LayoutIsByteCountCharactersThenZero)
{
    const UniqueBStr s(plat::SysAllocString(u"Hola"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(storedByteCount(s.get()), 8u);
    EXPECT_EQ(plat::SysStringLen(s.get()), 4u);
    EXPECT_EQ(plat::SysStringByteLen(s.get()), 8u);
    EXPECT_EQ(std::u16string_view(s.get()), u"Hola");
    EXPECT_EQ(s.get()[4], u'\0');
}

TEST(WideStringTest, LengthFormKeepsInnerZerosAndZeroFillsWithoutSource)
{
    const char16_t source[] = {u'a', u'\0', u'b', u'c'};
    // Three of the four units are taken, so the inner zero stays and "c" is left out.
    const UniqueBStr s(plat::SysAllocStringLen(source, 3));
    EXPECT_EQ(plat::SysStringLen(s.get()), 3u);
    EXPECT_EQ(plat::BStrToUtf8(s.get()), std::string("a\0b", 3));
    EXPECT_EQ(s.get()[3], u'\0') << "terminated after the length, not after the source";

    const UniqueBStr blank(plat::SysAllocStringLen(nullptr, 2));
    EXPECT_EQ(plat::SysStringLen(blank.get()), 2u);
    EXPECT_EQ(blank.get()[0], u'\0');
    EXPECT_EQ(blank.get()[1], u'\0');
}

TEST(WideStringTest, NullIsTheEmptyString)
{
    EXPECT_EQ(plat::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(plat::SysStringLen(nullptr), 0u);
    EXPECT_EQ(plat::BStrToUtf8(nullptr), "");
    plat::SysFreeString(nullptr);
    // Twice UINT32_MAX bytes would not fit the 32-bit count.
    EXPECT_EQ(plat::SysAllocStringLen(nullptr, UINT32_MAX), nullptr) << "a length that cannot be stored";
}

TEST(WideStringTest, Utf8RoundTrip)
{
    struct Case {
        const char* name;
        std::string utf8;
        // Counts UTF-16 units, not bytes or characters: "€" is three bytes but one unit, and the
        // last row needs a surrogate pair, so two.
        uint32_t units;
    };
    const Case cases[] = {{"empty", "", 0},
                          {"ascii", "VNmQolba", 8},
                          {"latin", "Nómina año", 10},
                          {"euro", "€", 1},
                          {"beyond the basic plane", "\xF0\x9F\x98\x80", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueBStr s(plat::BStrFromUtf8(c.utf8));
        ASSERT_NE(s, nullptr) << "an empty text is still a string";
        EXPECT_EQ(plat::SysStringLen(s.get()), c.units);
        EXPECT_EQ(plat::BStrToUtf8(s.get()), c.utf8);
    }
}

}  // namespace
