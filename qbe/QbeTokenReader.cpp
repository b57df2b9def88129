/*
 * Walks one position over the token list: the accepting calls compare the current token and step
 * past it only when it matches, and expect, expectKind and expectEnd hand a mismatch to
 * unexpected, which throws. The list must end with an End token, because actual() reads without a
 * bounds check.
 */
#include "qbe/QbeTokenReader.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace qbe {

QbeTokenReader::QbeTokenReader(std::vector<Token> tokens, std::string_view nesting, std::string_view commaAfterNumber)
    : tokens_(std::move(tokens)), nesting_(nesting), commaAfterNumber_(commaAfterNumber)
{
}

QbeTokenReader::Level::Level(QbeTokenReader& reader) : reader_(reader)
{
    // Checked before counting: a constructor that throws runs no destructor, so a raised depth
    // would never come down. The 200th level passes, the 201st is refused.
    if (reader_.depth_ >= kMaxDepth)
        throw plat::EConvertError("la expresión anida más de " + std::to_string(kMaxDepth) + " " +
                                  std::string(reader_.nesting_));
    ++reader_.depth_;
}

bool QbeTokenReader::isWord(std::string_view word) const
{
    // The kind test keeps a quoted 'AND' from passing as the word AND.
    return actual().kind == Tok::Name && plat::SameText(actual().text, word);
}

bool QbeTokenReader::accept(std::string_view word)
{
    if (!isWord(word))
        return false;
    ++pos_;
    return true;
}

void QbeTokenReader::expect(std::string_view word)
{
    if (!accept(word))
        unexpected("se esperaba " + std::string(word));
}

void QbeTokenReader::expectKind(Tok kind, std::string_view what)
{
    if (actual().kind != kind)
        unexpected("se esperaba " + std::string(what));
    ++pos_;
}

void QbeTokenReader::expectEnd() const
{
    if (actual().kind != Tok::End)
        unexpected("se esperaba el final de la expresión, AND u OR");
}

void QbeTokenReader::unexpected(const std::string& expected) const
{
    if (actual().kind == Tok::End)
        throw plat::EConvertError("la expresión está incompleta: " + expected);
    std::string why = InGuillemets(actual().text) + " no se esperaba aquí: " + expected;
    // For "1,5" the hint follows.
    if (actual().kind == Tok::Comma && pos_ > 0 && tokens_[pos_ - 1].kind == Tok::Number)
        why += commaAfterNumber_;
    throw plat::EConvertError(why);
}

}  // namespace qbe
