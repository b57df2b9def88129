/*
 * Turns a field kind into its name by using the enumerator's value as an index, so the table must
 * keep the enum's order; values past the end give "Unknown".
 */
#include "platform/FieldType.h"

namespace plat {

const char* FieldTypeName(TFieldType type)
{
    static constexpr const char* names[] = {"Unknown",  "String", "Smallint", "Integer", "Word",   "Boolean",
                                            "Float",    "Currency", "BCD",    "Date",    "Time",   "DateTime",
                                            "AutoInc",  "Largeint", "Memo",   "Blob"};
    const auto i = static_cast<std::size_t>(type);
    return i < sizeof names / sizeof names[0] ? names[i] : "Unknown";
}

}  // namespace plat
