#pragma once

// The expression language of memo texts. A memo is literal text with
// bracketed expressions: "NIT: [QryGnEmpre."NIT_EMPR"]". Inside brackets:
//   ds."FIELD"           the field (its display text when printed bare)
//   <ds."FIELD">         the field's value, for arithmetic and functions
//   name                 a variable (script variables, then the value handler)
//   PAGE#  DATE  TIME    page number, the run's date and time
//   COUNT(Band, 0)       rows printed so far by a data band
//   Trim(x)  Abs(x)      functions (names in any case)
//   + - * /  ( )  numbers  'text'
// Parsed once with the template; evaluation reads a context, so the parsed
// text is immutable and shared by every run. Parse errors raise
// plat::Exception with the position in the expression; so does an
// expression nested deeper than kMaxExprDepth, which evaluation would
// have to follow on the stack.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TField;
}

namespace rpt {

inline constexpr int kMaxExprDepth = 200;

struct ExprNode {
    enum class Kind { Number, Text, FieldText, FieldValue, Variable, Page, Date, Time, Count, Trim, Abs, Neg, Add, Sub, Mul, Div };
    Kind kind = Kind::Number;
    double number = 0;
    std::string name;      // text literal, variable, band (COUNT), dataset (fields)
    std::string field;     // fields only
    int slot = -1;         // fields only: the run's cache of resolved fields
    std::vector<ExprNode> args;
    int height = 1;        // levels of the tree from this node down
};

// What evaluation reads; a run of the engine implements it.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual const plat::TField& Field(const ExprNode& node) = 0;  // raises for unknown ones
    virtual plat::Variant Variable(const std::string& name) = 0;
    virtual int Page() const = 0;      // from 1
    virtual plat::TDateTime Now() const = 0;
    virtual int Count(const std::string& band) const = 0;
};

// A value and, when it has one of its own, its display text (a bare field,
// DATE, TIME): printed as is unless the memo's format applies to the value.
struct ExprValue {
    plat::Variant value;
    std::optional<std::string> text;
    bool formattable = true;  // false for DATE and TIME, which carry their own format
};

ExprValue Evaluate(const ExprNode& node, ExprContext& context);

// Parses one expression (the text between brackets); slots are numbered
// from nextSlot on, which advances.
ExprNode ParseExpression(std::string_view text, int& nextSlot);

// Literal text followed by an expression (none in the last part).
struct MemoPart {
    std::string literal;
    std::optional<ExprNode> expr;
};

class MemoText {
public:
    MemoText() = default;
    // A '[' without its ']' raises plat::Exception.
    static MemoText Parse(std::string_view text, int& nextSlot);

    const std::vector<MemoPart>& Parts() const { return parts_; }
    bool IsLiteral() const { return parts_.size() <= 1 && (parts_.empty() || !parts_[0].expr); }
    // Every node of every expression, depth first (the template's checks).
    template <typename Visit>
    void ForEachNode(Visit&& visit) const
    {
        for (const MemoPart& part : parts_)
            if (part.expr)
                Walk(*part.expr, visit);
    }

private:
    static std::size_t FindClose(std::string_view text, std::size_t open);

    template <typename Visit>
    static void Walk(const ExprNode& node, Visit& visit)
    {
        visit(node);
        for (const ExprNode& arg : node.args)
            Walk(arg, visit);
    }

    std::vector<MemoPart> parts_;
};

}  // namespace rpt
