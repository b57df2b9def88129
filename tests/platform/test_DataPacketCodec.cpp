/*
 * Checks the text forms that carry packet values: dates, times, Booleans, numbers, currency,
 * base64, escaped text and attribute names. The append functions add to a string owned by the
 * caller, and a small helper captures that output so it can be compared. The parse functions
 * answer bad text with false, while the functions ending in Value turn it into an EDatabaseError
 * naming the value, the field and the kind. Floats, base64 and escapes also go through both
 * directions, so a change to a writer must be matched in its reader.
 */
#include "platform/DataPacketCodec.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace plat;
using namespace plat::packet;

namespace {

// Hands the callback a fresh, empty string, so the result is exactly what the append call added.
template <class F>
std::string written(F append)
{
    std::string out;
    append(out);
    return out;
}

// One row for the date-time reader. Rows with valid set to false carry 0 in expected as filler,
// which is not compared.
struct TextCase {
    const char* name;
    const char* text;
    bool valid;
    double expected;  // a date-time or a number, when valid
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TextCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// The result becomes part of the test's name, so row names must be unique within the suite and
// hold just letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

}  // namespace

// --- dates and times --------------------------------------------------------

class DateText : public testing::TestWithParam<TextCase> {};

TEST_P(DateText, ReadsOrRefuses)
{
    const TextCase& c = GetParam();
    TDateTime value = 0;
    // Fatal on purpose: after a wrong verdict, comparing the value would report a second,
    // misleading failure.
    ASSERT_EQ(ParseDateTime(c.text, value), c.valid);
    if (c.valid) {
        EXPECT_DOUBLE_EQ(value, c.expected);
    }
}

// The whole part is the day and the fraction the time of day: 06:00 is 6/24, so 20200101 at six is
// 43831.25. For day -1 the fraction is written with the day's sign but still counts forward from
// midnight, hence -1.25 and not -0.75.
INSTANTIATE_TEST_SUITE_P(
    DataPacketCodec, DateText,
    testing::Values(TextCase{"PlainDate", "20200101", true, 43831},
                    TextCase{"DayBeforeEpoch", "18991229", true, -1},
                    TextCase{"FirstDay", "00010101", true, -693593},
                    TextCase{"LastDay", "99991231", true, 2958465},
                    TextCase{"WithTime", "20200101T06:00:00000", true, 43831.25},
                    TextCase{"TimeBeforeEpochCountsForward", "18991229T06:00:00000", true, -1.25},
                    TextCase{"TimeWithoutMilliseconds", "20200101T12:00:00", true, 43831.5},
                    TextCase{"SevenDigits", "2024133", false, 0},
                    TextCase{"MonthThirteen", "20241301", false, 0},
                    TextCase{"February30", "20240230", false, 0},
                    TextCase{"YearZero", "00000101", false, 0},
                    TextCase{"Dashes", "2024-1-01", false, 0},
                    TextCase{"BlankSeparator", "20200101 06:00:00000", false, 0},
                    TextCase{"TDanglingTime", "20200101T", false, 0},
                    TextCase{"Hour24", "20200101T24:00:00000", false, 0},
                    TextCase{"Empty", "", false, 0}),
    caseName);

TEST(DataPacketCodec, DateFieldTakesOnlyTheDate)
{
    TDateTime value = 0;
    EXPECT_TRUE(ParseDate("18991229", value));
    EXPECT_EQ(value, -1);
    // The date reader refuses a time part that ParseDateTime accepts, so the two can't be swapped.
    EXPECT_FALSE(ParseDate("18991229T06:00:00000", value));
}

TEST(DataPacketCodec, TimeCarriesMillisecondsInTheLastFiveDigits)
{
    // The last group is seconds times 1000 plus milliseconds, with no mark between them: 9 s and
    // 250 ms give 09250.
    EXPECT_EQ(written([](std::string& o) { AppendTime(o, EncodeTime(14, 5, 9, 250)); }), "14:05:09250");
    TDateTime value = 0;
    ASSERT_TRUE(ParseTime("14:05:09250", value));
    EXPECT_EQ(DecodeTime(value).msec, 250);
    EXPECT_EQ(DecodeTime(value).second, 9);
    // 60000 would be second 60, and 0925 has a digit too few to tell seconds from milliseconds.
    for (const char* bad : {"14:05:60000", "14:5:09250", "14-05-09250", "14:05:0925", "24:00:00000", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseTime(bad, value));
    }
}

TEST(DataPacketCodec, DateTimeWritesTheDateAloneAtMidnight)
{
    EXPECT_EQ(written([](std::string& o) { AppendDateTime(o, EncodeDate(2024, 2, 29)); }), "20240229");
    EXPECT_EQ(written([](std::string& o) { AppendDateTime(o, -1.25); }), "18991229T06:00:00000");
    // AppendDate drops the time of 45000.75 rather than rounding up to the next day.
    EXPECT_EQ(written([](std::string& o) { AppendDate(o, 45000.75); }), "20230315");
    // Rounded to the millisecond like the rest of the platform.
    EXPECT_EQ(written([](std::string& o) { AppendDateTime(o, EncodeDate(2020, 1, 1) - 1e-9); }), "20200101");
}

TEST(DataPacketCodec, BadValueNamesTheValueTheFieldAndTheKind)
{
    try {
        // Seven digits can't be a yyyymmdd date. The message must quote the text as received, so
        // that the bad field can be found in the packet.
        DateValue("2024133", "FEC_INGR");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Valor '2024133' no válido para el campo 'FEC_INGR' (fecha)");
    }
    EXPECT_THROW(TimeValue("x", "H"), EDatabaseError);
    EXPECT_THROW(IntegerValue("1.5", "N"), EDatabaseError);
    EXPECT_THROW(FloatValue("1,5", "N"), EDatabaseError);
    EXPECT_THROW(BooleanValue("", "B"), EDatabaseError);
    // Three characters are not a complete base64 group of four.
    EXPECT_THROW(Base64Value("Zm9", "M"), EDatabaseError);
    EXPECT_EQ(IntegerValue("-12", "N"), -12);
}

TEST(DataPacketCodec, HugeBadValueIsCutInTheMessage)
{
    const std::string huge(10000, 'x');
    try {
        FloatValue(huge, "VAL_ACUM");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The limit counts the bytes of the entire message, fixed wording and field name included,
        // so the value itself has to be cut well below 200.
        EXPECT_LT(std::string(e.what()).size(), 200u);
    }
}

// --- Booleans and numbers ---------------------------------------------------

TEST(DataPacketCodec, BooleanIsReadByTheFirstLetter)
{
    // T or F in either case decides and the rest of the word is ignored, which is why Tonto reads
    // as true. Digits and other words are refused instead of counting as false.
    const struct {
        const char* text;
        bool valid, value;
    } cases[] = {{"TRUE", true, true}, {"FALSE", true, false}, {"true", true, true}, {"F", true, false},
                 {"Tonto", true, true}, {"", false, false},     {"1", false, false},  {"YES", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so a reader that returns true without
        // storing a result fails.
        bool value = !c.value;
        ASSERT_EQ(ParseBoolean(c.text, value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(written([](std::string& o) { AppendBoolean(o, true); }), "TRUE");
}

TEST(DataPacketCodec, IntegersAreStrictDecimal)
{
    int64_t value = 0;
    // The magnitude of the lowest value is one more than the highest int64_t, so reading the
    // digits as a positive number and negating afterwards would overflow.
    EXPECT_TRUE(ParseInteger("-9223372036854775808", value));
    EXPECT_EQ(value, std::numeric_limits<int64_t>::min());
    for (const char* bad : {"9223372036854775808", "+1", "1.0", " 1", "1 ", "", "-", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseInteger(bad, value));
    }
}

TEST(DataPacketCodec, FloatsRoundTripExactly)
{
    // Picks the edges of double: the smallest subnormal, the largest and smallest normal values,
    // and 2^53 + 1, which the compiler already rounds to a neighbouring double.
    const double values[] = {0.1, 1.0 / 3, -2.675, 1e300, -5e-324, DBL_MAX, DBL_MIN, 123456789.123456789,
                             9007199254740993.0, 1e16, 1e-5, 0.0};
    for (const double v : values) {
        SCOPED_TRACE(v);
        const std::string text = written([v](std::string& o) { AppendFloat(o, v); });
        // Not 0, because the 0.0 row would otherwise pass with an output that was left untouched.
        double back = 1;
        ASSERT_TRUE(ParseFloat(text, back)) << text;
        // Exact equality, not EXPECT_DOUBLE_EQ: a writer with too few digits would come back a few
        // units off, and that tolerance would hide it.
        EXPECT_EQ(back, v) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}

TEST(DataPacketCodec, FloatsStayPlainForEverydayMagnitudes)
{
    EXPECT_EQ(written([](std::string& o) { AppendFloat(o, 1000000); }), "1000000");
    EXPECT_EQ(written([](std::string& o) { AppendFloat(o, 1234.5); }), "1234.5");
    EXPECT_EQ(written([](std::string& o) { AppendFloat(o, 0.1); }), "0.1");
    EXPECT_EQ(written([](std::string& o) { AppendFloat(o, 1e20); }), "1e+20");
    double value = 0;
    EXPECT_TRUE(ParseFloat("1.5E3", value));
    EXPECT_EQ(value, 1500);
    // 1e400 has valid syntax but exceeds the range of double, so it is refused rather than read as
    // infinity.
    for (const char* bad : {"1,5", "", "abc", "1e400", "1.5x", "+1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFloat(bad, value));
    }
}

TEST(DataPacketCodec, CurrencyIsExactToFourDecimals)
{
    const struct {
        const char* text;
        // The amount times 10000: 123.45 is held as 1234500. Further decimals are rounded, so
        // 0.123456 becomes 1234.56 and then 1235.
        int64_t scaled;
    } cases[] = {{"123.45", 1234500},
                 {"-0.0001", -1},
                 {"7", 70000},
                 {".5", 5000},
                 {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
                 {"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
                 {"1e3", 10000000},
                 {"0.123456", 1235}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Currency value;
        ASSERT_TRUE(ParseCurrency(c.text, value));
        EXPECT_EQ(value.scaled, c.scaled);
    }
    Currency value;
    // The first text would scale to 2^63, one past the highest int64_t; the same digits are
    // accepted with a minus sign. The last one overflows once multiplied by 10000.
    for (const char* bad : {"922337203685477.5808", "1e20", "", "-", "1.2.3", "12345678901234567"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseCurrency(bad, value));
    }
    EXPECT_EQ(written([](std::string& o) { AppendCurrency(o, Currency{1234500}); }), "123.45");
    EXPECT_EQ(written([](std::string& o) { AppendCurrency(o, Currency{-1}); }), "-0.0001");
    // This value has no positive counterpart in int64_t, so the writer can't simply negate it and
    // print the digits.
    EXPECT_EQ(written([](std::string& o) { AppendCurrency(o, Currency{std::numeric_limits<int64_t>::min()}); }),
              "-922337203685477.5808");
}

// --- base64 -----------------------------------------------------------------

TEST(DataPacketCodec, Base64FollowsTheStandardAlphabet)
{
    // Lengths from zero to six bytes run through the padding cases twice: one byte left over gives
    // two equals signs, two give one, and a full group of three gives none.
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(written([&](std::string& o) { AppendBase64(o, v.bytes); }), v.text);
        // Old content must be replaced, not appended to; the empty row would otherwise return
        // junk.
        std::string back = "junk";
        ASSERT_TRUE(ParseBase64(v.text, back));
        EXPECT_EQ(back, v.bytes);
    }
}

TEST(DataPacketCodec, Base64CarriesEveryByteAndSkipsLineBreaks)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::string text = written([&](std::string& o) { AppendBase64(o, bytes); });
    // 256 bytes become 344 characters, long enough to show that the writer does not wrap its
    // lines.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::string back;
    ASSERT_TRUE(ParseBase64(text, back));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(ParseBase64("Zm9v\r\nYmFy", back));
    EXPECT_EQ(back, "foobar");
    // Padding may stand just at the very end and needs two digits before it: Z=== holds six bits,
    // less than a byte.
    for (const char* bad : {"Zm9", "Zg=a", "Zg==Zg==", "Z===", "Zm9v!", "===="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseBase64(bad, back));
    }
}

// --- escapes ------------------------------------------------------------------

TEST(DataPacketCodec, EscapesKeepMarkupQuotesAndLineBreaks)
{
    const std::string text = "a<b>\"c\"&'d'\r\n\t\\ ñ";
    const std::string escaped = written([&](std::string& o) { AppendEscaped(o, text); });
    // Line breaks and tabs go out as numeric references because Unescape turns the raw characters
    // into blanks. The ñ passes through unchanged.
    EXPECT_EQ(escaped, "a&lt;b&gt;&quot;c&quot;&amp;&apos;d&apos;&#013;&#010;&#009;&#092; ñ");
    std::string back;
    ASSERT_TRUE(Unescape(escaped, back));
    EXPECT_EQ(back, text);
}

TEST(DataPacketCodec, EveryControlCharacterSurvives)
{
    std::string text;
    // Begins with the NUL character, so writer and reader must go by the string's length and not
    // stop at a terminator.
    for (int i = 0; i < 32; ++i)
        text += static_cast<char>(i);
    const std::string escaped = written([&](std::string& o) { AppendEscaped(o, text); });
    for (const char c : escaped)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    std::string back;
    ASSERT_TRUE(Unescape(escaped, back));
    EXPECT_EQ(back, text);
}

TEST(DataPacketCodec, UnescapeReadsAnyCharacterReference)
{
    std::string out;
    ASSERT_TRUE(Unescape("&#65;&#x42;&#x00e9;&#128512;&#0000067;", out));
    // The literal is split before C because C is a hexadecimal digit and would be taken into the
    // \x80 escape.
    EXPECT_EQ(out, "ABé\xF0\x9F\x98\x80" "C");
    // A raw CR LF pair collapses into one blank, not two.
    ASSERT_TRUE(Unescape("a\r\nb\tc\nd\re", out));
    EXPECT_EQ(out, "a b c d e");
    // D800 is a surrogate and 1114112 is one past the last Unicode code point, so neither names a
    // character. The x of a hexadecimal reference must be lower case.
    for (const char* bad : {"&foo;", "&amp", "&", "&#;", "&#x;", "&#xD800;", "&#1114112;", "&#X41;", "&#12a;",
                            "&lt"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Unescape(bad, out));
    }
}

// --- names --------------------------------------------------------------------

TEST(DataPacketCodec, AttrNameReplacesWhatXmlNamesCannotHold)
{
    // A forbidden character becomes one underscore, and so does a leading digit; an empty name
    // becomes a single underscore. Different fields can therefore share a name: VAL ACUM and
    // VAL_ACUM both give VAL_ACUM.
    const struct {
        const char* field;
        const char* attr;
    } cases[] = {{"COD_EMPL", "COD_EMPL"}, {"VAL ACUM", "VAL_ACUM"}, {"NUM#", "NUM_"},
                 {"2DO", "_DO"},           {"AÑO", "AÑO"},           {"(X)*!$%?", "_X______"},
                 {"A.B-C", "A.B-C"},       {"", "_"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(AttrName(c.field), c.attr);
    }
}
