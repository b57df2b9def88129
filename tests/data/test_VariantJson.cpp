/*
 * Pins the JSON text of a Variant in both directions: a scalar is an object with a single type
 * tag, such as {"i4":5}, and an array is a plain JSON array of such values. Good values go through
 * Encode and Parse and are compared by sameBits; bad ones must be refused by Encode and Check, or
 * by Parse with a given part of its Spanish message. Separate tests cover the nesting limit, text
 * laid out or escaped in another way, and the nlohmann::json route through ToJson and Decode.
 * Tables feed the parameterised suites, so a further kind or refusal normally takes one more row.
 */
#include "data/VariantJson.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using data::VariantJson;
using plat::Variant;
using plat::VarType;

namespace {

// Takes the amount as a count of 0.0001 units, so no floating-point step can disturb it: 123400 is
// 12.3400 and -5 is -0.0005. The two ends of int64_t can be given exactly this way.
plat::Currency cy(int64_t scaled)
{
    plat::Currency c;
    c.scaled = scaled;
    return c;
}

// Same kind and same bits: -0.0 and 0.0 differ, as do 1 and 1.0.
bool sameBits(const Variant& a, const Variant& b)
{
    // The kinds are settled first, so the accessors below run only when both sides hold the same
    // one.
    if (a.Type() != b.Type())
        return false;
    if (a.IsArray()) {
        // Equal sizes are needed before the loop, which indexes both arrays with the same i.
        if (a.Elements().size() != b.Elements().size())
            return false;
        for (std::size_t i = 0; i < a.Elements().size(); ++i)
            if (!sameBits(a[i], b[i]))
                return false;
        return true;
    }
    // Since 0.0 == -0.0 holds, the sign bits are compared too. A NaN would not equal even itself,
    // but the round-trip table has none.
    if (a.Type() == VarType::Double)
        return std::signbit(a.AsDouble()) == std::signbit(b.AsDouble()) && a.AsDouble() == b.AsDouble();
    return a.Identical(b);
}

struct RoundTrip {
    // Used as the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Variant value;
    const char* text;  // nullptr: only the round trip is checked
};

// The rows sit at the edges of each kind. A whole double keeps its fraction in the text, 1.0 and
// not 1, and a currency travels as a string with four decimals, so neither can be taken for an
// integer. DoubleBeyondInt64 is 2^64 * 4 = 2^66, a whole number too large for int64_t that must
// still come back as a double.
std::vector<RoundTrip> roundTrips()
{
    // StringEmbeddedNul passes its length, 3, because a plain literal would end at the NUL and
    // lose the b.
    return {
        {"Empty", Variant(), R"({"empty":0})"},
        {"Null", Variant::Null(), R"({"null":0})"},
        {"SmallIntMin", Variant(int16_t{-32768}), R"({"i2":-32768})"},
        {"IntegerMax", Variant(int32_t{2147483647}), R"({"i4":2147483647})"},
        {"Int64Min", Variant(std::numeric_limits<int64_t>::min()), R"({"i8":-9223372036854775808})"},
        {"Int64Max", Variant(std::numeric_limits<int64_t>::max()), R"({"i8":9223372036854775807})"},
        {"Byte", Variant(uint8_t{255}), R"({"ui1":255})"},
        {"Word", Variant(uint16_t{65535}), R"({"ui2":65535})"},
        {"DoubleWhole", Variant(1.0), R"({"r8":1.0})"},
        {"DoubleNegativeZero", Variant(-0.0), R"({"r8":-0.0})"},
        {"DoubleTenth", Variant(0.1), R"({"r8":0.1})"},
        {"DoubleFullPrecision", Variant(1.0 / 3.0), nullptr},
        {"DoubleLarge", Variant(1e300), nullptr},
        {"DoubleSubnormal", Variant(std::numeric_limits<double>::denorm_min()), nullptr},
        {"DoubleBeyondInt64", Variant(18446744073709551616.0 * 4), nullptr},
        {"Date", Variant::FromDate(45000.5), R"({"dt":45000.5})"},
        {"DateBefore1899", Variant::FromDate(-1.25), R"({"dt":-1.25})"},
        {"Currency", Variant(cy(123400)), R"({"cy":"12.3400"})"},
        {"CurrencyNegativeFraction", Variant(cy(-5)), R"({"cy":"-0.0005"})"},
        {"CurrencyMin", Variant(cy(std::numeric_limits<int64_t>::min())), R"({"cy":"-922337203685477.5808"})"},
        {"CurrencyMax", Variant(cy(std::numeric_limits<int64_t>::max())), R"({"cy":"922337203685477.5807"})"},
        {"BooleanTrue", Variant(true), R"({"b":true})"},
        {"StringEscapes", Variant("a\"b\\c\n\t\x01"), R"({"s":"a\"b\\c\n\t\u0001"})"},
        {"StringUtf8", Variant("Número ñ €"), R"({"s":"Número ñ €"})"},
        {"StringEmbeddedNul", Variant(std::string("a\0b", 3)), R"({"s":"a\u0000b"})"},
        {"EmptyArray", Variant(std::vector<Variant>{}), "[]"},
        {"MixedArray", plat::VarArrayOf({int16_t{1}, "x", Variant::Null()}), R"([{"i2":1},{"s":"x"},{"null":0}])"},
        {"NestedArray", plat::VarArrayOf({plat::VarArrayOf({1.5, plat::VarArrayOf({})}), true}),
         R"([[{"r8":1.5},[]],{"b":true}])"},
    };
}

class VariantJsonRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(VariantJsonRoundTrip, KeepsKindAndValue)
{
    const RoundTrip& c = GetParam();
    const std::string text = VariantJson::Encode(c.value);
    // Rows without a text leave the exact digits open and require only that the same double comes
    // back.
    if (c.text != nullptr) {
        EXPECT_EQ(text, c.text);
    }
    const Variant back = VariantJson::Parse(text);
    EXPECT_TRUE(sameBits(back, c.value)) << text << " came back as " << VariantJson::Encode(back);
    // Check has to accept whatever Encode accepts, or a value would pass in one way of running and
    // fail in the other.
    EXPECT_NO_THROW(VariantJson::Check(c.value));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, VariantJsonRoundTrip, testing::ValuesIn(roundTrips()),
                         [](const auto& row) { return std::string(row.param.name); });

// Wraps the integer 1 in that many one-element arrays: nested(0) is the bare 1 and nested(2) is
// [[1]]. The scalar itself is not counted as a level.
Variant nested(int levels)
{
    Variant v = 1;
    for (int i = 0; i < levels; ++i)
        v = Variant(std::vector<Variant>{v});
    return v;
}

TEST(VariantJson, NestsUpToTheLimitAndNoDeeper)
{
    const Variant deepest = nested(VariantJson::kMaxDepth);
    EXPECT_TRUE(sameBits(VariantJson::Parse(VariantJson::Encode(deepest)), deepest));
    EXPECT_THROW(VariantJson::Encode(nested(VariantJson::kMaxDepth + 1)), plat::EConvertError);
    EXPECT_THROW(VariantJson::Check(nested(VariantJson::kMaxDepth + 1)), plat::EConvertError);
    const auto levels = static_cast<std::size_t>(VariantJson::kMaxDepth + 1);
    // Written by hand because Encode would refuse such a value. The brackets balance, so the text
    // is well-formed JSON and its depth is the one ground for refusing it.
    const std::string tooDeep = std::string(levels, '[') + std::string(levels, ']');
    EXPECT_THROW(VariantJson::Parse(tooDeep), plat::EConvertError);
}

// A value that JSON text cannot carry: JSON has no notation for NaN or infinity, and its strings
// must be valid Unicode.
struct Unsendable {
    const char* name;
    Variant value;
};

class VariantJsonUnsendable : public testing::TestWithParam<Unsendable> {};

// Writing and the in-process check refuse the same values.
TEST_P(VariantJsonUnsendable, RefusedByEncodeAndCheck)
{
    EXPECT_THROW(VariantJson::Encode(GetParam().value), plat::EConvertError);
    EXPECT_THROW(VariantJson::Check(GetParam().value), plat::EConvertError);
}

// In UTF-8 the byte E9 opens a sequence of three bytes and C3 one of two, and here nothing follows
// either. The last row hides its NaN two arrays deep, so the refusal has to reach nested elements.
INSTANTIATE_TEST_SUITE_P(
    Values, VariantJsonUnsendable,
    testing::Values(Unsendable{"NaN", Variant(std::nan(""))},
                    Unsendable{"Infinity", Variant(std::numeric_limits<double>::infinity())},
                    Unsendable{"DateNegativeInfinity", Variant::FromDate(-std::numeric_limits<double>::infinity())},
                    Unsendable{"InvalidUtf8", Variant("caf\xE9")},
                    Unsendable{"TruncatedUtf8", Variant("\xC3")},
                    Unsendable{"NaNInsideArray", plat::VarArrayOf({1, plat::VarArrayOf({std::nan("")})})}),
    [](const auto& row) { return std::string(row.param.name); });

struct Refusal {
    const char* name;
    const char* text;
    // Looked for anywhere in the message, so a row fixes only the words that tell its error from
    // others.
    const char* messagePart;
};

class VariantJsonRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(VariantJsonRefusal, RaisesConvertErrorInSpanish)
{
    try {
        VariantJson::Parse(GetParam().text);
        // Only EConvertError is caught below; an exception of another type fails the test too.
        FAIL() << "accepted " << GetParam().text;
    } catch (const plat::EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

// The range rows lie one step past the edge: 32768 for i2, -2147483649 for i4, 65536 for ui2. The
// currency 922337203685477.5808 is refused although the same digits with a minus sign are valid,
// as CurrencyMin shows. For text that stops too soon the position is its length: {"i4":5 has 7
// characters and {"i4": has 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantJsonRefusal,
    testing::Values(
        Refusal{"NotJson", "{\"i4\":5", "Texto JSON inválido cerca de la posición 7"},
        Refusal{"Truncated", "{\"i4\":", "Texto JSON inválido cerca de la posición 6"},
        Refusal{"TrailingText", "{\"i4\":5} x", "Texto JSON inválido"},
        Refusal{"NumberNotJson", "{\"i4\":05}", "Texto JSON inválido"},
        Refusal{"UnknownTag", R"({"i16":5})", "etiqueta de tipo desconocida \"i16\""},
        Refusal{"TwoKeys", R"({"i4":5,"s":"x"})", "exactamente una etiqueta"},
        Refusal{"NoKey", R"({})", "exactamente una etiqueta"},
        Refusal{"BareNumber", "5", "se esperaba un objeto"},
        Refusal{"BareNull", "null", "se esperaba un objeto"},
        Refusal{"BareNullInArray", R"([{"i4":1},null])", "se esperaba un objeto"},
        Refusal{"IntegerTagWithReal", R"({"i4":1.5})", "\"i4\" espera un número entero"},
        Refusal{"IntegerTagWithText", R"({"i2":"5"})", "\"i2\" espera un número entero"},
        Refusal{"SmallIntAboveRange", R"({"i2":32768})", "fuera del rango de la etiqueta \"i2\""},
        Refusal{"IntegerBelowRange", R"({"i4":-2147483649})", "fuera del rango"},
        Refusal{"Int64AboveRange", R"({"i8":9223372036854775808})", "fuera del rango"},
        Refusal{"ByteNegative", R"({"ui1":-1})", "fuera del rango"},
        Refusal{"WordAboveRange", R"({"ui2":65536})", "fuera del rango"},
        Refusal{"RealTagWithText", R"({"r8":"1.5"})", "\"r8\" espera un número"},
        Refusal{"RealOverflow", R"({"r8":1e400})", "el valor 1e400 está fuera del rango de la etiqueta \"r8\""},
        Refusal{"DateWithBoolean", R"({"dt":true})", "\"dt\" espera un número"},
        Refusal{"StringWithNumber", R"({"s":5})", "\"s\" espera un texto"},
        Refusal{"BooleanWithNumber", R"({"b":1})", "\"b\" espera true o false"},
        Refusal{"NullWithOne", R"({"null":1})", "\"null\" espera el valor 0"},
        Refusal{"EmptyWithNull", R"({"empty":null})", "\"empty\" espera el valor 0"},
        Refusal{"CurrencyAsNumber", R"({"cy":12.34})", "\"cy\" espera un texto decimal"},
        Refusal{"CurrencyFiveDecimals", R"({"cy":"1.23456"})", "no es un importe"},
        Refusal{"CurrencyNoDigits", R"({"cy":"-"})", "no es un importe"},
        Refusal{"CurrencyTrailingDot", R"({"cy":"1."})", "no es un importe"},
        Refusal{"CurrencyDecimalComma", R"({"cy":"1,5"})", "no es un importe"},
        Refusal{"CurrencyAboveRange", R"({"cy":"922337203685477.5808"})", "no es un importe"},
        Refusal{"InvalidUtf8InText", "{\"s\":\"caf\xE9\"}", "Texto JSON inválido"},
        Refusal{"RawNewlineInText", "{\"s\":\"a\nb\"}", "Texto JSON inválido"},
        Refusal{"UnknownEscape", R"({"s":"\x41"})", "Texto JSON inválido"},
        Refusal{"LoneHighSurrogate", R"({"s":"\ud800"})", "Texto JSON inválido"},
        Refusal{"LoneLowSurrogate", R"({"s":"\udc00"})", "Texto JSON inválido"},
        Refusal{"UnclosedText", R"({"s":"abc)", "Texto JSON inválido"},
        Refusal{"UnclosedArray", R"([{"i4":1},)", "Texto JSON inválido"}),
    [](const auto& row) { return std::string(row.param.name); });

// Other writers escape differently and space their text.
TEST(VariantJson, ReadsWhatOtherWritersWrite)
{
    EXPECT_EQ(VariantJson::Parse(R"({"s":"\u00e9\/\ud83d\ude00 \"q\""})").AsString(), "é/\xF0\x9F\x98\x80 \"q\"");
    const Variant spaced = VariantJson::Parse(" [ {\"i4\" : 1} ,\n\t{\"b\":true} ] ");
    EXPECT_TRUE(spaced.Identical(plat::VarArrayOf({int32_t{1}, true})));
}

TEST(VariantJson, ConvertsToAndFromJsonValues)
{
    const Variant v = plat::VarArrayOf({int16_t{3}, "x", Variant::FromDate(45000.5)});
    const nlohmann::json j = VariantJson::ToJson(v);
    EXPECT_EQ(j[0]["i2"], 3);
    EXPECT_EQ(j[2]["dt"], 45000.5);
    EXPECT_TRUE(VariantJson::Decode(j).Identical(v));
    // The braces build the object {"i4":"5"}: Decode must check the value under a tag just as
    // Parse does.
    EXPECT_THROW(VariantJson::Decode(nlohmann::json{{"i4", "5"}}), plat::EConvertError);
}

// Writers other than ours may write a whole number without a fraction.
TEST(VariantJson, ReadsIntegralNumbersForRealTags)
{
    const Variant v = VariantJson::Parse(R"({"r8":2})");
    // The tag decides the kind, not the way the number is written.
    EXPECT_EQ(v.Type(), VarType::Double);
    EXPECT_EQ(v.AsDouble(), 2.0);
    EXPECT_EQ(VariantJson::Parse(R"({"dt":45000})").Type(), VarType::Date);
    // The text may leave out the decimals: -7 * 10000 = -70000.
    EXPECT_EQ(VariantJson::Parse(R"({"cy":"-7"})").AsCurrency().scaled, -70000);
}

}  // namespace
