#pragma once
// UTF-8 decoding and the letter case table behind AnsiUpperCase and
// friends. Our own small table (no locale, no ICU), covering Latin-1
// supplement, Latin Extended-A, Latin Extended Additional, Greek and
// Cyrillic; other code points have no case here.

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::utf8 {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

// The code point at s[i], advancing i past it. A malformed sequence
// (overlong, surrogate, truncated, beyond U+10FFFF) gives kInvalid and
// advances one byte.
char32_t Decode(std::string_view s, std::size_t& i);

// Advances i past one character: a lead byte and its continuation bytes,
// the way Utf8Length counts characters.
void Next(std::string_view s, std::size_t& i);

void Append(std::string& out, char32_t cp);

// Where the first malformed sequence of s starts; npos when s is UTF-8.
std::size_t FirstInvalid(std::string_view s);

// Simple one-to-one case mapping; code points without a case come back.
char32_t ToUpper(char32_t cp);
char32_t ToLower(char32_t cp);

}  // namespace plat::utf8
