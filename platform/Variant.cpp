/*
 * Implements an untyped value over a std::variant whose alternative index doubles as the type
 * code. Most numeric reads pass through number(), which brings scalars and text to long double;
 * checkedIntegral then rounds and range-checks for the integer targets, and scaledCurrency does so
 * for Currency. A kind or text that has no reading raises through cannotConvert, a number that
 * does not fit through overflow. VarCompare builds on the same conversions and so compares
 * converted values, while Identical looks at kind and content.
 */
#include "platform/Variant.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// Indexed by the storage alternative, so the order must match both VarType and Storage; a new kind
// goes into all three at the same position.
constexpr const char* kTypeNames[] = {"Empty", "Null",     "SmallInt", "Integer", "Int64",  "Byte",  "Word",
                                      "Double", "Currency", "Date",     "Boolean", "String", "Array"};

[[noreturn]] void overflow(const Variant& source, const char* to)
{
    throw EVariantError(std::string("Desbordamiento al convertir la variante de tipo (") + source.TypeName() +
                        ") al tipo (" + to + ")");
}

template <class T>
T checkedIntegral(long double v, const Variant& source, const char* to)
{
    // The platform rounds (half to even) when a real becomes an integer.
    const long double r = RoundHalfEven(v);
    // Rounding comes before the check: 32767.5 becomes 32768 and overflows a SmallInt, while
    // 32767.4 fits. The negated form also rejects NaN, for which both comparisons are false. The
    // check has to precede the cast, which is undefined for values out of range.
    if (!(r >= static_cast<long double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<long double>(std::numeric_limits<T>::max())))
        overflow(source, to);
    return static_cast<T>(r);
}

// The value times 10000, rounded half away from zero, when it fits the
// scaled 64-bit integer.
bool scaledCurrency(long double value, int64_t& out)
{
    constexpr long double kLimit = 9223372036854775808.0L;  // 2^63, exact
    const long double scaled = value * 10000.0L;
    // floor works on the magnitude so that halves move away from zero on both sides: a scaled -2.5
    // gives -floor(3.0) = -3.
    const long double r = scaled < 0 ? -std::floor(-scaled + 0.5L) : std::floor(scaled + 0.5L);
    // The upper bound is exclusive because 2^63 itself does not fit in int64_t, while -2^63 does.
    // NaN fails the test as well.
    if (!(r >= -kLimit && r < kLimit))
        return false;
    out = static_cast<int64_t>(r);
    return true;
}

// The words are tried first, then a number, where anything but 0 is true. On failure out is left
// untouched and the caller decides how to report it.
bool textToBoolean(const std::string& s, bool& out)
{
    const std::string t = Trim(s);
    if (SameText(t, "true") || SameText(t, "verdadero")) {
        out = true;
        return true;
    }
    if (SameText(t, "false") || SameText(t, "falso")) {
        out = false;
        return true;
    }
    long double n = 0;
    if (TryStrToFloat(t, n)) {
        out = n != 0;
        return true;
    }
    return false;
}

}  // namespace

// Shares its rounding and limits with Variant::AsCurrency, but raises EConvertError where that one
// raises EVariantError.
Currency Currency::FromDouble(long double value)
{
    Currency c;
    if (!scaledCurrency(value, c.scaled))
        throw EConvertError("El valor " + FloatToStr(value) + " no cabe en el tipo Currency");
    return c;
}

// NullTag is an alternative of its own, which keeps Null apart from the monostate that stands for
// Empty.
Variant Variant::Null()
{
    return Variant(Storage(NullTag{}));
}

// The DateValue wrapper makes the value a Date; passing the bare number to a constructor would
// store a numeric kind instead.
Variant Variant::FromDate(TDateTime value)
{
    return Variant(Storage(DateValue{value}));
}

VarType Variant::Type() const
{
    // Valid because VarType lists the kinds in Storage's order: monostate is 0, Empty, and the
    // vector is 12, Array.
    return static_cast<VarType>(value_.index());
}

const char* Variant::TypeName() const
{
    return kTypeNames[value_.index()];
}

bool Variant::IsInteger() const
{
    switch (Type()) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Byte:
    case VarType::Word:
        return true;
    default:
        return false;
    }
}

bool Variant::IsNumeric() const
{
    return IsInteger() || Type() == VarType::Double || Type() == VarType::Currency;
}

bool Variant::IsOrdinal() const
{
    return IsInteger() || Type() == VarType::Boolean;
}

void Variant::cannotConvert(const char* to) const
{
    throw EVariantError(std::string("No se pudo convertir la variante de tipo (") + TypeName() + ") al tipo (" + to +
                        ")");
}

long double Variant::AsExtended() const
{
    return number("Double");
}

// The common numeric reading of every scalar kind; the target name serves just the error message.
// Null and arrays end in the default case and raise.
long double Variant::number(const char* to) const
{
    switch (Type()) {
    case VarType::Empty:
        return 0;
    case VarType::SmallInt:
        return std::get<int16_t>(value_);
    case VarType::Integer:
        return std::get<int32_t>(value_);
    case VarType::Int64:
        return static_cast<long double>(std::get<int64_t>(value_));
    case VarType::Byte:
        return std::get<uint8_t>(value_);
    case VarType::Word:
        return std::get<uint16_t>(value_);
    case VarType::Double:
        return std::get<double>(value_);
    case VarType::Currency:
        return std::get<Currency>(value_).ToExtended();
    case VarType::Date:
        return std::get<DateValue>(value_).value;
    case VarType::Boolean:
        return std::get<bool>(value_) ? -1 : 0;
    case VarType::String: {
        long double out = 0;
        if (!TryStrToFloat(std::get<std::string>(value_), out))
            cannotConvert(to);
        return out;
    }
    default:
        cannotConvert(to);
    }
}

int32_t Variant::AsInteger() const
{
    if (Type() == VarType::Integer)
        return std::get<int32_t>(value_);
    return checkedIntegral<int32_t>(number("Integer"), *this, "Integer");
}

int64_t Variant::AsInt64() const
{
    // Returned directly, so large values do not depend on how many digits long double can hold.
    if (Type() == VarType::Int64)
        return std::get<int64_t>(value_);
    // Text is tried as a whole number first, again to keep all 64 bits. Other numeric text goes on
    // to the rounding path, where two and a half becomes 2.
    if (Type() == VarType::String) {
        int64_t n = 0;
        if (TryStrToInt64(std::get<std::string>(value_), n))
            return n;
    }
    return checkedIntegral<int64_t>(number("Int64"), *this, "Int64");
}

int16_t Variant::AsSmallInt() const
{
    return checkedIntegral<int16_t>(number("SmallInt"), *this, "SmallInt");
}

bool Variant::AsBoolean() const
{
    switch (Type()) {
    case VarType::Empty:
        return false;
    case VarType::Boolean:
        return std::get<bool>(value_);
    case VarType::String: {
        bool out = false;
        if (!textToBoolean(std::get<std::string>(value_), out))
            cannotConvert("Boolean");
        return out;
    }
    case VarType::Null:
    case VarType::Array:
        // cannotConvert does not return, so these kinds do not run on into the default case.
        cannotConvert("Boolean");
    default:
        return number("Boolean") != 0;
    }
}

std::string Variant::AsString() const
{
    switch (Type()) {
    case VarType::Empty:
        return {};
    case VarType::String:
        return std::get<std::string>(value_);
    case VarType::Boolean:
        return std::get<bool>(value_) ? "True" : "False";
    case VarType::Date:
        return DateTimeToStr(std::get<DateValue>(value_).value);
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Byte:
    case VarType::Word:
        // AsInt64 widens the smaller integer kinds without loss, so one formatter covers all five.
        return IntToStr(AsInt64());
    case VarType::Double:
    case VarType::Currency:
        // Currency is unscaled on the way: a stored 12500 reaches FloatToStr as 1.25.
        return FloatToStr(AsExtended());
    default:
        cannotConvert("String");
    }
}

TDateTime Variant::AsDateTime() const
{
    switch (Type()) {
    case VarType::Date:
        return std::get<DateValue>(value_).value;
    case VarType::String: {
        TDateTime out = 0;
        if (!TryStrToDateTime(std::get<std::string>(value_), out))
            cannotConvert("Date");
        return out;
    }
    case VarType::Null:
    case VarType::Array:
        cannotConvert("Date");
    default:
        // Numbers are taken as the date value itself, so Empty gives 0.
        return static_cast<TDateTime>(number("Date"));
    }
}

Currency Variant::AsCurrency() const
{
    // Returning the stored value skips a needless division and rescaling. Other kinds round half
    // away from zero here, unlike the integer conversions, which round half to even.
    if (Type() == VarType::Currency)
        return std::get<Currency>(value_);
    Currency c;
    if (!scaledCurrency(number("Currency"), c.scaled))
        overflow(*this, "Currency");
    return c;
}

std::string Variant::ToText() const
{
    // Just Empty and Null are softened to ""; an array still raises in AsString.
    return IsEmptyOrNull() ? std::string() : AsString();
}

const std::string& Variant::Text() const
{
    if (!IsString())
        throw EVariantError("La variante no es un texto");
    return std::get<std::string>(value_);
}

// The reference points into this variant, so edits change it in place. It becomes invalid once the
// variant is given a value of another kind.
std::string& Variant::Text()
{
    if (!IsString())
        throw EVariantError("La variante no es un texto");
    return std::get<std::string>(value_);
}

const std::vector<Variant>& Variant::Elements() const
{
    if (!IsArray())
        throw EVariantError("La variante no es una matriz");
    return std::get<std::vector<Variant>>(value_);
}

std::vector<Variant>& Variant::Elements()
{
    if (!IsArray())
        throw EVariantError("La variante no es una matriz");
    return std::get<std::vector<Variant>>(value_);
}

int Variant::HighBound() const
{
    // The cast comes before the subtraction, so an empty array gives -1 instead of wrapping around
    // in the unsigned size.
    return static_cast<int>(Elements().size()) - 1;
}

const Variant& Variant::operator[](std::size_t index) const
{
    // Elements raises for a non-array before the index is looked at.
    const auto& e = Elements();
    if (index >= e.size())
        throw EVariantError("Índice de matriz de variantes fuera de los límites");
    return e[index];
}

Variant& Variant::operator[](std::size_t index)
{
    auto& e = Elements();
    if (index >= e.size())
        throw EVariantError("Índice de matriz de variantes fuera de los límites");
    return e[index];
}

bool Variant::Identical(const Variant& other) const
{
    // Not the variant's own ==: for arrays that would compare the elements
    // with VarCompare (1 equal to 1.0, Empty to Null).
    if (IsArray() && other.IsArray()) {
        const auto& a = Elements();
        const auto& b = other.Elements();
        // The sizes must be compared first, since this form of std::equal reads as many elements
        // from b as a has.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const Variant& x, const Variant& y) { return x.Identical(y); });
    }
    // An array never matches a non-array. For the rest the storage compares its alternative first,
    // so Integer 1 and Int64 1 are not identical although == calls them equal.
    return !IsArray() && !other.IsArray() && value_ == other.value_;
}

int VarCompare(const Variant& a, const Variant& b)
{
    const bool aNone = a.IsEmptyOrNull();
    const bool bNone = b.IsEmptyOrNull();
    // Tested ahead of the array check, so Null against an array gives -1 and does not raise.
    if (aNone || bNone)
        return aNone == bNone ? 0 : (aNone ? -1 : 1);
    if (a.IsArray() || b.IsArray())
        throw EVariantError("No se pueden comparar matrices de variantes");
    const auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.IsString() && b.IsString())
        return three(a.AsString(), b.AsString());
    if (a.IsString() || b.IsString()) {
        long double x = 0;
        long double y = 0;
        const std::string text = a.IsString() ? a.AsString() : b.AsString();
        long double parsed = 0;
        // "10" against 9 compares as numbers and gives 1. "abc" against 9 falls back to the texts
        // "abc" and "9", where the other side takes its AsString form.
        if (!TryStrToFloat(text, parsed))
            return three(a.AsString(), b.AsString());
        x = a.IsString() ? parsed : a.AsExtended();
        y = b.IsString() ? parsed : b.AsExtended();
        return three(x, y);
    }
    // Two Int64 values are compared as integers, so neighbouring large values stay distinct
    // whatever the precision of long double.
    if (a.Type() == VarType::Int64 && b.Type() == VarType::Int64)
        return three(a.AsInt64(), b.AsInt64());
    return three(a.AsExtended(), b.AsExtended());
}

// Elements of an initializer_list are const, so each one is copied, nested arrays included.
Variant VarArrayOf(std::initializer_list<Variant> elements)
{
    return Variant(std::vector<Variant>(elements));
}

// A count of 0 gives an empty array, whose HighBound is -1.
Variant VarArrayCreate(std::size_t count)
{
    return Variant(std::vector<Variant>(count));
}

bool VarIsNull(const Variant& v)
{
    return v.IsNull();
}

bool VarIsEmpty(const Variant& v)
{
    return v.IsEmpty();
}

bool VarIsArray(const Variant& v)
{
    return v.IsArray();
}

bool VarHasValue(const Variant& v)
{
    return !v.IsEmptyOrNull();
}

}  // namespace plat
