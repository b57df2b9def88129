#include "server/db/ReadStatementCheck.h"

#include "server/db/ReadScope.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace server {

namespace {

// What the module's statements and the query-by-example expressions call,
// and nothing that reaches outside the rows (files, locks, settings, other
// sessions, extensions).
constexpr std::array kAllowedFunctions{
    "ABS",     "AVG",    "CAST",    "CEIL",   "CEILING", "CHR",     "COALESCE", "CONCAT", "COUNT",  "DATE",
    "EXTRACT", "FLOOR",  "IFNULL",  "INSTR",  "LENGTH",  "LOWER",   "LPAD",     "LTRIM",  "MAX",    "MIN",
    "MOD",     "NULLIF", "NVL",     "POSITION", "REPLACE", "ROUND", "RPAD",     "RTRIM",  "SIGN",   "SUBSTR",
    "SUBSTRING", "SUM",  "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRIM",  "TRUNC",    "UPPER",
    // type names written with their size inside CAST
    "CHAR", "CHARACTER", "DECIMAL", "NUMERIC", "VARCHAR", "VARYING", "TIMESTAMP",
};

// Words that an opening parenthesis may follow without being a call.
constexpr std::array kKeywords{
    "ALL",   "AND",    "ANY",   "ARRAY",  "AS",        "BETWEEN", "BY",      "CASE",    "DISTINCT", "ELSE",
    "END",   "ESCAPE", "EXCEPT", "EXISTS", "FILTER",   "FROM",    "HAVING",  "ILIKE",   "IN",       "INTERSECT",
    "IS",    "JOIN",   "LATERAL", "LIKE",  "NOT",      "ON",      "OR",      "OVER",    "ROW",      "SELECT",
    "SOME",  "THEN",   "UNION", "USING",  "VALUES",    "WHEN",    "WHERE",   "WITH",
};

constexpr std::array kCatalogues{"INFORMATION_SCHEMA", "SQLITE_MASTER", "SQLITE_SCHEMA", "SQLITE_TEMP_MASTER",
                                 "SQLITE_TEMP_SCHEMA", "SQLITE_SEQUENCE", "SQLITE_STAT1", "MAIN", "TEMP"};

template <std::size_t N>
bool listed(const std::array<const char*, N>& list, std::string_view upper)
{
    return std::any_of(list.begin(), list.end(), [&](const char* w) { return upper == w; });
}

[[noreturn]] void refuse(const std::string& why)
{
    throw plat::Exception("La consulta no está permitida: " + why);
}

// --- Tokens ---------------------------------------------------------------

enum class Kind { Name, Number, String, Parameter, Symbol };

struct Token {
    Kind kind = Kind::Symbol;
    std::vector<std::string> parts;  // a Name's parts, upper case ("A", "COD_EMPR")
    std::string text;                // a Number's digits, a String's content, a Symbol
};

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool isWordChar(char c) { return isWordStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

class Tokenizer {
public:
    Tokenizer(DbEngine engine, std::string_view sql) : pg_(engine == DbEngine::PostgreSql), s_(sql) {}

    std::vector<Token> Run()
    {
        while (skipBlanks()) {
            const char c = s_[i_];
            if (c == '\'')
                add(Kind::String, quoted('\'', false));
            else if (pg_ && (c == 'E' || c == 'e') && peek(1) == '\'') {
                ++i_;
                add(Kind::String, quoted('\'', true));
            } else if (c == '"' || (!pg_ && c == '`'))
                addName(quoted(c, false));
            else if (!pg_ && c == '[')
                addName(until(']'));
            else if (c == '$')
                refuse("contiene el carácter $");
            else if (std::isdigit(static_cast<unsigned char>(c)) ||
                     (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))))
                add(Kind::Number, number());
            else if (isWordStart(c))
                addName(word());
            else if ((c == ':' && isWordStart(peek(1))) || c == '?') {
                i_ += c == '?' ? 1 : 1 + word(1).size();
                add(Kind::Parameter, "");
            } else
                add(Kind::Symbol, symbol());
        }
        return std::move(tokens_);
    }

private:
    char peek(std::size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    // Skips blanks and comments; false at the end.
    bool skipBlanks()
    {
        for (;;) {
            while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
                ++i_;
            if (s_.substr(i_, 2) == "--") {
                const std::size_t end = s_.find('\n', i_);
                i_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else if (s_.substr(i_, 2) == "/*") {
                // PostgreSQL nests block comments, SQLite does not: such text
                // would read differently here and there.
                const std::size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos)
                    refuse("tiene un comentario sin cerrar");
                if (s_.substr(i_ + 2, end - i_ - 2).find("/*") != std::string_view::npos)
                    refuse("tiene un comentario anidado");
                i_ = end + 2;
            } else
                return i_ < s_.size();
        }
    }

    std::string quoted(char quote, bool backslashes)
    {
        std::string content;
        for (++i_; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (backslashes && c == '\\' && i_ + 1 < s_.size()) {
                content += s_[++i_];
            } else if (c == quote) {
                if (peek(1) != quote) {
                    ++i_;
                    return content;
                }
                content += c;
                ++i_;
            } else
                content += c;
        }
        refuse("tiene un texto o un nombre sin cerrar");
    }

    std::string until(char close)
    {
        const std::size_t end = s_.find(close, i_ + 1);
        if (end == std::string_view::npos)
            refuse("tiene un nombre sin cerrar");
        std::string content(s_.substr(i_ + 1, end - i_ - 1));
        i_ = end + 1;
        return content;
    }

    std::string word(std::size_t from = 0)
    {
        std::size_t j = i_ + from;
        while (j < s_.size() && isWordChar(s_[j]))
            ++j;
        std::string w(s_.substr(i_ + from, j - i_ - from));
        if (from == 0)
            i_ = j;
        return w;
    }

    std::string number()
    {
        const std::size_t start = i_;
        while (i_ < s_.size() && (isWordChar(s_[i_]) || s_[i_] == '.' ||
                                  ((s_[i_] == '+' || s_[i_] == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E'))))
            ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    std::string symbol()
    {
        static constexpr std::array kPairs{"<>", "!=", "<=", ">=", "==", "||", "::"};
        for (const char* pair : kPairs)
            if (s_.substr(i_, 2) == pair) {
                i_ += 2;
                return pair;
            }
        return std::string(1, s_[i_++]);
    }

    void add(Kind kind, std::string text) { tokens_.push_back({kind, {}, std::move(text)}); }

    // A qualified name (A.COD_EMPR, main."NM_ACUMU") is one token.
    void addName(const std::string& name)
    {
        const std::string upper = plat::UpperCase(name);
        if (tokens_.size() >= 2 && tokens_.back().kind == Kind::Symbol && tokens_.back().text == "." &&
            tokens_[tokens_.size() - 2].kind == Kind::Name) {
            tokens_.pop_back();
            tokens_.back().parts.push_back(upper);
            return;
        }
        tokens_.push_back({Kind::Name, {upper}, ""});
    }

    bool pg_;
    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<Token> tokens_;
};

// --- Checks ----------------------------------------------------------------

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ".") + p;
    return out;
}

bool isSymbol(const std::vector<Token>& t, std::size_t i, std::string_view symbol)
{
    return i < t.size() && t[i].kind == Kind::Symbol && t[i].text == symbol;
}

bool isCompanyColumn(const Token& t) { return t.kind == Kind::Name && t.parts.back() == "COD_EMPR"; }

std::optional<long long> integerOf(std::string_view text)
{
    const std::string trimmed = plat::Trim(text);  // a view of Trim's result would dangle
    long long value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size())
        return std::nullopt;
    return value;
}

// A literal at i (a sign may come first); sets `next` past it.
std::optional<long long> literalAt(const std::vector<Token>& t, std::size_t i, std::size_t& next)
{
    bool negative = false;
    if (isSymbol(t, i, "-") || isSymbol(t, i, "+")) {
        negative = t[i].text == "-";
        ++i;
    }
    if (i >= t.size() || (t[i].kind != Kind::Number && t[i].kind != Kind::String))
        return std::nullopt;
    next = i + 1;
    const std::optional<long long> value = integerOf(t[i].text);
    return value && negative ? std::optional<long long>(-*value) : value;
}

void checkCompany(std::optional<long long> literal, int32_t company)
{
    if (literal && *literal != company)
        refuse("la empresa " + std::to_string(*literal) + " no es la de la sesión (" + std::to_string(company) + ")");
}

void checkName(const Token& name)
{
    for (const std::string& part : name.parts) {
        if (!IsReadableTable(part))
            refuse("lee la tabla " + part);
        if (part.rfind("PG_", 0) == 0 || listed(kCatalogues, part))
            refuse("lee el catálogo del sistema (" + joined(name.parts) + ")");
    }
}

void checkCall(const Token& name)
{
    if (name.parts.size() > 1)
        refuse("llama a la función calificada " + joined(name.parts));
    if (!IsAllowedFunction(name.parts[0]) && !listed(kKeywords, name.parts[0]))
        refuse("llama a la función " + name.parts[0]);
}

void checkCompanyLiterals(const std::vector<Token>& t, std::size_t i, int32_t company)
{
    std::size_t next = 0;
    if (isSymbol(t, i + 1, "=") || isSymbol(t, i + 1, "=="))
        checkCompany(literalAt(t, i + 2, next), company);
    if (i >= 2 && (isSymbol(t, i - 1, "=") || isSymbol(t, i - 1, "==")) &&
        (t[i - 2].kind == Kind::Number || t[i - 2].kind == Kind::String)) {
        const bool negative = i >= 3 && isSymbol(t, i - 3, "-");
        checkCompany(literalAt(t, negative ? i - 3 : i - 2, next), company);
    }
    if (i + 2 < t.size() && t[i + 1].kind == Kind::Name && t[i + 1].parts == std::vector<std::string>{"IN"} &&
        isSymbol(t, i + 2, "(")) {
        for (std::size_t j = i + 3; j < t.size() && !isSymbol(t, j, ")"); j = next) {
            next = j + 1;
            if (isSymbol(t, j, ","))
                continue;
            const std::optional<long long> value = literalAt(t, j, next);
            if (!value)
                break;
            checkCompany(value, company);
        }
    }
}

bool isCompanyParameter(const std::string& name)
{
    std::string squeezed;
    for (char c : plat::UpperCase(name))
        if (c != '_')
            squeezed += c;
    return squeezed.size() >= 7 && squeezed.compare(squeezed.size() - 7, 7, "CODEMPR") == 0;
}

}  // namespace

bool IsAllowedFunction(std::string_view name) { return listed(kAllowedFunctions, plat::UpperCase(name)); }

void CheckReadStatement(DbEngine engine, std::string_view sql, int32_t company)
{
    const std::vector<Token> tokens = Tokenizer(engine, sql).Run();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Kind::Name)
            continue;
        // INSERT INTO T (columns) is no call: the engine refuses it as a write.
        const bool intoTable = i > 0 && tokens[i - 1].kind == Kind::Name && tokens[i - 1].parts.back() == "INTO";
        if (isSymbol(tokens, i + 1, "(") && !intoTable)
            checkCall(tokens[i]);
        else
            checkName(tokens[i]);
        if (isCompanyColumn(tokens[i]))
            checkCompanyLiterals(tokens, i, company);
    }
}

void CheckCompanyParameters(const std::vector<std::string>& names, const std::vector<plat::Variant>& values,
                            int32_t company)
{
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (!isCompanyParameter(names[i]) || values[i].IsEmptyOrNull())
            continue;
        const std::optional<long long> asked = integerOf(values[i].ToText());
        // Company 0 is a caller that has none yet: it matches no row.
        if (!asked || (*asked != company && *asked != 0))
            refuse("el parámetro " + names[i] + " pide la empresa " + values[i].ToText() +
                   ", que no es la de la sesión (" + std::to_string(company) + ")");
    }
}

}  // namespace server
