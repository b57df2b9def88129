/*
 * Walks a packet's text with one forward cursor, pos_, and hands out tags one at a time. Next
 * passes over blanks, comments and instructions, notes where the tag begins in tagStart_, then
 * lets name and attributes move the cursor past the closing '>'. Attribute values are only marked
 * as plain or not during the scan; Value decodes them later, when a caller asks. Nesting is not
 * tracked, so matching end tags to start tags is left to the caller. Errors end in failAt, which
 * works out line and column only then.
 */
#include "platform/DataPacketScanner.h"

#include "platform/DataPacketCodec.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>

namespace plat {

namespace {

// XML's four white-space characters; std::isspace would also accept vertical tab and form feed,
// and depends on the locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// How a byte inside an attribute value is treated.
enum ValueByte : uint8_t { Ordinary, DoubleQuote, SingleQuote, NeedsDecoding, Forbidden };

// Bytes not set here stay 0, which is Ordinary, so Ordinary must remain the first enumerator. Tabs
// and line ends need decoding because XML normalizes them inside attribute values.
constexpr std::array<uint8_t, 256> kValueBytes = [] {
    std::array<uint8_t, 256> t{};
    t['"'] = DoubleQuote;
    t['\''] = SingleQuote;
    t['&'] = t['\t'] = t['\r'] = t['\n'] = NeedsDecoding;
    t['<'] = Forbidden;
    return t;
}();

constexpr std::array<bool, 256> kNameEnds = [] {
    std::array<bool, 256> t{};
    for (char c : {' ', '\t', '\r', '\n', '=', '/', '>', '<', '"', '\''})
        t[static_cast<uint8_t>(c)] = true;
    return t;
}();

}  // namespace

DataPacketScanner::DataPacketScanner(std::string_view text) : text_(text) {}

// Steps over the byte-order mark only; Next skips the declaration and comments. Call it before the
// first Next, because it sets pos_ from the start of the text and Next would refuse the mark as
// stray text.
void DataPacketScanner::SkipProlog()
{
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text_.substr(0, kBom.size()) == kBom)
        pos_ = kBom.size();
}

bool DataPacketScanner::Next(XmlTag& tag)
{
    for (;;) {
        skipBlanks();
        if (pos_ >= text_.size())
            return false;
        if (text_[pos_] != '<')
            failAt(pos_, "texto inesperado fuera de las etiquetas");
        if (!skipCommentOrInstruction())
            break;
    }
    tagStart_ = pos_++;
    // clear keeps the vector's capacity, so a tag reused across calls stops allocating once it has
    // held the widest row.
    tag.attributes.clear();
    if (pos_ < text_.size() && text_[pos_] == '/') {
        // The name must follow "</" directly, since name() does not skip blanks; blanks are
        // accepted only before the '>'.
        ++pos_;
        tag.kind = TagKind::End;
        tag.name = name();
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '>')
            failAt(pos_, "se esperaba '>' al cerrar '" + std::string(tag.name) + "'");
        ++pos_;
        return true;
    }
    tag.name = name();
    attributes(tag);
    return true;
}

void DataPacketScanner::Expect(XmlTag& tag)
{
    if (!Next(tag))
        failAt(text_.size(), "el paquete termina antes de tiempo");
}

// The result points into the scanned text for a plain value and into `buffer` otherwise, so in the
// second case it lasts only until the buffer is changed or reused.
std::string_view DataPacketScanner::Value(const XmlAttribute& attribute, std::string& buffer,
                                          std::string_view field) const
{
    if (attribute.plain)
        return attribute.raw;
    if (!packet::Unescape(attribute.raw, buffer))
        packet::ThrowBadValue(attribute.raw, field, "texto");
    return buffer;
}

void DataPacketScanner::Fail(std::string_view what) const
{
    failAt(tagStart_, what);
}

void DataPacketScanner::failAt(std::size_t pos, std::string_view what) const
{
    pos = std::min(pos, text_.size());
    const std::string_view before = text_.substr(0, pos);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? pos + 1 : pos - lineStart;
    throw EDatabaseError("Paquete de datos no válido (línea " + std::to_string(line) + ", columna " +
                         std::to_string(column) + "): " + std::string(what));
}

void DataPacketScanner::skipBlanks()
{
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
}

// At a '<': skips a comment or a processing instruction (the XML
// declaration among them) and says whether it did.
bool DataPacketScanner::skipCommentOrInstruction()
{
    const std::string_view rest = text_.substr(pos_);
    std::string_view close;
    if (rest.starts_with("<!--"))
        close = "-->";
    else if (rest.starts_with("<?"))
        close = "?>";
    else if (rest.starts_with("<!"))
        failAt(pos_, "declaraciones DOCTYPE y secciones CDATA no admitidas");
    else
        return false;
    // Searching from pos_ + 2 keeps the '?' of "<?" from also serving as the start of "?>".
    const std::size_t end = text_.find(close, pos_ + 2);
    if (end == std::string_view::npos)
        failAt(pos_, close == "-->" ? "comentario sin cerrar" : "instrucción de proceso sin cerrar");
    pos_ = end + close.size();
    return true;
}

std::string_view DataPacketScanner::name()
{
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !kNameEnds[static_cast<uint8_t>(text_[pos_])])
        ++pos_;
    // An empty name means a delimiter or the end of the text stood where a name had to begin, as
    // in "< a" or "<>".
    if (pos_ == start)
        failAt(pos_, "se esperaba un nombre");
    return text_.substr(start, pos_ - start);
}

void DataPacketScanner::attributes(XmlTag& tag)
{
    for (;;) {
        const std::size_t before = pos_;
        skipBlanks();
        if (pos_ >= text_.size())
            failAt(pos_, "etiqueta '" + std::string(tag.name) + "' sin cerrar");
        const char c = text_[pos_];
        if (c == '>' || c == '/') {
            if (c == '/' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>'))
                failAt(pos_, "se esperaba '/>'");
            tag.kind = c == '>' ? TagKind::Start : TagKind::Empty;
            pos_ += c == '>' ? 1 : 2;
            return;
        }
        // Nothing was skipped since the previous value, as in a="1"b="2". The check comes after
        // the one for '>' and '/', which may follow a value or name directly.
        if (pos_ == before)
            failAt(pos_, "falta un blanco entre atributos");
        XmlAttribute& a = tag.attributes.emplace_back();
        a.name = name();
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '=')
            failAt(pos_, "se esperaba '=' tras el atributo '" + std::string(a.name) + "'");
        ++pos_;
        skipBlanks();
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
            failAt(pos_, "se esperaban comillas en el valor de '" + std::string(a.name) + "'");
        // The other quote character matches no branch of the loop and is passed over, so "it's" in
        // double quotes stays whole and plain.
        const uint8_t quote = text_[pos_] == '"' ? DoubleQuote : SingleQuote;
        const std::size_t start = ++pos_;
        a.plain = true;
        for (;; ++pos_) {
            // Reported at the opening quote, start - 1, because the end of the text would not show
            // which value was left open.
            if (pos_ >= text_.size())
                failAt(start - 1, "valor sin cerrar en el atributo '" + std::string(a.name) + "'");
            const uint8_t kind = kValueBytes[static_cast<uint8_t>(text_[pos_])];
            if (kind == Ordinary)
                continue;
            if (kind == quote)
                break;
            if (kind == NeedsDecoding)
                a.plain = false;
            else if (kind == Forbidden)
                failAt(pos_, "'<' dentro del valor de '" + std::string(a.name) + "'");
        }
        a.raw = text_.substr(start, pos_ - start);
        ++pos_;
    }
}

}  // namespace plat
