#pragma once
// The lexemes both criteria languages share, the query-by-example's and
// EXPR's: what a name, a quoted text and a number's digits are, and the
// token loop over them. Each reader starts at the lexeme's first character
// and leaves `i` just past it; what may follow a number, the operators and
// whether a minus may start a number stay with each language (Lexicon).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qbe {

bool IsDigit(char c);
bool IsNameStart(char c);
bool IsNamePart(char c);
bool IsBlank(char c);

// s[i] is the opening quote; the content with doubled quotes undone. An
// unclosed text or a null character raises EConvertError.
std::string ScanText(std::string_view s, std::size_t& i);

// Digits, then ".digits" when a digit follows the point.
void ScanDigits(std::string_view s, std::size_t& i);

// A name and its ".name" parts.
std::string ScanName(std::string_view s, std::size_t& i);

// True when the character at `i` would glue on to a number just read
// ("12A", "1.2.3", "5'x'").
bool RunsOnFromNumber(std::string_view s, std::size_t i);

// «s», as the messages quote what the user typed.
std::string InGuillemets(std::string_view s);

enum class Tok { Number, Text, Name, Symbol, Open, Close, Comma, End };

struct Token {
    Tok kind;
    std::string text;        // a Text token holds the literal's content, quotes undone
    std::size_t start = 0;   // where it stands in the typed text
    std::size_t end = 0;
};

// What one language adds to the shared lexemes.
struct Lexicon {
    std::span<const std::string_view> symbols;   // its operators, a longer one before its prefix
    std::span<const std::string_view> comments;  // refused as comments before the operators are tried
    bool signedNumbers;                          // "-1" is one number; otherwise a minus is an operator
    // Called with `i` just past a number's digits (from `start`, its sign
    // included): raises EConvertError for what may not follow it, or for the
    // number itself; may move `i` to quote more of the text.
    void (*checkNumber)(std::string_view s, std::size_t start, std::size_t& i);
};

// The typed text as tokens, blanks skipped, ending with one End token. A
// character that starts no lexeme raises EConvertError.
std::vector<Token> Tokenize(std::string_view s, const Lexicon& lexicon);

}  // namespace qbe
