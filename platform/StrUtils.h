#pragma once
// Text helpers. Strings are UTF-8; lengths and positions given in
// characters say so, all others are bytes.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Remove leading/trailing characters <= ' ' (control characters and blanks).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// As Trim, a view into s: for texts too large to copy.
std::string_view TrimView(std::string_view s);

// ASCII letters only; other bytes untouched.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// All letters (Latin-1 supplement, Latin Extended-A, Greek, Cyrillic ...).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

bool SameText(std::string_view a, std::string_view b);       // ignoring ASCII case
bool AnsiSameText(std::string_view a, std::string_view b);   // ignoring all letter case
int CompareText(std::string_view a, std::string_view b);      // <0, 0, >0 ignoring ASCII case

// 1-based character position of sub in s, 0 when absent.
int Pos(std::string_view sub, std::string_view s);
// As Pos, ignoring the case of all letters.
int PosIgnoreCase(std::string_view sub, std::string_view s);

// Character-based helpers for UTF-8 text.
std::size_t Utf8Length(std::string_view s);
// First `count` characters (whole code points).
std::string Utf8Left(std::string_view s, std::size_t count);
// `count` characters from 1-based character `start` (Copy of the platform).
std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count);
// Last `count` characters.
std::string Utf8Right(std::string_view s, std::size_t count);

// UTF-16 at the module's exports only.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> SplitString(std::string_view s, char separator);
std::string QuotedStr(std::string_view s, char quote = '\'');  // doubles inner quotes

}  // namespace plat
