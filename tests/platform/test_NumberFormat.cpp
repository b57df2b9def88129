/*
 * Checks the conversion between numbers and text in both directions, together with the decimal
 * digits and rounding underneath. Tables drive mask formatting, general formatting and parsing;
 * for bad input each parser is tried in its Try form, which reports false, and in its raising
 * form, whose message is compared. DecimalDigits is held against printf's 18-digit conversion over
 * fixed and pseudo-random values. The text functions round halves away from zero, while Round goes
 * to the even neighbour, and both habits are pinned down here.
 */
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include "platform/DecimalDigits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

// The separators the mask examples are written with.
FormatSettings dotSettings()
{
    FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    return fs;
}

// ---- masks ------------------------------------------------------------------

struct MaskCase {
    const char* name;
    // Up to three sections separated by semicolons: positive, negative, zero. The section is
    // settled after rounding, so 0.004 under "0.00;(0.00);'cero'" becomes 0.00 and prints "cero".
    // An empty negative section falls back to the first one with a minus in front.
    const char* mask;
    // Kept as long double so that the literal's own precision survives: 2.675 is a double slightly
    // below the tie and gives 2.67, while 2.675L gives 2.68.
    long double value;
    const char* expected;
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, Formats)
{
    const MaskCase& c = GetParam();
    // In a mask the point and the comma are symbols, not output. A comma turns grouping on
    // wherever it stands, so "0," prints 1234567 as 1,234,567. Digits beyond the placeholders are
    // never cut from the integer part, and text between placeholders stays in its place: "00-00"
    // prints 1234 as 12-34.
    EXPECT_EQ(FormatFloat(c.mask, c.value, dotSettings()), c.expected) << "mask " << c.mask;
}

// Every row of the mask table, then the rules around it.
const MaskCase kMaskCases[] = {
    {"TwoDecimalsRoundsUp", "##0.00", 1234.567, "1234.57"},
    {"TwoDecimalsPadsZeros", "##0.00", 0.5, "0.50"},
    {"TwoDecimalsNegativeGetsMinus", "##0.00", -3.456, "-3.46"},
    {"GroupingOnly", "#,#", 1234567, "1,234,567"},
    {"GroupingRoundsHalfUp", "#,#", 0.5, "1"},
    {"GroupingZeroIsEmpty", "#,#", 0, ""},
    {"NegativeSectionOwnSigns", "##0.00;(##0.00)", -1234.5, "(1234.50)"},
    {"NegativeSectionZero", "##0.00;(##0.00)", 0, "0.00"},
    {"ZeroMaskRounds", "0", 1234.5, "1235"},
    {"LeadingZerosPad", "00#", 5, "005"},
    {"DigitsBeyondPlaceholders", "00#", 1234, "1234"},
    {"TrailingPointGroups", "#,##0.", 1234567.8, "1,234,568"},
    {"RoundsToZeroUsesZeroSection", "0.00;(0.00)", -0.001, "0.00"},
    {"GroupedNegativeSection", "#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
    {"DoubleTwoPointSixSevenFive", "0.00", 2.675, "2.67"},
    {"ExtendedTwoPointSixSevenFive", "0.00", 2.675L, "2.68"},
    {"HalfAwayFromZero", "0", 2.5, "3"},
    {"NegativeHalfAwayFromZero", "0", -2.5, "-3"},
    {"PointOnlyWithDecimals", "###0.", 1234.56, "1235"},
    {"ZeroSectionText", "0.00;(0.00);'cero'", 0, "cero"},
    {"ZeroSectionAfterRounding", "0.00;(0.00);'cero'", 0.004, "cero"},
    {"NegativeRoundingToZeroSection", "0.00;(0.00);'cero'", -0.004, "cero"},
    {"EmptyNegativeSectionFallsBack", "0.0;;'z'", -1.5, "-1.5"},
    {"MinusBeforeLiteralPrefix", "'$'0.00", -5, "-$5.00"},
    {"OptionalDecimalsDropZeros", "0.0##", 1.5, "1.5"},
    {"OptionalDecimalsRound", "0.0##", 1.23456, "1.235"},
    {"OptionalDecimalsKeepZero", "0.0##", 1, "1.0"},
    {"OptionalIntegerBelowOne", "#.##", 0.5, ".5"},
    {"CarryAddsDigit", "0.00", 9.999, "10.00"},
    {"CarryAddsGroup", "#,##0", 999999.5, "1,000,000"},
    {"CommaPositionIrrelevant", "0,", 1234567, "1,234,567"},
    {"PercentIsText", "##0.00%", 0.5, "0.50%"},
    {"DoubleQuotedText", "\"$\" #,##0", 1234, "$ 1,234"},
    {"SemicolonInsideQuotes", "'a;b' 0", 5, "a;b 5"},
    {"BackslashIsNoEscape", "\\0", 5, "\\5"},
    {"UnterminatedQuoteRunsToEnd", "0 'abc", 5, "5 abc"},
    {"TextBetweenDigits", "00-00", 1234, "12-34"},
    {"LargeValueAllDigits", "0", 1e20, "100000000000000000000"},
    {"EighteenDigitsOnly", "0", 123456789012345678901.0L, "123456789012345679000"},
    {"ExponentPlus", "0.00E+00", 1234.5, "1.23E+03"},
    {"ExponentMinusHidesPlus", "0.00E-00", 1234.5, "1.23E03"},
    {"ExponentNegative", "0.00E-0", 0.00012345, "1.23E-4"},
    {"ExponentLowerCase", "0.0e+0", 5, "5.0e+0"},
    {"ExponentCarry", "0.0E+0", 9.96, "1.0E+1"},
    {"ExponentZero", "0.0E+00", 0, "0.0E+00"},
    {"ExponentTwoIntegerDigits", "00.0E+0", 12345, "12.3E+3"},
    {"EmptyMaskIsGeneral", "", 1.5, "1.5"},
    {"EmptyFirstSectionIsGeneral", ";(0)", 1.5, "1.5"},
    {"NotANumber", "0.00", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    {"Infinity", "0.00", -std::numeric_limits<long double>::infinity(), "-INF"},
};

// Naming the rows lets a single mask case be selected and makes a failure readable.
INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, testing::ValuesIn(kMaskCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormatFloatTest, UsesTheSessionSeparators)
{
    // The mask is written with the same point and comma as before; just the printed separators
    // follow the settings.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, FormatSettings::EsCo()), "1.234.567,89");
    FormatSettings odd = dotSettings();
    odd.thousandSeparator = '\'';
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.5, odd), "-1'234.50");
    FormatSettingsScope scope(odd);
    // 1234.25 is an exact tie at one decimal and goes up to 3.
    EXPECT_EQ(FormatFloat("#,##0.0", 1234.25), "1'234.3") << "the thread's settings by default";
}

// ---- general and fixed text -------------------------------------------------

struct TextCase {
    const char* name;
    long double value;
    const char* expected;
};

class FloatToStrTest : public testing::TestWithParam<TextCase> {};

TEST_P(FloatToStrTest, GeneralForm)
{
    EXPECT_EQ(FloatToStr(GetParam().value, FormatSettings::EsCo()), GetParam().expected);
}

// General form keeps 15 significant digits, which hides the noise in 0.1 + 0.2. Plain notation
// holds up to 15 integer digits, so 999999999999999 stays as it is and 1e15, with 16, turns into
// 1E15. At the small end 0.0001 is still plain and 1e-5 is not. Negative zero prints without its
// sign.
const TextCase kGeneralCases[] = {
    {"Zero", 0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"Integer", 1234, "1234"},
    {"Fraction", -1.5, "-1,5"},
    {"BinaryNoiseHidden", 0.1 + 0.2, "0,3"},
    {"FifteenDigits", 1.0 / 3, "0,333333333333333"},
    {"LargestFixed", 999999999999999, "999999999999999"},
    {"FifteenIntegerDigitsGoExponent", 1e15, "1E15"},
    {"BigExponent", 1e20, "1E20"},
    {"ExponentMantissaRounded", 123456789012345678.0L, "1,23456789012346E17"},
    {"SmallestFixed", 0.0001, "0,0001"},
    {"TinyExponent", 1e-5, "1E-5"},
    {"TinyWithFraction", 1.5e-5, "1,5E-5"},
    {"NegativeTiny", -2.5e-10, "-2,5E-10"},
    {"RoundsUpIntoNewDigit", 9.99999999999999999L, "10"},
    {"NotANumber", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    {"Infinity", std::numeric_limits<long double>::infinity(), "INF"},
};

INSTANTIATE_TEST_SUITE_P(General, FloatToStrTest, testing::ValuesIn(kGeneralCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FloatToStrTest, GeneralWithPrecision)
{
    const FormatSettings fs = dotSettings();
    // 1234.5 has four integer digits, more than the precision of 3, so it switches to the exponent
    // form.
    EXPECT_EQ(FloatToStrGeneral(1234.5, 3, fs), "1.23E3");
    EXPECT_EQ(FloatToStrGeneral(2.5, 1, fs), "3");
    // At 18 digits the binary error of the sum shows up, unlike in the 15-digit default.
    EXPECT_EQ(FloatToStrGeneral(0.1 + 0.2, 18, fs), "0.300000000000000044");
    EXPECT_EQ(FloatToStrGeneral(5, 0, fs), "5") << "precision clamps to 1..18";
}

TEST(FloatToStrTest, Fixed)
{
    const FormatSettings fs = FormatSettings::EsCo();
    // The flag turns grouping on; the next line shows the same number without it.
    EXPECT_EQ(FloatToStrFixed(1234567.891, 2, true, fs), "1.234.567,89");
    EXPECT_EQ(FloatToStrFixed(1234567.891, 2, false, fs), "1234567,89");
    EXPECT_EQ(FloatToStrFixed(2.5, 0, false, fs), "3");
    EXPECT_EQ(FloatToStrFixed(-0.001, 2, false, fs), "0,00") << "no minus on a rounded zero";
    EXPECT_EQ(FloatToStrFixed(0.125, 2, false, fs), "0,13");
    // 1e20 exceeds a 64-bit integer, so the integer digits cannot be produced through int64_t.
    EXPECT_EQ(FloatToStrFixed(1e20, 1, true, fs), "100.000.000.000.000.000.000,0");
    // Rounding carries through every digit and adds a new one, and grouping has to count that new
    // digit too.
    EXPECT_EQ(FloatToStrFixed(-999.999, 2, true, fs), "-1.000,00");
}

// ---- parsing ----------------------------------------------------------------

struct ParseCase {
    const char* name;
    const char* text;
    // A long double, so the parser must reach full extended precision: 0.01L differs from the
    // double 0.01.
    long double expected;
};

class StrToFloatValidTest : public testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatValidTest, Parses)
{
    long double out = 0;
    // Asserted rather than expected, because out means nothing after a failure.
    ASSERT_TRUE(TryStrToFloat(GetParam().text, out, FormatSettings::EsCo())) << GetParam().text;
    EXPECT_EQ(out, GetParam().expected);
}

// Blanks, tabs and line ends around the number are skipped. The integer part may be missing, as in
// ",5". Leading zeros do not count as digits, however many there are, and 1e4000 is beyond a
// double but within the extended range.
const ParseCase kValidFloats[] = {
    {"DecimalComma", "1,5", 1.5L},
    {"BlanksAndExponent", " -1,25e3 ", -1250},
    {"PlusSign", "+2", 2},
    {"NoIntegerDigits", ",5", 0.5L},
    {"UpperExponentNegative", "1E-2", 0.01L},
    {"ExponentPlus", "2e+3", 2000},
    {"LeadingZeros", "007", 7},
    {"TabsAround", "\t42\n", 42},
    {"ManyDigits", "0000000000000000000000000000000000000000000000000000000000001", 1},
    {"ExtendedRange", "1e4000", 1e4000L},
};

INSTANTIATE_TEST_SUITE_P(Valid, StrToFloatValidTest, testing::ValuesIn(kValidFloats),
                         [](const auto& row) { return std::string(row.param.name); });

// Shared by the float and integer suites. The text is a std::string because some rows are built at
// start-up, such as a 1 followed by 6000 zeros.
struct BadText {
    const char* name;
    std::string text;
};

class StrToFloatInvalidTest : public testing::TestWithParam<BadText> {};

TEST_P(StrToFloatInvalidTest, Refused)
{
    const std::string& text = GetParam().text;
    // 7 is a marker: if it is still there afterwards, the failed parse did not write to its
    // output.
    long double out = 7;
    EXPECT_FALSE(TryStrToFloat(text, out, FormatSettings::EsCo()));
    EXPECT_EQ(out, 7) << "left alone on failure";
    try {
        StrToFloat(text, FormatSettings::EsCo());
        ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + text + "' no es un valor de punto flotante válido");
    }
}

// Stricter than the C library's strtold, which would accept inf, nan and 0x10. The decimal mark
// needs digits after it, so "1," fails although ",5" is valid. A thousands separator is refused
// instead of skipped, and a value past the extended range is an error rather than infinity.
const BadText kBadFloats[] = {
    {"Empty", ""},
    {"Blanks", "   "},
    {"OnlySign", "-"},
    {"SignAndBlank", "+ 1"},
    {"ExponentWithoutDigits", "1e"},
    {"ExponentOnlySign", "1e+"},
    {"DecimalMarkWithoutDigits", "1,"},
    {"OnlyDecimalMark", ","},
    {"PointIsNotTheMark", "1.5"},
    {"ThousandsSeparator", "1.234,5"},
    {"CurrencyBefore", "$5"},
    {"CurrencyAfter", "5 $"},
    {"TrailingGarbage", "1,5x"},
    {"InnerBlank", "1 5"},
    {"DoubleSign", "--1"},
    {"Overflow", "1e99999"},
    {"HugeDigitString", "1" + std::string(6000, '0')},
    {"Infinity", "inf"},
    {"NotANumber", "nan"},
    {"Hexadecimal", "0x10"},
};

INSTANTIATE_TEST_SUITE_P(Invalid, StrToFloatInvalidTest, testing::ValuesIn(kBadFloats),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StrToFloatTest, FollowsTheSessionDecimalMark)
{
    const FormatSettings dot = dotSettings();
    EXPECT_EQ(StrToFloat("1.5", dot), 1.5L);
    // The comma is no longer the decimal mark under these settings, and it is not taken as a
    // thousands separator either.
    EXPECT_THROW(StrToFloat("1,5", dot), EConvertError);
    {
        // Inside these braces the point is the default mark; when the scope object is destroyed
        // the comma returns, as the last check shows.
        FormatSettingsScope scope(dot);
        EXPECT_EQ(StrToFloat("2.25"), 2.25L);
    }
    EXPECT_EQ(StrToFloat("2,25"), 2.25L) << "the scope ended";
}

TEST(StrToFloatTest, DoubleFormRefusesWhatDoesNotFit)
{
    double out = 0;
    EXPECT_TRUE(TryStrToFloat("1,5e300", out));
    EXPECT_EQ(out, 1.5e300);
    // The text is a valid long double, but the largest double is about 1.8e308. Narrowing it would
    // give infinity, so the double form has to report failure.
    EXPECT_FALSE(TryStrToFloat("1e400", out)) << "an extended, not a double";
}

struct IntCase {
    const char* name;
    const char* text;
    // 64 bits wide because the same expectation serves the 32-bit and the 64-bit parser.
    int64_t expected;
};

class StrToIntValidTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntValidTest, Parses)
{
    int32_t out = 0;
    ASSERT_TRUE(TryStrToInt(GetParam().text, out)) << GetParam().text;
    EXPECT_EQ(out, GetParam().expected);
    EXPECT_EQ(StrToInt64(GetParam().text), GetParam().expected);
}

// Hexadecimal is accepted with either prefix, and its digits in either case. The smallest 32-bit
// value is written as a subtraction because a minus applies to a positive literal, and 2147483648
// does not fit a 32-bit int.
const IntCase kValidInts[] = {
    {"Plain", "42", 42},
    {"BlanksAndMinus", " -7 ", -7},
    {"Plus", "+3", 3},
    {"DollarHex", "$FF", 255},
    {"CHex", "0x1a", 26},
    {"Max32", "2147483647", 2147483647},
    {"Min32", "-2147483648", -2147483647 - 1},
};

INSTANTIATE_TEST_SUITE_P(Valid, StrToIntValidTest, testing::ValuesIn(kValidInts),
                         [](const auto& row) { return std::string(row.param.name); });

class StrToIntInvalidTest : public testing::TestWithParam<BadText> {};

TEST_P(StrToIntInvalidTest, Refused)
{
    const std::string& text = GetParam().text;
    int32_t out = 0;
    EXPECT_FALSE(TryStrToInt(text, out));
    // None of the bad texts denotes -99, so getting it back means that the default was used.
    EXPECT_EQ(StrToIntDef(text, -99), -99);
    try {
        StrToInt(text);
        ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + text + "' no es un valor entero válido");
    }
}

// The range cases sit one step outside the 32-bit limits. "$1FFFFFFFF" has nine hexadecimal
// digits, which need 33 bits. A prefix without digits is no number, and a fraction is refused
// instead of rounded.
const BadText kBadInts[] = {
    {"Empty", ""},
    {"OnlySign", "-"},
    {"AboveMax32", "2147483648"},
    {"BelowMin32", "-2147483649"},
    {"Fraction", "1,5"},
    {"TrailingGarbage", "12a"},
    {"DollarAlone", "$"},
    {"CPrefixAlone", "0x"},
    {"HexTooLong", "$1FFFFFFFF"},
    {"InnerBlank", "1 2"},
    {"HugeDigitString", std::string(500, '9')},
};

INSTANTIATE_TEST_SUITE_P(Invalid, StrToIntInvalidTest, testing::ValuesIn(kBadInts),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StrToInt64Test, FullRange)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    // The smallest value has a magnitude one above the largest, so a parser that built the
    // positive number first and then negated it would overflow here.
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1) << "hexadecimal is a bit pattern";
    // Eight F digits fill the 32 bits, so the pattern reads as -1 at this width, as sixteen do at
    // 64 bits.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

// ---- integer part, fraction, rounding ------------------------------------

// Whole amounts, doubles or not (past 2^53), have the digits of printf's
// 18-digit conversion.
TEST(DecimalDigitsTest, WholeNumbersGiveTheConversionsDigits)
{
    for (const long double v : {1.0L, 7.0L, 10.0L, 1682000.0L, -120000.0L, 1e17L, 1152921504606846976.0L,
                                999999999999999999.0L, 123456789012345678.0L, 1e18L, 12345678901234567890.0L}) {
        SCOPED_TRACE(static_cast<double>(v));
        char buf[64];
        // Writes one digit, a point and 17 decimals, which makes 18 significant digits. Taking the
        // absolute value keeps the offsets fixed: the digit is at 0, the decimals start at 2, the
        // letter e is at 19 and the exponent begins at 20.
        std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
        std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 17);
        // DecimalDigits stores no trailing zeros, so they are removed from the reference too:
        // 1682000 becomes "1682".
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        const plat::DecimalDigits d = plat::DecimalDigits::Of(v);
        EXPECT_EQ(d.Digits(), digits);
        // printf places the point after the first digit, while Exponent counts the digits before
        // the point. 1682000 is 1.682e+06, so the expected value is 6 + 1 = 7.
        EXPECT_EQ(d.Exponent(), std::atoi(buf + 20) + 1);
        EXPECT_EQ(d.IsNegative(), v < 0);
    }
}

// Values that are doubles take the double's conversion; over many of them,
// amounts with cents, fractions with a tie past the 18th digit, tiny and
// huge ones, and values that are not doubles, the digits are printf's.
TEST(DecimalDigitsTest, DoublesGiveTheConversionsDigits)
{
    // The same reference conversion as in the previous test, returning digits and exponent as a
    // pair.
    const auto expected = [](long double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
        std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 17);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        return std::make_pair(digits, std::atoi(buf + 20) + 1);
    };
    // Holds some values with their double counterparts: 1234.56L is an extended value, and the
    // cast beside it gives the nearest double, whose 18 digits differ.
    std::vector<long double> values{0.1L, 1234.56L, static_cast<double>(1234.56L), 0.005, 1e-300, 1.7e308,
                                    123456789012.345678, 2.5e-7, 1.0L / 3.0L};
    // A xorshift generator: it must start from a nonzero state, because zero would only ever yield
    // zero. The fixed start repeats the same values in each run.
    unsigned long long state = 88172645463325252ULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(next() % 100000000000ULL) / 100.0);           // amounts with cents
        // 48 bits of integer and 5 of fraction fit the 53 bits of a double exactly. With 15
        // integer digits and a fraction of 2/32 = 0.0625, the 18th digit is the 2 and the rest is
        // an exact half, so the rounding of ties is tested.
        values.push_back(static_cast<double>(next() % (1ULL << 48)) + (next() % 32) / 32.0);  // ties past digit 18
        // Shifting by 11 leaves 53 random bits, which a double holds exactly; they are then scaled
        // by a power of two from -100 to 99.
        values.push_back(std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 200) - 100));
    }
    for (const long double v : values) {
        const plat::DecimalDigits d = plat::DecimalDigits::Of(v);
        const auto [digits, exponent] = expected(v);
        // Asserted so that the run stops at the first difference instead of reporting thousands.
        ASSERT_EQ(d.Digits(), digits) << static_cast<double>(v);
        ASSERT_EQ(d.Exponent(), exponent) << static_cast<double>(v);
    }
}

TEST(RoundingTest, RoundIsHalfToEven)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. This differs from the formatting
    // functions above, where 2.5 without decimals prints as 3. The rows near 2.5 show that only an
    // exact half is treated this way.
    const struct {
        long double value;
        int64_t expected;
    } cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2}, {-3.5, -4},   {0.5, 0},
                 {-0.5, 0}, {1.5, 2},  {2.4999, 2}, {2.5001, 3}, {-7.6, -8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(Round(c.value), c.expected);
    }
}

TEST(RoundingTest, TruncIntFracCutTowardZero)
{
    EXPECT_EQ(Trunc(2.7L), 2);
    EXPECT_EQ(Trunc(-2.7L), -2);
    // Int returns the whole part as a long double, whereas Trunc returns a 64-bit integer and so
    // has a range to respect.
    EXPECT_EQ(Int(-2.7L), -2.0L);
    EXPECT_EQ(Frac(-2.75L), -0.75L) << "the fraction keeps the sign";
    EXPECT_EQ(Frac(2.75L), 0.75L);
    // The lower limit itself is valid, so the range check must include it.
    EXPECT_EQ(Trunc(-9223372036854775808.0L), std::numeric_limits<int64_t>::min());
}

TEST(RoundingTest, OutOfRangeRaises)
{
    EXPECT_THROW(Trunc(1e19L), EConvertError);
    // Needs all 64 bits of an extended mantissa. The tie goes to the even neighbour
    // 9223372036854775808, one above the largest int64_t, so the range has to be checked after
    // rounding.
    EXPECT_THROW(Round(9223372036854775807.5L), EConvertError);
    // NaN compares false with both limits, so a test for being too small or too large would let it
    // through.
    EXPECT_THROW(Trunc(std::numeric_limits<long double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(Round(-std::numeric_limits<long double>::infinity()), EConvertError);
    // RoundHalfEven stays in floating point, so a value that Round would refuse passes unchanged.
    EXPECT_EQ(RoundHalfEven(1e30L), 1e30L) << "no 64-bit limit";
}

}  // namespace
