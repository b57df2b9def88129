/*
 * Checks a typed condition and writes it again as SQL. The text is cut into tokens, and a
 * recursive-descent parser reads them from the loosest binding to the tightest: OR, AND, NOT,
 * comparisons, ||, sums, products, signs and single values. Each rule returns a Value with the SQL
 * so far and its type, and types are checked wherever two values meet. The result is put together
 * from fixed words, listed field references, re-quoted texts and checked numbers, not copied from
 * the input. Problems raise EConvertError with a message in Spanish for the person who typed the
 * text.
 */
#include "qbe/ExprCondition.h"

#include "qbe/ExpresionQbe.h"
#include "qbe/QbeScan.h"
#include "qbe/QbeTokenReader.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <array>

namespace {

using plat::EConvertError;

using qbe::InGuillemets;
using qbe::IsNamePart;
using qbe::Tok;
using qbe::Token;

// --- Tokens ---------------------------------------------------------------

constexpr char kDecimalPoint[] = " (dentro de EXPR el separador decimal es el punto)";

// "1.500" where the session separates thousands with the point is 1500
// to its writer and 1.5 to the statement: refused rather than guessed.
void refuseThousands(const std::string& number)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    const std::size_t point = number.find('.');
    // Exactly three digits after the point make the number ambiguous: in "1.500" the size 5 less
    // the point's position 1 is 4. "1.50" and "1.5000" pass, the latter being the decimal form the
    // message suggests.
    if (fs.thousandSeparator != '.' || point == std::string::npos || number.size() - point != 4)
        return;
    throw EConvertError(InGuillemets(number) + " es ambiguo: escriba " + number.substr(0, point) +
                        number.substr(point + 1) + " sin separador de miles, o " + number + "0 si son decimales" +
                        kDecimalPoint);
}

void checkNumber(std::string_view s, std::size_t start, std::size_t& i)
{
    // The number is s[start, i), and i is left as it came. The message takes one character more,
    // so "12a" is quoted with the letter that spoils it.
    if (qbe::RunsOnFromNumber(s, i))
        throw EConvertError(InGuillemets(s.substr(start, i - start + 1)) + " no es un número válido" + kDecimalPoint);
    refuseThousands(std::string(s.substr(start, i - start)));
}

// Two-character symbols stand before the single characters they begin with. A search that takes
// the first match needs that order to read "<=" as one symbol.
constexpr std::array<std::string_view, 11> kSymbols{"<>", "<=", ">=", "||", "=", "<", ">", "+", "-", "*", "/"};
constexpr std::array<std::string_view, 2> kComments{"--", "/*"};

// A minus is always an operator here: "A-1" is a subtraction, and the
// parser makes "-1" of a sign and a number.
constexpr qbe::Lexicon kLexicon{kSymbols, kComments, false, checkNumber};

// --- Values ---------------------------------------------------------------

// Literal: a quoted text, which takes the type of what it meets (a text or
// a date), as PostgreSQL reads it.
enum class Kind { Text, Number, Date, Condition, Literal };

// What each parser rule hands to its caller. sql is complete text for the part read, and kind
// decides what it may be combined with. Rules that fill in just these two leave the rest at their
// defaults, so a computed result never passes for a literal, a plain integer or a group.
struct Value {
    std::string sql;
    Kind kind;
    std::string content = {};  // a Literal's text, quotes undone
    bool integer = false;      // an unsigned integer literal
    bool grouped = false;      // one parenthesised group
};

std::string kindName(Kind k)
{
    switch (k) {
    case Kind::Text:
    case Kind::Literal:
        return "un texto";
    case Kind::Number:
        return "un número";
    case Kind::Date:
        return "una fecha";
    case Kind::Condition:
        return "una condición";
    }
    return {};
}

bool isText(const Value& v)
{
    // A quoted text counts as text here even if it looks like a date; it becomes a date only when
    // unify sets it against one.
    return v.kind == Kind::Text || v.kind == Kind::Literal;
}

// --- Functions ------------------------------------------------------------

enum class Arg {
    // Stays first: the entries of args that a row of kFunctions leaves out are zero-initialised
    // and so read as Text.
    Text,
    Number,
    Numeric,   // a number written as CAST(x AS NUMERIC)
    Position,  // an integer literal from 1
    Count,     // an integer literal from 0
    Same,      // all of one type, which is the result's
};

// One row of the table of permitted functions. typed indexes args by position, so a row with its
// own argument types must not allow more than three; maximum 0 suits only rows of Same, which do
// not use that index.
struct Function {
    std::string_view name;
    std::string_view sql;  // the name the statement calls
    std::array<Arg, 3> args;
    std::size_t minimum;
    std::size_t maximum;  // 0: any number
    Kind result;          // unless the arguments are Same
};

// Functions that both engines have with one meaning for these arguments.
// SUBSTR's start and length and ROUND's digits are plain integers: below 1
// (or 0) each engine counts in its own way.
constexpr std::array<Function, 9> kFunctions{{
    {"UPPER", "UPPER", {Arg::Text}, 1, 1, Kind::Text},
    {"LOWER", "LOWER", {Arg::Text}, 1, 1, Kind::Text},
    {"TRIM", "TRIM", {Arg::Text}, 1, 1, Kind::Text},
    {"LENGTH", "LENGTH", {Arg::Text}, 1, 1, Kind::Number},
    {"SUBSTR", "SUBSTR", {Arg::Text, Arg::Position, Arg::Count}, 2, 3, Kind::Text},
    {"ABS", "ABS", {Arg::Number}, 1, 1, Kind::Number},
    {"ROUND", "ROUND", {Arg::Numeric, Arg::Count}, 1, 2, Kind::Number},
    {"COALESCE", "COALESCE", {Arg::Same, Arg::Same, Arg::Same}, 2, 0, Kind::Literal},
    {"NVL", "COALESCE", {Arg::Same, Arg::Same}, 2, 2, Kind::Literal},
}};

const Function* findFunction(std::string_view name)
{
    // Ignores case. The pointer leads into the constant table and so stays valid; null means the
    // function is not permitted.
    const auto it = std::find_if(kFunctions.begin(), kFunctions.end(),
                                 [&](const Function& f) { return plat::SameText(f.name, name); });
    return it == kFunctions.end() ? nullptr : &*it;
}

constexpr std::array<std::string_view, 10> kKeywords{"AND", "OR",      "NOT",  "IS",     "NULL",
                                                     "IN",  "BETWEEN", "LIKE", "ESCAPE", "EXPR"};

bool isKeyword(std::string_view s)
{
    // field refuses these words before it looks in the field list, so a field bearing one of these
    // names cannot be used in an expression.
    return std::any_of(kKeywords.begin(), kKeywords.end(), [&](std::string_view w) { return plat::SameText(s, w); });
}

// --- Parser ---------------------------------------------------------------

class Parser : qbe::QbeTokenReader {
public:
    Parser(std::string_view text, const std::vector<ExprField>& fields)
        : QbeTokenReader(qbe::Tokenize(text, kLexicon), "paréntesis, NOT o signos", kDecimalPoint)
    {
        // The trimmed copies are what the statement will contain, since field writes the listed
        // reference rather than the spelling typed.
        for (const ExprField& f : fields)
            fields_.push_back({plat::Trim(f.reference), f.type});
    }

    std::string Condition()
    {
        Value v = condition();
        expectEnd();
        requireCondition(v);
        // A text that is one group already has its parentheses: "(A = 1)" is returned unchanged.
        // "(A = 1) OR (B = 2)" gets an outer pair, because joined clears the flag; without it the
        // OR could reach conditions around the expression.
        return v.grouped ? v.sql : "(" + v.sql + ")";
    }

private:
    bool isSymbol(std::string_view symbol) const { return actual().kind == Tok::Symbol && actual().text == symbol; }

    // --- Conditions ---

    Value condition() { return chain("OR", &Parser::conjunction); }

    Value conjunction() { return chain("AND", &Parser::negation); }

    // Conditions joined by `word`, each read by `operand`.
    Value chain(std::string_view word, Value (Parser::*operand)())
    {
        // The operand must be a condition only if the word follows. A lone value passes through
        // unchecked, which function arguments, IN items and groups such as "(A + 1) * 2" depend
        // on, as they are read by the same rules.
        Value v = (this->*operand)();
        while (accept(word)) {
            requireCondition(v);
            Value right = (this->*operand)();
            requireCondition(right);
            joined(v, " " + std::string(word) + " ", right, Kind::Condition);
        }
        return v;
    }

    Value negation()
    {
        if (!accept("NOT"))
            return predicate();
        const Level level(*this);
        // NOT covers the whole comparison after it: "NOT A = 1" negates A = 1. Each NOT holds a
        // Level during the recursion, as groups, signs and calls do.
        Value v = negation();
        requireCondition(v);
        return {"NOT " + v.sql, Kind::Condition};
    }

    Value predicate()
    {
        Value left = concatenation();
        // A parenthesised condition is complete. An operator after it is left unread for the
        // caller to deal with.
        if (left.kind == Kind::Condition)
            return left;
        // One comparison is read and the rule returns, so comparisons do not chain: in "1 < A < 5"
        // the second "<" is left over and reaches expectEnd.
        static constexpr std::array<std::string_view, 6> kComparisons{"=", "<>", "<=", ">=", "<", ">"};
        for (std::string_view op : kComparisons) {
            if (isSymbol(op)) {
                ++pos_;
                Value right = concatenation();
                unify(left, right);
                return {left.sql + " " + std::string(op) + " " + right.sql, Kind::Condition};
            }
        }
        if (accept("IS")) {
            // No types are compared here: a value of whatever type can be tested for NULL.
            const bool no = accept("NOT");
            expect("NULL");
            return {left.sql + (no ? " IS NOT NULL" : " IS NULL"), Kind::Condition};
        }
        // Carries its own leading space, so it fits between the left side and the keyword, as in
        // "A NOT IN (...)", and disappears when empty.
        const std::string no = accept("NOT") ? " NOT" : "";
        if (accept("IN"))
            return in(left, no);
        if (accept("BETWEEN")) {
            // The bounds are read below the level of AND. With condition() the low bound would
            // take the AND of BETWEEN as a logical one.
            Value low = concatenation();
            expect("AND");
            Value high = concatenation();
            unify(left, low);
            unify(left, high);
            return {left.sql + no + " BETWEEN " + low.sql + " AND " + high.sql, Kind::Condition};
        }
        if (accept("LIKE"))
            return like(left, no);
        if (!no.empty())
            unexpected("se esperaba IN, BETWEEN o LIKE después de NOT");
        return left;  // a value: the caller decides whether it may stand here
    }

    Value in(Value& left, const std::string& no)
    {
        expectKind(Tok::Open, "«(» después de IN");
        std::string items;
        for (;;) {
            // An empty list fails here, since ")" does not start a value. Each item is matched
            // with left, which unify may rewrite into a date; left.sql is therefore used only
            // after the loop.
            Value item = condition();
            unify(left, item);
            items += (items.empty() ? "" : ", ") + item.sql;
            if (actual().kind != Tok::Comma)
                break;
            ++pos_;
        }
        expectKind(Tok::Close, "«)» al final de la lista");
        return {left.sql + no + " IN (" + items + ")", Kind::Condition};
    }

    Value like(const Value& left, const std::string& no)
    {
        Value pattern = concatenation();
        for (const Value* v : {&left, static_cast<const Value*>(&pattern)})
            if (!isText(*v))
                throw EConvertError("LIKE compara textos y " + InGuillemets(v->sql) + " es " + kindName(v->kind));
        // ESCAPE is written even when the user gave none, because SQLite has no default escape
        // character while PostgreSQL's is the backslash. This gives both engines the same pattern.
        char escape = '\\';
        if (accept("ESCAPE")) {
            const Token& t = actual();
            if (t.kind != Tok::Text || t.text.size() != 1 || !isEscape(t.text[0]))
                throw EConvertError("después de ESCAPE va un solo carácter entre comillas que no sea letra, cifra, "
                                    "espacio, comilla, % ni _ (por ejemplo ESCAPE '!')");
            escape = t.text[0];
            ++pos_;
        }
        // Only a quoted pattern can be checked, as the text of a field or a concatenation is not
        // known here. PostgreSQL refuses a pattern that ends in its escape character.
        if (pattern.kind == Kind::Literal && endsWithEscape(pattern.content, escape))
            throw EConvertError("el patrón " + InGuillemets(pattern.sql) + " termina con el carácter de escape " +
                                InGuillemets(std::string(1, escape)));
        return {"UPPER(" + left.sql + ")" + no + " LIKE UPPER(" + pattern.sql + ") ESCAPE " +
                    Citar(std::string(1, escape)),
                Kind::Condition};
    }

    static bool isEscape(char c)
    {
        // A lower-case letter would be changed by the UPPER around the pattern and no longer match
        // the ESCAPE character. The range also keeps out blanks, control characters and bytes of
        // longer UTF-8 characters.
        return c > ' ' && c < 0x7F && !IsNamePart(c) && c != '%' && c != '\'';
    }

    static bool endsWithEscape(std::string_view pattern, char escape)
    {
        // Reads from the left because an escape may itself be escaped: with '!' the pattern "a!"
        // ends in an open escape, while in "a!!" the second one closes the first.
        bool escaped = false;
        for (const char c : pattern)
            escaped = !escaped && c == escape;
        return escaped;
    }

    // --- Values ---

    Value concatenation()
    {
        Value v = sum();
        while (isSymbol("||")) {
            ++pos_;
            Value right = sum();
            for (const Value* x : {&v, &right})
                if (!isText(*x))
                    throw EConvertError("«||» une textos y " + InGuillemets(x->sql) + " es " + kindName(x->kind));
            // The result is Text, no longer a Literal, so two quoted halves of a date joined with
            // || cannot be compared with a date field.
            joined(v, " || ", right, Kind::Text);
        }
        return v;
    }

    // Built on term, so products bind tighter than sums. Chains are written flat in the order
    // typed, which SQL also evaluates from the left: "10 - 3 - 2" gives 5.
    Value sum() { return operations("+", "-", &Parser::term); }

    Value term() { return operations("*", "/", &Parser::factor); }

    // Numbers joined by either operator, each read by `operand`.
    Value operations(std::string_view one, std::string_view other, Value (Parser::*operand)())
    {
        Value v = (this->*operand)();
        while (isSymbol(one) || isSymbol(other)) {
            const std::string op = actual().text;
            ++pos_;
            Value right = (this->*operand)();
            // Checked before the divisor is wrapped, so an error quotes the operand without
            // NULLIF. "A / B" then becomes "A / NULLIF(B, 0)".
            arithmetic(op, v, right);
            // A zero divisor is an error on PostgreSQL and NULL on SQLite.
            if (op == "/")
                right.sql = "NULLIF(" + right.sql + ", 0)";
            joined(v, " " + op + " ", right, Kind::Number);
        }
        return v;
    }

    Value factor()
    {
        if (!isSymbol("-"))
            return primary();
        ++pos_;
        // The sign applies to one factor, so "-2 * 3" is (-2) * 3. The result is not marked as an
        // integer, which is why ROUND(A, -1) is refused.
        const Level level(*this);
        Value v = factor();
        // Passing v twice uses the two-operand check for a single operand.
        arithmetic("-", v, v);
        // "- -1" must not become "--1", a comment.
        return {v.sql.starts_with('-') ? "-(" + v.sql + ")" : "-" + v.sql, Kind::Number};
    }

    static void arithmetic(const std::string& op, const Value& a, const Value& b)
    {
        for (const Value* v : {&a, &b})
            if (v->kind != Kind::Number)
                throw EConvertError(InGuillemets(op) + " opera números y " + InGuillemets(v->sql) + " es " + kindName(v->kind));
    }

    Value primary()
    {
        // Looking at pos_ + 1 for a name requires some token to follow the last name. That next
        // token decides between a function call and a field.
        const Token t = actual();
        switch (t.kind) {
        case Tok::Number:
            ++pos_;
            // A number without a point counts as a written integer, which the Position and Count
            // arguments require.
            return {t.text, Kind::Number, {}, t.text.find('.') == std::string::npos};
        case Tok::Text:
            ++pos_;
            // The text is quoted afresh for the statement and also kept unquoted, as unify and the
            // LIKE check need its plain content.
            return {Citar(t.text), Kind::Literal, t.text};
        case Tok::Open:
            return group();
        case Tok::Name:
            // Inside an expression the word EXPR is dropped and just its parentheses remain:
            // "EXPR(A = 1)" becomes "(A = 1)".
            if (plat::SameText(t.text, "EXPR") && tokens_[pos_ + 1].kind == Tok::Open) {
                ++pos_;
                return group();
            }
            if (tokens_[pos_ + 1].kind == Tok::Open)
                return call();
            return field();
        default:
            unexpected("se esperaba un valor, un campo o «(»");
        }
    }

    Value group()
    {
        const Level level(*this);
        ++pos_;
        Value v = condition();
        expectKind(Tok::Close, "«)»");
        // The content survives, so a date text in parentheses can still become a date. The integer
        // mark does not: SUBSTR(A, (2)) is refused.
        return {"(" + v.sql + ")", v.kind, v.content, false, true};
    }

    Value field()
    {
        const Token& t = actual();
        if (isKeyword(t.text))
            unexpected("se esperaba un valor o un campo");
        // The first matching reference wins, ignoring case, and decides both the spelling written
        // and the type. Type letters other than S, M and D count as numbers.
        const auto it = std::find_if(fields_.begin(), fields_.end(),
                                     [&](const ExprField& f) { return plat::AnsiSameText(f.reference, t.text); });
        if (it == fields_.end())
            throw EConvertError(InGuillemets(t.text) + " no es un campo de la consulta (los textos van entre comillas simples)");
        ++pos_;
        const Kind kind = it->type == "S" || it->type == "M" ? Kind::Text : it->type == "D" ? Kind::Date : Kind::Number;
        return {it->reference, kind};
    }

    Value call()
    {
        const Function* f = findFunction(actual().text);
        if (!f)
            throw EConvertError("la función " + InGuillemets(actual().text) +
                                " no está permitida (se permiten UPPER, LOWER, TRIM, LENGTH, SUBSTR, ABS, ROUND, "
                                "COALESCE y NVL)");
        const Level level(*this);
        // Skips the name and the parenthesis together. An empty argument list then fails in
        // condition(), which needs a value.
        pos_ += 2;
        std::vector<Value> args;
        for (;;) {
            // condition() may return a condition as an argument; typed and same reject it later by
            // its kind.
            args.push_back(condition());
            if (actual().kind != Tok::Comma)
                break;
            ++pos_;
        }
        expectKind(Tok::Close, "«)» al final de los argumentos de " + std::string(f->name));
        // Must come before typed, which uses the argument's position as an index into f.args.
        if (args.size() < f->minimum || (f->maximum != 0 && args.size() > f->maximum))
            throw EConvertError(std::string(f->name) + " no lleva " + std::to_string(args.size()) + " argumentos");
        // Looking at the first entry is enough as long as a row is either all Same or has none.
        return f->args[0] == Arg::Same ? same(*f, args) : typed(*f, args);
    }

    Value typed(const Function& f, std::vector<Value>& args) const
    {
        std::string sql;
        for (std::size_t i = 0; i < args.size(); ++i)
            sql += (i == 0 ? "" : ", ") + argument(f, f.args[i], args[i]);
        return {std::string(f.sql) + "(" + sql + ")", f.result};
    }

    static std::string argument(const Function& f, Arg arg, const Value& v)
    {
        const std::string name(f.name);
        switch (arg) {
        case Arg::Text:
            if (!isText(v))
                throw EConvertError(name + " recibe un texto y " + InGuillemets(v.sql) + " es " + kindName(v.kind));
            return v.sql;
        case Arg::Number:
        case Arg::Numeric:
            if (v.kind != Kind::Number)
                throw EConvertError(name + " recibe un número y " + InGuillemets(v.sql) + " es " + kindName(v.kind));
            // PostgreSQL's ROUND with a number of digits exists for NUMERIC only, not for
            // floating-point values: ROUND(A, 2) becomes ROUND(CAST(A AS NUMERIC), 2).
            return arg == Arg::Numeric ? "CAST(" + v.sql + " AS NUMERIC)" : v.sql;
        case Arg::Position:
        case Arg::Count:
            // For Position, "0" and "000" are refused because they consist of zeros alone. At most
            // nine digits are taken, so the largest, 999999999, fits a 32-bit integer.
            if (!v.integer || (arg == Arg::Position && v.sql.find_first_not_of('0') == std::string::npos) ||
                v.sql.size() > 9)
                throw EConvertError(name + ": " + InGuillemets(v.sql) + " debe ser un número entero escrito, desde " +
                                    (arg == Arg::Position ? "1" : "0"));
            return v.sql;
        case Arg::Same:
            break;
        }
        return v.sql;
    }

    // Quoted texts take the type of the first argument that has one.
    static Value same(const Function& f, std::vector<Value>& args)
    {
        // model refers to an element of args, so the vector must not grow here. COALESCE(F,
        // '01/02/2021') with a date field F takes F as the model and rewrites the text in place as
        // a date; the second loop then collects the rewritten texts.
        const auto typed = std::find_if(args.begin(), args.end(), [](const Value& a) { return a.kind != Kind::Literal; });
        Value& model = typed == args.end() ? args[0] : *typed;
        for (Value& a : args)
            if (&a != &model)
                unify(model, a);
        std::string sql;
        for (const Value& a : args)
            sql += (sql.empty() ? "" : ", ") + a.sql;
        // Quoted texts alone give a Text, so the result can no longer turn into a date by meeting
        // one.
        return {std::string(f.sql) + "(" + sql + ")", model.kind == Kind::Literal ? Kind::Text : model.kind};
    }

    // Both sides of a comparison: one type on both engines. A quoted text
    // takes the other side's type; a date is then written as the session
    // and both engines read it.
    static void unify(Value& a, Value& b)
    {
        // These checks come before the equal-kind test, which would otherwise let two conditions
        // through as comparable.
        requireValue(a);
        requireValue(b);
        if (a.kind == b.kind)
            return;
        // When a is not a Literal, b is taken without knowing that it is one; hence each case
        // below tests the kind again.
        Value& literal = a.kind == Kind::Literal ? a : b;
        const Value& other = a.kind == Kind::Literal ? b : a;
        if (literal.kind == Kind::Literal && other.kind == Kind::Text)
            return;
        if (literal.kind == Kind::Literal && other.kind == Kind::Date) {
            // Changes the caller's value, so callers must build their SQL after unify. The new
            // value is a Date without content, so meeting another date leaves it as it is.
            literal = {Citar(FechaSql(literal.content)), Kind::Date};
            return;
        }
        if (literal.kind == Kind::Literal && other.kind == Kind::Number)
            throw EConvertError(InGuillemets(literal.sql) + " es un texto y " + InGuillemets(other.sql) +
                                " un número: los números se escriben sin comillas");
        throw EConvertError(InGuillemets(a.sql) + " es " + kindName(a.kind) + " y " + InGuillemets(b.sql) + " es " +
                            kindName(b.kind) + ": no se pueden comparar");
    }

    // Appends in place: a chain of thousands of ANDs stays linear.
    void joined(Value& left, const std::string& op, const Value& right, Kind kind)
    {
        // SQLite nests each operator of a chain one level deeper and stops
        // at 1000 levels in the whole statement; PostgreSQL would go on.
        if (++operators_ > kMaxOperators)
            throw EConvertError("la expresión une más de " + std::to_string(kMaxOperators) +
                                " términos con OR, AND, ||, +, -, * o /; para muchos valores use IN (...)");
        // What was a literal, an integer or a group is none of these once something is joined to
        // it. Thus "1 + 2" is not accepted as the start of SUBSTR, and a joined condition gets its
        // outer parentheses in Condition.
        left.sql += op;
        left.sql += right.sql;
        left.kind = kind;
        left.content.clear();
        left.integer = false;
        left.grouped = false;
    }

    static void requireValue(const Value& v)
    {
        // Keeps conditions out of comparisons, IN lists and the arguments of COALESCE and NVL.
        if (v.kind == Kind::Condition)
            throw EConvertError(InGuillemets(v.sql) + " es una condición, no un valor");
    }

    static void requireCondition(const Value& v)
    {
        // Catches a value standing alone where a yes or no is needed, such as "A" or "A + 1" as a
        // whole expression.
        if (v.kind != Kind::Condition)
            throw EConvertError(InGuillemets(v.sql) + " es " + kindName(v.kind) +
                                ", no una condición: falta compararlo (=, <>, LIKE, ...)");
    }

    // Counts the joins of the whole text, not of one chain: the 501st raises the error.
    // Comparisons, NOT, signs and the commas of an IN list are not counted.
    static constexpr int kMaxOperators = 500;

    int operators_ = 0;
    std::vector<ExprField> fields_;
};

}  // namespace

std::string ExprCondition(std::string_view text, const std::vector<ExprField>& fields)
{
    // A new Parser for each text, because the reading position and the operator count are not
    // reset.
    return Parser(text, fields).Condition();
}
