/*
 * Converts between the suite's variants and PostgreSQL's text representations, in both directions.
 * On the way out, PgParameterText turns a bound value into parameter text, and AppendCopyField
 * escapes one optional text for a COPY line. On the way back, PgColumnKind maps a column's type
 * identifier to the suite's kind, and the PgRead functions decode the text of a value. No state is
 * kept between calls; a failed read is reported by the return value, while an array parameter
 * throws.
 */
#include "server/db/pg/PgValues.h"

#include "platform/Exception.h"
#include "platform/IsoDateTime.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace server {

namespace {

// Type identifiers of pg_type that the suite's tables use.
enum PgType : unsigned {
    kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
    kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184,
};

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so 0.1 travels as "0.1". It also ignores the locale, so the decimal mark is a point whatever the
// session uses. 32 characters hold any double in this form.
std::string doubleText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

}  // namespace

PgResult WrapPgResult(pg_result* result) { return PgResult(result, &PQclear); }

ColumnKind PgColumnKind(unsigned type)
{
    switch (type) {
    case kPgBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return ColumnKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnKind::Double;
    case kDate:
        return ColumnKind::Date;
    case kTimestamp:
    case kTimestampTz:
        return ColumnKind::DateTime;
    case kPgBytea:
        return ColumnKind::Blob;
    default:
        return ColumnKind::Text;
    }
}

bool PgReadDouble(std::string_view text, double& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool PgReadInt64(std::string_view text, unsigned type, int64_t& out)
{
    if (type == kPgBool) {
        out = text == "t" ? 1 : 0;
        return true;
    }
    // Both conditions matter: "12.50" parses as 12 without an error but stops at the point, so it
    // falls through to the double reading and gives 13. Halves round away from zero, so "-2.5"
    // gives -3. For "12x" the result is false although out already holds 12; callers must use out
    // only after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error == std::errc() && end == text.data() + text.size())
        return true;
    double value = 0;
    if (!PgReadDouble(text, value))
        return false;
    out = static_cast<int64_t>(std::llround(value));
    return true;
}

std::optional<std::string> PgReadBytea(const char* text)
{
    std::size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
    if (!bytes)
        return std::nullopt;
    // The length comes from libpq because the bytes may contain zeros. They are copied before
    // PQfreemem releases libpq's buffer.
    std::string out(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return out;
}

std::optional<std::string> PgParameterText(const plat::Variant& value, int position)
{
    switch (value.Type()) {
    case plat::VarType::Empty:
    case plat::VarType::Null:
        return std::nullopt;
    case plat::VarType::SmallInt:
    case plat::VarType::Integer:
    case plat::VarType::Int64:
    case plat::VarType::Byte:
    case plat::VarType::Word:
        return std::to_string(value.AsInt64());
    case plat::VarType::Boolean:
        // PostgreSQL reads "1" and "0" both as boolean and as integer input, so the same text fits
        // either column type.
        return std::string(value.AsBoolean() ? "1" : "0");
    case plat::VarType::Double:
    case plat::VarType::Currency:
        return doubleText(value.AsDouble());
    case plat::VarType::Date:
        return plat::FormatIsoDateTime(value.AsDateTime());
    case plat::VarType::String:
        return value.AsString();
    case plat::VarType::Array:
        break;
    }
    throw plat::EDatabaseError(std::string(kPgContext) + ": el parámetro " + std::to_string(position) +
                               " no admite una matriz");
}

void AppendCopyField(std::string& line, const std::optional<std::string>& text)
{
    // NULL has its own mark; an empty string appends nothing and so stays distinct from it.
    if (!text) {
        line += "\\N";
        return;
    }
    // Tab and newline separate COPY's fields and rows, so inside a value they must be escaped.
    // Doubling the backslash also keeps a text that really is \N from being read as NULL.
    for (const char c : *text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line.push_back(c);
        }
    }
}

}  // namespace server
