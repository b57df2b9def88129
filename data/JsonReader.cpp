#include "data/JsonReader.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace data {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool JsonReader::PlainWord(const char* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const uint64_t below20 = (w - kOnes * 0x20) & ~w & kHigh;
    return ((w & kHigh) | below20 | hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '\\'))) == 0;
}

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
    case '\0': return "fin del texto";
    default: return "número";
    }
}

std::string JsonReader::ReadString()
{
    Expect('"');
    std::string out;
    std::size_t run = pos_;  // start of the bytes not yet copied
    while (true) {
        while (pos_ + 8 <= text_.size() && PlainWord(text_.data() + pos_))
            pos_ += 8;
        if (pos_ >= text_.size())
            Fail();
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\') {
            out.append(text_.data() + run, pos_ - run);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (++pos_ >= text_.size())
                Fail();
            const char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': appendUnicodeEscape(out); break;
            default: --pos_; Fail();
            }
            run = pos_;
        } else if (c < 0x20) {
            Fail();
        } else if (c >= 0x80) {
            std::size_t next = pos_;
            if (plat::utf8::Decode(text_, next) == plat::utf8::kInvalid)
                Fail();
            pos_ = next;
        } else {
            ++pos_;
        }
    }
}

uint32_t JsonReader::hex4()
{
    if (pos_ + 4 > text_.size())
        Fail();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char h = text_[pos_++];
        const int d = isDigit(h) ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
        if (d < 0)
            Fail();
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// \uXXXX, with a surrogate pair for characters beyond the first plane.
void JsonReader::appendUnicodeEscape(std::string& out)
{
    uint32_t cp = hex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        Fail();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
            Fail();
        pos_ += 2;
        const uint32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF)
            Fail();
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    plat::utf8::Append(out, cp);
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
