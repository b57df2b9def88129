#include "data/VariantJson.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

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

void checkFinite(double value)
{
    if (!std::isfinite(value))
        throw EConvertError("No se puede enviar al servidor un número no finito (NaN o infinito)");
}

// ---- writing --------------------------------------------------------------

void appendInteger(std::string& out, const char* tag, int64_t value)
{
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
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

void appendEscaped(std::string& out, unsigned char c)
{
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
}

// Index past the UTF-8 sequence at text[i]; raises when it is malformed.
std::size_t skipUtf8(std::string_view text, std::size_t i)
{
    if (plat::utf8::Decode(text, i) == plat::utf8::kInvalid)
        throw EConvertError("No se puede enviar al servidor un texto que no es UTF-8 válido");
    return i;
}

void checkUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
        i = static_cast<unsigned char>(text[i]) < 0x80 ? i + 1 : skipUtf8(text, i);
}

void append(std::string& out, const Variant& v, int depth);

void appendArray(std::string& out, const Variant& v, int depth)
{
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
        VariantJson::AppendString(out, v.AsString());
        out += '}';
        break;
    case VarType::Array: appendArray(out, v, depth); break;
    }
}

void check(const Variant& v, int depth)
{
    switch (v.Type()) {
    case VarType::Double: checkFinite(v.AsDouble()); break;
    case VarType::Date: checkFinite(v.AsDateTime()); break;
    case VarType::String: checkUtf8(v.AsString()); break;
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

const IntegerRange kIntegers[] = {
    {"i2", INT16_MIN, INT16_MAX, [](int64_t n) { return Variant(static_cast<int16_t>(n)); }},
    {"i4", INT32_MIN, INT32_MAX, [](int64_t n) { return Variant(static_cast<int32_t>(n)); }},
    {"i8", INT64_MIN, INT64_MAX, [](int64_t n) { return Variant(n); }},
    {"ui1", 0, UINT8_MAX, [](int64_t n) { return Variant(static_cast<uint8_t>(n)); }},
    {"ui2", 0, UINT16_MAX, [](int64_t n) { return Variant(static_cast<uint16_t>(n)); }},
};

[[noreturn]] void refuseKind(const std::string& tag, const char* expected)
{
    refuse("la etiqueta \"" + tag + "\" espera " + expected);
}

Variant readInteger(const IntegerRange& range, const nlohmann::json& value)
{
    if (!value.is_number_integer())
        refuseKind(range.tag, "un número entero");
    const bool fits = value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(range.max)
                          : value.get<int64_t>() >= range.min && value.get<int64_t>() <= range.max;
    if (!fits)
        refuse("el valor " + value.dump() + " está fuera del rango de la etiqueta \"" + range.tag + "\"");
    return range.make(value.is_number_unsigned() ? static_cast<int64_t>(value.get<uint64_t>()) : value.get<int64_t>());
}

double readReal(const std::string& tag, const nlohmann::json& value)
{
    if (!value.is_number())
        refuseKind(tag, "un número");
    const double d = value.get<double>();
    if (!std::isfinite(d))
        refuse("el valor de la etiqueta \"" + tag + "\" no es un número finito");
    return d;
}

// "-?digits(.d{1,4})?" into the scaled integer.
Variant readCurrency(const nlohmann::json& value)
{
    if (!value.is_string())
        refuseKind("cy", "un texto decimal");
    const std::string& text = value.get_ref<const std::string&>();
    const auto bad = [&] { refuse("\"" + text + "\" no es un importe de la etiqueta \"cy\""); };
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    uint64_t magnitude = 0;
    int digits = 0, decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0 && digits > 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || decimals == 4)
            bad();
        if (magnitude > (UINT64_MAX - 9) / 10)
            bad();
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        decimals >= 0 ? ++decimals : ++digits;
    }
    if (digits == 0 || decimals == 0)
        bad();
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
        if (magnitude > UINT64_MAX / 10)
            bad();
        magnitude *= 10;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit)
        bad();
    plat::Currency c;
    c.scaled = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return Variant(c);
}

void requireZero(const std::string& tag, const nlohmann::json& value)
{
    if (!value.is_number_integer() || value.get<int64_t>() != 0)
        refuseKind(tag, "el valor 0");
}

Variant readTagged(const std::string& tag, const nlohmann::json& value)
{
    for (const IntegerRange& range : kIntegers)
        if (tag == range.tag)
            return readInteger(range, value);
    if (tag == "r8")
        return Variant(readReal(tag, value));
    if (tag == "dt")
        return Variant::FromDate(readReal(tag, value));
    if (tag == "cy")
        return readCurrency(value);
    if (tag == "s") {
        if (!value.is_string())
            refuseKind(tag, "un texto");
        return Variant(value.get<std::string>());
    }
    if (tag == "b") {
        if (!value.is_boolean())
            refuseKind(tag, "true o false");
        return Variant(value.get<bool>());
    }
    if (tag == "null") {
        requireZero(tag, value);
        return Variant::Null();
    }
    if (tag == "empty") {
        requireZero(tag, value);
        return Variant();
    }
    refuse("etiqueta de tipo desconocida \"" + tag + "\"");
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
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw EConvertError("Texto JSON inválido cerca de la posición " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw EConvertError("Texto JSON inválido: número fuera de rango");
    }
    return Decode(j);
}

Variant VariantJson::Decode(const nlohmann::json& value)
{
    return Decode(value, 0);
}

Variant VariantJson::Decode(const nlohmann::json& value, int depth)
{
    if (value.is_array()) {
        if (depth >= kMaxDepth)
            refuseDepth();
        std::vector<Variant> elements;
        elements.reserve(value.size());
        for (const nlohmann::json& element : value)
            elements.push_back(Decode(element, depth + 1));
        return Variant(std::move(elements));
    }
    if (!value.is_object())
        refuse("se esperaba un objeto con una etiqueta de tipo o una matriz, no " + std::string(value.type_name()));
    if (value.size() != 1)
        refuse("el objeto debe tener exactamente una etiqueta de tipo y tiene " + std::to_string(value.size()));
    const auto entry = value.begin();
    return readTagged(entry.key(), entry.value());
}

void VariantJson::AppendString(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            i = skipUtf8(text, i);  // written as it is, once known to be well formed
            continue;
        }
        out.append(text.data() + run, i - run);
        appendEscaped(out, c);
        run = ++i;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

}  // namespace data
