#pragma once
// Field kinds shared by fields, field definitions, parameters and the data
// packet codec.

#include <cstdint>

namespace plat {

enum TFieldType : uint8_t {
    ftUnknown,
    ftString,    // Size = width in characters (UTF-8 inside)
    ftSmallint,  // 16-bit
    ftInteger,   // 32-bit
    ftWord,      // unsigned 16-bit
    ftBoolean,
    ftFloat,     // double
    ftCurrency,  // double shown as money (the platform's currency field is a float field)
    ftBCD,       // fixed point with up to four decimals (Currency); Precision and Size = scale
    ftDate,
    ftTime,
    ftDateTime,
    ftAutoInc,   // 32-bit
    ftLargeint,  // 64-bit
    ftMemo,      // text of any length
    ftBlob,      // bytes
};

// "String", "Smallint", ...: the platform's names, for messages.
const char* FieldTypeName(TFieldType type);

}  // namespace plat
