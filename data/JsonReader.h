#pragma once
// A strict reader of JSON text, one token at a time, for the transport's
// messages. It exists for speed: a reply may hold a data packet of many
// megabytes in one string, which this reader scans in long runs and copies
// once; a general JSON library builds it character by character.
//
// Text must be valid JSON in UTF-8. Any syntax error raises
// plat::EConvertError "Texto JSON inválido cerca de la posición N" (N
// counting bytes from 0).

#include <cstdint>
#include <string>
#include <string_view>

namespace data {

class JsonReader {
public:
    struct Number {
        bool integer = false;       // no fraction and no exponent
        bool negative = false;
        bool fitsUnsigned = false;  // magnitude holds the integer's absolute value
        uint64_t magnitude = 0;
        bool finite = false;        // value holds it as a double (false beyond the double range)
        double value = 0;
        std::string_view text;
    };

    // `scratch` (optional, kept by the caller between texts) holds the
    // unescaped text of a string while it is read, so that a caller reading
    // many large texts does not allocate it afresh each time.
    explicit JsonReader(std::string_view text, std::string* scratch = nullptr)
        : text_(text), scratch_(scratch != nullptr ? scratch : &ownScratch_)
    {
    }
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // The next significant character, '\0' at the end of the text.
    char Peek();
    bool AtEnd() { return Peek() == '\0'; }
    void Expect(char c);
    bool Consume(char c);
    // The kind of the value that follows ("texto", "número", "objeto",
    // "matriz", "booleano", "null"); raises the syntax error when no value follows.
    const char* NextKind();

    std::string ReadString();
    Number ReadNumber();
    bool ReadBoolean();
    void ReadNull();
    // Any value, nesting no deeper than maxDepth.
    void SkipValue(int maxDepth);

    [[noreturn]] void Fail() const;

private:
    void skipSpace();
    char* unescape(char* w);
    void checkSpecial();
    char* copyRun(char* w);
    char* writeUnicodeEscape(char* w, std::size_t end);
    uint32_t hex4(std::size_t end);

    std::string_view text_;
    std::size_t pos_ = 0;
    // Sized for the rest of the input on the first escape: an escape never
    // writes more bytes than it reads.
    std::string* scratch_;
    std::string ownScratch_;
};

}  // namespace data
