#pragma once
// The condition a user writes inside EXPR( ) in a query-by-example cell,
// checked and written as SQL that selects the same rows on SQLite and on
// PostgreSQL. Only the criteria's own fields, literals, the operators and
// the functions below reach the statement; anything else raises
// plat::EConvertError with a Spanish message. Nothing is cleaned up: a
// condition is written whole or refused.
//
//   condition     := conjunction { OR conjunction }
//   conjunction   := negation { AND negation }
//   negation      := NOT negation | predicate
//   predicate     := concatenation [ comparison concatenation | IS [NOT] NULL
//                    | [NOT] IN "(" concatenation { "," concatenation } ")"
//                    | [NOT] BETWEEN concatenation AND concatenation
//                    | [NOT] LIKE concatenation [ ESCAPE 'c' ] ]
//   concatenation := sum { "||" sum }
//   sum           := term { ("+" | "-") term }
//   term          := factor { ("*" | "/") factor }
//   factor        := "-" factor | primary
//   primary       := number | 'text' | field | function "(" concatenation { "," concatenation } ")"
//                  | [EXPR] "(" condition ")"
//   comparison    := "=" | "<>" | "<" | "<=" | ">" | ">="
//   function      := UPPER | LOWER | TRIM | LENGTH | SUBSTR | ABS | ROUND | COALESCE | NVL
//
// Every value has a type (text, number, date, condition) and each operator
// takes its own: both engines then read it alike. What is written
// differently from what was typed:
// - LIKE ignores letter case on both (as the dialog's text rows do):
//   UPPER(a) LIKE UPPER(b), with ESCAPE '\' when none is given, which is
//   PostgreSQL's default and not SQLite's.
// - a / b divides by NULLIF(b, 0): a zero divisor gives no row on both,
//   instead of an error on PostgreSQL only. Integers divide as integers on
//   both.
// - ROUND(x, n) rounds CAST(x AS NUMERIC): PostgreSQL has no round of a
//   double with digits.
// - NVL(a, b) is COALESCE(a, b).
// - a quoted date compared with a date field is written as FechaSql does.
// - field references as the criteria spell them.

#include <string>
#include <string_view>
#include <vector>

// A field the condition may name: its reference ("A.NOM_EMPL") and its
// criterion's type code ("S" text, "M" memo, "D" date, "I" number).
struct ExprField {
    std::string reference;
    std::string type;
};

// The condition as one parenthesised group, so that an OR inside cannot
// reach the conditions around it.
std::string ExprCondition(std::string_view text, const std::vector<ExprField>& fields);
