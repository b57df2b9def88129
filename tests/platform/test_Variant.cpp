/*
 * Pins down the rules of Variant: conversion between kinds, rounding, overflow, ordering and
 * arrays, together with the fixed-point Currency it can hold. Conversions of text and reals follow
 * the current FormatSettings, whose defaults here are a decimal comma and day-first dates; a
 * FormatSettingsScope changes them for one test. Failed conversions raise EVariantError, and
 * errorOf turns that into a string so that the exact message can be compared. The ordering rules
 * are a table run in both directions by VarCompareTest.
 */
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>

using namespace plat;

namespace {

// Only the two separators differ from a default-constructed FormatSettings.
FormatSettings dotSettings()
{
    FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    return fs;
}

// Runs f and returns the message of the EVariantError it raises. Without one it returns a fixed
// text, so a comparison with the expected message fails readably; an exception of another type
// passes through and fails the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EVariantError& e) {
        return e.what();
    }
    return "no EVariantError";
}

TEST(VariantConversionTest, EmptyReadsAsZeroBlankFalse)
{
    const Variant v;
    EXPECT_EQ(v.Type(), VarType::Empty);
    EXPECT_EQ(v.AsExtended(), 0);
    EXPECT_EQ(v.AsInteger(), 0);
    EXPECT_EQ(v.AsString(), "");
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(v.AsDateTime(), 0);
    EXPECT_EQ(v.AsCurrency().scaled, 0);
}

TEST(VariantConversionTest, NullConvertsToNothing)
{
    // Unlike Empty, which reads as zero or blank, Null refuses each typed conversion. The message
    // names the source kind and the target kind; AsExtended reports its target as Double.
    const Variant v = Variant::Null();
    EXPECT_EQ(errorOf([&] { v.AsExtended(); }), "No se pudo convertir la variante de tipo (Null) al tipo (Double)");
    EXPECT_EQ(errorOf([&] { v.AsInteger(); }), "No se pudo convertir la variante de tipo (Null) al tipo (Integer)");
    EXPECT_EQ(errorOf([&] { v.AsString(); }), "No se pudo convertir la variante de tipo (Null) al tipo (String)");
    EXPECT_THROW(v.AsBoolean(), EVariantError);
    EXPECT_THROW(v.AsDateTime(), EVariantError);
    EXPECT_THROW(v.AsCurrency(), EVariantError);
    EXPECT_THROW(v.AsInt64(), EVariantError);
    EXPECT_EQ(v.ToText(), "") << "ToText reads Null as blank";
}

TEST(VariantConversionTest, TextUsesTheSessionDecimalMark)
{
    EXPECT_EQ(Variant("1,5").AsDouble(), 1.5);
    EXPECT_THROW(Variant("1.5").AsDouble(), EVariantError);
    const FormatSettings dot = dotSettings();
    // From here to the end of the test the point is the decimal mark, so the two texts above swap
    // outcomes.
    FormatSettingsScope scope(dot);
    EXPECT_EQ(Variant("1.5").AsDouble(), 1.5);
    EXPECT_THROW(Variant("1,5").AsDouble(), EVariantError);
    EXPECT_EQ(Variant(2.5).AsString(), "2.5") << "and writes it too";
}

TEST(VariantConversionTest, TextToIntegers)
{
    EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
    EXPECT_EQ(Variant("2,5").AsInteger(), 2) << "reals round half to even";
    EXPECT_EQ(Variant("3,5").AsInteger(), 4);
    // The value is 2^53 + 1. Passing through a double would give 9007199254740992, so whole-number
    // text has to be parsed as an integer.
    EXPECT_EQ(Variant("9007199254740993").AsInt64(), 9007199254740993) << "beyond a double's precision";
    EXPECT_EQ(errorOf([] { Variant("abc").AsInteger(); }),
              "No se pudo convertir la variante de tipo (String) al tipo (Integer)");
}

TEST(VariantConversionTest, RealsToIntegersRoundHalfToEven)
{
    // The ties go to the even neighbour on both sides of zero, so 2.5 gives 2 and 3.5 gives 4; 2.4
    // and 2.6 check that other values still go to the nearest integer.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4, 2}, {2.6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Variant(c.value).AsInteger(), c.expected);
        EXPECT_EQ(Variant(c.value).AsInt64(), c.expected);
        EXPECT_EQ(Variant(c.value).AsSmallInt(), c.expected);
    }
}

TEST(VariantConversionTest, OverflowRaises)
{
    // 3e9 is above the 32-bit limit of 2147483647. Below, 40000 is above 32767 and 1e19 is above
    // the 64-bit limit of about 9.22e18, while NaN has no integer value at all. The last check
    // shows that the lower limit itself, -32768, is still accepted.
    EXPECT_EQ(errorOf([] { Variant(3e9).AsInteger(); }),
              "Desbordamiento al convertir la variante de tipo (Double) al tipo (Integer)");
    EXPECT_THROW(Variant(int32_t{40000}).AsSmallInt(), EVariantError);
    EXPECT_THROW(Variant(1e19).AsInt64(), EVariantError);
    EXPECT_THROW(Variant(std::numeric_limits<double>::quiet_NaN()).AsInteger(), EVariantError);
    EXPECT_EQ(Variant(int32_t{-32768}).AsSmallInt(), -32768);
}

TEST(VariantConversionTest, BooleanTrueIsMinusOne)
{
    // True converts to -1, not 1, yet the way back accepts a number other than zero as true, such
    // as 2.
    const Variant t(true);
    EXPECT_EQ(t.AsExtended(), -1);
    EXPECT_EQ(t.AsInteger(), -1);
    EXPECT_EQ(t.AsString(), "True");
    EXPECT_EQ(Variant(false).AsString(), "False");
    EXPECT_TRUE(Variant(int32_t{2}).AsBoolean());
    EXPECT_FALSE(Variant(0.0).AsBoolean());
    // Text may be a word, in English or Spanish and in differing case, or a number read by the
    // zero rule. Other words raise instead of counting as false.
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("Falso").AsBoolean());
    EXPECT_TRUE(Variant("-1").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_THROW(Variant("quizás").AsBoolean(), EVariantError);
}

TEST(VariantConversionTest, TextOfEachKind)
{
    EXPECT_EQ(Variant(int16_t{-7}).AsString(), "-7");
    EXPECT_EQ(Variant(int64_t{1} << 60).AsString(), "1152921504606846976");
    EXPECT_EQ(Variant(1.5).AsString(), "1,5");
    // Currency counts ten-thousandths, so 15000 stands for 1.5.
    EXPECT_EQ(Variant(Currency{15000}).AsString(), "1,5");
    // The time is written when there is one; the next check, a date at midnight, yields the date
    // alone.
    EXPECT_EQ(Variant::FromDate(EncodeDateTime(2024, 3, 5, 10, 30, 0, 0)).AsString(), "05/03/2024 10:30:00");
    EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 3, 5)).AsString(), "05/03/2024");
    EXPECT_THROW(VarArrayOf({1}).AsString(), EVariantError);
}

// A packet's text is reached, and taken, without a copy; other kinds are
// not converted.
TEST(VariantConversionTest, TextIsTheStringItself)
{
    // A thousand characters are too many for the string's internal buffer, so the text lives on
    // the heap and a move hands over the same block. A short string would change address on a move
    // and the pointer comparison would prove nothing.
    Variant v(std::string(1000, 'x'));
    const char* const stored = v.Text().data();
    EXPECT_EQ(std::as_const(v).Text().data(), stored);
    const std::string taken = std::move(v.Text());
    EXPECT_EQ(taken.data(), stored);
    for (const Variant& other : {Variant(), Variant::Null(), Variant(int32_t{5}), VarArrayOf({"a"})})
        EXPECT_EQ(errorOf([&] { other.Text(); }), "La variante no es un texto") << other.TypeName();
}

TEST(VariantConversionTest, Dates)
{
    const TDateTime d = EncodeDate(2024, 3, 5);
    // The text is read day first: 5 March, not 3 May.
    EXPECT_EQ(Variant("05/03/2024").AsDateTime(), d);
    EXPECT_EQ(Variant(d).AsDateTime(), d);
    EXPECT_EQ(Variant::FromDate(d).Type(), VarType::Date);
    EXPECT_EQ(Variant::FromDate(d).AsExtended(), d);
    // An impossible day raises; it is not carried over into March.
    EXPECT_THROW(Variant("31/02/2024").AsDateTime(), EVariantError);
}

TEST(VariantKindTest, NamesAndClasses)
{
    EXPECT_STREQ(Variant().TypeName(), "Empty");
    EXPECT_STREQ(Variant(int16_t{1}).TypeName(), "SmallInt");
    EXPECT_STREQ(Variant("x").TypeName(), "String");
    EXPECT_STREQ(Variant::FromDate(0).TypeName(), "Date");
    EXPECT_STREQ(VarArrayCreate(0).TypeName(), "Array");
    // Numeric and ordinal are separate questions from convertibility: dates and booleans convert
    // to numbers without counting as numeric, and booleans are ordinal while reals are not.
    EXPECT_TRUE(Variant(Currency{}).IsNumeric());
    EXPECT_FALSE(Variant::FromDate(0).IsNumeric());
    EXPECT_FALSE(Variant(true).IsNumeric());
    EXPECT_TRUE(Variant(true).IsOrdinal());
    EXPECT_FALSE(Variant(1.0).IsOrdinal());
}

// ---- Currency ---------------------------------------------------------------

TEST(CurrencyTest, RoundsHalfAwayFromZeroAtFourDecimals)
{
    // Each value is multiplied by 10000 and rounded. 0.00390625 gives 39.0625 and so 39, -0.00004
    // gives -0.4 and so 0, and the last row gives 9e18, just inside the signed 64-bit range.
    const struct {
        long double value;
        int64_t scaled;
    } cases[] = {
        {0.03125L, 313},  // exactly 312.5 ten-thousandths: half away, not to even
        {-0.03125L, -313},
        {0.00390625L, 39},
        {2.675, 26750},  // the double just below 2.675 still lands on it
        {1.2345, 12345},
        {-0.00004L, 0},
        {900000000000000.0L, 9000000000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(Currency::FromDouble(c.value).scaled, c.scaled);
    }
}

TEST(CurrencyTest, OutOfRangeRaises)
{
    // 1e16 would need 1e20 ten-thousandths, more than 64 bits hold. Called directly, FromDouble
    // raises EConvertError; through a Variant, as below, the failure arrives as EVariantError with
    // the kinds named.
    EXPECT_THROW(Currency::FromDouble(1e16L), EConvertError);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<long double>::quiet_NaN()), EConvertError);
    EXPECT_EQ(errorOf([] { Variant(1e300).AsCurrency(); }),
              "Desbordamiento al convertir la variante de tipo (Double) al tipo (Currency)");
    // The fifth decimal is rounded, not refused: 12345.6 becomes 12346.
    EXPECT_EQ(Variant("1,23456").AsCurrency().scaled, 12346);
}

// ---- comparison -------------------------------------------------------------

struct CompareCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    Variant a, b;
    // Expected sign of VarCompare(a, b): -1, 0 or 1.
    int sign;
};

class VarCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(VarCompareTest, Orders)
{
    const CompareCase& c = GetParam();
    // Both results are reduced to their sign, so a row does not depend on the size of the number
    // returned. Swapping the operands must flip the sign.
    const int r = VarCompare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int back = VarCompare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetric";
}

// Text against a number is compared as a number if it can be read as one: "10" is above 9,
// although as text "1" sorts below "9". Otherwise the number is taken as text, and "abc" is above
// "5". The last row uses 2^62 + 1, which a double cannot tell from 2^62, so two integers must not
// be compared as reals.
const CompareCase kCompareCases[] = {
    {"EmptyEqualsNull", Variant(), Variant::Null(), 0},
    {"EmptyBelowZero", Variant(), Variant(int32_t{0}), -1},
    {"NullBelowBlankText", Variant::Null(), Variant(""), -1},
    {"NullBelowNegative", Variant::Null(), Variant(-1e300), -1},
    {"IntegerEqualsDouble", Variant(int32_t{1}), Variant(1.0), 0},
    {"NumbersNumerically", Variant(int32_t{2}), Variant(10.0), -1},
    {"CurrencyAgainstDouble", Variant(Currency{15000}), Variant(1.5), 0},
    {"TextsByteWise", Variant("abc"), Variant("abd"), -1},
    {"UpperBelowLower", Variant("B"), Variant("a"), -1},
    {"NumericTextAsNumber", Variant("10"), Variant(int32_t{9}), 1},
    {"DecimalTextAsNumber", Variant("1,5"), Variant(1.5), 0},
    {"OtherTextAsText", Variant("abc"), Variant(int32_t{5}), 1},
    {"BooleanAsMinusOne", Variant(true), Variant(int32_t{-1}), 0},
    {"DateAgainstDouble", Variant::FromDate(45000.5), Variant(45000.5), 0},
    {"Int64Exactly", Variant((int64_t{1} << 62) + 1), Variant(int64_t{1} << 62), 1},
};

INSTANTIATE_TEST_SUITE_P(Rules, VarCompareTest, testing::ValuesIn(kCompareCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VarCompareTest, ArraysRaiseAndOperatorsFollow)
{
    // Arrays have no order, not even against an equal array.
    EXPECT_THROW(VarCompare(VarArrayOf({1}), VarArrayOf({1})), EVariantError);
    EXPECT_THROW(VarCompare(Variant(int32_t{1}), VarArrayOf({1})), EVariantError);
    EXPECT_EQ(VarCompare(Variant(), VarArrayOf({1})), -1) << "nothing is below everything, arrays too";
    EXPECT_TRUE(Variant(int32_t{1}) == Variant(1.0));
    EXPECT_TRUE(Variant("a") < Variant("b"));
}

// ---- arrays -------------------------------------------------------------------

TEST(VariantArrayTest, BoundsAndElements)
{
    // Bounds start at 0 and the upper one is inclusive, so three elements give 0 to 2 and index 3
    // is already outside.
    Variant a = VarArrayOf({int32_t{1}, "dos", Variant::Null()});
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(a.LowBound(), 0);
    EXPECT_EQ(a.HighBound(), 2);
    EXPECT_EQ(a[1].AsString(), "dos");
    EXPECT_TRUE(VarIsNull(a[2]));
    EXPECT_FALSE(VarHasValue(a[2])) << "a null element is not a value";
    EXPECT_TRUE(VarHasValue(a[0]));
    EXPECT_EQ(errorOf([&] { (void)a[3]; }), "Índice de matriz de variantes fuera de los límites");
    a[0] = "uno";
    EXPECT_EQ(a[0].AsString(), "uno");

    const Variant created = VarArrayCreate(3);
    EXPECT_EQ(created.HighBound(), 2);
    for (const Variant& e : created.Elements())
        EXPECT_TRUE(VarIsEmpty(e));
    // The upper bound is the count minus one, so a loop from LowBound to HighBound runs zero times
    // on an empty array.
    EXPECT_EQ(VarArrayCreate(0).HighBound(), -1);
}

TEST(VariantArrayTest, NonArraysRaise)
{
    // A single value is not treated as an array of one element, even for index 0.
    const Variant v(int32_t{5});
    EXPECT_EQ(errorOf([&] { v.HighBound(); }), "La variante no es una matriz");
    EXPECT_THROW(v[0], EVariantError);
    EXPECT_THROW(v.Elements(), EVariantError);
    EXPECT_FALSE(VarHasValue(Variant()));
}

TEST(VariantArrayTest, CopiesAreIndependent)
{
    // The array is nested because a copy of the outer level alone would still share the inner one,
    // and the write through b would then show up in a.
    Variant a = VarArrayOf({VarArrayOf({int32_t{1}})});
    Variant b = a;
    b[0][0] = int32_t{2};
    EXPECT_EQ(a[0][0].AsInteger(), 1);
    EXPECT_EQ(b[0][0].AsInteger(), 2);
}

TEST(VariantArrayTest, IdenticalComparesKindsElementByElement)
{
    // Identical is stricter than VarCompare: kind and value must both match. Empty and Null
    // compare as equal yet are not identical, and the same goes for integer 1 and real 1.0.
    EXPECT_TRUE(VarArrayOf({int32_t{1}, "a"}).Identical(VarArrayOf({int32_t{1}, "a"})));
    EXPECT_FALSE(VarArrayOf({int32_t{1}}).Identical(VarArrayOf({1.0}))) << "same value, other kind";
    EXPECT_FALSE(VarArrayOf({Variant()}).Identical(VarArrayOf({Variant::Null()})));
    EXPECT_FALSE(VarArrayOf({int32_t{1}}).Identical(VarArrayOf({int32_t{1}, int32_t{2}})));
    EXPECT_TRUE(VarArrayOf({VarArrayOf({"x"})}).Identical(VarArrayOf({VarArrayOf({"x"})}))) << "nested";
    EXPECT_FALSE(VarArrayOf({VarArrayOf({"x"})}).Identical(VarArrayOf({VarArrayOf({"y"})})));
    EXPECT_FALSE(Variant(int32_t{1}).Identical(Variant(int64_t{1})));
    EXPECT_TRUE(Variant::FromDate(1).Identical(Variant::FromDate(1)));
    EXPECT_FALSE(Variant::FromDate(1).Identical(Variant(1.0)));
}

}  // namespace
