#pragma once
// JSON string literals for the transport's messages, written fast: a data
// packet of megabytes escapes a quote every few bytes. Text must be UTF-8;
// anything else raises plat::EConvertError "No se puede enviar al servidor
// un texto que no es UTF-8 válido" and writes nothing.

#include <string>
#include <string_view>

namespace data {

class JsonWriter {
public:
    // Appends text as a quoted literal: quotes, backslashes and control
    // characters escaped, every other byte as it is.
    static void AppendString(std::string& out, std::string_view text);
    // The UTF-8 check of AppendString alone.
    static void CheckUtf8(std::string_view text);
};

}  // namespace data
