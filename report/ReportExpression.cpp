/*
 * Turns expression text into a tree of ExprNode by recursive descent, and computes a tree's value
 * against an ExprContext. MemoText::Parse cuts a memo at its brackets and hands each inside to a
 * Parser of its own; the slot counter is passed by reference through them, so field numbers run on
 * from one expression to the next. Parsing reads no data, and evaluation leaves the tree
 * untouched: fields, variables, page, clock and row counts come from the context at each call. Two
 * limits, on nesting while parsing and on the height of the tree, bound the recursion.
 */
#include "report/ReportExpression.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/TField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace rpt {

namespace {

using Kind = ExprNode::Kind;

ExprNode Node(Kind kind)
{
    ExprNode node;
    node.kind = kind;
    return node;
}

// The result has no display text and stays formattable, so the memo's format may apply to it.
ExprValue Plain(plat::Variant value)
{
    ExprValue v;
    v.value = std::move(value);
    return v;
}

// One object parses one expression. From loosest to tightest the levels are Sum, Product, Unary,
// Primary, each calling the next; pos_ is the next unread character, and a failure leaves by
// exception, so no level has to undo its state.
class Parser {
public:
    Parser(std::string_view text, int& nextSlot) : text_(text), nextSlot_(nextSlot) {}

    ExprNode ParseAll()
    {
        ExprNode node = Sum();
        Skip();
        // Without this check "1 2" would pass as 1 and lose the rest; it fails at position 3.
        if (pos_ < text_.size())
            Fail("el fin de la expresión");
        return node;
    }

private:
    ExprNode Sum()
    {
        ExprNode left = Product();
        while (Accept('+') || Accept('-')) {
            // Accept has just stepped over the operator, so it is the character before pos_; it
            // must be read before Product moves on.
            const Kind op = text_[pos_ - 1] == '+' ? Kind::Add : Kind::Sub;
            // The tree so far becomes the left operand, which makes equal operators group from the
            // left: 10-4-3 is (10-4)-3 = 3.
            left = Binary(op, std::move(left), Product());
        }
        return left;
    }

    ExprNode Product()
    {
        ExprNode left = Unary();
        while (Accept('*') || Accept('/')) {
            const Kind op = text_[pos_ - 1] == '*' ? Kind::Mul : Kind::Div;
            left = Binary(op, std::move(left), Unary());
        }
        return left;
    }

    // Every nesting passes here: a sign, a parenthesis, a function's argument.
    ExprNode Unary()
    {
        // Counts open calls, not nodes: parentheses add no node but do use the stack. A 1 inside
        // 199 pairs reaches depth 200 and passes; one more pair is refused.
        if (++depth_ > kMaxExprDepth)
            TooDeep();
        // The sign takes just the next unary, so -2*3 is (-2)*3, and --2 is a sign on a sign.
        ExprNode node = Accept('-') ? Wrap(Kind::Neg, Unary()) : Primary();
        --depth_;
        return node;
    }

    // The order of the tests matters: a digit is tried before a name because Identifier accepts
    // digits too. A number must start with a digit, so ".5" is refused.
    ExprNode Primary()
    {
        Skip();
        if (pos_ >= text_.size())
            Fail("un valor");
        const char c = text_[pos_];
        if (std::isdigit(static_cast<unsigned char>(c)))
            return Number();
        if (c == '\'')
            return TextLiteral();
        if (Accept('(')) {
            ExprNode inner = Sum();
            Expect(')');
            return inner;
        }
        if (Accept('<')) {
            const std::string name = Identifier();
            // A name in angle brackets skips Builtin, so <DATE> asks the context for a variable of
            // that name while a bare DATE is the run's date.
            ExprNode node = Peek('.') ? FieldOf(name, Kind::FieldValue) : Named(Kind::Variable, name);
            Expect('>');
            return node;
        }
        const std::string name = Identifier();
        if (Peek('.'))
            return FieldOf(name, Kind::FieldText);
        if (Accept('('))
            return Function(name);
        return Builtin(name);
    }

    ExprNode Builtin(const std::string& name)
    {
        static const std::pair<const char*, Kind> kBuiltins[] = {
            {"PAGE#", Kind::Page}, {"DATE", Kind::Date}, {"TIME", Kind::Time}};
        for (const auto& [word, kind] : kBuiltins)
            if (plat::SameText(name, word))
                return Node(kind);
        return Named(Kind::Variable, name);
    }

    ExprNode Function(const std::string& name)
    {
        if (plat::SameText(name, "COUNT")) {
            ExprNode node = Named(Kind::Count, Identifier());
            if (Accept(','))
                Sum();  // the band level: only one level is counted
            Expect(')');
            return node;
        }
        static const std::pair<const char*, Kind> kFunctions[] = {{"Trim", Kind::Trim}, {"Abs", Kind::Abs}};
        for (const auto& [word, kind] : kFunctions)
            if (plat::SameText(name, word)) {
                ExprNode node = Wrap(kind, Sum());
                Expect(')');
                return node;
            }
        // Steps back over the name and the parenthesis so the message points at the name: for
        // "Foo(1)" pos_ goes from 4 to 0, reported as position 1.
        pos_ -= name.size() + 1;
        Fail("una función conocida (Trim, Abs, COUNT)");
    }

    // Shared by the bare and the bracketed form, which differ in kind alone. The field name is
    // taken raw up to the next double quote, spaces included; it has no escape and may not be
    // empty.
    ExprNode FieldOf(const std::string& dataset, Kind kind)
    {
        Expect('.');
        Expect('"');
        const std::size_t close = text_.find('"', pos_);
        if (close == std::string_view::npos || close == pos_)
            Fail("el nombre del campo entre comillas");
        ExprNode node = Named(kind, dataset);
        node.field = std::string(text_.substr(pos_, close - pos_));
        // Each mention takes a new slot, even of the same field: ds."A" + ds."A" uses two.
        node.slot = nextSlot_++;
        pos_ = close + 1;
        return node;
    }

    ExprNode Number()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
            ++pos_;
        ExprNode node = Node(Kind::Number);
        try {
            node.number = std::stod(std::string(text_.substr(start, pos_ - start)));
        } catch (const std::exception&) {
            // A number out of range for double also lands here; going back to its start makes the
            // error point at its first digit.
            pos_ = start;
            Fail("un número");
        }
        return node;
    }

    ExprNode TextLiteral()
    {
        ++pos_;
        std::string value;
        for (;;) {
            if (pos_ >= text_.size())
                Fail("la comilla que cierra el texto");
            if (text_[pos_] == '\'') {
                // A doubled quote stands for one: 'a''b' gives a'b. It must be tested before the
                // closing quote, or the text would end at the first of the pair.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    value += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return Named(Kind::Text, std::move(value));
            }
            value += text_[pos_++];
        }
    }

    std::string Identifier()
    {
        Skip();
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' || text_[pos_] == '#'))
            ++pos_;
        if (pos_ == start)
            Fail("un nombre");
        return std::string(text_.substr(start, pos_ - start));
    }

    static ExprNode Named(Kind kind, std::string name)
    {
        ExprNode node = Node(kind);
        node.name = std::move(name);
        return node;
    }

    // A chain "1+1+1..." deepens the tree without nesting the parse.
    ExprNode Wrap(Kind kind, ExprNode arg) const
    {
        ExprNode node = Node(kind);
        node.height = arg.height + 1;
        node.args.push_back(std::move(arg));
        return Bounded(std::move(node));
    }

    ExprNode Binary(Kind kind, ExprNode left, ExprNode right) const
    {
        ExprNode node = Node(kind);
        // In a chain of n ones the height is n while depth_ stays at 1, so 200 terms pass and the
        // 201st is refused here.
        node.height = std::max(left.height, right.height) + 1;
        node.args.push_back(std::move(left));
        node.args.push_back(std::move(right));
        return Bounded(std::move(node));
    }

    ExprNode Bounded(ExprNode node) const
    {
        if (node.height > kMaxExprDepth)
            TooDeep();
        return node;
    }

    [[noreturn]] void TooDeep() const
    {
        throw plat::Exception("Expresión inválida: anida más de " + std::to_string(kMaxExprDepth) +
                              " niveles en la posición " + std::to_string(pos_ + 1));
    }

    void Skip()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Skips blanks even when the answer is no, which is harmless since blanks outside quotes mean
    // nothing; error positions then fall on the offending character.
    bool Peek(char c)
    {
        Skip();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    bool Accept(char c)
    {
        if (!Peek(c))
            return false;
        ++pos_;
        return true;
    }

    void Expect(char c)
    {
        if (!Accept(c))
            Fail(std::string("'") + c + "'");
    }

    [[noreturn]] void Fail(const std::string& expected) const
    {
        throw plat::Exception("Expresión inválida [" + std::string(text_) + "]: se esperaba " + expected +
                              " en la posición " + std::to_string(pos_ + 1));
    }

    std::string_view text_;
    // The caller's counter, not a copy: numbers used here stay used for the next expression.
    int& nextSlot_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// The display text wins where there is one, so Trim and joining work on a bare field as it is
// shown, not on its raw value.
std::string TextOf(const ExprValue& v)
{
    return v.text ? *v.text : v.value.ToText();
}

// Empty and null take part in arithmetic as 0, as a blank amount prints.
long double NumberOf(const ExprValue& v)
{
    return v.value.IsEmptyOrNull() ? 0.0L : v.value.AsExtended();
}

ExprValue Arithmetic(Kind kind, const ExprValue& a, const ExprValue& b)
{
    // The values decide, not the display texts: two bare numeric fields are added, although both
    // carry text. If just one side is a string, both go through NumberOf.
    if (kind == Kind::Add && a.value.IsString() && b.value.IsString())
        return Plain(plat::Variant(TextOf(a) + TextOf(b)));
    const long double x = NumberOf(a);
    const long double y = NumberOf(b);
    switch (kind) {
    case Kind::Add: return Plain(plat::Variant(x + y));
    case Kind::Sub: return Plain(plat::Variant(x - y));
    case Kind::Mul: return Plain(plat::Variant(x * y));
    default:
        // Division is the one kind left for the default. An empty or null divisor counts as 0 and
        // raises too.
        if (y == 0)
            throw plat::EZeroDivide("División por cero");
        return Plain(plat::Variant(x / y));
    }
}

ExprValue DateTimeValue(plat::TDateTime now, bool date)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    // The whole part of a TDateTime is the day: 45000.75 gives 45000 for DATE. TIME keeps the full
    // value, day included, and just its text is limited to the time.
    const plat::TDateTime value = date ? std::floor(now) : now;
    return ExprValue{plat::Variant::FromDate(value),
            plat::FormatDateTime(date ? fs.shortDateFormat : fs.longTimeFormat, value, fs), false};
}

}  // namespace

// Relies on the shape the parser builds: one argument for Trim, Abs and Neg, two for the
// arithmetic kinds that reach the default.
ExprValue Evaluate(const ExprNode& node, ExprContext& context)
{
    switch (node.kind) {
    case Kind::Number: return Plain(plat::Variant(node.number));
    case Kind::Text: return Plain(plat::Variant(node.name));
    case Kind::FieldText: {
        const plat::TField& field = context.Field(node);
        return ExprValue{field.AsVariant(), field.DisplayText(), true};
    }
    case Kind::FieldValue: return Plain(context.Field(node).AsVariant());
    case Kind::Variable: return Plain(context.Variable(node.name));
    case Kind::Page: return Plain(plat::Variant(static_cast<int32_t>(context.Page())));
    case Kind::Date: return DateTimeValue(context.Now(), true);
    case Kind::Time: return DateTimeValue(context.Now(), false);
    case Kind::Count: return Plain(plat::Variant(static_cast<int32_t>(context.Count(node.name))));
    case Kind::Trim: return Plain(plat::Variant(plat::Trim(TextOf(Evaluate(node.args[0], context)))));
    case Kind::Abs: return Plain(plat::Variant(std::fabs(NumberOf(Evaluate(node.args[0], context)))));
    case Kind::Neg: return Plain(plat::Variant(-NumberOf(Evaluate(node.args[0], context))));
    // C++ does not fix which operand is evaluated first, so a context must not depend on the order
    // in which its variables are asked for.
    default: return Arithmetic(node.kind, Evaluate(node.args[0], context), Evaluate(node.args[1], context));
    }
}

ExprNode ParseExpression(std::string_view text, int& nextSlot)
{
    return Parser(text, nextSlot).ParseAll();
}

// "A[x]B" becomes the parts {A, x} and {B, none}. A ']' outside an expression is ordinary text,
// and "[]" fails because an expression needs a value.
MemoText MemoText::Parse(std::string_view text, int& nextSlot)
{
    MemoText memo;
    std::string literal;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('[', pos);
        if (open == std::string_view::npos) {
            literal.append(text.substr(pos));
            break;
        }
        literal.append(text.substr(pos, open - pos));
        const std::size_t close = FindClose(text, open);
        // This position counts in the whole memo, while those raised by the Parser count from the
        // start of its expression.
        if (close == std::string_view::npos)
            throw plat::Exception("Expresión sin cerrar en la posición " + std::to_string(open + 1) + ": falta ']'");
        memo.parts_.push_back(MemoPart{std::move(literal), ParseExpression(text.substr(open + 1, close - open - 1), nextSlot)});
        // The string was moved from; clearing it gives it a known state before the next literal is
        // appended.
        literal.clear();
        pos = close + 1;
    }
    // No empty tail is added after a final expression, but an empty memo still gets one empty
    // part, so a parsed memo has at least one.
    if (!literal.empty() || memo.parts_.empty())
        memo.parts_.push_back(MemoPart{std::move(literal), std::nullopt});
    return memo;
}

// The bracket that closes the one at open: quoted texts and field names may
// hold brackets of their own.
std::size_t MemoText::FindClose(std::string_view text, std::size_t open)
{
    // Holds the quote that is open, or 0. The other kind of quote is ignored inside it, and a
    // doubled quote closes and reopens, so ['a'']b'] ends at the last bracket. An inner '[' is not
    // counted.
    char quote = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ']') {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace rpt
