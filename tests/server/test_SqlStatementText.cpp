// Placeholders of the suite's statements rewritten for each backend.

#include "server/db/SqlStatementText.h"

#include <gtest/gtest.h>

using server::PlaceholderStyle;
using server::SqlStatementText;

namespace {

// Feeds statements to SqlStatementText::Parse and compares the rewritten text and the facts
// gathered on the way. Each Case holds one input with the expected result in the Dollar style, and
// the parameterised test checks them field by field. A separate test covers the numbered SQLite
// style together with the callback that may replace literals.
struct Case {
    const char* name;
    const char* sql;
    const char* dollar;  // as PostgreSQL receives it
    // Names in order of first appearance and in their first spelling; each question mark adds an
    // empty name.
    std::vector<std::string> parameters;
    bool several;
    // Expected in upper case even when the statement writes it in lower case, and found past
    // comments and opening parentheses.
    const char* keyword;
};

class SqlStatementTextTest : public testing::TestWithParam<Case> {};

TEST_P(SqlStatementTextTest, RewritesPlaceholders)
{
    const Case& c = GetParam();
    const SqlStatementText parsed = SqlStatementText::Parse(c.sql, PlaceholderStyle::Dollar);
    EXPECT_EQ(parsed.text, c.dollar);
    EXPECT_EQ(parsed.parameterNames, c.parameters);
    EXPECT_EQ(parsed.severalStatements, c.several);
    EXPECT_EQ(parsed.firstKeyword, c.keyword);
}

// Names match without regard to case: :P_A, :p_b, :p_a become $1, $2, $1. Colons inside quotes,
// comments, casts and dollar-quoted bodies stay as they are. A semicolon with only a comment after
// it is cut off and does not count as a second statement.
const Case kCases[] = {
    {"NombreRepetidoEsUnParametro", "SELECT * FROM T WHERE A = :P_A AND B = :p_b OR C = :p_a",
     "SELECT * FROM T WHERE A = $1 AND B = $2 OR C = $1", {"P_A", "p_b"}, false, "SELECT"},
    {"SignosDeInterrogacion", "UPDATE T SET A = ? WHERE B = ?", "UPDATE T SET A = $1 WHERE B = $2", {"", ""}, false,
     "UPDATE"},
    {"DosPuntosEnTextoYNombres", "SELECT ':X', \"a:b\" FROM T WHERE A = :X", "SELECT ':X', \"a:b\" FROM T WHERE A = $1",
     {"X"}, false, "SELECT"},
    {"ComillasDobladas", "SELECT 'it''s :no' || :SI", "SELECT 'it''s :no' || $1", {"SI"}, false, "SELECT"},
    {"Comentarios", "-- :uno\nSELECT /* :dos; */ :TRES", "-- :uno\nSELECT /* :dos; */ $1", {"TRES"}, false, "SELECT"},
    {"ConversionDePostgreSql", "SELECT A::integer FROM T WHERE B = :B", "SELECT A::integer FROM T WHERE B = $1", {"B"},
     false, "SELECT"},
    {"CuerpoEntreDolares", "CREATE FUNCTION f() RETURNS int AS $cuerpo$ SELECT :x; $cuerpo$ LANGUAGE sql",
     "CREATE FUNCTION f() RETURNS int AS $cuerpo$ SELECT :x; $cuerpo$ LANGUAGE sql", {}, false, "CREATE"},
    {"PuntoYComaFinalSeQuita", "SELECT 1 ; -- fin\n", "SELECT 1 ", {}, false, "SELECT"},
    {"DosSentencias", "SELECT 1; DELETE FROM T", "SELECT 1; DELETE FROM T", {}, true, "SELECT"},
    {"ParentesisYComentarioAntes", " /* c */ ((select 1))", " /* c */ ((select 1))", {}, false, "SELECT"},
};

INSTANTIATE_TEST_SUITE_P(Casos, SqlStatementTextTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(SqlStatementText, SqliteNumbersAndRewritesLiterals)
{
    // The callback receives a literal without its quotes. Returning nullopt leaves it alone, as
    // with 'x', while the repeated :G is ?1 both times.
    const SqlStatementText parsed = SqlStatementText::Parse(
        "SELECT * FROM T WHERE F = '01/02/1980' AND G = :G AND T = 'x' AND H = :G", PlaceholderStyle::SqliteNumbered,
        [](std::string_view content) -> std::optional<std::string> {
            if (content == "01/02/1980")
                return std::string("1980-02-01");
            return std::nullopt;
        });
    EXPECT_EQ(parsed.text, "SELECT * FROM T WHERE F = '1980-02-01' AND G = ?1 AND T = 'x' AND H = ?1");
}

}  // namespace
