/*
 * Rewrites an SQL text in one pass from left to right, turning `:name` and `?` parameters into the
 * numbered placeholders of the chosen style. At each position a whole token is recognised,
 * appended to the result, and the position after it returned. Quoted runs, comments and dollar
 * quotes are taken as one piece, so a ":" or ";" inside them is never read as a parameter or a
 * separator. The result also gathers the parameter names in placeholder order, the first keyword,
 * and whether more than one statement was found. No syntax is checked: an unclosed quote or
 * comment simply runs to the end.
 */
#include "server/db/SqlStatementText.h"

#include "platform/StrUtils.h"

namespace server {

namespace {

bool isNameChar(char c)
{
    // Bytes from 0x80 up count as part of a name, so accented UTF-8 letters do not cut it short.
    // The cast is needed because char may be signed.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isTagStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Length of the comment starting at `pos`, 0 when none starts there.
std::size_t commentLength(std::string_view s, std::size_t pos)
{
    if (s.substr(pos, 2) == "--") {
        const std::size_t end = s.find('\n', pos);
        return (end == std::string_view::npos ? s.size() : end + 1) - pos;
    }
    if (s.substr(pos, 2) == "/*") {
        const std::size_t end = s.find("*/", pos + 2);
        return (end == std::string_view::npos ? s.size() : end + 2) - pos;
    }
    return 0;
}

// Position of the first character that is neither blank nor comment.
std::size_t skipBlanksAndComments(std::string_view s, std::size_t pos)
{
    while (pos < s.size()) {
        if (isBlank(s[pos])) {
            ++pos;
        } else if (const std::size_t n = commentLength(s, pos)) {
            pos += n;
        } else {
            break;
        }
    }
    return pos;
}

// Length of the quoted run opened by s[pos] (quote doubled inside).
std::size_t quotedLength(std::string_view s, std::size_t pos, std::string* content)
{
    // For `'a''b'` the length is 6 and the content a'b: the doubled quote counts as two characters
    // but is stored as one.
    const char quote = s[pos];
    std::size_t i = pos + 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                if (content)
                    content->push_back(quote);
                i += 2;
                continue;
            }
            return i + 1 - pos;
        }
        if (content)
            content->push_back(s[i]);
        ++i;
    }
    return s.size() - pos;
}

// Length of a PostgreSQL $tag$ ... $tag$ quote starting at `pos`, 0 when none.
std::size_t dollarQuoteLength(std::string_view s, std::size_t pos)
{
    // A "$" after a name character belongs to that name, as in a$b$, and opens no quote.
    if (pos > 0 && isNameChar(s[pos - 1]))
        return 0;
    // The tag may be empty, as in $$, but cannot start with a digit, so $1 is not taken for a
    // quote.
    std::size_t i = pos + 1;
    if (i < s.size() && isTagStart(s[i])) {
        while (i < s.size() && isNameChar(s[i]) && s[i] != '$')
            ++i;
    }
    if (i >= s.size() || s[i] != '$')
        return 0;
    const std::string_view tag = s.substr(pos, i + 1 - pos);
    const std::size_t end = s.find(tag, i + 1);
    return (end == std::string_view::npos ? s.size() : end + tag.size()) - pos;
}

std::string firstKeywordOf(std::string_view s)
{
    std::size_t pos = 0;
    for (;;) {
        pos = skipBlanksAndComments(s, pos);
        if (pos < s.size() && s[pos] == '(')
            ++pos;
        else
            break;
    }
    std::size_t end = pos;
    while (end < s.size() && isNameChar(s[end]))
        ++end;
    return plat::UpperCase(s.substr(pos, end - pos));
}

// Serves for a single `run`, which moves the result out. It keeps a view of the text and a
// reference to the literal rewriter, so both must outlive it.
class Rewriter {
public:
    Rewriter(std::string_view sql, PlaceholderStyle style, const LiteralRewriter& rewriteLiteral)
        : sql_(sql), style_(style), rewriteLiteral_(rewriteLiteral)
    {
    }

    SqlStatementText run()
    {
        result_.firstKeyword = firstKeywordOf(sql_);
        std::size_t pos = 0;
        while (pos < sql_.size())
            pos = step(pos);
        return std::move(result_);
    }

private:
    // Every branch advances by at least one character, which is what makes the loop in `run` end.
    std::size_t step(std::size_t pos)
    {
        const char c = sql_[pos];
        if (c == '\'')
            return textLiteral(pos);
        if (c == '"')
            return copy(pos, quotedLength(sql_, pos, nullptr));
        if (const std::size_t n = commentLength(sql_, pos))
            return copy(pos, n);
        if (c == '$') {
            if (const std::size_t n = dollarQuoteLength(sql_, pos))
                return copy(pos, n);
        }
        if (c == '?') {
            placeholder(std::string());
            return pos + 1;
        }
        if (c == ':')
            return colon(pos);
        if (c == ';')
            return semicolon(pos);
        result_.text.push_back(c);
        return pos + 1;
    }

    std::size_t copy(std::size_t pos, std::size_t length)
    {
        result_.text.append(sql_.substr(pos, length));
        return pos + length;
    }

    std::size_t textLiteral(std::size_t pos)
    {
        std::string content;
        const std::size_t length = quotedLength(sql_, pos, &content);
        const bool closed = length >= 2 && sql_[pos + length - 1] == '\'';
        if (closed && rewriteLiteral_) {
            // The callback sees the content without its outer quotes and with doubled quotes
            // reduced; a replacement is quoted anew, and no replacement leaves the literal as
            // written.
            if (const std::optional<std::string> replacement = rewriteLiteral_(content)) {
                result_.text.append(plat::QuotedStr(*replacement));
                return pos + length;
            }
        }
        return copy(pos, length);
    }

    std::size_t colon(std::size_t pos)
    {
        if (pos + 1 < sql_.size() && sql_[pos + 1] == ':')
            return copy(pos, 2);  // a PostgreSQL cast
        std::size_t end = pos + 1;
        while (end < sql_.size() && isNameChar(sql_[end]))
            ++end;
        // A colon with no name after it, as in ":=", is ordinary text.
        if (end == pos + 1)
            return copy(pos, 1);
        placeholder(std::string(sql_.substr(pos + 1, end - pos - 1)));
        return end;
    }

    std::size_t semicolon(std::size_t pos)
    {
        // Blanks and comments after the last ";" go with it: `select 1; -- end` becomes `select
        // 1`.
        const std::size_t next = skipBlanksAndComments(sql_, pos + 1);
        if (next >= sql_.size())
            return sql_.size();  // a final ";" is dropped
        result_.severalStatements = true;
        result_.text.push_back(';');
        return pos + 1;
    }

    void placeholder(std::string name)
    {
        // A repeated name, ignoring case, reuses its number, while each "?" gets a new one. In
        // Dollar style `:ID, ?, :id` becomes `$1, $2, $1`, with the names ID and an empty one.
        std::size_t position = 0;
        if (!name.empty()) {
            for (std::size_t i = 0; i < result_.parameterNames.size(); ++i) {
                if (plat::SameText(result_.parameterNames[i], name)) {
                    position = i + 1;
                    break;
                }
            }
        }
        if (position == 0) {
            result_.parameterNames.push_back(std::move(name));
            position = result_.parameterNames.size();
        }
        result_.text.push_back(style_ == PlaceholderStyle::Dollar ? '$' : '?');
        result_.text.append(std::to_string(position));
    }

    std::string_view sql_;
    PlaceholderStyle style_;
    const LiteralRewriter& rewriteLiteral_;
    SqlStatementText result_;
};

}  // namespace

SqlStatementText SqlStatementText::Parse(std::string_view sql, PlaceholderStyle style,
                                         const LiteralRewriter& rewriteLiteral)
{
    return Rewriter(sql, style, rewriteLiteral).run();
}

}  // namespace server
