#pragma once
// A small strict XML scanner for data packets: tags and their attributes as
// views into the caller's text, nothing copied, nothing allocated once the
// caller's tag is warm. Blanks, comments and processing instructions
// between tags are skipped; other text, DOCTYPE and CDATA are refused.
// The text must outlive the scanner and every view it hands out.
//
// Every error raises EDatabaseError "Paquete de datos no válido (línea L,
// columna C): <qué>" and never reads past the end of the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct XmlAttribute {
    std::string_view name;
    std::string_view raw;  // between the quotes, escapes not yet decoded
    bool plain = true;     // no '&', tab or line end: raw is the value
};

enum class TagKind : uint8_t { Start, End, Empty };

struct XmlTag {
    TagKind kind = TagKind::Start;
    std::string_view name;
    std::vector<XmlAttribute> attributes;  // empty for an end tag
};

class DataPacketScanner {
public:
    explicit DataPacketScanner(std::string_view text);

    // A byte-order mark, the XML declaration, comments and blanks.
    void SkipProlog();
    // The next tag; false at the end of the text (only blanks and comments left).
    bool Next(XmlTag& tag);
    // The next tag, which must exist.
    void Expect(XmlTag& tag);
    // The attribute's value, decoded into `buffer` when it is not plain;
    // raises (as a bad value of `field`) on a malformed reference.
    std::string_view Value(const XmlAttribute& attribute, std::string& buffer, std::string_view field) const;

    // Raises at the start of the last tag read.
    [[noreturn]] void Fail(std::string_view what) const;

private:
    [[noreturn]] void failAt(std::size_t pos, std::string_view what) const;
    void skipBlanks();
    bool skipCommentOrInstruction();
    std::string_view name();
    void attributes(XmlTag& tag);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t tagStart_ = 0;
};

}  // namespace plat
