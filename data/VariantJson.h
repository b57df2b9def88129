#pragma once
// Variants as JSON text for the server transport. Every value carries a
// type tag, so 16- and 32-bit integers, dates and currency survive the
// trip and come back as the kind they left as:
//
//   {"empty":0} {"null":0} {"i2":5} {"i4":5} {"i8":5} {"ui1":5} {"ui2":5}
//   {"r8":1.5} {"dt":45000.5} {"b":true} {"s":"x"} {"cy":"12.3400"}
//
// and an array is a JSON array of such values (arrays nest, up to
// kMaxDepth levels). Currency travels as decimal text with "." and its
// four decimals because a JSON number would pass through a double and
// lose the last digits of large amounts. Doubles are written with the
// shortest text that reads back to the same value (-0.0 included).
//
// Every failure raises plat::EConvertError with a Spanish message:
// writing a NaN or an infinity, text that is not UTF-8, or deeper nesting;
// reading anything that is not exactly one of the forms above (unknown
// tag, several keys, a value of the wrong JSON kind, an integer out of its
// tag's range, a currency text with more than four decimals).

#include "platform/Variant.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace data {

class JsonReader;

class VariantJson {
public:
    static constexpr int kMaxDepth = 64;

    static std::string Encode(const plat::Variant& value);
    static void Append(std::string& out, const plat::Variant& value);
    // The refusals of Append without writing anything: the in-process
    // channel runs them so that both transports refuse the same values.
    static void Check(const plat::Variant& value);

    static plat::Variant Parse(std::string_view text);
    // The value at the reader's position; `depth` counts the arrays around it.
    static plat::Variant Read(JsonReader& reader, int depth = 0);

    // For code that holds JSON values of nlohmann-json; the transport
    // itself reads and writes text.
    static plat::Variant Decode(const nlohmann::json& value);
    static nlohmann::json ToJson(const plat::Variant& value);
};

}  // namespace data
