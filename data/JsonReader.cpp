#include "data/JsonReader.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cmath>
#include <cstring>

namespace data {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char h)
{
    if (isDigit(h))
        return h - '0';
    if (h >= 'a' && h <= 'f')
        return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
        return h - 'A' + 10;
    return -1;
}

bool isSpecial(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

#if defined(__SSE2__)
// Bit i set when p[i] is special (see nextSpecial), for the sixteen bytes
// at p. As signed bytes those from 0x80 up are negative: one comparison
// finds them with the control characters.
unsigned specialBits16(const char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i marks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                     _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

void copy16(char* w, const char* p)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#endif

// Position of the first byte at or after `from` that is a quote, a
// backslash, a control character or part of a multi-byte character
// (text.size() when there is none): the bytes before it are plain.
std::size_t nextSpecial(std::string_view text, std::size_t from)
{
#if defined(__SSE2__)
    for (; from + 16 <= text.size(); from += 16)
        if (const unsigned bits = specialBits16(text.data() + from); bits != 0)
            return from + static_cast<std::size_t>(__builtin_ctz(bits));
#endif
    while (from < text.size() && !isSpecial(static_cast<unsigned char>(text[from])))
        ++from;
    return from;
}

}  // namespace

void JsonReader::Fail() const
{
    throw plat::EConvertError("Texto JSON inválido cerca de la posición " + std::to_string(pos_));
}

void JsonReader::skipSpace()
{
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
        ++pos_;
}

char JsonReader::Peek()
{
    skipSpace();
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

void JsonReader::Expect(char c)
{
    if (!Consume(c))
        Fail();
}

bool JsonReader::Consume(char c)
{
    if (Peek() != c || c == '\0')
        return false;
    ++pos_;
    return true;
}

const char* JsonReader::NextKind()
{
    switch (Peek()) {
    case '"': return "texto";
    case '{': return "objeto";
    case '[': return "matriz";
    case 't':
    case 'f': return "booleano";
    case 'n': return "null";
    case '-': return "número";
    default:
        if (!isDigit(Peek()))
            Fail();
        return "número";
    }
}

// A string without escapes is copied from the text at once; one with
// escapes is unescaped into the scratch text first, which an escape never
// outgrows (it writes fewer bytes than it reads). Runs between special
// bytes are copied sixteen bytes at a time where the processor allows.
std::string JsonReader::ReadString()
{
    Expect('"');
    const std::size_t begin = pos_;
    while (true) {
        pos_ = nextSpecial(text_, pos_);
        if (pos_ >= text_.size())
            Fail();
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return std::string(text_.substr(begin, pos_ - 1 - begin));
        }
        if (c == '\\')
            break;
        checkSpecial();
    }

    if (scratch_->size() < text_.size() - begin + 16)
        scratch_->resize(text_.size() - begin + 16);
    char* const start = scratch_->data();
    std::memcpy(start, text_.data() + begin, pos_ - begin);
    char* w = start + (pos_ - begin);
    while (true) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return std::string(start, static_cast<std::size_t>(w - start));
        }
        if (c == '\\') {
            w = unescape(w);
        } else {
            const std::size_t from = pos_;
            checkSpecial();
            std::memcpy(w, text_.data() + from, pos_ - from);
            w += pos_ - from;
        }
        w = copyRun(w);
    }
}

// Past the special byte at pos_ that is neither a quote nor a backslash:
// a control character fails, a multi-byte character must be well formed.
void JsonReader::checkSpecial()
{
    if (static_cast<unsigned char>(text_[pos_]) < 0x20)
        Fail();
    std::size_t next = pos_;
    if (plat::utf8::Decode(text_, next) == plat::utf8::kInvalid)
        Fail();
    pos_ = next;
}

// Copies the bytes up to the next special one to w; fails at the end of the text.
char* JsonReader::copyRun(char* w)
{
#if defined(__SSE2__)
    for (; pos_ + 16 <= text_.size(); pos_ += 16, w += 16) {
        copy16(w, text_.data() + pos_);
        if (const unsigned bits = specialBits16(text_.data() + pos_); bits != 0) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
            pos_ += k;
            return w + k;
        }
    }
#endif
    const std::size_t next = nextSpecial(text_, pos_);
    if (next >= text_.size())
        Fail();
    std::memcpy(w, text_.data() + pos_, next - pos_);
    w += next - pos_;
    pos_ = next;
    return w;
}

// The escape at pos_ (a backslash), written at w.
char* JsonReader::unescape(char* w)
{
    if (++pos_ >= text_.size())
        Fail();
    switch (text_[pos_++]) {
    case '"': *w++ = '"'; break;
    case '\\': *w++ = '\\'; break;
    case '/': *w++ = '/'; break;
    case 'b': *w++ = '\b'; break;
    case 'f': *w++ = '\f'; break;
    case 'n': *w++ = '\n'; break;
    case 'r': *w++ = '\r'; break;
    case 't': *w++ = '\t'; break;
    case 'u': w = writeUnicodeEscape(w, text_.size()); break;
    default: --pos_; Fail();
    }
    return w;
}

uint32_t JsonReader::hex4(std::size_t end)
{
    if (pos_ + 4 > end)
        Fail();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(text_[pos_]);
        if (d < 0)
            Fail();
        ++pos_;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// \uXXXX, with a surrogate pair for characters beyond the first plane.
char* JsonReader::writeUnicodeEscape(char* w, std::size_t end)
{
    uint32_t cp = hex4(end);
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        Fail();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (pos_ + 2 > end || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
            Fail();
        pos_ += 2;
        const uint32_t low = hex4(end);
        if (low < 0xDC00 || low > 0xDFFF)
            Fail();
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    std::string bytes;
    plat::utf8::Append(bytes, cp);
    std::memcpy(w, bytes.data(), bytes.size());
    return w + bytes.size();
}

JsonReader::Number JsonReader::ReadNumber()
{
    skipSpace();
    Number n;
    const std::size_t start = pos_;
    const auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') {
        n.negative = true;
        ++pos_;
    }
    const std::size_t intStart = pos_;
    const std::size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && text_[intStart] == '0'))
        Fail();
    n.integer = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        n.integer = false;
        if (digits() == 0)
            Fail();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        n.integer = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (digits() == 0)
            Fail();
    }
    n.text = text_.substr(start, pos_ - start);
    if (n.integer) {
        const auto r = std::from_chars(text_.data() + intStart, text_.data() + intStart + intDigits, n.magnitude);
        n.fitsUnsigned = r.ec == std::errc();
    }
    const auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), n.value);
    n.finite = r.ec == std::errc() && std::isfinite(n.value);
    return n;
}

bool JsonReader::ReadBoolean()
{
    skipSpace();
    if (text_.substr(pos_, 4) == "true") {
        pos_ += 4;
        return true;
    }
    if (text_.substr(pos_, 5) == "false") {
        pos_ += 5;
        return false;
    }
    Fail();
}

void JsonReader::ReadNull()
{
    skipSpace();
    if (text_.substr(pos_, 4) != "null")
        Fail();
    pos_ += 4;
}

void JsonReader::SkipValue(int maxDepth)
{
    const char c = Peek();
    if (c == '{' || c == '[') {
        if (maxDepth <= 0)
            throw plat::EConvertError("Texto JSON anidado en demasiados niveles");
        ++pos_;
        const char close = c == '{' ? '}' : ']';
        if (Consume(close))
            return;
        do {
            if (c == '{') {
                ReadString();
                Expect(':');
            }
            SkipValue(maxDepth - 1);
        } while (Consume(','));
        Expect(close);
    } else if (c == '"') {
        ReadString();
    } else if (c == 't' || c == 'f') {
        ReadBoolean();
    } else if (c == 'n') {
        ReadNull();
    } else {
        ReadNumber();
    }
}

}  // namespace data
