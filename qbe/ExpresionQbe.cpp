/*
 * Checks what a user typed as a comparison, number, date or text and returns its SQL wording, or
 * throws EConvertError. A comparison is tokenized, walked once from left to right by a
 * recursive-descent parser and then copied from the typed text, with only date literals and
 * decimal commas replaced. For dates the parser uses the same reader and quoting functions that
 * callers can apply to a single value. Number and date rules read the session's format settings on
 * each call, so the same text can give another result once those settings change.
 */
#include "qbe/ExpresionQbe.h"

#include "qbe/QbeScan.h"
#include "qbe/QbeTokenReader.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/IsoDateTime.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <optional>

namespace {

using plat::EConvertError;

using qbe::InGuillemets;
using qbe::IsBlank;
using qbe::IsDigit;
using qbe::Tok;
using qbe::Token;

char decimalSeparator()
{
    return plat::CurrentFormatSettings().decimalSeparator;
}

// Names the forms a number may take; a thousands separator is never one of
// them, since "1.067.625" read with the point as decimal mark is another value.
std::string invalidNumber(std::string_view text)
{
    const char sep = decimalSeparator();
    // Under a decimal comma the example becomes "1067625,5 o 1067625.5", because the point is
    // accepted beside the session's mark. Under a decimal point the two forms coincide and one is
    // shown.
    const std::string example = sep == '.' ? "1067625.5" : "1067625" + std::string(1, sep) + "5 o 1067625.5";
    const std::string marks = sep == '.' ? "«.»" : "«" + std::string(1, sep) + "» o «.»";
    return InGuillemets(text) + " no es un número válido: escriba las cifras sin separador de miles y " + marks +
           " antes de los decimales (" + example + ")";
}

// "1.500" where the point separates thousands: 1500 to its writer, 1.5
// to the statement. Refused rather than guessed.
void refuseAmbiguousThousands(std::string_view number)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    const std::size_t point = number.find('.');
    // The difference is 4 exactly when three characters follow the point: "1.500" has size 5 and
    // its point at 1. "1.50" and "1.5000" cannot be thousands groups, so they pass.
    if (fs.thousandSeparator != '.' || fs.decimalSeparator == '.' || point == std::string_view::npos ||
        number.size() - point != 4)
        return;
    const std::string whole(number.substr(0, point));
    const std::string fraction(number.substr(point + 1));
    throw EConvertError(InGuillemets(number) + " es ambiguo: escriba " + whole + fraction +
                        " sin separador de miles, o " + whole + fs.decimalSeparator + fraction + " si son decimales");
}

// "-digits[(.|session mark)digits]" with the point as mark; "" when the
// text is no such number.
std::string withDecimalPoint(std::string_view text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    // A digit is required before the mark, and another after it further down, so ".5", "-" and
    // "5." all give "". A valid number is never empty, which lets callers take "" as failure.
    if (i == digits)
        return {};
    std::string out(text.substr(0, i));
    if (i < text.size() && (text[i] == '.' || text[i] == decimalSeparator())) {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == fraction)
            return {};
        out += "." + std::string(text.substr(fraction, i - fraction));
    }
    // Leftover characters void the whole number: with a decimal comma, "1,067,625" stops at its
    // second comma and gives "".
    return i == text.size() ? out : std::string();
}

// --- Tokens ---------------------------------------------------------------

// A number glued to "/" or "-" is a date typed without quotes.
void checkNumber(std::string_view s, std::size_t start, std::size_t& i)
{
    // The loop runs on only so that the message quotes the whole date, "26/05/2026" and not "26".
    // A glued subtraction such as "5-1" is refused here too.
    if (i < s.size() && (s[i] == '/' || s[i] == '-')) {
        while (i < s.size() && (IsDigit(s[i]) || s[i] == '/' || s[i] == '-'))
            ++i;
        throw EConvertError(InGuillemets(s.substr(start, i - start)) +
                            " no es un número; una fecha debe ir entre comillas simples");
    }
    // The slice takes one character beyond the digits to show what spoiled the number: "12abc" is
    // quoted as «12a».
    if (qbe::RunsOnFromNumber(s, i))
        throw EConvertError(invalidNumber(s.substr(start, i - start + 1)));
}

// The scanner takes the first symbol that matches, so the two-character ones must come first; with
// "<" ahead of them, "<=" would split into "<" and "=".
constexpr std::array<std::string_view, 6> kSymbols{"<>", "<=", ">=", "=", "<", ">"};

// "-1" is one number: the dialog's operators have no arithmetic.
constexpr qbe::Lexicon kLexicon{kSymbols, {}, true, checkNumber};

// --- Parser ---------------------------------------------------------------
// comparison := predicate { (AND|OR) condition }
// condition  := NOT condition | "(" condition { (AND|OR) condition } ")"
//             | operand predicate
// predicate  := op operand | IS [NOT] NULL | [NOT] IN "(" operand {"," operand} ")"
//             | [NOT] BETWEEN operand AND operand
// operand    := number | 'text' | field

class Parser : qbe::QbeTokenReader {
public:
    // Both `text` and `dateFormat` are kept as views and must outlive the parser. Field references
    // are trimmed and upper-cased once here, so operand() can find them by plain equality.
    Parser(std::string_view text, TTipoOperando kind, const std::vector<std::string>& fields,
           std::string_view dateFormat = {})
        : QbeTokenReader(qbe::Tokenize(text, kLexicon), "paréntesis o NOT"), kind_(kind), text_(text), dateFormat_(dateFormat)
    {
        for (const std::string& c : fields)
            fields_.push_back(plat::AnsiUpperCase(plat::Trim(c)));
    }

    // Starts at the operator, since the left operand is the field reference that stands before
    // this text. written() has to come last: the replacements are complete only when the walk has
    // reached the end.
    std::string Comparison()
    {
        predicate();
        rest();
        expectEnd();
        return written();
    }

private:
    // AND and OR are taken alike, without precedence, because the parser only checks the form; the
    // database groups the copied text by its own rules.
    void rest()
    {
        while (accept("AND") || accept("OR"))
            condition();
    }

    // A parenthesis here opens a condition, never a value: "(X.B = 6)" passes and "(X.B) = 6" is
    // refused. Nesting deepens only through NOT and parentheses, each level holding a Level, while
    // a long AND/OR chain just loops in rest().
    void condition()
    {
        const Level level(*this);
        if (accept("NOT")) {
            condition();
        } else if (actual().kind == Tok::Open) {
            ++pos_;
            condition();
            rest();
            expectKind(Tok::Close, "«)»");
        } else {
            operand();
            predicate();
        }
    }

    void predicate()
    {
        if (actual().kind == Tok::Symbol) {
            ++pos_;
            operand();
            return;
        }
        if (accept("IS")) {
            accept("NOT");
            expect("NULL");
            return;
        }
        // An optional NOT is consumed before the operator is known; if neither IN nor BETWEEN
        // follows, control falls through to the error at the end.
        accept("NOT");
        if (accept("IN")) {
            expectKind(Tok::Open, "«(» después de IN");
            // While this is set, operand() leaves commas alone, so "IN (1,5)" holds two values. A
            // list contains only plain operands and cannot nest, so a flag is enough.
            inList_ = true;
            operand();
            while (actual().kind == Tok::Comma) {
                ++pos_;
                operand();
            }
            inList_ = false;
            expectKind(Tok::Close, "«)» al final de la lista");
            return;
        }
        if (accept("BETWEEN")) {
            operand();
            // This AND belongs to BETWEEN and must be consumed here. Left to rest(), the "and 5"
            // of "between 1 and 5" would be taken as the start of a new condition.
            expect("AND");
            operand();
            return;
        }
        unexpected("se esperaba un operador (=, <>, >, >=, <, <=, IS, IN, BETWEEN)");
    }

    // Consumes one value and records a replacement when the statement writes it otherwise. The
    // kind restricts literals only: a field is looked up by name, and its type is not compared.
    void operand()
    {
        const Token& t = actual();
        switch (t.kind) {
        case Tok::Number:
            if (kind_ == TTipoOperando::Fecha)
                throw EConvertError("la fecha " + InGuillemets(t.text) + " debe ir entre comillas simples");
            if (kind_ == TTipoOperando::Numero)
                refuseAmbiguousThousands(t.text);
            if (kind_ == TTipoOperando::Numero && !inList_)
                decimalComma();
            break;
        case Tok::Text:
            // The token's text is the unquoted content, but its start and end include the quotes,
            // so the replacement must bring its own through Citar().
            if (kind_ == TTipoOperando::Fecha)
                replacements_.push_back({t.start, t.end, Citar(FechaSql(t.text, dateFormat_))});
            break;
        case Tok::Name:
            // Keywords are tested before fields, so a missing value, as in "= AND", is reported as
            // such and not as an unknown field.
            if (isKeyword(t.text))
                unexpected("se esperaba un valor o un campo");
            if (std::find(fields_.begin(), fields_.end(), plat::AnsiUpperCase(t.text)) == fields_.end())
                throw EConvertError(InGuillemets(t.text) +
                                    " no es un campo de la consulta (los textos van entre comillas simples)");
            break;
        default:
            unexpected("se esperaba un valor o un campo");
        }
        ++pos_;
    }

    // "1,5" where one value stands is a number with the session's decimal
    // comma; in an IN list the comma separates the values, as SQL has it.
    void decimalComma()
    {
        if (pos_ + 2 >= tokens_.size())
            return;
        const Token& whole = tokens_[pos_];
        const Token& comma = tokens_[pos_ + 1];
        const Token& fraction = tokens_[pos_ + 2];
        // Offsets that touch prove nothing was typed between the tokens. "1,5" spans 0-1, 1-2 and
        // 2-3 and is joined; "1, 5" is not, and its comma is then refused because only an IN list
        // takes one.
        const bool adjacent = comma.kind == Tok::Comma && fraction.kind == Tok::Number && whole.end == comma.start &&
                              comma.end == fraction.start;
        const auto digitsOnly = [](const std::string& x) { return std::all_of(x.begin(), x.end(), IsDigit); };
        // Leaves "1,-5", "1,5.5" and "1.5,5" unjoined, since none of them is one number with one
        // decimal mark.
        if (!adjacent || !digitsOnly(fraction.text) || whole.text.find('.') != std::string::npos)
            return;
        if (decimalSeparator() != ',')
            throw EConvertError(invalidNumber(text_.substr(whole.start, fraction.end - whole.start)));
        replacements_.push_back({whole.start, fraction.end, whole.text + "." + fraction.text});
        // Stops on the fraction; operand() then makes the final step past it.
        pos_ += 2;
    }

    // The typed text with the literals that the statement writes otherwise.
    std::string written() const
    {
        std::string out;
        std::size_t from = 0;
        // Replacements are recorded left to right and never overlap, so one pass suffices. For "=
        // 1,5 or X.B = 2" the entry {2, 5, "1.5"} gives "= " + "1.5" + " or X.B = 2".
        for (const Replacement& r : replacements_) {
            out += text_.substr(from, r.start - from);
            out += r.text;
            from = r.end;
        }
        return out + std::string(text_.substr(from));
    }

    static bool isKeyword(std::string_view s)
    {
        for (std::string_view w : {"AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN"})
            if (plat::SameText(s, w))
                return true;
        return false;
    }

    struct Replacement {
        std::size_t start;
        std::size_t end;
        std::string text;
    };

    bool inList_ = false;
    TTipoOperando kind_;
    std::vector<std::string> fields_;
    std::string_view text_;
    std::string_view dateFormat_;
    std::vector<Replacement> replacements_;  // in the order of the text
};

// --- Dates ----------------------------------------------------------------

// Reads `least` to `most` digits at `i` (a format that runs straight into
// the next field, "yyyymmdd", asks for exactly two).
bool readDigits(std::string_view s, std::size_t& i, std::size_t least, std::size_t most, int& out)
{
    // Stopping at `most` is what splits "20260605" into 2026, 06 and 05. `out` is overwritten even
    // when too few digits are found.
    std::size_t n = 0;
    out = 0;
    while (n < most && i < s.size() && IsDigit(s[i])) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n >= least;
}

// Compares without regard to letter case and moves `i` only on a match. Empty names are skipped,
// as they would match anywhere.
bool readMonth(std::string_view s, std::size_t& i, const std::array<std::string, 12>& names, int& month)
{
    for (std::size_t m = 0; m < names.size(); ++m) {
        const std::string& name = names[m];
        if (!name.empty() && s.size() - i >= name.size() && plat::AnsiSameText(s.substr(i, name.size()), name)) {
            i += name.size();
            month = static_cast<int>(m) + 1;
            return true;
        }
    }
    return false;
}

bool isDateLetter(char c)
{
    return c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y';
}

// The date part of `text` read with `format`; `i` ends after it.
bool readDate(std::string_view text, std::string_view format, const plat::FormatSettings& fs, std::size_t& i,
              plat::TDateTime& out)
{
    // -1 marks a field not read yet, so a format that lacks the year, month or day fails after the
    // loop.
    int year = -1, month = -1, day = -1;
    bool shortYear = false;
    i = 0;
    for (std::size_t f = 0; f < format.size();) {
        const char c = format[f];
        if (!isDateLetter(c)) {
            // A "/" in the format stands for the session's date separator; other characters, such
            // as "-", must appear as they are.
            const char expected = c == '/' ? fs.dateSeparator : c;
            if (i >= text.size() || text[i] != expected)
                return false;
            ++i;
            ++f;
            continue;
        }
        std::size_t count = 0;
        while (f + count < format.size() && format[f + count] == c)
            ++count;
        f += count;
        const bool glued = f < format.size() && isDateLetter(format[f]);
        const char letter = static_cast<char>(c | 0x20);
        // In "yyyymmdd" the month runs into the day and needs both digits; in "dd/mm/yyyy" a
        // separator follows, so "5/6/2026" is accepted.
        const std::size_t least = glued ? std::max<std::size_t>(count, 2) : 1;
        bool ok;
        if (letter == 'y') {
            shortYear = count <= 2;
            ok = readDigits(text, i, shortYear ? least : 4, shortYear ? 2 : 4, year);
        } else if (letter == 'm' && count >= 3) {
            ok = readMonth(text, i, count == 3 ? fs.shortMonthNames : fs.longMonthNames, month);
        } else if (count >= 3) {
            return false;  // day names are never written by the dialog
        } else {
            ok = readDigits(text, i, least, 2, letter == 'm' ? month : day);
        }
        if (!ok)
            return false;
    }
    if (year < 0 || month < 0 || day < 0)
        return false;
    if (shortYear)
        year = plat::ExpandTwoDigitYear(year, fs.twoDigitYearCenturyWindow,
                                        plat::DecodeDate(plat::Today()).year);
    return plat::TryEncodeDate(year, month, day, out);
}

bool dateWithFormat(std::string_view text, std::string_view format, const plat::FormatSettings& fs,
                    plat::TDateTime& out)
{
    std::size_t i = 0;
    if (!readDate(text, format, fs, i, out))
        return false;
    const std::string rest = plat::Trim(text.substr(i));
    if (rest.empty())
        return true;
    plat::TDateTime time = 0;
    // What follows the date must be a time set off by a blank. Otherwise "05/06/20261" would pass
    // as 2026 with a stray "1".
    if (i >= text.size() || !IsBlank(text[i]) || !plat::TryStrToTime(rest, time, fs))
        return false;
    out = plat::CombineDateTime(out, time);
    return true;
}

struct DateRead {
    plat::TDateTime value;
    bool sessionFormat;  // read with the session's short date format
};

// The format the dialog writes picked dates with first, so that a pick of
// 5 June as "06/05/2026" under "mm/dd/yyyy" stays 5 June; then the
// session's format, so that "05/06/2026" is the day its users mean; then
// the dialog's formats in menu order. A time alone is no date.
std::optional<DateRead> readQbeDate(std::string_view text, std::string_view dateFormat)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    const std::string trimmed = plat::Trim(text);
    const std::string chosen = plat::Trim(dateFormat);
    plat::TDateTime value = 0;
    plat::TDateTime time = 0;
    // A chosen format equal to the session's is skipped, so that the date is read below and marked
    // as sessionFormat.
    if (!chosen.empty() && !plat::SameText(chosen, fs.shortDateFormat) &&
        dateWithFormat(trimmed, chosen, fs, value))
        return DateRead{value, false};
    if (plat::TryStrToDateTime(trimmed, value, fs) && !plat::TryStrToTime(trimmed, time, fs))
        return DateRead{value, true};
    if (dateWithFormat(trimmed, fs.shortDateFormat, fs, value))
        return DateRead{value, true};
    // The first format that fits wins: "20260605" is 5 June through "yyyymmdd", and only a text
    // such as "20261305", with no month 13, gets to "yyyyddmm".
    for (const std::string_view format : FormatosFechaQbe())
        if (dateWithFormat(trimmed, format, fs, value))
            return DateRead{value, false};
    return std::nullopt;
}

std::string invalidDate(std::string_view text)
{
    std::string formats;
    for (const std::string_view f : FormatosFechaQbe())
        formats += (formats.empty() ? "" : ", ") + std::string(f);
    return InGuillemets(plat::Trim(text)) + " no es una fecha válida: escríbala en el formato de la sesión (" +
           plat::CurrentFormatSettings().shortDateFormat + ") o en uno de «Formato Fecha» (" + formats + ")";
}

}  // namespace

std::string ValidarComparacion(std::string_view text, TTipoOperando kind, const std::vector<std::string>& fields,
                               std::string_view dateFormat)
{
    return Parser(text, kind, fields, dateFormat).Comparison();
}

std::string NumeroSql(std::string_view text)
{
    const std::string out = withDecimalPoint(text);
    if (out.empty())
        throw EConvertError(invalidNumber(text));
    // Comes after the form check, so the characters behind the point are known to be digits. It
    // tests the typed text: with a decimal comma, "1,500" passes and gives "1.500".
    refuseAmbiguousThousands(text);
    return out;
}

bool StartsWithNumber(std::string_view text, bool sign)
{
    if (sign && text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && IsDigit(text[0]);
}

std::string FechaSql(std::string_view text, std::string_view dateFormat)
{
    const std::optional<DateRead> date = readQbeDate(text, dateFormat);
    if (!date)
        throw EConvertError(invalidDate(text));
    const std::string trimmed = plat::Trim(text);
    const std::string& shortFormat = plat::CurrentFormatSettings().shortDateFormat;
    // Formatting the value again shows whether it was typed in full: under "dd/mm/yyyy",
    // "05/06/2026" is kept, while "5/6/2026" becomes "2026-06-05".
    if (date->sessionFormat && plat::TimeOf(date->value) == 0 && plat::FormatDateTime(shortFormat, date->value) == trimmed)
        return trimmed;
    return plat::FormatIsoDateTime(date->value);
}

const std::array<std::string_view, 8>& FormatosFechaQbe()
{
    // The order is also the order in which readQbeDate() tries them, so moving an entry changes
    // how ambiguous dates are read. Static storage keeps the returned reference valid.
    static constexpr std::array<std::string_view, 8> formats{
        "mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd", "yyyy-mm-dd", "yyyy/mmm/dd", "yyyy-mmm-dd", "yyyymmdd", "yyyyddmm"};
    return formats;
}

std::string Citar(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw EConvertError("un texto no puede contener el carácter nulo");
    return plat::QuotedStr(text);
}

LikePattern QuoteLikePattern(std::string_view typed)
{
    std::string doubled;
    for (char c : typed) {
        doubled += c;
        if (c == '\\')
            doubled += c;
    }
    // A longer copy means a backslash was doubled: a\b becomes a\\b and needs the clause. The
    // wildcards % and _ pass unchanged.
    const bool escaped = doubled.size() != typed.size();
    return {Citar(doubled), escaped ? " ESCAPE '\\'" : ""};
}
