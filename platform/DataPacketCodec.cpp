/*
 * Converts field values between text and typed values for the XML data packet, with strict parsers
 * on one side and matching appenders on the other. Each parser reports malformed text through its
 * return value, and the checked wrappers turn that into an exception naming the field. The
 * appenders produce text that the parsers accept, so a change to one side's format needs the same
 * change on the other. Escaping and unescaping form a separate layer around the value text.
 * Nothing is kept between calls except lookup tables built at compile time.
 */
#include "platform/DataPacketCodec.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat::packet {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads `count` digits at `pos`; false when any is not a digit.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& out)
{
    // The bounds check makes a short text fail instead of being read past its end. Callers ask for
    // four digits at most, so the int cannot overflow.
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

void appendDigits(std::string& out, int value, int width)
{
    // Fills the buffer from the right, so short values get leading zeros: 7 with width 2 becomes
    // "07". The width must not exceed the 8 bytes of the buffer, the value must not be negative,
    // and digits beyond the width are dropped.
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<std::size_t>(width));
}

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet letters, 64 for '=', 65 for skipped blanks, 255 otherwise.
constexpr std::array<uint8_t, 256> kBase64Index = [] {
    std::array<uint8_t, 256> t{};
    // Every byte starts as invalid, and the later assignments carve out the accepted ones, so this
    // fill has to come first.
    t.fill(255);
    for (std::size_t i = 0; i < kBase64.size(); ++i)
        t[static_cast<uint8_t>(kBase64[i])] = static_cast<uint8_t>(i);
    t['='] = 64;
    for (char c : {' ', '\t', '\r', '\n'})
        t[static_cast<uint8_t>(c)] = 65;
    return t;
}();

// "&#...;" or "&#x...;" starting at `pos` (the '&'); advances past ';'.
bool characterReference(std::string_view text, std::size_t& pos, std::string& out)
{
    // Skips "&#", which the caller has already matched. Only a lower-case 'x' announces
    // hexadecimal, though the digits themselves may be in either case.
    std::size_t i = pos + 2;
    const bool hex = i < text.size() && (text[i] == 'x');
    if (hex)
        ++i;
    const std::size_t first = i;
    uint32_t cp = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        uint32_t d = 0;
        if (isDigit(c))
            d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        cp = cp * (hex ? 16 : 10) + d;
        // Checking after each digit keeps the value at or below 0x10FFFF before the next
        // multiplication, so a long run of digits cannot wrap around the 32 bits.
        if (cp > 0x10FFFF)
            return false;
    }
    // Refuses a reference without digits, one without its ';', and the surrogate range, which has
    // no UTF-8 form. Until this point neither `pos` nor `out` has been touched.
    if (i == first || i >= text.size() || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    utf8::Append(out, static_cast<char32_t>(cp));
    pos = i + 1;
    return true;
}

struct Entity {
    std::string_view name;  // between '&' and ';'
    char value;
};
constexpr Entity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"amp", '&'}, {"apos", '\''}};

// "&name;" at `pos` for one of the five entities; advances past ';'.
bool entity(std::string_view text, std::size_t& pos, std::string& out)
{
    const std::string_view rest = text.substr(pos + 1);
    for (const Entity& e : kEntities) {
        // The first comparison requires one character more than the name, so looking at the
        // position of the ';' stays in bounds. Names match by exact case.
        if (rest.size() > e.name.size() && rest.substr(0, e.name.size()) == e.name && rest[e.name.size()] == ';') {
            out += e.value;
            // The 2 accounts for '&' and ';': "&lt;" advances by four.
            pos += e.name.size() + 2;
            return true;
        }
    }
    return false;
}

// What AppendEscaped writes for each byte; empty for bytes copied as they are.
constexpr std::array<std::string_view, 256> kEscapes = [] {
    std::array<std::string_view, 256> t{};
    constexpr std::string_view kControls[32] = {
        "&#000;", "&#001;", "&#002;", "&#003;", "&#004;", "&#005;", "&#006;", "&#007;",
        "&#008;", "&#009;", "&#010;", "&#011;", "&#012;", "&#013;", "&#014;", "&#015;",
        "&#016;", "&#017;", "&#018;", "&#019;", "&#020;", "&#021;", "&#022;", "&#023;",
        "&#024;", "&#025;", "&#026;", "&#027;", "&#028;", "&#029;", "&#030;", "&#031;"};
    for (int i = 0; i < 32; ++i)
        t[static_cast<std::size_t>(i)] = kControls[i];
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    t['"'] = "&quot;";
    t['&'] = "&amp;";
    t['\''] = "&apos;";
    // XML does not require this one. Unescape turns it back into a backslash through the general
    // path for character references, where the leading zero does no harm.
    t['\\'] = "&#092;";
    return t;
}();

bool isNameChar(char c)
{
    // Bytes from 0x80 up are accepted undecoded, which keeps multi-byte UTF-8 letters whole in
    // attribute names.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

template <class T, class Parse>
T valueOr(std::string_view text, std::string_view field, std::string_view kind, Parse parse)
{
    T out{};
    // ThrowBadValue does not return, so whatever a failed parser left in the result never reaches
    // the caller.
    if (!parse(text, out))
        ThrowBadValue(text, field, kind);
    return out;
}

}  // namespace

// --- reading ---------------------------------------------------------------

bool ParseDate(std::string_view text, TDateTime& out)
{
    int y = 0, m = 0, d = 0;
    // The length test comes first and the digit checks run before encoding, so TryEncodeDate
    // receives three parsed numbers and decides whether they form a date.
    return text.size() == 8 && digits(text, 0, 4, y) && digits(text, 4, 2, m) && digits(text, 6, 2, d) &&
           TryEncodeDate(y, m, d, out);
}

bool ParseTime(std::string_view text, TDateTime& out)
{
    int h = 0, n = 0, s = 0, ms = 0;
    if (text.size() != 8 && text.size() != 11)
        return false;
    // The length check above makes the fixed positions 2 and 5 valid to index.
    if (!digits(text, 0, 2, h) || text[2] != ':' || !digits(text, 3, 2, n) || text[5] != ':' ||
        !digits(text, 6, 2, s))
        return false;
    // Milliseconds follow the seconds without a separator: "12:30:45123" is 45 seconds and 123
    // milliseconds.
    if (text.size() == 11 && !digits(text, 8, 3, ms))
        return false;
    return TryEncodeTime(h, n, s, ms, out);
}

bool ParseDateTime(std::string_view text, TDateTime& out)
{
    TDateTime date = 0, time = 0;
    // A text shorter than eight characters reaches ParseDate whole and fails there, so indexing
    // position 8 below happens only when that character exists.
    if (!ParseDate(text.substr(0, 8), date))
        return false;
    if (text.size() == 8) {
        out = date;
        return true;
    }
    if (text[8] != 'T' || !ParseTime(text.substr(9), time))
        return false;
    out = CombineDateTime(date, time);
    return true;
}

bool ParseBoolean(std::string_view text, bool& out)
{
    if (text.empty())
        return false;
    switch (text[0]) {
    case 'T':
    case 't':
        out = true;
        return true;
    case 'F':
    case 'f':
        out = false;
        return true;
    default:
        return false;
    }
}

bool ParseInteger(std::string_view text, int64_t& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Requiring the parse to stop at the end rejects trailing characters such as "12x". A number
    // outside 64 bits comes back as an error code, and a leading '+' or blank is refused as well.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseFloat(std::string_view text, double& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseCurrency(std::string_view text, Currency& out)
{
    // Plain decimals are read exactly; anything else (an exponent, more
    // decimals, more digits than fit) goes through a double and rounds to
    // four places.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    uint64_t scaled = 0;
    std::size_t intDigits = 0, fracDigits = 0;
    for (; i < text.size() && isDigit(text[i]) && intDigits < 16; ++i, ++intDigits)
        scaled = scaled * 10 + static_cast<uint64_t>(text[i] - '0');
    // Sixteen integer digits rule out the exact path, so a decimal part is read only after fifteen
    // or fewer.
    if (intDigits < 16 && i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]) && fracDigits < 4; ++i, ++fracDigits)
            scaled = scaled * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Pads to four decimals: "12.5" has gathered 125 with one decimal and becomes 125000.
    for (std::size_t f = fracDigits; f < 4; ++f)
        scaled *= 10;  // at most 19 digits: no overflow
    // A negative amount may be one unit larger in magnitude, because the int64_t range is not
    // symmetric.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    // A fifth decimal or an exponent leaves `i` short of the end and falls through to the double.
    // A lone "-" has no digits, so it falls through too and fails there.
    if (i == text.size() && intDigits < 16 && intDigits + fracDigits > 0 && scaled <= limit) {
        out.scaled = negative ? static_cast<int64_t>(0 - scaled) : static_cast<int64_t>(scaled);
        return true;
    }
    double value = 0;
    // from_chars also accepts "inf" and "nan", hence the finite test. The bound keeps the value
    // times 10000 at about 9.2e18, just inside int64_t.
    if (!ParseFloat(text, value) || !std::isfinite(value) || std::fabs(value) >= 9.2e14)
        return false;
    out = Currency::FromDouble(value);
    return true;
}

bool ParseBase64(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int filled = 0, padding = 0;
    for (const char c : text) {
        const uint8_t v = kBase64Index[static_cast<uint8_t>(c)];
        if (v == 65)
            continue;
        if (v == 255 || (padding > 0 && v != 64))
            return false;
        if (v == 64) {
            ++padding;
            // Padding shifts in six zero bits, so a complete group is always 24 bits wide and the
            // byte extraction below needs no special case: "TWE=" yields the two bytes "Ma".
            group <<= 6;
        } else {
            group = (group << 6) | v;
        }
        if (++filled < 4)
            continue;
        if (padding > 2)
            return false;
        out += static_cast<char>(group >> 16);
        if (padding < 2)
            out += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(group & 0xFF);
        group = 0;
        filled = 0;
        // With the count at 3, a further letter fails the check at the top of the loop and a
        // further group of '=' fails the limit of two. Blanks are still skipped.
        if (padding > 0)
            padding = 3;  // nothing may follow a padded group
    }
    // Leftover letters that do not fill a group of four make the text invalid. Empty text is valid
    // and decodes to no bytes.
    return filled == 0;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\r' || c == '\n' || c == '\t') {
            // An XML reader turns raw line ends and tabs in attributes into
            // blanks (CR LF counts once); the writer uses references instead.
            out += ' ';
            pos += c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
        } else if (c != '&') {
            out += c;
            ++pos;
        } else if (pos + 1 < text.size() && text[pos + 1] == '#') {
            // Both helpers move `pos` past the ';' only when they succeed, and a failure ends the
            // loop at once, so it always makes progress. A final lone '&' goes to entity() and is
            // refused.
            if (!characterReference(text, pos, out))
                return false;
        } else if (!entity(text, pos, out)) {
            return false;
        }
    }
    return true;
}

void ThrowBadValue(std::string_view text, std::string_view field, std::string_view kind)
{
    constexpr std::size_t kShown = 60;  // a huge value would drown the message
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown)
        shown += "...";
    throw EDatabaseError("Valor '" + shown + "' no válido para el campo '" + std::string(field) + "' (" +
                         std::string(kind) + ")");
}

TDateTime DateValue(std::string_view text, std::string_view field)
{
    return valueOr<TDateTime>(text, field, "fecha", ParseDate);
}

TDateTime TimeValue(std::string_view text, std::string_view field)
{
    return valueOr<TDateTime>(text, field, "hora", ParseTime);
}

TDateTime DateTimeValue(std::string_view text, std::string_view field)
{
    return valueOr<TDateTime>(text, field, "fecha y hora", ParseDateTime);
}

bool BooleanValue(std::string_view text, std::string_view field)
{
    return valueOr<bool>(text, field, "lógico", ParseBoolean);
}

int64_t IntegerValue(std::string_view text, std::string_view field)
{
    return valueOr<int64_t>(text, field, "entero", ParseInteger);
}

double FloatValue(std::string_view text, std::string_view field)
{
    return valueOr<double>(text, field, "número", ParseFloat);
}

Currency CurrencyValue(std::string_view text, std::string_view field)
{
    return valueOr<Currency>(text, field, "moneda", ParseCurrency);
}

std::string Base64Value(std::string_view text, std::string_view field)
{
    return valueOr<std::string>(text, field, "base64", ParseBase64);
}

// --- writing ---------------------------------------------------------------

void AppendDate(std::string& out, TDateTime value)
{
    const DateParts d = DecodeDate(value);
    appendDigits(out, d.year, 4);
    appendDigits(out, d.month, 2);
    appendDigits(out, d.day, 2);
}

void AppendTime(std::string& out, TDateTime value)
{
    const TimeParts t = DecodeTime(value);
    appendDigits(out, t.hour, 2);
    out += ':';
    appendDigits(out, t.minute, 2);
    out += ':';
    // Seconds and milliseconds go out as one five-digit number: 7 s and 45 ms give "07045", which
    // ParseTime reads back as two digits and then three.
    appendDigits(out, t.second * 1000 + t.msec, 5);
}

void AppendDateTime(std::string& out, TDateTime value)
{
    AppendDate(out, value);
    const TimeParts t = DecodeTime(value);
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0)
        return;
    out += 'T';
    AppendTime(out, value);
}

void AppendBoolean(std::string& out, bool value)
{
    out += value ? "TRUE" : "FALSE";
}

void AppendInteger(std::string& out, int64_t value)
{
    // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
    // room and the error code is left unread.
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, ptr);
}

void AppendFloat(std::string& out, double value)
{
    // Shortest round-trip text either way; plain notation keeps codes such
    // as 1000000 readable where the shortest form would be "1e+06".
    char buf[64];
    const double magnitude = std::fabs(value);
    // Infinities and NaN fail these comparisons and take the general form.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [ptr, ec] = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                                 : std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, ptr);
}

void AppendCurrency(std::string& out, Currency value)
{
    const bool negative = value.scaled < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does
    // not fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.scaled) : static_cast<uint64_t>(value.scaled);
    if (negative)
        out += '-';
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, magnitude / 10000);
    out.append(buf, ptr);
    uint64_t fraction = magnitude % 10000;
    if (fraction == 0)
        return;
    int width = 4;
    // Dropping trailing zeros shrinks the width with them, so inner zeros survive: a scaled 120500
    // has fraction 500, which becomes 5 with width 2 and prints "12.05". The fraction is not zero
    // here, so the loop ends.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --width;
    }
    out += '.';
    appendDigits(out, static_cast<int>(fraction), width);
}

void AppendBase64(std::string& out, std::string_view bytes)
{
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Going through uint8_t prevents sign extension where char is signed, which would smear ones
    // over the other bytes of the group.
    auto byte = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t g = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kBase64[g >> 18];
        out += kBase64[(g >> 12) & 63];
        out += kBase64[(g >> 6) & 63];
        out += kBase64[g & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    // One leftover byte gives two letters and "==", two give three letters and "=". The absent
    // bytes count as zero bits.
    const uint32_t g = (byte(i) << 16) | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kBase64[g >> 18];
    out += kBase64[(g >> 12) & 63];
    out += rest == 2 ? kBase64[(g >> 6) & 63] : '=';
    out += '=';
}

void AppendEscaped(std::string& out, std::string_view text)
{
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view escape = kEscapes[static_cast<uint8_t>(text[i])];
        if (escape.empty())
            continue;
        // Copies the whole run of plain bytes since the last escape in one go: for "a<b" it
        // appends "a", then the escape, and the tail "b" after the loop.
        out.append(text.substr(plainFrom, i - plainFrom));
        out.append(escape);
        plainFrom = i + 1;
    }
    out.append(text.substr(plainFrom));
}

// --- names -----------------------------------------------------------------

std::string AttrName(std::string_view fieldName)
{
    if (fieldName.empty())
        return "_";
    std::string name(fieldName);
    for (char& c : name) {
        // Different field names can end up the same, as "a b" and "a/b" both become "a_b".
        // Uniqueness within a packet is for the caller to ensure.
        if (!isNameChar(c))
            c = '_';
    }
    if (isDigit(name[0]) || name[0] == '-' || name[0] == '.')
        name[0] = '_';
    return name;
}

}  // namespace plat::packet
