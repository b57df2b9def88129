/*
 * Turns numbers into text, text into numbers, and long doubles into whole numbers. Output goes
 * through DecimalDigits, which rounds in decimal before the sign, exponent and digits are read
 * from it. Input goes through two parsers, parseFloat and parseInteger, that report failure with
 * false; the StrTo functions turn that into EConvertError, while the Try forms and StrToIntDef
 * pass it on quietly. Overloads without settings use CurrentFormatSettings at the time of the
 * call.
 */
#include "platform/NumberFormat.h"

#include "platform/DecimalDigits.h"
#include "platform/Exception.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// Caps both the decimals of fixed text and the significant digits of general text.
constexpr int kMaxDecimals = 18;

// Control characters count as blanks too. The unsigned cast keeps UTF-8 bytes from 0x80 up, which
// can be negative as char, from passing as blanks.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Writes `digits` with a thousands separator between groups of three.
void appendGrouped(std::string& out, const std::string& digits, char separator)
{
    const std::size_t n = digits.size();
    for (std::size_t j = 0; j < n; ++j) {
        out += digits[j];
        // A separator follows when the digits still to come are a multiple of three: in "1234567"
        // that is after the 1 (six left) and the 4 (three left). The first test stops one from
        // being added after the last digit.
        if (j + 1 < n && (n - 1 - j) % 3 == 0)
            out += separator;
    }
}

// ---- text to number ------------------------------------------------------

// Checks the platform's float syntax and rewrites it in the C notation that
// from_chars reads, so the process locale never matters.
bool parseFloat(std::string_view text, char decimalMark, long double& out)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    std::string c;
    c.reserve(n + 2);
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        // Only a minus is copied, since from_chars does not accept a leading plus.
        if (text[i] == '-')
            c += '-';
        ++i;
    }
    std::size_t digits = 0;
    for (; i < n && isDigit(text[i]); ++i, ++digits)
        c += text[i];
    if (i < n && text[i] == decimalMark) {
        ++i;
        c += '.';
        std::size_t decimals = 0;
        for (; i < n && isDigit(text[i]); ++i, ++decimals)
            c += text[i];
        // A mark needs a digit after it but none before it: "5," is refused and ",5" is read as
        // .5.
        if (decimals == 0)
            return false;
        digits += decimals;
    }
    // Catches empty text, a lone sign, and an exponent without a mantissa such as "e5".
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        c += 'e';
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                c += '-';
            ++i;
        }
        std::size_t exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            c += text[i];
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    // Anything left after the trailing blanks, such as a thousands separator or a currency symbol,
    // makes the whole text invalid.
    if (i != n)
        return false;
    long double value = 0;
    const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), value);
    // The syntax is already checked, so this mainly catches values that a long double cannot
    // represent. `out` is assigned only after it.
    if (ec != std::errc() || end != c.data() + c.size())
        return false;
    out = value;
    return true;
}

// Decimal digits, or "$" / "0x" hexadecimal read as a bit pattern of `bits`.
bool parseInteger(std::string_view text, int bits, int64_t& out)
{
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    // The sign comes before the hexadecimal prefix, so "-$10" is -16.
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or a bare prefix has no digits left to read.
    if (i == n)
        return false;
    // The limit is on the magnitude. In 32 bits a decimal may reach 2147483647, or 2147483648
    // after a minus, because the negative range is one longer. Hexadecimal may use all the bits of
    // the width.
    const uint64_t limit = base == 16 ? (bits == 64 ? std::numeric_limits<uint64_t>::max() : 0xFFFFFFFFull)
                                      : (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char ch = text[i];
        int digit = 0;
        if (isDigit(ch))
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return false;
        // Tests value * base + digit > limit without computing it, since that could wrap. With
        // limit 2147483647 and value 214748364, a digit 7 gives (limit - 7) / 10 = 214748364 and
        // passes; a digit 8 gives 214748363 and is refused.
        if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (base == 16) {
        // A hexadecimal literal is a bit pattern: $FFFFFFFF is -1 in 32 bits.
        const int64_t pattern = bits == 64 ? static_cast<int64_t>(value)
                                           : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)));
        out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(pattern)) : pattern;
        return true;
    }
    // Negating as unsigned also works for 2^63, whose positive form does not fit int64_t.
    out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return true;
}

[[noreturn]] void notAFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' no es un valor de punto flotante válido");
}

[[noreturn]] void notAnInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' no es un valor entero válido");
}

void checkFits64(long double value)
{
    // 2^63 is exact in long double; the range is [-2^63, 2^63).
    constexpr long double kLimit = 9223372036854775808.0L;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= -kLimit && value < kLimit))
        throw EConvertError("El valor " + FloatToStr(value) + " no cabe en un entero de 64 bits");
}

}  // namespace

// ---- general and fixed text ---------------------------------------------

std::string FloatToStr(long double value)
{
    return FloatToStr(value, CurrentFormatSettings());
}

std::string FloatToStr(long double value, const FormatSettings& fs)
{
    return FloatToStrGeneral(value, 15, fs);
}

std::string FloatToStrGeneral(long double value, int precision, const FormatSettings& fs)
{
    // NaN and infinities have no decimal digits, so they leave before the conversion.
    if (DecimalDigits::IsSpecial(value))
        return DecimalDigits::SpecialText(value);
    precision = std::clamp(precision, 1, kMaxDecimals);
    DecimalDigits d = DecimalDigits::Of(value);
    // Rounding comes before the exponent is read because it can carry into a new leading digit:
    // 999999.5 at precision 6 becomes 1E6.
    d.RoundToSignificant(precision);
    if (d.IsZero())
        return "0";
    std::string out = d.IsNegative() ? "-" : "";
    const std::string& digits = d.Digits();
    // Exponent() counts the digits before the decimal mark, so 1234.5 has 4 and its first digit
    // stands for 10^3.
    const int exponent = d.Exponent() - 1;  // of the first digit
    if (exponent >= precision || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out.append(1, fs.decimalSeparator).append(digits, 1);
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    const std::string integer = d.IntegerDigits();
    out += integer.empty() ? "0" : integer;
    // Digits left for the fraction: 1234.5 has five digits and Exponent() 4, so one decimal. 0.05
    // has one digit and Exponent() -1, so two. Zero or less means a whole number, written without
    // a mark.
    const int decimals = static_cast<int>(digits.size()) - d.Exponent();
    if (decimals > 0)
        out.append(1, fs.decimalSeparator).append(d.FractionDigits(decimals));
    return out;
}

std::string FloatToStrFixed(long double value, int decimals, bool grouped, const FormatSettings& fs)
{
    if (DecimalDigits::IsSpecial(value))
        return DecimalDigits::SpecialText(value);
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    DecimalDigits d = DecimalDigits::Of(value);
    d.RoundToDecimals(decimals);
    // The sign is read after rounding, so a small negative value that rounds to zero prints
    // without a minus.
    std::string out = d.IsNegative() ? "-" : "";
    std::string integer = d.IntegerDigits();
    // Values below 1 in magnitude have no integer digits, but the text still needs a leading zero.
    if (integer.empty())
        integer = "0";
    if (grouped)
        appendGrouped(out, integer, fs.thousandSeparator);
    else
        out += integer;
    if (decimals > 0)
        out.append(1, fs.decimalSeparator).append(d.FractionDigits(decimals));
    return out;
}

// ---- parsing --------------------------------------------------------------

long double StrToFloat(std::string_view text)
{
    return StrToFloat(text, CurrentFormatSettings());
}

long double StrToFloat(std::string_view text, const FormatSettings& fs)
{
    long double out = 0;
    if (!parseFloat(text, fs.decimalSeparator, out))
        notAFloat(text);
    return out;
}

bool TryStrToFloat(std::string_view text, long double& out)
{
    return parseFloat(text, CurrentFormatSettings().decimalSeparator, out);
}

bool TryStrToFloat(std::string_view text, long double& out, const FormatSettings& fs)
{
    return parseFloat(text, fs.decimalSeparator, out);
}

bool TryStrToFloat(std::string_view text, double& out)
{
    long double value = 0;
    // The range is checked before the cast, because converting a long double beyond a double's
    // range is undefined.
    if (!TryStrToFloat(text, value) || std::fabs(value) > std::numeric_limits<double>::max())
        return false;
    out = static_cast<double>(value);
    return true;
}

int64_t StrToInt64(std::string_view text)
{
    int64_t out = 0;
    if (!parseInteger(text, 64, out))
        notAnInteger(text);
    return out;
}

int32_t StrToInt(std::string_view text)
{
    int32_t out = 0;
    if (!TryStrToInt(text, out))
        notAnInteger(text);
    return out;
}

bool TryStrToInt64(std::string_view text, int64_t& out)
{
    return parseInteger(text, 64, out);
}

bool TryStrToInt(std::string_view text, int32_t& out)
{
    int64_t value = 0;
    // Parsing with a width of 32 applies the narrower limit and sign-extends hexadecimal, so
    // "$FFFFFFFF" arrives here as -1 rather than 4294967295.
    if (!parseInteger(text, 32, value))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue)
{
    int32_t out = 0;
    // Malformed, empty and out-of-range texts all give the default.
    return TryStrToInt(text, out) ? out : defaultValue;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

// ---- integer part, fraction, rounding ------------------------------------

int64_t Trunc(long double value)
{
    const long double t = std::trunc(value);
    // The check has to come before the cast, which is undefined for a value outside int64_t.
    checkFits64(t);
    return static_cast<int64_t>(t);
}

long double Int(long double value)
{
    return std::trunc(value);
}

long double Frac(long double value)
{
    // The whole part is cut toward zero, so -2.75 gives -0.75.
    return value - std::trunc(value);
}

int64_t Round(long double value)
{
    const long double r = RoundHalfEven(value);
    checkFits64(r);
    return static_cast<int64_t>(r);
}

long double RoundHalfEven(long double value)
{
    // Independent of the FPU rounding mode: the fraction of a long double is
    // exact, so the tie is seen exactly.
    if (!std::isfinite(value))
        return value;
    long double t = std::trunc(value);
    const long double f = std::fabs(value - t);
    // An exact half moves only when the whole part is odd: 2.5 stays 2, 3.5 becomes 4 and -1.5
    // becomes -2. The step goes away from zero, as `t` was cut toward it.
    if (f > 0.5L || (f == 0.5L && std::fmod(t, 2.0L) != 0))
        t += value < 0 ? -1.0L : 1.0L;
    return t;
}

}  // namespace plat
