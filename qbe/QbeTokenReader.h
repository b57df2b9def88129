#pragma once
// The walk of both criteria parsers over their tokens: what stands at the
// current position, taking the words and kinds the grammar expects, and
// the Spanish message when something else stands there, and the limit on
// nesting. Every refusal is plat::EConvertError.

#include "qbe/QbeScan.h"

#include <string>
#include <string_view>
#include <vector>

namespace qbe {

class QbeTokenReader {
protected:
    // `nesting` names what nests in the language ("paréntesis o NOT");
    // `commaAfterNumber` is added to the message when the unexpected token
    // is a comma right after a number (a decimal comma, most likely).
    QbeTokenReader(std::vector<Token> tokens, std::string_view nesting, std::string_view commaAfterNumber = {});

    // One level deeper while it lives; each nests once more on the stack,
    // so past kMaxDepth the expression is refused.
    class Level {
    public:
        explicit Level(QbeTokenReader& reader);
        ~Level() { --reader_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        QbeTokenReader& reader_;
    };
    static constexpr int kMaxDepth = 200;  // as the dataset's filter texts

    const Token& actual() const { return tokens_[pos_]; }
    bool isWord(std::string_view word) const;
    bool accept(std::string_view word);
    void expect(std::string_view word);
    void expectKind(Tok kind, std::string_view what);
    void expectEnd() const;
    [[noreturn]] void unexpected(const std::string& expected) const;

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;

private:
    std::string_view nesting_;
    std::string_view commaAfterNumber_;
    int depth_ = 0;
};

}  // namespace qbe
