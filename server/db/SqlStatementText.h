#pragma once
// Reads a statement as the client wrote it and rewrites its placeholders for
// one backend. The suite writes ":NAME" placeholders (the same name twice
// is one parameter, names ignore case) and some callers write "?" (each one
// a new parameter); positions are numbered from 1 in order of first
// appearance. Quoted texts, quoted names, comments and PostgreSQL's "::"
// casts and $tag$ quotes are left alone.
//
// Pure text work: nothing here raises.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class PlaceholderStyle {
    SqliteNumbered,  // ?1, ?2 ...
    Dollar,          // $1, $2 ... (PostgreSQL)
};

// Called with the content of each quoted text (quotes removed, doubled
// quotes undone); a value replaces the text literal by that content quoted.
using LiteralRewriter = std::function<std::optional<std::string>(std::string_view content)>;

struct SqlStatementText {
    std::string text;                         // rewritten, without a final ";"
    std::vector<std::string> parameterNames;  // per position; "" for "?"
    bool severalStatements = false;           // a ";" with more text after it
    std::string firstKeyword;                 // upper-cased: "SELECT", "WITH", "INSERT" ...

    static SqlStatementText Parse(std::string_view sql, PlaceholderStyle style,
                                  const LiteralRewriter& rewriteLiteral = {});
};

}  // namespace server
