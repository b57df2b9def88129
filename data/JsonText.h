#pragma once
// JSON text from outside (templates, translation sets) read into
// nlohmann-json values without letting the library's own exceptions out.
// The library raises a number beyond the double's range as out_of_range
// with no position, and builds any depth of nesting that the readers
// walking the tree would then follow on the stack; here both become our
// error, with the position where the text went wrong.

#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace data {

// What is wrong (Spanish, e.g. "número fuera de rango") and the byte where
// the reading stopped, counting from 1; 0 when no position is known.
class EJsonText : public plat::EConvertError {
public:
    EJsonText(std::size_t byte, const std::string& what) : plat::EConvertError(what), byte_(byte) {}
    std::size_t Byte() const { return byte_; }

private:
    std::size_t byte_;
};

// The value of the whole text; objects and arrays nest at most maxDepth
// levels. Raises EJsonText.
nlohmann::json ParseJsonText(std::string_view text, int maxDepth);

}  // namespace data
