#pragma once
// The checks that stand between what a user types in a query-by-example
// cell and the SQL text: a typed value reaches the statement only as a
// quoted literal, a validated number or date, a field reference of the
// dataset's own fields, or one of the dialog's operators. Everything else
// is refused with plat::EConvertError and a Spanish message saying what is
// wrong; nothing is ever "cleaned up" into the statement.

#include <array>
#include <string>
#include <string_view>
#include <vector>

// What the literals of a comparison must be.
enum class TTipoOperando {
    Texto,   // quoted texts and numbers
    Numero,  // numbers and quoted texts (wide strings, Booleans, times)
    Fecha,   // quoted dates only
};

// The text that follows a field reference in a condition, as the dialog's
// operators build it: "> 100", "<> 'X'", "IS NOT NULL", "IN (1, 2)",
// "between 1 and 5", "not between ...", "= 5 or X.B = 6". `fields` are the
// field references an expression may name (any letter case). Returns the
// text as the statement writes it: date literals as FechaSql writes them
// (with `dateFormat`), and in numeric rows "1,5" (the session's decimal
// comma, outside an IN list) as 1.5.
std::string ValidarComparacion(std::string_view text, TTipoOperando kind, const std::vector<std::string>& fields,
                               std::string_view dateFormat = {});

// A typed number as SQL writes it: the session's decimal separator or the
// point before the decimals ("1067625,5" gives "1067625.5"), no thousands
// separator. Otherwise EConvertError naming the accepted forms; also for
// "1.500" when the session separates thousands with the point (1500 or
// 1,5?). Comparisons in numeric rows follow the same rules.
std::string NumeroSql(std::string_view text);

// True when a typed value is a number itself, not an operator before one:
// it starts with a digit or, when `sign`, with a minus before a digit.
bool StartsWithNumber(std::string_view text, bool sign);

// A date, optionally followed by a time, written in the session's short
// date format or in one of the dialog's date output formats, as a
// statement's literal content (unquoted): as typed when
// it is the session's format written in full ("01/02/1980"), else ISO
// ("2026-05-26", "2026-05-26 10:30:00"), which both databases read as that
// date. `dateFormat`, the format the dialog writes picked dates with, is
// tried first. Otherwise EConvertError naming the accepted formats.
std::string FechaSql(std::string_view text, std::string_view dateFormat = {});

// The date output formats the dialog offers ("Formato Fecha").
const std::array<std::string_view, 8>& FormatosFechaQbe();

// Text as a single-quoted SQL literal, inner quotes doubled. A NUL
// character, which could cut the statement short, is refused.
std::string Citar(std::string_view text);

// A typed LIKE pattern as a literal whose backslashes mean themselves on
// both databases (PostgreSQL reads one as an escape, SQLite as itself),
// and the ESCAPE clause that then follows the comparison, empty when the
// pattern has none.
struct LikePattern {
    std::string literal;
    std::string escape;
};
LikePattern QuoteLikePattern(std::string_view typed);
