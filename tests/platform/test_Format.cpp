/*
 * Exercises Format, which fills %-directives from a list of Variants. Tables of good cases run
 * under Colombian Spanish settings and compare the whole result, while a table of bad cases
 * demands EConvertError with the format quoted in its message. Separate tests walk through the
 * numbered currency placements and show that settings passed to the call, or installed for the
 * thread by FormatSettingsScope, decide the separators.
 */
#include "platform/Exception.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace plat;

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    // The C++ type of each literal decides the kind of Variant, and with it the outcome: {42} is
    // an integer that %d accepts, {1.5} a double that it refuses.
    std::vector<Variant> args;
    const char* expected;
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Format(c.format, c.args, FormatSettings::EsCo()), c.expected) << "format " << c.format;
}

// The literals are doubles unless stated, so 2.675 lies just below the tie and gives 2,67, whereas
// 2.25 is an exact tie and rounds away from zero to 2,3. Currency{12345} counts ten-thousandths,
// hence 1.2345 and "$ 1,23". For %e the precision counts all significant digits: %.3e shows 1,23.
// An index moves the running position too, so "%1:s %s" reads arguments 1 and then 2. Width and
// text precision count characters, not bytes.
const FormatCase kCases[] = {
    {"Integer", "%d", {42}, "42"},
    {"IntegerWidth", "%5d", {42}, "   42"},
    {"IntegerLeft", "%-5d|", {42}, "42   |"},
    {"IntegerZeroPrecision", "%.3d", {7}, "007"},
    {"NegativeZeroPrecision", "%.3d", {-7}, "-007"},
    {"SmallestInt64", "%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
    {"IntegerKinds", "%d %d %d", {int16_t{-3}, uint8_t{200}, uint16_t{60000}}, "-3 200 60000"},
    {"UnsignedOfNegative", "%u", {-1}, "4294967295"},
    {"Hex", "%x", {255}, "FF"},
    {"HexPrecision", "%.4x", {255}, "00FF"},
    {"HexOfNegativeInt64", "%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
    {"FixedDefaultTwo", "%f", {3.14159}, "3,14"},
    {"FixedNoDecimals", "%.0f", {2.5}, "3"},
    {"FixedNegativeHalf", "%.0f", {-2.5}, "-3"},
    {"FixedEighteenDigitRounding", "%2.2f", {2.675}, "2,67"},
    {"FixedRoundedZeroHasNoSign", "%.2f", {-0.001}, "0,00"},
    {"FixedFromInteger", "%.1f", {3}, "3,0"},
    {"Number", "%n", {1234567.891}, "1.234.567,89"},
    {"NumberTwoTwo", "%2.2n", {50.0}, "50,00"},
    {"Money", "%m", {1234.5}, "$ 1.234,50"},
    {"MoneyNoDecimals", "%2.0m", {1234567.4}, "$ 1.234.567"},
    {"MoneyNegative", "%2.0m", {-1234567.0}, "-$ 1.234.567"},
    {"MoneyPrecision", "%.1m", {2.25}, "$ 2,3"},
    {"MoneyFromCurrency", "%m", {Currency{12345}}, "$ 1,23"},
    {"MoneyWidth", "%12.0m", {1000.0}, "     $ 1.000"},
    {"Scientific", "%e", {1234.5}, "1,23450000000000E+003"},
    {"ScientificPrecision", "%.3e", {1234.5}, "1,23E+003"},
    {"ScientificNegativeExponent", "%.3e", {-0.00012345}, "-1,23E-004"},
    {"ScientificZero", "%.2e", {0.0}, "0,0E+000"},
    {"General", "%g", {1234.5}, "1234,5"},
    {"GeneralPrecision", "%.3g", {1234.5}, "1,23E3"},
    {"Text", "%s", {"abc"}, "abc"},
    {"TextWidthCountsCharacters", "%5s|", {"ñá"}, "   ñá|"},
    {"TextLeft", "%-4s|", {"ñá"}, "ñá  |"},
    {"TextPrecisionTruncates", "%.2s", {"ñáé"}, "ñá"},
    {"TextOfNull", "[%s]", {Variant::Null()}, "[]"},
    {"TextOfEmpty", "[%s]", {Variant()}, "[]"},
    {"TextOfNumbers", "%s %s", {5, 1.5}, "5 1,5"},
    {"Percent", "100%%", {}, "100%"},
    {"PercentAfterNumber", "%d %%", {45}, "45 %"},
    {"NoDirectives", "plain text", {1}, "plain text"},
    {"Index", "%1:s %0:s", {"a", "b"}, "b a"},
    {"IndexThenSequence", "%1:s %s %0:s", {"a", "b", "c"}, "b c a"},
    {"StarWidth", "%*d", {5, 42}, "   42"},
    {"StarWidthLeft", "%-*d|", {4, 1}, "1   |"},
    {"StarPrecision", "%.*f", {1, 2.25}, "2,3"},
    {"NegativeStarWidthIsZero", "%*d", {-5, 42}, "42"},
    {"UpperCaseType", "%D-%S", {1, "x"}, "1-x"},
    {"DetailFilter", "((COD_EMPL = %s) AND (NRO_CONT = %s))", {"1001", "'0001'"},
     "((COD_EMPL = 1001) AND (NRO_CONT = '0001'))"},
    {"FileSequence", "%s%s_%s%s", {"/tmp/", "nomina", Format("%.3d", {1}), ".txt"}, "/tmp/nomina_001.txt"},
    {"Counter", "%d/%d ", {3, 10}, "3/10 "},
    {"GridCaption", "Empleados (%d)", {12}, "Empleados (12)"},
};

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Directives, FormatTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The currency placements with the amount 1 and the string "$".
TEST(FormatMoneyTest, PlacementByCurrencyFormats)
{
    // The position in each array is the format number itself, so the order of the entries must not
    // change.
    const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    const char* const negative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    FormatSettings fs;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "currency format " << k);
        fs.currencyFormat = k;
        EXPECT_EQ(Format("%.0m", {1.0}, fs), positive[k]);
    }
    // currencyFormat still holds 3 from the loop above; the expected texts show that it has no
    // influence on negative amounts, whose sign, blank and symbol all come from negCurrFormat.
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(testing::Message() << "negative currency format " << k);
        fs.negCurrFormat = k;
        EXPECT_EQ(Format("%.0m", {-1.0}, fs), negative[k]);
    }
}

TEST(FormatMoneyTest, CurrencyStringAndDecimalsFromTheSession)
{
    FormatSettings fs;
    fs.currencyString = "€";
    fs.currencyFormat = 3;
    fs.currencyDecimals = 0;
    // No precision is given, so currencyDecimals applies and 1234.5 rounds to 1.235. With " €"
    // that makes 7 characters, and width 8 adds one blank; counting the three UTF-8 bytes of the
    // euro sign would add none.
    EXPECT_EQ(Format("%8m|", {1234.5}, fs), " 1.235 €|") << "width counts the euro sign as one character";
    fs.negCurrFormat = 99;
    EXPECT_EQ(Format("%m", {-1.0}, fs), "(€1)") << "an unknown format falls back to the first";
}

struct BadFormat {
    const char* name;
    const char* format;
    std::vector<Variant> args;
};

class FormatErrorTest : public testing::TestWithParam<BadFormat> {};

TEST_P(FormatErrorTest, Raises)
{
    // No settings are passed: the error does not depend on them.
    const BadFormat& c = GetParam();
    try {
        Format(c.format, c.args);
        ADD_FAILURE() << "no error for " << c.format;
    } catch (const EConvertError& e) {
        // The message repeats the entire format string, not just the directive that failed.
        EXPECT_EQ(e.what(), "Formato '" + std::string(c.format) + "' inválido o incompatible con el argumento");
    }
}

// A star consumes an argument before the value does, so "%*d" with {5} uses 5 as the width and
// then finds no value. Numbers are not converted for %d or %x: text, doubles and booleans are
// refused even when they look like integers. Null and empty, which %s turns into nothing, are
// errors for the floating-point directives. A width too large to be sensible is refused instead of
// being padded.
const BadFormat kBadFormats[] = {
    {"PercentAtEnd", "abc %", {1}},
    {"WidthAtEnd", "%5", {1}},
    {"PrecisionAtEnd", "%.", {1}},
    {"IndexAtEnd", "%1:", {1, 2}},
    {"MissingArgument", "%d", {}},
    {"SecondArgumentMissing", "%d %d", {1}},
    {"StarWithoutArgument", "%*d", {}},
    {"StarWithoutValue", "%*d", {5}},
    {"StarNotAnInteger", "%*d", {"x", 1}},
    {"IndexOutOfRange", "%3:s", {"a"}},
    {"UnknownType", "%q", {1}},
    {"IntegerGetsText", "%d", {"12"}},
    {"IntegerGetsDouble", "%d", {1.5}},
    {"IntegerGetsBoolean", "%d", {true}},
    {"HexGetsDouble", "%x", {1.5}},
    {"FixedGetsText", "%f", {"1,5"}},
    {"MoneyGetsNull", "%m", {Variant::Null()}},
    {"ScientificGetsEmpty", "%e", {Variant()}},
    {"TextGetsArray", "%s", {VarArrayOf({1})}},
    {"HugeWidth", "%999999999d", {1}},
};

INSTANTIATE_TEST_SUITE_P(Malformed, FormatErrorTest, testing::ValuesIn(kBadFormats),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormatTest, SettingsOfTheCallOrOfTheThread)
{
    FormatSettings dot;
    dot.decimalSeparator = '.';
    dot.thousandSeparator = ',';
    dot.dateSeparator = '-';
    // Settings reach values printed through %s as well: 2.5 takes the point and the date takes the
    // dash.
    EXPECT_EQ(Format("%n|%s|%s", {1234.5, 2.5, Variant::FromDate(EncodeDate(2024, 3, 5))}, dot),
              "1,234.50|2.5|05-03-2024");
    // Opened only after the call above, so that call proves its explicit settings work alone; from
    // here to the end of the test they are the thread's defaults.
    FormatSettingsScope scope(dot);
    EXPECT_EQ(Format("%n|%s", {1234.5, "x"}), "1,234.50|x");
}

}  // namespace
