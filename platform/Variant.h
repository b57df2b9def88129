#pragma once
// The untyped value of remote calls and field access. Value semantics:
// copying a variant copies its array elements. Conversions follow the
// platform's rules: Empty reads as 0 / "" / false, Null converts to nothing
// (EVariantError), text converts to numbers with the session's decimal mark,
// Boolean true is -1 as a number.

#include "platform/DateTime.h"

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat {

enum class VarType : uint8_t {
    Empty, Null, SmallInt, Integer, Int64, Byte, Word, Double, Currency, Date, Boolean, String, Array
};

// Fixed point with four decimals, held as a scaled 64-bit integer.
struct Currency {
    int64_t scaled = 0;  // value * 10000

    // Rounds half away from zero; raises EConvertError when the result does
    // not fit (about ±922337203685477.58).
    static Currency FromDouble(long double value);
    long double ToExtended() const { return static_cast<long double>(scaled) / 10000.0L; }
    friend auto operator<=>(const Currency&, const Currency&) = default;
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(int16_t v) : value_(v) {}
    Variant(int32_t v) : value_(v) {}
    Variant(int64_t v) : value_(v) {}
    Variant(uint8_t v) : value_(v) {}
    Variant(uint16_t v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(long double v) : value_(static_cast<double>(v)) {}
    Variant(Currency v) : value_(v) {}
    Variant(bool v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(std::string_view v) : value_(std::string(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(std::vector<Variant> elements) : value_(std::move(elements)) {}

    static Variant Null();
    static Variant FromDate(TDateTime value);

    VarType Type() const;
    const char* TypeName() const;  // "Empty", "Null", "SmallInt", ...
    bool IsEmpty() const { return Type() == VarType::Empty; }
    bool IsNull() const { return Type() == VarType::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsArray() const { return Type() == VarType::Array; }
    bool IsString() const { return Type() == VarType::String; }
    bool IsInteger() const;  // SmallInt, Integer, Int64, Byte, Word
    bool IsNumeric() const;  // integer kinds, Double, Currency (not Date, not Boolean)
    bool IsOrdinal() const;  // integer kinds and Boolean

    // Conversions; raise EVariantError "No se pudo convertir la variante de
    // tipo (<from>) al tipo (<to>)" when the value does not convert.
    long double AsExtended() const;
    double AsDouble() const { return static_cast<double>(AsExtended()); }
    int32_t AsInteger() const;  // rounds half to even, as the platform does
    int64_t AsInt64() const;
    int16_t AsSmallInt() const;
    bool AsBoolean() const;
    std::string AsString() const;  // Null raises; use ToText for "null reads as ''"
    TDateTime AsDateTime() const;
    Currency AsCurrency() const;

    // Text with Empty and Null read as "".
    std::string ToText() const;
    // A String's own text, neither converted nor copied (a data packet runs
    // to megabytes); raises EVariantError for the other kinds.
    const std::string& Text() const;
    std::string& Text();

    // Arrays (always zero-based here). Non-arrays raise EVariantError
    // "La variante no es una matriz".
    const std::vector<Variant>& Elements() const;
    std::vector<Variant>& Elements();
    int LowBound() const { return 0; }
    int HighBound() const;  // -1 when empty; raises for non-arrays
    const Variant& operator[](std::size_t index) const;  // raises when out of bounds
    Variant& operator[](std::size_t index);

    // Same kind and value (arrays element by element).
    bool Identical(const Variant& other) const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct DateValue {
        TDateTime value;
        bool operator==(const DateValue&) const = default;
    };
    using Storage = std::variant<std::monostate, NullTag, int16_t, int32_t, int64_t, uint8_t, uint16_t, double,
                                 Currency, DateValue, bool, std::string, std::vector<Variant>>;
    explicit Variant(Storage s) : value_(std::move(s)) {}

    [[noreturn]] void cannotConvert(const char* to) const;
    long double number(const char* to) const;  // raises naming `to`

    Storage value_;
};

// The platform's comparison: Empty and Null are below every value and equal
// to each other; numbers (and dates, Booleans) compare numerically; texts
// byte-wise; a text against a number compares as numbers when the text
// converts, else as texts. Arrays raise EVariantError.
int VarCompare(const Variant& a, const Variant& b);
inline bool operator==(const Variant& a, const Variant& b) { return VarCompare(a, b) == 0; }
inline bool operator<(const Variant& a, const Variant& b) { return VarCompare(a, b) < 0; }

Variant VarArrayOf(std::initializer_list<Variant> elements);
Variant VarArrayCreate(std::size_t count);  // elements Empty

bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsArray(const Variant& v);
// True when the variant is neither Empty nor Null.
bool VarHasValue(const Variant& v);

}  // namespace plat
