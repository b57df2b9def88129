#pragma once
// A compiled PCRE2 pattern over UTF-8 text. The object owns the compiled
// code; matching is const and needs no other state. Classes and word
// boundaries (\w, \b, \s, \d) follow Unicode: "ñ" and "é" are letters.
//
// A pattern that does not compile raises plat::Exception with PCRE2's
// message; text that is not valid UTF-8 simply does not match.

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

class TRegex {
public:
    TRegex(std::string_view pattern, bool ignoreCase);
    ~TRegex();
    TRegex(TRegex&&) noexcept;
    TRegex& operator=(TRegex&&) noexcept;

    // True when the pattern matches somewhere in the text.
    bool Matches(std::string_view text) const;
    // Every match replaced by `replacement` (taken literally).
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Free {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::unique_ptr<pcre2_real_code_8, Free> code_;
};
