/*
 * Ties the packet's type names to dataset field kinds through one constant table and decides which
 * conversions lose nothing. FindPacketType searches it by name for reading, PacketTypeFor by field
 * kind for writing. ConvertsLosslessly takes such a row and compares ranges for integers, or looks
 * up allowed pairs for other codecs. The pointers returned refer to static rows, so they stay
 * valid and must not be freed.
 */
#include "platform/DataPacketType.h"

#include "platform/StrUtils.h"

#include <limits>

namespace plat {

namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Up to 2^53 a double holds each integer; 9007199254740993, one above it, already rounds to a
// neighbour.
constexpr int64_t kExactInDouble = int64_t{1} << 53;
// Leaves room for four decimals in an int64: at most 922337203685477 whole units.
constexpr int64_t kCurrencyWhole = kInt64Max / 10000;

using C = PacketCodec;

// Reading looks the packet's names up here; writing takes the first row of
// each field kind, so the rows a kind is written as come first.
constexpr DataPacketType kTypes[] = {
    {"string", "", ftString, C::Text},
    {"i2", "", ftSmallint, C::Integer, -32768, 32767},
    {"i4", "", ftInteger, C::Integer, -2147483648LL, 2147483647},
    {"ui2", "", ftWord, C::Integer, 0, 65535},
    {"boolean", "", ftBoolean, C::Boolean},
    {"r8", "", ftFloat, C::Float},
    {"r8", "Money", ftCurrency, C::Float},
    {"fixed", "", ftBCD, C::Fixed},
    {"date", "", ftDate, C::Date},
    {"time", "", ftTime, C::Time},
    {"dateTime", "", ftDateTime, C::DateTime},
    {"i4", "Autoinc", ftAutoInc, C::Integer, -2147483648LL, 2147483647},
    {"i8", "", ftLargeint, C::Integer, kInt64Min, kInt64Max},
    {"bin.hex", "Text", ftMemo, C::Base64Text},
    {"bin.hex", "Binary", ftBlob, C::Base64Bytes},
    // Read only.
    {"string.uni", "", ftString, C::Text, 0, 0, 2},
    {"i1", "", ftSmallint, C::Integer, -128, 127},
    {"ui1", "", ftSmallint, C::Integer, 0, 255},
    {"ui4", "", ftLargeint, C::Integer, 0, 4294967295LL},
    {"bin.hex", "WideText", ftMemo, C::Base64Text},
    {"bin.hex", "", ftBlob, C::Base64Bytes},
};

struct Range {
    TFieldType field;
    int64_t min, max;
};

// The integers each numeric kind holds exactly.
constexpr Range kRanges[] = {
    {ftSmallint, -32768, 32767},
    {ftWord, 0, 65535},
    {ftInteger, -2147483648LL, 2147483647},
    {ftAutoInc, -2147483648LL, 2147483647},
    {ftLargeint, kInt64Min, kInt64Max},
    {ftFloat, -kExactInDouble, kExactInDouble},
    {ftCurrency, -kExactInDouble, kExactInDouble},
    {ftBCD, -kCurrencyWhole, kCurrencyWhole},
};

// One-way pairs: a date fits in a date-time, but the reverse would drop the time of day and so is
// not listed.
struct Widening {
    PacketCodec codec;
    TFieldType to;
};

// Conversions besides the integer ranges and a type's own kind.
constexpr Widening kWidenings[] = {
    {C::Float, ftFloat},     {C::Float, ftCurrency}, {C::Date, ftDateTime},  {C::Time, ftDateTime},
    {C::Text, ftMemo},       {C::Base64Text, ftBlob},
};

}  // namespace

const DataPacketType* FindPacketType(std::string_view fieldtype, std::string_view subtype)
{
    const DataPacketType* plain = nullptr;
    for (const DataPacketType& t : kTypes) {
        if (!SameText(t.fieldtype, fieldtype))
            continue;
        if (SameText(t.subtype, subtype))
            return &t;
        // Only remembered, since an exact row may come later: "i4" with "Autoinc" passes the plain
        // i4 row before reaching its own.
        if (t.subtype.empty() && plain == nullptr)
            plain = &t;
    }
    return plain;
}

const DataPacketType* PacketTypeFor(TFieldType field)
{
    for (const DataPacketType& t : kTypes) {
        if (t.field == field)
            return &t;
    }
    return nullptr;
}

bool ConvertsLosslessly(const DataPacketType& from, TFieldType to)
{
    if (from.field == to)
        return true;
    if (from.codec == C::Integer) {
        for (const Range& r : kRanges) {
            // Both ends must fit. ui2 (0 to 65535) goes into ftInteger, while ui4 does not, as
            // 4294967295 exceeds 2147483647. Targets without a range, such as ftString, are
            // refused.
            if (r.field == to)
                return r.min <= from.min && from.max <= r.max;
        }
        return false;
    }
    for (const Widening& w : kWidenings) {
        if (w.codec == from.codec && w.to == to)
            return true;
    }
    return false;
}

}  // namespace plat
