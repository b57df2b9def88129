#include "data/JsonWriter.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>

namespace data {

namespace {

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

char* writeEscaped(char* w, unsigned char c)
{
    static const char kHex[] = "0123456789abcdef";
    *w++ = '\\';
    switch (c) {
    case '"': *w++ = '"'; break;
    case '\\': *w++ = '\\'; break;
    case '\n': *w++ = 'n'; break;
    case '\r': *w++ = 'r'; break;
    case '\t': *w++ = 't'; break;
    case '\b': *w++ = 'b'; break;
    case '\f': *w++ = 'f'; break;
    default:
        *w++ = 'u';
        *w++ = '0';
        *w++ = '0';
        *w++ = kHex[c >> 4];
        *w++ = kHex[c & 0xF];
    }
    return w;
}

// Index past the UTF-8 sequence at text[i]; raises when it is malformed.
std::size_t skipUtf8(std::string_view text, std::size_t i)
{
    if (plat::utf8::Decode(text, i) == plat::utf8::kInvalid)
        throw plat::EConvertError("No se puede enviar al servidor un texto que no es UTF-8 válido");
    return i;
}

#if defined(__SSE2__)
__m128i load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__m128i controlBytes(__m128i v)
{
    return _mm_and_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)));
}

__m128i quoteOrBackslash(__m128i v)
{
    return _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
}

// Bit i set when p[i] needs an escape, for the sixteen bytes at p.
unsigned escapeBits16(const char* p)
{
    const __m128i v = load16(p);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quoteOrBackslash(v), controlBytes(v))));
}

// Without the processor's own instruction, which the build does not assume.
unsigned bitCount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}
#endif

// The bytes the escapes of `text` add: one for a quote or a backslash,
// at most five for a control character.
std::size_t escapeRoom(std::string_view text)
{
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = load16(text.data() + i);
        count += bitCount16(static_cast<unsigned>(_mm_movemask_epi8(quoteOrBackslash(v)))) +
                 5 * bitCount16(static_cast<unsigned>(_mm_movemask_epi8(controlBytes(v))));
    }
#endif
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        count += c < 0x20 ? 5 : c == '"' || c == '\\' ? 1 : 0;
    }
    return count;
}

}  // namespace

// Sized once for the worst case of its escapes, then written in runs;
// growing the text escape by escape would cost more than the copy itself.
// Runs are copied sixteen bytes at a time where the processor allows
// (hence 16 bytes of slack).
void JsonWriter::AppendString(std::string& out, std::string_view text)
{
    CheckUtf8(text);
    const std::size_t start = out.size();
    out.resize(start + text.size() + escapeRoom(text) + 2 + 16);
    char* w = out.data() + start;
    *w++ = '"';
    std::size_t i = 0;
    while (true) {
#if defined(__SSE2__)
        for (; i + 16 <= text.size(); i += 16, w += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), load16(text.data() + i));
            if (const unsigned bits = escapeBits16(text.data() + i); bits != 0) {
                const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
                i += k;
                w += k;
                break;
            }
        }
#endif
        while (i < text.size() && !needsEscape(static_cast<unsigned char>(text[i])))
            *w++ = text[i++];
        if (i == text.size())
            break;
        w = writeEscaped(w, static_cast<unsigned char>(text[i++]));
    }
    *w++ = '"';
    out.resize(static_cast<std::size_t>(w - out.data()));
}

// Skips ASCII sixteen bytes at a time: a text may be megabytes.
void JsonWriter::CheckUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
#if defined(__SSE2__)
        for (; i + 16 <= text.size(); i += 16)
            if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(load16(text.data() + i))); high != 0) {
                i += static_cast<std::size_t>(__builtin_ctz(high));
                break;
            }
#endif
        while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        if (i < text.size())
            i = skipUtf8(text, i);
    }
}

}  // namespace data
