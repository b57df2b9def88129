/*
 * Decodes and encodes UTF-8 and maps letter case through one table of ranges. Decode is the strict
 * reader, and FirstInvalid finds errors by running it until it gives kInvalid; Next is lenient and
 * goes by byte pattern alone. ToUpper and ToLower search the same rows, so a row added to kCases
 * serves both directions unless it is marked oneWay. No state is kept between calls: the position
 * lives in the caller's index.
 */
#include "platform/Utf8.h"

namespace plat::utf8 {

namespace {

// How a row leads to the other case. Offset rows list the lower-case letters and reach the
// upper-case ones through delta; the pair rules hold both cases in one range and ignore delta.
enum class Rule : unsigned char {
    Offset,    // upper = lower + delta over the whole range
    EvenUpper, // pairs: the even code point is upper case, the next one lower
    OddUpper,  // pairs: the odd code point is upper case
};

// Ranges of lower-case code points. `oneWay` entries map to upper case only
// (ı → I must not make I → ı).
struct CaseRange {
    char32_t first, last;
    Rule rule;
    int delta;
    bool oneWay;
};

// Rows must not overlap, because the first match wins. A pair range has to start on an upper-case
// letter and end on a lower-case one, or the step of one would leave it: 0x0139 to 0x0148 starts
// odd and ends even, as OddUpper needs.
constexpr CaseRange kCases[] = {
    {0x0061, 0x007A, Rule::Offset, -32, false},
    {0x00B5, 0x00B5, Rule::Offset, 0x039C - 0x00B5, true},  // micro sign → Μ
    {0x00E0, 0x00F6, Rule::Offset, -32, false},
    {0x00F8, 0x00FE, Rule::Offset, -32, false},
    {0x00FF, 0x00FF, Rule::Offset, 0x0178 - 0x00FF, false},  // ÿ Ÿ
    {0x0100, 0x012F, Rule::EvenUpper, 0, false},
    {0x0131, 0x0131, Rule::Offset, 0x0049 - 0x0131, true},  // dotless ı → I
    {0x0132, 0x0137, Rule::EvenUpper, 0, false},
    {0x0139, 0x0148, Rule::OddUpper, 0, false},
    {0x014A, 0x0177, Rule::EvenUpper, 0, false},
    {0x0179, 0x017E, Rule::OddUpper, 0, false},
    {0x017F, 0x017F, Rule::Offset, 0x0053 - 0x017F, true},  // long s → S
    {0x03AC, 0x03AC, Rule::Offset, 0x0386 - 0x03AC, false},
    {0x03AD, 0x03AF, Rule::Offset, 0x0388 - 0x03AD, false},
    {0x03B1, 0x03C1, Rule::Offset, -32, false},
    {0x03C2, 0x03C2, Rule::Offset, 0x03A3 - 0x03C2, true},  // final sigma → Σ
    {0x03C3, 0x03CB, Rule::Offset, -32, false},
    {0x03CC, 0x03CC, Rule::Offset, 0x038C - 0x03CC, false},
    {0x03CD, 0x03CE, Rule::Offset, 0x038E - 0x03CD, false},
    {0x0430, 0x044F, Rule::Offset, -32, false},
    {0x0450, 0x045F, Rule::Offset, -80, false},
    {0x0460, 0x0481, Rule::EvenUpper, 0, false},
    {0x048A, 0x04BF, Rule::EvenUpper, 0, false},
    {0x04C1, 0x04CE, Rule::OddUpper, 0, false},
    {0x04CF, 0x04CF, Rule::Offset, 0x04C0 - 0x04CF, false},
    {0x04D0, 0x052F, Rule::EvenUpper, 0, false},
    {0x1E00, 0x1E95, Rule::EvenUpper, 0, false},
    {0x1EA0, 0x1EFF, Rule::EvenUpper, 0, false},
};

bool isEven(char32_t cp)
{
    return cp % 2 == 0;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

// Needs i < s.size(), since the lead byte is read unchecked. That byte fixes the length and also
// minimum, the smallest code point that needs so many bytes.
char32_t Decode(std::string_view s, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if (!isContinuation(c)) {
            // Skipping just the lead lets the byte that broke the sequence be read again as a
            // start: C3 41 gives kInvalid, then "A".
            ++i;
            return kInvalid;
        }
        // Each continuation byte adds six bits: for C3 B1, cp starts at 3 and becomes (3 << 6) |
        // 0x31 = 0xF1, "ñ".
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms are caught by value: C0 80 decodes to 0, below the minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

void Next(std::string_view s, std::size_t& i)
{
    // The first byte is passed whatever it is, so a stray continuation byte still moves i forward
    // and loops over malformed text end.
    ++i;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
        ++i;
}

// The size of cp picks the form: 0x20AC takes three bytes, E2 82 AC. Surrogates and values beyond
// U+10FFFF are not filtered, so the caller must replace kInvalid first.
void Append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t FirstInvalid(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        // Decode moves i even when it fails, so the start has to be saved beforehand.
        const std::size_t start = i;
        if (Decode(s, i) == kInvalid)
            return start;
    }
    return std::string_view::npos;
}

char32_t ToUpper(char32_t cp)
{
    for (const CaseRange& r : kCases) {
        if (cp < r.first || cp > r.last)
            continue;
        switch (r.rule) {
        case Rule::Offset:
            return static_cast<char32_t>(static_cast<int>(cp) + r.delta);
        case Rule::EvenUpper:
            return isEven(cp) ? cp : cp - 1;
        case Rule::OddUpper:
            return isEven(cp) ? cp - 1 : cp;
        }
    }
    return cp;
}

char32_t ToLower(char32_t cp)
{
    for (const CaseRange& r : kCases) {
        if (r.oneWay)
            continue;
        switch (r.rule) {
        case Rule::Offset: {
            // Shifts the row to its upper-case side: 0x61 to 0x7A with delta -32 becomes 0x41 to
            // 0x5A, and subtracting delta turns 0x41 into 0x61.
            const auto first = static_cast<char32_t>(static_cast<int>(r.first) + r.delta);
            const auto last = static_cast<char32_t>(static_cast<int>(r.last) + r.delta);
            if (cp >= first && cp <= last)
                return static_cast<char32_t>(static_cast<int>(cp) - r.delta);
            break;
        }
        case Rule::EvenUpper:
            if (cp >= r.first && cp <= r.last)
                return isEven(cp) ? cp + 1 : cp;
            break;
        case Rule::OddUpper:
            if (cp >= r.first && cp <= r.last)
                return isEven(cp) ? cp : cp + 1;
            break;
        }
    }
    return cp;
}

}  // namespace plat::utf8
