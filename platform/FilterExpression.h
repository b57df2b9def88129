#pragma once
// The filter language of the client dataset, parsed once per filter text
// into a small tree and bound to the dataset's columns before use.
//
//   expr    := and { OR and }          and := not { AND not }
//   not     := NOT not | '(' expr ')' | operand ( op operand | IS [NOT] NULL )
//   operand := name | [any name] | 'text' ('' for a quote) | [-]number | NULL
//   op      := = | <> | != | < | > | <= | >=
//
// Keywords ignore case; numbers use '.' as decimal point; TRUE and FALSE
// are Boolean values unless a field has that name. A comparison involving a
// null value is false (only IS NULL sees nulls). A text ending in '*'
// compared with = or <> matches by prefix unless partial compare is off.
// Failures raise EDatabaseError: a bad text "Error en la expresión del
// filtro en la posición <n>: se esperaba <what>" (n counts characters from
// 1); an unknown field "Campo '<name>' no encontrado" at Bind.

#include "platform/RowStore.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class FilterExpression {
public:
    // Column of a field name, or -1 when there is none. May raise (for
    // instance for a field that cannot be filtered on).
    using Resolver = std::function<int(std::string_view name)>;

    // An equality of a column with a value at the top level of the
    // expression (the whole expression implies it).
    struct Equality {
        int column;
        KeyValue value;
    };

    FilterExpression() = default;
    static FilterExpression Parse(std::string_view text);

    bool IsEmpty() const { return root_ < 0; }
    void Bind(const RowStore& store, const Resolver& resolve, bool caseInsensitive, bool partialCompare);
    bool Matches(const RowStore& store, const uint64_t* row) const;
    const std::vector<Equality>& Equalities() const { return equalities_; }
    bool CaseInsensitive() const { return caseInsensitive_; }

    enum class Op : uint8_t { Eq, Ne, Lt, Gt, Le, Ge };
    struct Operand {
        enum class Kind : uint8_t { Field, Text, Number, Null, Boolean } kind = Kind::Null;
        std::string text;  // name, text, or the number as written
        long double number = 0;
        int column = -1;
        std::size_t position = 0;  // for messages
    };
    struct Node {
        enum class Kind : uint8_t { And, Or, Not, Compare, IsNull, IsNotNull, Constant } kind = Kind::Constant;
        int a = -1, b = -1;  // children
        Op op = Op::Eq;
        Operand left, right;
        // Bound form of a field-against-value comparison.
        KeyValue key;
        bool prefix = false;  // 'text*'
        bool value = false;   // Constant
    };

private:
    friend class FilterParser;
    void bindCompare(Node& n, const RowStore& store, bool partialCompare);
    bool eval(const RowStore& store, const uint64_t* row, int node) const;
    bool compare(const RowStore& store, const uint64_t* row, const Node& n) const;
    void collectEqualities(int node);

    std::vector<Node> nodes_;
    int root_ = -1;
    bool caseInsensitive_ = false;
    std::vector<Equality> equalities_;
};

}  // namespace plat
