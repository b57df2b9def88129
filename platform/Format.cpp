/*
 * Expands a printf-like format string into text. The overloads that take no settings use the
 * thread's current ones, and the work ends up in a Formatter built for that single call. Its Run
 * copies literal stretches and hands each '%' to directive, which parses the options, has convert
 * render the argument and lets pad append the result. All these steps share two cursors, one in
 * the format and one in the arguments, so the order in which they read matters. A mismatch throws
 * from wherever it is found, and the partial output is lost with the object.
 */
#include "platform/Format.h"

#include "platform/DateFormat.h"
#include "platform/DecimalDigits.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <optional>

namespace plat {

namespace {

// Widths and precisions beyond this are taken as a broken format rather
// than as a request for megabytes of blanks.
constexpr int kMaxWidth = 100000;

// Where the currency string ('$') goes around the amount ('1').
constexpr std::string_view kPositiveCurrency[] = {"$1", "1$", "$ 1", "1 $"};
// money indexes this table with negCurrFormat, so the order of entries is part of the setting's
// meaning and the length must agree with the range check there. The default 9 picks "-$ 1".
constexpr std::string_view kNegativeCurrency[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                                  "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

struct Directive {
    std::optional<int> width;
    std::optional<int> precision;
    bool left = false;
    char type = 0;  // upper case
};

class Formatter {
public:
    Formatter(std::string_view format, std::span<const Variant> args, const FormatSettings& fs)
        : f_(format), args_(args), fs_(fs)
    {
    }

    std::string Run()
    {
        while (i_ < f_.size()) {
            const std::size_t percent = f_.find('%', i_);
            // With no '%' left, substr with npos takes the whole tail and the loop ends.
            out_.append(f_.substr(i_, percent == std::string_view::npos ? std::string_view::npos : percent - i_));
            if (percent == std::string_view::npos)
                break;
            i_ = percent + 1;
            if (peek() == '%') {
                out_ += '%';
                ++i_;
                continue;
            }
            directive();
        }
        // out_ is a member, so without the explicit move it would be copied. Run is therefore good
        // for one call per object.
        return std::move(out_);
    }

private:
    // Being noreturn lets convert and the other value-returning methods end a path here without a
    // return.
    [[noreturn]] void fail() const
    {
        throw EConvertError("Formato '" + std::string(f_) + "' inválido o incompatible con el argumento");
    }

    // The '\0' at the end lets the parser look ahead without bounds checks. A NUL inside the
    // format reads the same way, so directive rejects it as a missing type.
    char peek() const { return i_ < f_.size() ? f_[i_] : '\0'; }

    // "%" [index ":"] ["-"] [width] ["." precision] type
    void directive()
    {
        Directive d;
        // A leading number may be an index or a width, and only the character after it tells.
        // "%1:5d" reads 1, sees ':' and then reads 5 as the width; "%5d" keeps the 5 as the width.
        std::optional<int> first = numberOrStar();
        if (first && peek() == ':') {
            ++i_;
            // Later directives go on from here: "%1:s %s" prints arguments 1 and 2. The range is
            // checked when argument() is called.
            next_ = static_cast<std::size_t>(*first);
            first.reset();
        }
        if (!first) {
            if (peek() == '-') {
                d.left = true;
                ++i_;
            }
            first = numberOrStar();
        }
        d.width = first;
        if (peek() == '.') {
            ++i_;
            // A point with no number after it means precision 0, not the type's default.
            d.precision = numberOrStar().value_or(0);
        }
        const char type = peek();
        if (type == '\0')
            fail();
        ++i_;
        d.type = type >= 'a' && type <= 'z' ? static_cast<char>(type - 'a' + 'A') : type;
        // The value is fetched last, after any '*' has taken its own argument: "%*d" with 5 and 42
        // uses 5 as the width and prints 42 after three blanks.
        pad(convert(d, argument()), d);
    }

    std::optional<int> numberOrStar()
    {
        if (peek() == '*') {
            ++i_;
            const Variant& v = argument();
            if (!v.IsInteger())
                fail();
            // The clamp works on the 64-bit value before the narrowing, so a huge argument cannot
            // wrap around in the int.
            return static_cast<int>(std::clamp<int64_t>(v.AsInt64(), 0, kMaxWidth));
        }
        if (peek() < '0' || peek() > '9')
            return std::nullopt;
        int n = 0;
        while (peek() >= '0' && peek() <= '9') {
            n = n * 10 + (f_[i_++] - '0');
            // Checking after each digit keeps n at 100000 or less before the next multiplication,
            // so the int cannot overflow however long the number is.
            if (n > kMaxWidth)
                fail();
        }
        return n;
    }

    const Variant& argument()
    {
        if (next_ >= args_.size())
            fail();
        return args_[next_++];
    }

    static bool isReal(const Variant& v) { return v.IsNumeric() || v.Type() == VarType::Date; }

    // Precision means something different per type: minimum digits for D, U and X, decimals for F,
    // N and M, significant digits for E and G, and a maximum length for S.
    std::string convert(const Directive& d, const Variant& v) const
    {
        switch (d.type) {
        case 'D':
            return integer(d, v);
        case 'U':
        case 'X':
            return unsignedInteger(d, v);
        case 'F':
        case 'N':
            if (!isReal(v))
                fail();
            return FloatToStrFixed(v.AsExtended(), d.precision.value_or(2), d.type == 'N', fs_);
        case 'M':
            if (!isReal(v))
                fail();
            return money(v.AsExtended(), d.precision.value_or(fs_.currencyDecimals));
        case 'E':
            if (!isReal(v))
                fail();
            return scientific(v.AsExtended(), d.precision.value_or(15));
        case 'G':
            if (!isReal(v))
                fail();
            return FloatToStrGeneral(v.AsExtended(), d.precision.value_or(15), fs_);
        case 'S':
            if (v.IsArray())
                fail();
            return d.precision ? Utf8Left(text(v), static_cast<std::size_t>(*d.precision)) : text(v);
        default:
            fail();
        }
    }

    // As the variant's own text, but with this call's settings.
    std::string text(const Variant& v) const
    {
        switch (v.Type()) {
        case VarType::Double:
        case VarType::Currency:
            return FloatToStr(v.AsExtended(), fs_);
        case VarType::Date:
            return DateTimeToStr(v.AsDateTime(), fs_);
        default:
            return v.ToText();
        }
    }

    std::string integer(const Directive& d, const Variant& v) const
    {
        if (!v.IsInteger())
            fail();
        const int64_t n = v.AsInt64();
        // The magnitude as unsigned, so INT64_MIN has one too.
        const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
        // The sign goes on after the zeros, so precision counts digits only: -7 with "%.3d" gives
        // "-007".
        return (n < 0 ? "-" : "") + zeroPadded(std::to_string(magnitude), d.precision);
    }

    std::string unsignedInteger(const Directive& d, const Variant& v) const
    {
        if (!v.IsInteger())
            fail();
        // Negative values print as the two's complement of their own width.
        const int64_t n = v.AsInt64();
        // Going through uint32_t drops the sign extension of the 64-bit value: -1 prints as
        // FFFFFFFF in hex, but as sixteen F's when the variant is an Int64.
        const uint64_t bits = v.Type() == VarType::Int64 ? static_cast<uint64_t>(n)
                                                         : static_cast<uint64_t>(static_cast<uint32_t>(n));
        if (d.type == 'U')
            return zeroPadded(std::to_string(bits), d.precision);
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string hex;
        uint64_t rest = bits;
        // The body runs at least once so that zero gives "0". Remainders come lowest digit first,
        // hence the insertion at the front.
        do {
            hex.insert(hex.begin(), kHex[rest % 16]);
            rest /= 16;
        } while (rest != 0);
        return zeroPadded(hex, d.precision);
    }

    static std::string zeroPadded(std::string digits, std::optional<int> precision)
    {
        const auto width = static_cast<std::size_t>(precision.value_or(0));
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
        return digits;
    }

    std::string money(long double value, int decimals) const
    {
        const std::string text = FloatToStrFixed(value, decimals, true, fs_);
        // The sign is read from the rounded text rather than from value, so the layout agrees with
        // what is printed. It is then cut off, because the layout places its own sign or
        // parentheses.
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view amount = negative ? std::string_view(text).substr(1) : std::string_view(text);
        const std::string_view layout =
            negative ? kNegativeCurrency[fs_.negCurrFormat >= 0 && fs_.negCurrFormat < 16 ? fs_.negCurrFormat : 0]
                     : kPositiveCurrency[fs_.currencyFormat >= 0 && fs_.currencyFormat < 4 ? fs_.currencyFormat : 0];
        std::string out;
        // Only the layout is scanned, so a '1' or '$' inside the currency string or the amount is
        // not expanded again. With the default settings -1234.5 becomes "-$ 1.234,50".
        for (char c : layout) {
            if (c == '$')
                out += fs_.currencyString;
            else if (c == '1')
                out += amount;
            else
                out += c;
        }
        return out;
    }

    // d.ddd...E+ddd with `digits` significant digits in all.
    std::string scientific(long double value, int digits) const
    {
        if (DecimalDigits::IsSpecial(value))
            return DecimalDigits::SpecialText(value);
        // A precision of 0 still prints one digit, which mantissa[0] below relies on.
        digits = std::clamp(digits, 1, 18);
        DecimalDigits dd = DecimalDigits::Of(value);
        dd.RoundToSignificant(digits);
        std::string mantissa = dd.Digits();
        // Digits() may hold fewer digits than asked for, so the rest are filled with zeros.
        mantissa.resize(static_cast<std::size_t>(digits), '0');
        // Exponent() places the decimal mark before the first digit, while the output has one
        // digit ahead of it, hence the minus 1: 1234.5 with three digits gives "1,23E+003".
        const int exponent = dd.IsZero() ? 0 : dd.Exponent() - 1;
        std::string out = dd.IsNegative() ? "-" : "";
        out += mantissa[0];
        if (digits > 1)
            out.append(1, fs_.decimalSeparator).append(mantissa, 1);
        std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
        if (e.size() < 3)
            e.insert(0, 3 - e.size(), '0');
        return out + "E" + (exponent < 0 ? "-" : "+") + e;
    }

    void pad(const std::string& text, const Directive& d)
    {
        const std::size_t length = Utf8Length(text);
        const auto width = static_cast<std::size_t>(d.width.value_or(0));
        // The comparison keeps the unsigned subtraction from wrapping; text longer than the width
        // is left whole.
        const std::size_t blanks = length < width ? width - length : 0;
        if (!d.left)
            out_.append(blanks, ' ');
        out_ += text;
        if (d.left)
            out_.append(blanks, ' ');
    }

    // The format, the arguments and the settings are borrowed, so a Formatter must not outlive the
    // call that built it.
    std::string_view f_;
    std::span<const Variant> args_;
    const FormatSettings& fs_;
    std::size_t i_ = 0;
    std::size_t next_ = 0;
    std::string out_;
};

}  // namespace

std::string Format(std::string_view format, std::initializer_list<Variant> args)
{
    return Format(format, args, CurrentFormatSettings());
}

std::string Format(std::string_view format, std::initializer_list<Variant> args, const FormatSettings& fs)
{
    // The list's backing array lives until the caller's full expression ends, so the span stays
    // valid throughout Run.
    return Formatter(format, std::span<const Variant>(args.begin(), args.size()), fs).Run();
}

std::string Format(std::string_view format, std::span<const Variant> args)
{
    return Format(format, args, CurrentFormatSettings());
}

std::string Format(std::string_view format, std::span<const Variant> args, const FormatSettings& fs)
{
    return Formatter(format, args, fs).Run();
}

}  // namespace plat
