// FormatFloat: number masks "positive;negative;zero".

#include "platform/DecimalDigits.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <vector>

namespace plat {

namespace {

// One element of a mask section. Commas leave no token: they only switch
// grouping on.
struct Token {
    enum Kind { Text, IntDigit, Point, DecDigit, Exponent } kind = Text;
    // Points into the caller's mask, so tokens must not outlive it.
    std::string_view text;  // Text: the characters to copy
    bool zero = false;      // IntDigit / DecDigit: '0' rather than '#'
    char letter = 'E';      // Exponent: 'E' or 'e'
    bool alwaysSign = false;  // Exponent: "E+" (else "E-": sign when negative)
    int exponentDigits = 0;

    static Token Of(Kind k)
    {
        Token t;
        t.kind = k;
        return t;
    }
};

// A parsed mask section with the counts that decide padding and trimming. "0.00#" gives intDigits
// 1, firstIntZero 0, decDigits 3 and lastDecZero 1.
struct Section {
    std::vector<Token> tokens;
    bool grouping = false;
    int intDigits = 0;     // integer placeholders
    int firstIntZero = -1; // index of the leftmost integer '0'
    int decDigits = 0;     // decimal placeholders
    int lastDecZero = -1;  // index of the rightmost decimal '0'
    bool scientific = false;
};

// Splits a mask at ';' outside quotes; at most three sections count.
std::array<std::string_view, 3> splitSections(std::string_view mask)
{
    std::array<std::string_view, 3> sections;
    std::size_t section = 0;
    std::size_t start = 0;
    char quote = 0;
    // The loop stops once three sections are stored, so whatever follows a third ';' is dropped.
    // Sections not present stay empty, which FormatFloat reads as a request to use the first one.
    for (std::size_t i = 0; i < mask.size() && section < 3; ++i) {
        const char c = mask[i];
        if (quote) {
            // Only the same kind of quote closes, so an apostrophe inside double quotes is plain
            // text.
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            sections[section++] = mask.substr(start, i - start);
            start = i + 1;
        }
    }
    if (section < 3)
        sections[section] = mask.substr(start);
    return sections;
}

Section parseSection(std::string_view s)
{
    Section sec;
    bool afterPoint = false;
    std::size_t i = 0;
    const auto text = [&](std::size_t from, std::size_t length) {
        Token t = Token::Of(Token::Text);
        t.text = s.substr(from, length);
        sec.tokens.push_back(t);
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            // An unclosed quote runs to the end of the section. Quotes are handled before the
            // scientific test so that their marks are dropped after an exponent too.
            const std::size_t close = s.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            text(i + 1, end - i - 1);
            i = end == s.size() ? end : end + 1;
            continue;
        }
        if (sec.scientific) {  // after the exponent everything is text
            text(i++, 1);
            continue;
        }
        if (c == '0' || c == '#') {
            Token t = Token::Of(afterPoint ? Token::DecDigit : Token::IntDigit);
            t.zero = c == '0';
            // count still excludes this placeholder, so its value is the placeholder's index. The
            // integer side keeps the first '0' found, the decimal side overwrites until the last.
            int& count = afterPoint ? sec.decDigits : sec.intDigits;
            if (t.zero && !afterPoint && sec.firstIntZero < 0)
                sec.firstIntZero = count;
            if (t.zero && afterPoint)
                sec.lastDecZero = count;
            ++count;
            sec.tokens.push_back(t);
        } else if (c == '.' && !afterPoint) {
            // A later point fails the test above and is copied as text.
            afterPoint = true;
            sec.tokens.push_back(Token::Of(Token::Point));
        } else if (c == ',') {
            // Where the comma stands makes no difference; one anywhere before the exponent groups
            // the whole integer part.
            sec.grouping = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            Token t = Token::Of(Token::Exponent);
            t.letter = c;
            t.alwaysSign = s[i + 1] == '+';
            i += 2;
            // At most four zeros set the exponent's minimum width; further ones become text.
            while (i < s.size() && s[i] == '0' && t.exponentDigits < 4) {
                ++t.exponentDigits;
                ++i;
            }
            sec.tokens.push_back(t);
            sec.scientific = true;
            // i already stands past the exponent, so the shared increment below must be skipped.
            continue;
        } else {
            text(i, 1);
        }
        ++i;
    }
    return sec;
}

// The digits a section prints for a value (already rounded for it).
struct Figures {
    std::string integer;   // with the leading zeros the mask asks for
    std::string fraction;  // the decimals that print
    int exponent = 0;
    bool exponentNegative = false;
};

// Expects d already rounded to the section's decimals, which FormatFloat does beforehand.
Figures fixedFigures(const Section& sec, const DecimalDigits& d)
{
    Figures f;
    f.integer = d.IntegerDigits();
    // Every place from the leftmost '0' rightwards must print: "#00#" has 4 places and its first
    // '0' at index 1, so at least 3 digits, and 7 becomes "007".
    const int minInt = sec.firstIntZero < 0 ? 0 : sec.intDigits - sec.firstIntZero;
    if (static_cast<int>(f.integer.size()) < minInt)
        f.integer.insert(0, static_cast<std::size_t>(minInt) - f.integer.size(), '0');
    f.fraction = d.FractionDigits(sec.decDigits);
    // Decimal '#'s after the last '0' drop trailing zeros.
    const std::size_t minDec = static_cast<std::size_t>(sec.lastDecZero + 1);
    // With "0.0##" the value 1.5 starts as "500" and is trimmed to "5", since minDec is 1.
    while (f.fraction.size() > minDec && f.fraction.back() == '0')
        f.fraction.pop_back();
    return f;
}

// Takes its own copy of d because it rounds by significant digits.
Figures scientificFigures(const Section& sec, DecimalDigits d)
{
    // The mantissa has as many integer digits as the mask has placeholders.
    d.RoundToSignificant(std::max(sec.intDigits + sec.decDigits, 1));
    // Read after rounding, since a carry can raise the exponent. For 12345 and "00.0E+0" the
    // digits are 123 and the exponent is 5 - 2 = 3, which prints "12,3E+3".
    int exponent = d.IsZero() ? 0 : d.Exponent() - sec.intDigits;
    const std::string& digits = d.Digits();
    Figures f;
    const auto digitAt = [&](int k) {
        return k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)] : '0';
    };
    if (!d.IsZero())
        for (int k = 0; k < sec.intDigits; ++k)
            f.integer += digitAt(k);
    const int minInt = sec.firstIntZero < 0 ? 0 : sec.intDigits - sec.firstIntZero;
    // Only zero can be short here; other values have already filled all intDigits places.
    if (static_cast<int>(f.integer.size()) < minInt)
        f.integer.insert(0, static_cast<std::size_t>(minInt) - f.integer.size(), '0');
    for (int k = 0; k < sec.decDigits; ++k)
        f.fraction += d.IsZero() ? '0' : digitAt(sec.intDigits + k);
    const std::size_t minDec = static_cast<std::size_t>(sec.lastDecZero + 1);
    while (f.fraction.size() > minDec && f.fraction.back() == '0')
        f.fraction.pop_back();
    f.exponentNegative = exponent < 0;
    f.exponent = exponent < 0 ? -exponent : exponent;
    return f;
}

// Walks the tokens in mask order and draws digits from the figures. It keeps references to the
// section, figures and settings and moves its text out, so it serves for one Write while those
// objects live.
class SectionWriter {
public:
    SectionWriter(const Section& sec, const Figures& f, const FormatSettings& fs) : sec_(sec), f_(f), fs_(fs) {}

    std::string Write(bool minus)
    {
        // The minus goes ahead of any literal text: -5 with "$0" gives "-$5".
        if (minus)
            out_ += '-';
        for (const Token& t : sec_.tokens) {
            switch (t.kind) {
            case Token::Text:
                out_.append(t.text);
                break;
            case Token::IntDigit:
                intDigit();
                break;
            case Token::Point:
                // With no integer placeholder, as in ".00", nothing else would print the integer
                // part: 12.5 gives "12,50".
                if (sec_.intDigits == 0)
                    integerDigits(0, f_.integer.size());
                // The mark is left out when trimming removed all decimals, so 2 with "0.##" gives
                // "2".
                if (!f_.fraction.empty())
                    out_ += fs_.decimalSeparator;
                break;
            case Token::DecDigit:
                if (decIndex_ < f_.fraction.size())
                    out_ += f_.fraction[decIndex_];
                ++decIndex_;
                break;
            case Token::Exponent:
                exponent(t);
                break;
            }
        }
        return std::move(out_);
    }

private:
    // Integer placeholders are aligned on the right; digits beyond them
    // print at the first one.
    void intDigit()
    {
        const auto n = static_cast<std::ptrdiff_t>(f_.integer.size());
        // For 12345 and "0-00" the offset is 3 - 5 = -2, so the first placeholder prints "12" and
        // then its own "3", giving "123-45". For 5 and "###" it is 2, and the first two
        // placeholders print nothing.
        const std::ptrdiff_t offset = sec_.intDigits - n;  // placeholders with no digit
        if (intIndex_ == 0 && offset < 0)
            integerDigits(0, static_cast<std::size_t>(-offset));
        const std::ptrdiff_t j = intIndex_ - offset;
        if (j >= 0)
            integerDigits(static_cast<std::size_t>(j), static_cast<std::size_t>(j) + 1);
        ++intIndex_;
    }

    void integerDigits(std::size_t from, std::size_t to)
    {
        const std::size_t n = f_.integer.size();
        for (std::size_t j = from; j < to; ++j) {
            out_ += f_.integer[j];
            // A separator follows a digit when the number of digits to its right is a nonzero
            // multiple of 3. Counting over the whole integer, not the range, groups alike whether
            // digits come singly or together.
            if (sec_.grouping && j + 1 < n && (n - 1 - j) % 3 == 0)
                out_ += fs_.thousandSeparator;
        }
    }

    void exponent(const Token& t)
    {
        out_ += t.letter;
        if (f_.exponentNegative)
            out_ += '-';
        else if (t.alwaysSign)
            out_ += '+';
        std::string digits = std::to_string(f_.exponent);
        // The mask's zeros are a minimum: exponent 3 with "E+00" prints "+03", and a longer
        // exponent prints in full.
        if (static_cast<int>(digits.size()) < t.exponentDigits)
            digits.insert(0, static_cast<std::size_t>(t.exponentDigits) - digits.size(), '0');
        out_ += digits;
    }

    const Section& sec_;
    const Figures& f_;
    const FormatSettings& fs_;
    std::string out_;
    std::ptrdiff_t intIndex_ = 0;
    std::size_t decIndex_ = 0;
};

Figures figuresFor(const Section& sec, const DecimalDigits& d)
{
    return sec.scientific ? scientificFigures(sec, d) : fixedFigures(sec, d);
}

}  // namespace

std::string FormatFloat(std::string_view mask, long double value)
{
    return FormatFloat(mask, value, CurrentFormatSettings());
}

std::string FormatFloat(std::string_view mask, long double value, const FormatSettings& fs)
{
    const auto sections = splitSections(mask);
    if (sections[0].empty() || DecimalDigits::IsSpecial(value))
        return FloatToStr(value, fs);

    DecimalDigits d = DecimalDigits::Of(value);
    const bool negative = d.IsNegative();
    const bool ownNegative = negative && !sections[1].empty();
    Section sec = parseSection(ownNegative ? sections[1] : sections[0]);
    // A scientific section skips this, because fixed rounding would wipe out small values: 0.00012
    // with "0.0E+0" would become zero.
    if (!sec.scientific)
        d.RoundToDecimals(sec.decDigits);

    // A negative value that rounds away prints without a minus: -0.001 with "0.00" gives "0,00".
    // The zero section, or else the first, replaces even a negative section picked above.
    if (d.IsZero()) {  // the section is chosen after rounding
        const Section zero = parseSection(sections[2].empty() ? sections[0] : sections[2]);
        return SectionWriter(zero, figuresFor(zero, DecimalDigits()), fs).Write(false);
    }
    // A negative section prints its own signs; the first one gets a minus.
    return SectionWriter(sec, figuresFor(sec, d), fs).Write(negative && !ownNegative);
}

}  // namespace plat
