#pragma once
// The lexemes both criteria languages share, the query-by-example's and
// EXPR's: what a name, a quoted text and a number's digits are. Each reader
// starts at the lexeme's first character and leaves `i` just past it; what
// may follow a lexeme, and the operators, stay with each language.

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace qbe
