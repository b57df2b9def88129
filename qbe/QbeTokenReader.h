#pragma once
// The walk of both criteria parsers over their tokens: what stands at the
// current position, taking the words and kinds the grammar expects, and
// the Spanish message when something else stands there. Every refusal is
// plat::EConvertError.

#include "qbe/QbeScan.h"

#include <string>
#include <string_view>
#include <vector>

namespace qbe {

class QbeTokenReader {
protected:
    // `commaAfterNumber` is added to the message when the unexpected token
    // is a comma right after a number (a decimal comma, most likely).
    explicit QbeTokenReader(std::vector<Token> tokens, std::string_view commaAfterNumber = {});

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
    std::string_view commaAfterNumber_;
};

}  // namespace qbe
