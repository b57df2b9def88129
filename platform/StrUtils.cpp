/*
 * Handles UTF-8 text as plain bytes: trimming, case folding, comparing, searching, cutting,
 * converting and splitting. Case folding has two routes, a bytewise one for ASCII letters and
 * mapCodePoints, which decodes and re-encodes each character. The functions that take or return
 * character positions translate them to and from byte offsets with offsetOfChar and Utf8Length,
 * then cut by bytes. No state is kept between calls; TrimView alone returns a view, so the
 * caller's text must outlive its result.
 */
#include "platform/StrUtils.h"

#include "platform/Utf8.h"

#include <algorithm>

namespace plat {

namespace {

bool isTrimmed(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass as blanks without the
    // cast, cutting into characters such as "é".
    return static_cast<unsigned char>(c) <= ' ';
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Maps every code point of s through `map`; bytes that are not valid UTF-8
// are kept as they are.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {  // the common case stays cheap
            out += static_cast<char>(map(c));
            ++i;
            continue;
        }
        const std::size_t start = i;
        // Decode moves i past the bytes it read, so start..i is exactly the stretch to copy when
        // they are invalid.
        const char32_t cp = utf8::Decode(s, i);
        if (cp == utf8::kInvalid)
            out.append(s.substr(start, i - start));
        else
            utf8::Append(out, map(cp));
    }
    return out;
}

// Byte offset of the 1-based character `start` (clamped to the text).
std::size_t offsetOfChar(std::string_view s, std::size_t start)
{
    std::size_t i = 0;
    // Counting starts at 1, so start 0 and 1 both give offset 0. In "año", start 3 steps over one
    // byte and then two, giving byte 3.
    for (std::size_t n = 1; n < start && i < s.size(); ++n)
        utf8::Next(s, i);
    return i;
}

}  // namespace

std::string Trim(std::string_view s)
{
    return std::string(TrimView(s));
}

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && isTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string TrimLeft(std::string_view s)
{
    // A text of blanks only finds no such character, and the result is empty.
    const auto it = std::find_if_not(s.begin(), s.end(), isTrimmed);
    return std::string(it, s.end());
}

std::string TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    // Bytes of multi-byte characters lie outside 'a'..'z', so they pass through unchanged.
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

std::string AnsiUpperCase(std::string_view s)
{
    return mapCodePoints(s, utf8::ToUpper);
}

std::string AnsiLowerCase(std::string_view s)
{
    return mapCodePoints(s, utf8::ToLower);
}

bool SameText(std::string_view a, std::string_view b)
{
    return CompareText(a, b) == 0;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // Field and parameter lookups call this in loops: stay allocation-free
    // while both texts are ASCII.
    bool ascii = true;
    for (std::size_t i = 0; i < a.size() && ascii; ++i)
        ascii = static_cast<unsigned char>(a[i]) < 0x80;
    for (std::size_t i = 0; i < b.size() && ascii; ++i)
        ascii = static_cast<unsigned char>(b[i]) < 0x80;
    // ASCII folding keeps the length, so texts of different sizes are told apart without comparing
    // letters.
    if (ascii)
        return a.size() == b.size() && SameText(a, b);
    // Sizes are no shortcut here: a letter and its capital may take different numbers of bytes.
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Comparing as unsigned puts non-ASCII bytes after ASCII ones, whatever the sign of char.
        // "abc" against "ABD" is decided at C < D and gives -1.
        const auto x = static_cast<unsigned char>(asciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(asciiUpper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Pos(std::string_view sub, std::string_view s)
{
    // find would report an empty text at offset 0, which would read as position 1; it counts as
    // absent instead.
    if (sub.empty())
        return 0;
    const std::size_t at = s.find(sub);
    if (at == std::string_view::npos)
        return 0;
    // The characters before the match are counted, not its bytes: "o" in "año" is at byte 3, after
    // two characters, so the result is 3.
    return static_cast<int>(Utf8Length(s.substr(0, at))) + 1;
}

int PosIgnoreCase(std::string_view sub, std::string_view s)
{
    // Case mapping keeps one code point per code point, so character
    // positions in the folded text are those of the original.
    return Pos(AnsiUpperCase(sub), AnsiUpperCase(s));
}

std::size_t Utf8Length(std::string_view s)
{
    // Counts the bytes that are not continuation bytes (10xxxxxx), so "ñ", stored as C3 B1, counts
    // once. The text is not validated.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Utf8Left(std::string_view s, std::size_t count)
{
    // The cut falls where character count + 1 begins, which keeps multi-byte characters whole.
    return std::string(s.substr(0, offsetOfChar(s, count + 1)));
}

std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count)
{
    // A start of 0 is taken as 1. A start past the end gives s.size(), which substr accepts and
    // turns into an empty text.
    const std::size_t from = offsetOfChar(s, std::max<std::size_t>(start, 1));
    return Utf8Left(s.substr(from), count);
}

std::string Utf8Right(std::string_view s, std::size_t count)
{
    const std::size_t length = Utf8Length(s);
    // The first test also keeps the subtraction from wrapping below zero. For "año" and count 2,
    // character 3 - 2 + 1 = 2 begins the result "ño".
    return count >= length ? std::string(s) : std::string(s.substr(offsetOfChar(s, length - count + 1)));
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = utf8::Decode(s, i);
        if (cp == utf8::kInvalid)
            cp = utf8::kReplacement;
        if (cp >= 0x10000) {
            // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600,
            // whose upper bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate counts only with a low one right after it; the bounds test comes first
        // because it may be the last unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // ++i then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = utf8::kReplacement;  // a lone surrogate
        }
        utf8::Append(out, cp);
    }
    return out;
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    // An empty search text matches everywhere without moving i forward, so the loop below would
    // not end.
    if (from.empty())
        return std::string(s);
    std::string out;
    std::size_t i = 0;
    for (std::size_t at = s.find(from); at != std::string_view::npos; at = s.find(from, i)) {
        // The search goes on in s behind the match, so inserted text is not searched again and
        // replacing "a" by "aa" ends.
        out.append(s.substr(i, at - i)).append(to);
        i = at + from.size();
    }
    out.append(s.substr(i));
    return out;
}

std::vector<std::string> SplitString(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (std::size_t at = s.find(separator); at != std::string_view::npos; at = s.find(separator, i)) {
        parts.emplace_back(s.substr(i, at - i));
        i = at + 1;
    }
    // The rest is added even when empty: "a;" split at ';' gives "a" and "", and an empty text
    // gives one empty part.
    parts.emplace_back(s.substr(i));
    return parts;
}

std::string QuotedStr(std::string_view s, char quote)
{
    // Opens the quoted text; O'Brien becomes 'O''Brien' with the default quote.
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

}  // namespace plat
