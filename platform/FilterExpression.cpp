/*
 * Turns a filter text into a tree of nodes and tests rows against it. Parse scans and builds the
 * tree without knowing any column; Bind then looks up the fields, converts each literal to the
 * kind of its column and folds comparisons without a field into constants; Matches walks the bound
 * tree for one row. The order is therefore Parse, Bind, Matches. The nodes live in one vector and
 * refer to each other by index, and Bind rewrites them in place. Bind also gathers the column
 * equalities that the whole filter implies.
 */
#include "platform/FilterExpression.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <charconv>
#include <cstdlib>

namespace plat {

namespace {

using Node = FilterExpression::Node;
using Operand = FilterExpression::Operand;
using Op = FilterExpression::Op;

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

enum class Tok : uint8_t { End, Name, Text, Number, LParen, RParen, Compare, And, Or, Not, Is, Null, Minus };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    Op op = Op::Eq;
    std::size_t position = 0;  // byte offset
};

bool isNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the operator that keeps the meaning when the two sides are exchanged: 5 < A becomes A > 5.
// Equality and inequality read the same both ways.
Op flipped(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Applies an operator to a three-way result, where r is negative, zero or positive as the left
// side is below, equal to or above the right.
bool holds(Op op, int r)
{
    switch (op) {
    case Op::Eq: return r == 0;
    case Op::Ne: return r != 0;
    case Op::Lt: return r < 0;
    case Op::Gt: return r > 0;
    case Op::Le: return r <= 0;
    case Op::Ge: return r >= 0;
    }
    return false;
}

bool isTextKind(SlotKind k) { return k == SlotKind::String || k == SlotKind::Blob; }

}  // namespace

// Recursive descent parser with one token of lookahead: current_ is the next token not yet
// consumed, and each parse method leaves it on the first token after its own part. It writes
// straight into the nodes and root of the expression it is given. Names and literals are copied
// into strings, so the tree does not depend on the filter text once parsing ends.
class FilterParser {
public:
    FilterParser(std::string_view text, FilterExpression& out) : text_(text), out_(out) {}

    void Run()
    {
        advance();
        // root_ stays -1 here, which is what IsEmpty and Matches test for.
        if (current_.kind == Tok::End)
            return;  // a blank filter lets every row through
        out_.root_ = parseOr(0);
        // parseOr stops at the first token it cannot use, so leftovers such as the B in "A = 1 B"
        // have to be refused here.
        if (current_.kind != Tok::End)
            fail(current_.position, "el fin de la expresión");
    }

private:
    [[noreturn]] void fail(std::size_t at, std::string_view what) const
    {
        // Positions are kept as byte offsets and turned into characters only for the message. In
        // "Año ! 3" the '!' is at byte offset 5, but four characters precede it, so position 5 is
        // reported.
        const std::size_t chars = Utf8Length(text_.substr(0, std::min(at, text_.size())));
        throw EDatabaseError("Error en la expresión del filtro en la posición " + std::to_string(chars + 1) +
                             ": se esperaba " + std::string(what));
    }

    int add(Node n)
    {
        out_.nodes_.push_back(std::move(n));
        return static_cast<int>(out_.nodes_.size()) - 1;
    }

    int parseOr(int depth) { return parseChain(Tok::Or, Node::Kind::Or, &FilterParser::parseAnd, depth); }

    int parseAnd(int depth) { return parseChain(Tok::And, Node::Kind::And, &FilterParser::parseNot, depth); }

    // Operands read by `operand` joined by `op`, left to right.
    int parseChain(Tok op, Node::Kind kind, int (FilterParser::*operand)(int), int depth)
    {
        int left = (this->*operand)(depth);
        while (current_.kind == op) {
            advance();
            // The node is built apart and added after its operands because parsing the right side
            // can grow the vector and move the nodes already in it. A OR B OR C comes out as (A OR
            // B) OR C: the chain grows down the a side, and a long one costs no recursion.
            Node n;
            n.kind = kind;
            n.a = left;
            n.b = (this->*operand)(depth);
            left = add(std::move(n));
        }
        return left;
    }

    int parseNot(int depth)
    {
        // Only NOT and parentheses raise the depth, and both come back through this method, so
        // this single check bounds the recursion of the parser and of the later walks over the
        // tree.
        if (depth > kMaxDepth)
            fail(current_.position, "una expresión menos anidada");
        if (current_.kind == Tok::Not) {
            advance();
            Node n;
            n.kind = Node::Kind::Not;
            n.a = parseNot(depth + 1);
            return add(std::move(n));
        }
        if (current_.kind == Tok::LParen) {
            advance();
            const int inner = parseOr(depth + 1);
            if (current_.kind != Tok::RParen)
                fail(current_.position, "')'");
            advance();
            return inner;
        }
        // For IS NULL the right operand keeps its default kind Null, which Bind passes over when
        // it resolves fields.
        Node n;
        n.left = parseOperand();
        if (current_.kind == Tok::Is) {
            advance();
            n.kind = Node::Kind::IsNull;
            if (current_.kind == Tok::Not) {
                n.kind = Node::Kind::IsNotNull;
                advance();
            }
            if (current_.kind != Tok::Null)
                fail(current_.position, "NULL");
            advance();
            return add(std::move(n));
        }
        if (current_.kind != Tok::Compare)
            fail(current_.position, "un operador de comparación");
        n.kind = Node::Kind::Compare;
        n.op = current_.op;
        advance();
        n.right = parseOperand();
        return add(std::move(n));
    }

    Operand parseOperand()
    {
        Operand o;
        o.position = current_.position;
        bool negative = false;
        // The minus is a token of its own and is accepted only before a number, so "- 3" with a
        // space also reads as -3, while a minus before a field or a text is an error.
        if (current_.kind == Tok::Minus) {
            negative = true;
            advance();
            if (current_.kind != Tok::Number)
                fail(current_.position, "un número");
        }
        switch (current_.kind) {
        case Tok::Name:
            o.kind = Operand::Kind::Field;
            o.text = current_.text;
            break;
        case Tok::Text:
            o.kind = Operand::Kind::Text;
            o.text = current_.text;
            break;
        case Tok::Number: {
            o.kind = Operand::Kind::Number;
            // The sign goes into the text as well as the number, because a text column is compared
            // with the literal as written.
            o.text = (negative ? "-" : "") + current_.text;
            o.number = std::strtold(o.text.c_str(), nullptr);  // C locale: '.' is the point
            break;
        }
        case Tok::Null: o.kind = Operand::Kind::Null; break;
        default: fail(current_.position, "un campo o un valor");
        }
        advance();
        return o;
    }

    void advance() { current_ = scan(); }

    Token scan()
    {
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ')
            ++pos_;
        Token t;
        t.position = pos_;
        if (pos_ >= text_.size())
            return t;
        const char c = text_[pos_];
        if (c == '(' || c == ')') {
            ++pos_;
            t.kind = c == '(' ? Tok::LParen : Tok::RParen;
            return t;
        }
        if (c == '\'')
            return scanText(t);
        // A bracketed name runs to the first ']' and skips the keyword table, so [NOT] or [Unit
        // Price] can name a field. Spaces inside the brackets are kept; only a blank name is
        // refused.
        if (c == '[') {
            const std::size_t close = text_.find(']', pos_ + 1);
            if (close == std::string_view::npos)
                fail(text_.size(), "']'");
            t.kind = Tok::Name;
            t.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
            if (Trim(t.text).empty())
                fail(pos_ + 1, "un nombre de campo");
            pos_ = close + 1;
            return t;
        }
        if (isDigit(c) || (c == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1])))
            return scanNumber(t);
        if (c == '-') {
            ++pos_;
            t.kind = Tok::Minus;
            return t;
        }
        if (isNameStart(static_cast<unsigned char>(c)))
            return scanName(t);
        return scanOperator(t);
    }

    Token scanText(Token t)
    {
        ++pos_;
        t.kind = Tok::Text;
        for (;;) {
            const std::size_t quote = text_.find('\'', pos_);
            if (quote == std::string_view::npos)
                fail(text_.size(), "una comilla de cierre");
            t.text.append(text_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            // Two quotes in a row stand for one quote inside the text, so 'O''Brien' yields
            // O'Brien; a quote followed by anything else closes it.
            if (pos_ < text_.size() && text_[pos_] == '\'') {
                t.text.push_back('\'');
                ++pos_;
                continue;
            }
            return t;
        }
    }

    Token scanNumber(Token t)
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            // The exponent is read with a separate index so that pos_ moves only once a digit is
            // found; "1e" or "1e+" fails at the place where the digit is missing.
            std::size_t p = pos_ + 1;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
                ++p;
            if (p >= text_.size() || !isDigit(text_[p]))
                fail(p, "los dígitos del exponente");
            while (p < text_.size() && isDigit(text_[p]))
                ++p;
            pos_ = p;
        }
        // Without this test "12abc" would split into a number and a name, and the error would
        // point to a missing operator instead of the number.
        if (pos_ < text_.size() && isNameChar(static_cast<unsigned char>(text_[pos_])))
            fail(pos_, "un número");
        t.kind = Tok::Number;
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }

    Token scanName(Token t)
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        struct Keyword {
            const char* word;
            Tok kind;
        };
        static constexpr Keyword keywords[] = {
            {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not}, {"IS", Tok::Is}, {"NULL", Tok::Null}};
        t.kind = Tok::Name;
        // The whole word is compared, so a field called ORDER or NOTES is not taken for a keyword.
        for (const Keyword& k : keywords)
            if (SameText(t.text, k.word))
                t.kind = k.kind;
        return t;
    }

    Token scanOperator(Token t)
    {
        struct Symbol {
            const char* text;
            Op op;
        };
        // Longer symbols first.
        static constexpr Symbol symbols[] = {{"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                             {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        // With "<" tried before "<=", the "=" would be left over as a second operator.
        for (const Symbol& s : symbols) {
            if (text_.substr(pos_).starts_with(s.text)) {
                pos_ += std::char_traits<char>::length(s.text);
                t.kind = Tok::Compare;
                t.op = s.op;
                return t;
            }
        }
        fail(pos_, "un campo, un valor, un operador o un paréntesis");
    }

    std::string_view text_;
    FilterExpression& out_;
    std::size_t pos_ = 0;
    Token current_;
};

FilterExpression FilterExpression::Parse(std::string_view text)
{
    FilterExpression e;
    FilterParser(text, e).Run();
    return e;
}

void FilterExpression::Bind(const RowStore& store, const Resolver& resolve, bool caseInsensitive,
                            bool partialCompare)
{
    caseInsensitive_ = caseInsensitive;
    const auto resolveOperand = [&](Operand& o) {
        if (o.kind != Operand::Kind::Field)
            return;
        // The field lookup comes first, so a real field called TRUE wins over the Boolean value.
        o.column = resolve(o.text);
        if (o.column >= 0)
            return;
        if (SameText(o.text, "TRUE") || SameText(o.text, "FALSE")) {
            o.number = SameText(o.text, "TRUE") ? 1 : 0;
            o.kind = Operand::Kind::Boolean;
            return;
        }
        throw EDatabaseError("Campo '" + o.text + "' no encontrado");
    };
    for (Node& n : nodes_) {
        // Operands are resolved before bindCompare runs, since TRUE or FALSE may turn from a field
        // into a literal here and bindCompare chooses its case by operand kind.
        if (n.kind == Node::Kind::Compare || n.kind == Node::Kind::IsNull || n.kind == Node::Kind::IsNotNull) {
            resolveOperand(n.left);
            resolveOperand(n.right);
        }
        if (n.kind == Node::Kind::Compare)
            bindCompare(n, store, partialCompare);
        else if ((n.kind == Node::Kind::IsNull || n.kind == Node::Kind::IsNotNull) &&
                 n.left.kind != Operand::Kind::Field) {
            // A literal has the same answer for every row: NULL IS NULL is true and 'x' IS NULL is
            // false, so the node becomes a constant.
            const bool isNull = n.left.kind == Operand::Kind::Null;
            n.value = n.kind == Node::Kind::IsNull ? isNull : !isNull;
            n.kind = Node::Kind::Constant;
        }
    }
    equalities_.clear();
    if (root_ >= 0)
        collectEqualities(root_);
}

namespace {

// The value a literal stands for when compared with a column of `store`.
KeyValue keyFor(const Operand& lit, const ColumnInfo& col, std::string_view fieldName)
{
    KeyValue k;
    if (lit.kind == Operand::Kind::Null) {
        k.null = true;
        return k;
    }
    if (isTextKind(col.kind)) {
        // A number keeps its spelling against a text column: 007 is compared as the text 007, not
        // as 7.
        k.text = lit.kind == Operand::Kind::Boolean ? (lit.number != 0 ? "True" : "False") : lit.text;
        return k;
    }
    if (lit.kind != Operand::Kind::Text) {
        k.number = lit.number;
        return k;
    }
    // A quoted literal against a column that is not text is tried as a date, then as a Boolean,
    // then as a number, the first two only where the column calls for them. A failed Boolean
    // conversion is swallowed so that the number still gets its turn.
    bool ok = false;
    if (col.kind == SlotKind::DateTime) {
        TDateTime d = 0;
        ok = TryStrToDateTime(lit.text, d);
        k.number = d;
    }
    if (!ok && col.type == ftBoolean) {
        try {
            k.number = Variant(lit.text).AsBoolean() ? 1 : 0;
            ok = true;
        } catch (const Exception&) {
        }
    }
    if (!ok) {
        FormatSettings point = CurrentFormatSettings();
        point.decimalSeparator = '.';
        // The second attempt accepts '.' as the decimal point whatever the current settings say.
        ok = TryStrToFloat(lit.text, k.number) || TryStrToFloat(lit.text, k.number, point);
    }
    if (!ok)
        throw EDatabaseError("Error en la expresión del filtro en la posición " + std::to_string(lit.position + 1) +
                             ": se esperaba un valor válido para el campo '" + std::string(fieldName) + "'");
    return k;
}

// Called only when neither side is a field or NULL, so the default branch is not reached from
// bindCompare.
int compareLiterals(const Operand& a, const Operand& b)
{
    const auto asVariant = [](const Operand& o) -> Variant {
        switch (o.kind) {
        case Operand::Kind::Text: return Variant(o.text);
        case Operand::Kind::Number:
        case Operand::Kind::Boolean: return Variant(o.number);
        default: return Variant::Null();
        }
    };
    return VarCompare(asVariant(a), asVariant(b));
}

}  // namespace

void FilterExpression::bindCompare(Node& n, const RowStore& store, bool partialCompare)
{
    const bool leftField = n.left.kind == Operand::Kind::Field;
    const bool rightField = n.right.kind == Operand::Kind::Field;
    if (!leftField && !rightField) {
        const bool anyNull = n.left.kind == Operand::Kind::Null || n.right.kind == Operand::Kind::Null;
        n.value = !anyNull && holds(n.op, compareLiterals(n.left, n.right));
        n.kind = Node::Kind::Constant;
        return;
    }
    // From here on the field is on the left, which compare and collectEqualities rely on.
    if (!leftField) {
        std::swap(n.left, n.right);
        n.op = flipped(n.op);
    }
    const ColumnInfo& col = store.Column(n.left.column);
    if (n.right.kind == Operand::Kind::Field) {
        // Both columns must be text or both not, because compare looks only at the left column's
        // kind when it chooses between GetText and GetNumber for the two.
        const bool a = isTextKind(col.kind), b = isTextKind(store.Column(n.right.column).kind);
        if (a != b)
            throw EDatabaseError("Error en la expresión del filtro en la posición " +
                                 std::to_string(n.right.position + 1) + ": se esperaba un campo del tipo de '" +
                                 n.left.text + "'");
        return;
    }
    n.key = keyFor(n.right, col, n.left.text);
    NormalizeKey(col, n.key);
    n.prefix = false;
    if (partialCompare && isTextKind(col.kind) && (n.op == Op::Eq || n.op == Op::Ne) && !n.key.text.empty() &&
        n.key.text.back() == '*') {
        // The asterisk is dropped and the flag remembers it: 'Ma*' leaves the prefix Ma. Other
        // operators, such as <, keep the asterisk as an ordinary character.
        n.key.text.pop_back();
        n.prefix = true;
    }
}

void FilterExpression::collectEqualities(int node)
{
    // Only AND links are followed, since a condition under OR or NOT need not hold for a matching
    // row. Right operands are gathered first, so A = 1 AND B = 2 AND C = 3 lists C, B, A.
    while (nodes_[static_cast<std::size_t>(node)].kind == Node::Kind::And) {
        const Node& link = nodes_[static_cast<std::size_t>(node)];
        collectEqualities(link.b);
        node = link.a;
    }
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    // A prefix match allows many values and a comparison with null matches no row, so neither
    // counts as an equality.
    if (n.kind == Node::Kind::Compare && n.op == Op::Eq && n.right.kind != Operand::Kind::Field &&
               !n.prefix && !n.key.null) {
        equalities_.push_back({n.left.column, n.key});
    }
}

bool FilterExpression::Matches(const RowStore& store, const uint64_t* row) const
{
    return root_ < 0 || eval(store, row, root_);
}

bool FilterExpression::eval(const RowStore& store, const uint64_t* row, int node) const
{
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    switch (n.kind) {
    case Node::Kind::And:
    case Node::Kind::Or: {
        // Long chains lean left; walk their spine instead of recursing.
        const bool isAnd = n.kind == Node::Kind::And;
        int cur = node;
        while (nodes_[static_cast<std::size_t>(cur)].kind == n.kind) {
            const Node& link = nodes_[static_cast<std::size_t>(cur)];
            // One false operand settles an AND and one true operand settles an OR, so the walk
            // ends at the first result that differs from isAnd. Operands are tried from last to
            // first; the leftmost is evaluated after the loop.
            if (eval(store, row, link.b) != isAnd)
                return !isAnd;
            cur = link.a;
        }
        return eval(store, row, cur);
    }
    // Logic here has two values, not three: with A null, A = 1 is plain false, so NOT (A = 1) lets
    // the row through.
    case Node::Kind::Not: return !eval(store, row, n.a);
    case Node::Kind::IsNull: return store.IsNull(row, n.left.column);
    case Node::Kind::IsNotNull: return !store.IsNull(row, n.left.column);
    case Node::Kind::Constant: return n.value;
    case Node::Kind::Compare: return compare(store, row, n);
    }
    return false;
}

bool FilterExpression::compare(const RowStore& store, const uint64_t* row, const Node& n) const
{
    const int c = n.left.column;
    // This comes before the operator is looked at, so a null fails <> as well, with or without a
    // prefix.
    if (store.IsNull(row, c))
        return false;
    if (n.right.kind == Operand::Kind::Field) {
        const int d = n.right.column;
        if (store.IsNull(row, d))
            return false;
        if (isTextKind(store.Column(c).kind)) {
            const std::string_view x = store.GetText(row, c), y = store.GetText(row, d);
            return holds(n.op, caseInsensitive_ ? CompareTextIgnoringCase(x, y) : x.compare(y));
        }
        const long double x = store.GetNumber(row, c), y = store.GetNumber(row, d);
        return holds(n.op, x < y ? -1 : (y < x ? 1 : 0));
    }
    if (n.key.null)
        return false;
    if (n.prefix) {
        const std::string_view text = store.GetText(row, c);
        const bool starts = caseInsensitive_ ? StartsWithIgnoringCase(text, n.key.text) : text.starts_with(n.key.text);
        return n.op == Op::Eq ? starts : !starts;
    }
    return holds(n.op, CompareToKey(store, row, c, n.key, caseInsensitive_));
}

}  // namespace plat
