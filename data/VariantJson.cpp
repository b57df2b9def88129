/*
 * Turns Variants into tagged JSON text and back, the tag deciding how a value is written and which
 * checks it meets when read. On the way out append switches on the type and recurses through
 * appendArray; check follows the same recursion to refuse without writing. On the way in Read
 * looks at the next character: arrays go to readArray, which calls Read for each element, and
 * objects to readObject, where readTagged picks the reader for the tag. All of them share one
 * JsonReader that moves forward, so each must consume exactly its own value. Refusals are thrown.
 */
#include "data/VariantJson.h"

#include "data/JsonReader.h"
#include "data/JsonWriter.h"
#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace data {

using plat::EConvertError;
using plat::Variant;
using plat::VarType;

namespace {

[[noreturn]] void refuse(const std::string& why)
{
    throw EConvertError("Variante inválida en JSON: " + why);
}

[[noreturn]] void refuseDepth()
{
    refuse("matrices anidadas en más de " + std::to_string(VariantJson::kMaxDepth) + " niveles");
}

// JSON has no notation for NaN or infinity, so these must be stopped before any digits are
// written.
void checkFinite(double value)
{
    if (!std::isfinite(value))
        throw EConvertError("No se puede enviar al servidor un número no finito (NaN o infinito)");
}

// ---- writing --------------------------------------------------------------

void appendInteger(std::string& out, const char* tag, int64_t value)
{
    // Enough for the longest int64, which takes 20 characters with its sign.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out += "{\"";
    out += tag;
    out += "\":";
    out.append(buf, end);
    out += '}';
}

// Always in the form of a real ("1.0", "-0.0", "1e+20") so that a reader
// never takes it for an integer and -0.0 keeps its sign.
void appendReal(std::string& out, const char* tag, double value)
{
    checkFinite(value);
    char buf[40];
    // Two bytes are held back for the ".0" that a whole number needs: 5 comes out as "5" and
    // becomes "5.0", while 1e+20 already has its 'e' and is left alone.
    char* end = std::to_chars(buf, buf + sizeof buf - 2, value).ptr;
    if (std::memchr(buf, '.', end - buf) == nullptr && std::memchr(buf, 'e', end - buf) == nullptr) {
        *end++ = '.';
        *end++ = '0';
    }
    out += "{\"";
    out += tag;
    out += "\":";
    out.append(buf, end);
    out += '}';
}

std::string currencyText(plat::Currency c)
{
    // The magnitude as unsigned so that the most negative amount has one too.
    const bool negative = c.scaled < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled);
    std::string fraction = std::to_string(magnitude % 10000);
    // Pads the fraction to four digits, or small amounts would change value: scaled -500 gives the
    // fraction "0500" and the text "-0.0500". The sign is added apart because the whole part, 0,
    // could not carry it.
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Declared ahead because appendArray and append call each other.
void append(std::string& out, const Variant& v, int depth);

void appendArray(std::string& out, const Variant& v, int depth)
{
    // The outermost array is at depth 0, so 64 nested levels pass and the 65th is refused. check
    // and readArray count the same way.
    if (depth >= VariantJson::kMaxDepth)
        refuseDepth();
    out += '[';
    bool first = true;
    for (const Variant& element : v.Elements()) {
        if (!first)
            out += ',';
        first = false;
        append(out, element, depth + 1);
    }
    out += ']';
}

// Writes straight into out. If a refusal is thrown midway, what was written before it stays there,
// so the text is usable only when the call returns.
void append(std::string& out, const Variant& v, int depth)
{
    switch (v.Type()) {
    case VarType::Empty: out += "{\"empty\":0}"; break;
    case VarType::Null: out += "{\"null\":0}"; break;
    case VarType::SmallInt: appendInteger(out, "i2", v.AsSmallInt()); break;
    case VarType::Integer: appendInteger(out, "i4", v.AsInteger()); break;
    case VarType::Int64: appendInteger(out, "i8", v.AsInt64()); break;
    case VarType::Byte: appendInteger(out, "ui1", v.AsInteger()); break;
    case VarType::Word: appendInteger(out, "ui2", v.AsInteger()); break;
    case VarType::Double: appendReal(out, "r8", v.AsDouble()); break;
    case VarType::Date: appendReal(out, "dt", v.AsDateTime()); break;
    case VarType::Currency:
        out += "{\"cy\":\"";
        out += currencyText(v.AsCurrency());
        out += "\"}";
        break;
    case VarType::Boolean: out += v.AsBoolean() ? "{\"b\":true}" : "{\"b\":false}"; break;
    case VarType::String:
        out += "{\"s\":";
        JsonWriter::AppendString(out, v.Text());
        out += '}';
        break;
    case VarType::Array: appendArray(out, v, depth); break;
    }
}

// Must refuse what append refuses: a new check in one belongs in the other as well.
void check(const Variant& v, int depth)
{
    switch (v.Type()) {
    case VarType::Double: checkFinite(v.AsDouble()); break;
    case VarType::Date: checkFinite(v.AsDateTime()); break;
    case VarType::String: JsonWriter::CheckUtf8(v.Text()); break;
    case VarType::Array:
        if (depth >= VariantJson::kMaxDepth)
            refuseDepth();
        for (const Variant& element : v.Elements())
            check(element, depth + 1);
        break;
    default: break;
    }
}

// ---- reading --------------------------------------------------------------

struct IntegerRange {
    const char* tag;
    int64_t min;
    int64_t max;
    Variant (*make)(int64_t);
};

// One row per integer tag. The narrowing casts lose nothing because readInteger calls make only
// after checking the value against min and max.
const IntegerRange kIntegers[] = {
    {"i2", INT16_MIN, INT16_MAX, [](int64_t n) { return Variant(static_cast<int16_t>(n)); }},
    {"i4", INT32_MIN, INT32_MAX, [](int64_t n) { return Variant(static_cast<int32_t>(n)); }},
    {"i8", INT64_MIN, INT64_MAX, [](int64_t n) { return Variant(n); }},
    {"ui1", 0, UINT8_MAX, [](int64_t n) { return Variant(static_cast<uint8_t>(n)); }},
    {"ui2", 0, UINT16_MAX, [](int64_t n) { return Variant(static_cast<uint16_t>(n)); }},
};

// Describes the value still ahead of the reader, so callers must Peek and call this before
// consuming it.
[[noreturn]] void refuseKind(const std::string& tag, const char* expected, JsonReader& r)
{
    refuse("la etiqueta \"" + tag + "\" espera " + expected + ", no " + r.NextKind());
}

bool startsNumber(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

[[noreturn]] void outOfRange(const std::string& tag, const JsonReader::Number& n)
{
    refuse("el valor " + std::string(n.text) + " está fuera del rango de la etiqueta \"" + tag + "\"");
}

Variant readInteger(const IntegerRange& range, JsonReader& r)
{
    if (!startsNumber(r.Peek()))
        refuseKind(range.tag, "un número entero", r);
    const JsonReader::Number n = r.ReadNumber();
    if (!n.integer)
        refuse("la etiqueta \"" + std::string(range.tag) + "\" espera un número entero, no " + std::string(n.text));
    // The limits as magnitudes: |min| of a signed type is max + 1.
    const uint64_t limit = n.negative ? static_cast<uint64_t>(-(range.min + 1)) + 1 : static_cast<uint64_t>(range.max);
    // For i2, -32768 passes because the negative limit is 32768, while 32768 fails against 32767.
    // For the unsigned tags a minus sign is tolerated only on zero.
    if (!n.fitsUnsigned || n.magnitude > limit || (n.negative && range.min == 0 && n.magnitude != 0))
        outOfRange(range.tag, n);
    // Negated while still unsigned: the magnitude of the lowest int64 is 2^63, which has no
    // positive int64 to negate.
    const int64_t value = n.negative ? static_cast<int64_t>(0 - n.magnitude) : static_cast<int64_t>(n.magnitude);
    return range.make(value);
}

// Serves both r8 and dt. A number without a decimal point is accepted too, since only its
// finiteness is tested.
double readReal(const std::string& tag, JsonReader& r)
{
    if (!startsNumber(r.Peek()))
        refuseKind(tag, "un número", r);
    const JsonReader::Number n = r.ReadNumber();
    if (!n.finite)
        outOfRange(tag, n);
    return n.value;
}

// "-?digits(.d{1,4})?" into the scaled integer.
Variant readCurrency(JsonReader& r)
{
    if (r.Peek() != '"')
        refuseKind("cy", "un texto decimal", r);
    const std::string text = r.ReadString();
    const auto bad = [&] { refuse("\"" + text + "\" no es un importe de la etiqueta \"cy\""); };
    // Starts past an optional minus; a plus sign is refused by the digit test.
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    uint64_t magnitude = 0;
    int digits = 0, decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Taken once, and only after a digit, so ".5" and "1.2.3" are refused.
        if (c == '.' && decimals < 0 && digits > 0) {
            decimals = 0;
            continue;
        }
        // Refuses a fifth decimal, and stops before the multiply and add below could wrap around
        // 64 bits.
        if (c < '0' || c > '9' || decimals == 4 || magnitude > (UINT64_MAX - 9) / 10)
            bad();
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        decimals >= 0 ? ++decimals : ++digits;
    }
    // Catches an empty text, a lone "-" and a point without decimals, as in "5.".
    if (digits == 0 || decimals == 0)
        bad();
    // Scales to four decimals: "12.3" arrives as 123 with one decimal and is multiplied by ten
    // three times, giving 123000. A whole "12" is multiplied four times.
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
        if (magnitude > UINT64_MAX / 10)
            bad();
        magnitude *= 10;
    }
    // The negative side reaches one unit further: -922337203685477.5808 is accepted, but without
    // the sign the last digit can be at most 7.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit)
        bad();
    plat::Currency c;
    c.scaled = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return Variant(c);
}

// The zero after null and empty is only a placeholder, yet any other value is refused.
void readZero(const std::string& tag, JsonReader& r)
{
    if (!startsNumber(r.Peek()))
        refuseKind(tag, "el valor 0", r);
    const JsonReader::Number n = r.ReadNumber();
    if (!n.integer || n.magnitude != 0)
        refuse("la etiqueta \"" + tag + "\" espera el valor 0, no " + std::string(n.text));
}

Variant readTagged(const std::string& tag, JsonReader& r)
{
    // Tags are compared exactly, case included. Falling through every test means the tag is
    // unknown.
    for (const IntegerRange& range : kIntegers)
        if (tag == range.tag)
            return readInteger(range, r);
    if (tag == "r8")
        return Variant(readReal(tag, r));
    // FromDate keeps the value a date; the plain constructor used for r8 would make it a double.
    if (tag == "dt")
        return Variant::FromDate(readReal(tag, r));
    if (tag == "cy")
        return readCurrency(r);
    if (tag == "s") {
        if (r.Peek() != '"')
            refuseKind(tag, "un texto", r);
        return Variant(r.ReadString());
    }
    if (tag == "b") {
        const char c = r.Peek();
        if (c != 't' && c != 'f')
            refuseKind(tag, "true o false", r);
        return Variant(r.ReadBoolean());
    }
    if (tag == "null") {
        readZero(tag, r);
        return Variant::Null();
    }
    if (tag == "empty") {
        readZero(tag, r);
        return Variant();
    }
    refuse("etiqueta de tipo desconocida \"" + tag + "\"");
}

Variant readArray(JsonReader& r, int depth)
{
    // Tested before going deeper, which also bounds the recursion between Read and readArray on
    // hostile nesting.
    if (depth >= VariantJson::kMaxDepth)
        refuseDepth();
    r.Expect('[');
    std::vector<Variant> elements;
    if (!r.Consume(']')) {
        // A comma commits to another element, so "[{"i4":5},]" is refused when Read meets the
        // bracket.
        do
            elements.push_back(VariantJson::Read(r, depth + 1));
        while (r.Consume(','));
        r.Expect(']');
    }
    return Variant(std::move(elements));
}

Variant readObject(JsonReader& r)
{
    r.Expect('{');
    if (r.Consume('}'))
        refuse("el objeto debe tener exactamente una etiqueta de tipo y no tiene ninguna");
    const std::string tag = r.ReadString();
    r.Expect(':');
    Variant value = readTagged(tag, r);
    // The value is already read, but a second key makes the whole object invalid. The remaining
    // keys are skipped only to count them for the message: {"i4":5,"s":"x"} reports 2.
    if (r.Consume(',')) {
        int keys = 1;
        do {
            r.ReadString();
            r.Expect(':');
            r.SkipValue(VariantJson::kMaxDepth);
            ++keys;
        } while (r.Consume(','));
        refuse("el objeto debe tener exactamente una etiqueta de tipo y tiene " + std::to_string(keys));
    }
    r.Expect('}');
    return value;
}

}  // namespace

std::string VariantJson::Encode(const Variant& value)
{
    std::string out;
    Append(out, value);
    return out;
}

void VariantJson::Append(std::string& out, const Variant& value)
{
    append(out, value, 0);
}

void VariantJson::Check(const Variant& value)
{
    check(value, 0);
}

Variant VariantJson::Parse(std::string_view text)
{
    JsonReader reader(text);
    Variant v = Read(reader);
    // Read stops right after its value, so anything left over must be refused here.
    if (!reader.AtEnd())
        reader.Fail();
    return v;
}

// Leaves the reader just past the value. Only arrays receive depth, since a tagged object cannot
// hold another Variant.
Variant VariantJson::Read(JsonReader& reader, int depth)
{
    switch (reader.Peek()) {
    case '[': return readArray(reader, depth);
    case '{': return readObject(reader);
    default:
        refuse("se esperaba un objeto con una etiqueta de tipo o una matriz, no " + std::string(reader.NextKind()));
    }
}

Variant VariantJson::Decode(const nlohmann::json& value)
{
    // Goes through text so that values held as nlohmann-json meet the same checks as those from
    // the transport.
    return Parse(value.dump());
}

nlohmann::json VariantJson::ToJson(const Variant& value)
{
    return nlohmann::json::parse(Encode(value));
}

}  // namespace data
