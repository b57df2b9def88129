#pragma once
// One translation of a language dictionary.

#include <string>

struct TVLanguage {
    std::string TRA_DUCC;  // the translated text, trimmed
};
