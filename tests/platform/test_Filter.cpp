/*
 * Checks the filter language of the client data set from three sides. Malformed texts go straight
 * to FilterExpression::Parse, which must raise EDatabaseError with a one-based position. Bound
 * expressions are asked which equalities an index could serve. Finally, filters are set on live
 * data sets and the rows that remain are read back with Walk as a comma-separated list of ids in
 * display order. The last test compares an indexed data set with one filtered by a handler, so
 * membership and order are both verified.
 */
#include "DataSetFixtures.h"

#include "platform/Exception.h"
#include "platform/FilterExpression.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace plat;
using fixtures::Walk;

namespace {

// One malformed text and the tail of its message. The tail starts with the position, so a case
// pins down both where parsing stopped and what was expected there.
struct ParseErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class FilterParseError : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(FilterParseError, NamesThePositionAndWhatWasExpected)
{
    // A plain EXPECT_THROW could not compare the message, hence the try block with an explicit
    // failure for a text that parses.
    try {
        FilterExpression::Parse(GetParam().text);
        ADD_FAILURE() << "parsed";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Error en la expresión del filtro en la posición ") +
                                             GetParam().message);
    }
}

// Positions count from 1, and an error at the end of the text points one past its last character:
// "COD_EMPL =" has 10 characters and reports 11. Otherwise the position is that of the offending
// token, so in "A = -B" the minus is 5 and the report is 6. Characters are counted rather than
// bytes: "AÑO = 'x' OR" has 12 characters and reports 13, although the Ñ takes two bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Malformed, FilterParseError,
    ::testing::Values(
        ParseErrorCase{"UnterminatedString", "NRO_CONT = 'ABC", "16: se esperaba una comilla de cierre"},
        ParseErrorCase{"MissingOperand", "COD_EMPL =", "11: se esperaba un campo o un valor"},
        ParseErrorCase{"MissingOperator", "COD_EMPL 1001", "10: se esperaba un operador de comparación"},
        ParseErrorCase{"UnclosedParenthesis", "((COD_EMPL = 1) AND (A = 2)", "28: se esperaba ')'"},
        ParseErrorCase{"ExtraParenthesis", "(A = 1))", "8: se esperaba el fin de la expresión"},
        ParseErrorCase{"DanglingAnd", "A = 1 AND", "10: se esperaba un campo o un valor"},
        ParseErrorCase{"IsWithoutNull", "A IS 1", "6: se esperaba NULL"},
        ParseErrorCase{"UnclosedBracket", "[NRO CONT = 1", "14: se esperaba ']'"},
        ParseErrorCase{"EmptyBracket", "[] = 1", "2: se esperaba un nombre de campo"},
        ParseErrorCase{"StrayCharacter", "A = 1 ; B = 2", "7: se esperaba un campo, un valor, un operador o un paréntesis"},
        ParseErrorCase{"BadExponent", "A = 1e", "7: se esperaba los dígitos del exponente"},
        ParseErrorCase{"NumberGluedToName", "A = 12ab", "7: se esperaba un número"},
        ParseErrorCase{"MinusWithoutNumber", "A = -B", "6: se esperaba un número"},
        ParseErrorCase{"PositionCountsCharacters", "AÑO = 'x' OR", "13: se esperaba un campo o un valor"},
        ParseErrorCase{"OnlyParentheses", "()", "2: se esperaba un campo o un valor"}),
    [](const ::testing::TestParamInfo<ParseErrorCase>& row) { return std::string(row.param.name); });

TEST(FilterParse, DeepOrLongInputNeitherCrashesNorHangs)
{
    // Nesting this deep must end in an ordinary exception; a parser that recursed once per
    // parenthesis without a limit could exhaust the stack.
    EXPECT_THROW(FilterExpression::Parse(std::string(100000, '(') + "A = 1"), EDatabaseError);
    EXPECT_THROW(FilterExpression::Parse(std::string(100000, 'N') + " = "), EDatabaseError);
    // The chain is long but not nested: 50001 comparisons joined by AND. It has to be accepted, so
    // a depth limit must not count the terms of a flat chain.
    std::string chain = "A = 1";
    for (int i = 0; i < 50000; ++i)
        chain += " AND A = 1";
    EXPECT_NO_THROW(FilterExpression::Parse(chain));
    // Blank text is a valid, empty expression, not a syntax error.
    EXPECT_TRUE(FilterExpression::Parse("   ").IsEmpty());
}

TEST(FilterParse, EveryTruncationEitherParsesOrRaisesCleanly)
{
    // The text mixes nested parentheses, a bracketed name, a doubled quote, a wildcard, IS NOT
    // NULL and a signed exponent, so the cuts fall inside each of these tokens as well as between
    // them.
    const std::string full = "((COD_EMPL = 1001) AND NOT ([NRO CONT] <> 'O''B*')) OR X IS NOT NULL AND Y >= -1.5e3";
    // The bound is inclusive: n = 0 tries the empty text and n = full.size() the whole one.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(full.substr(0, n));
        try {
            FilterExpression::Parse(full.substr(0, n));
        } catch (const EDatabaseError& e) {
            // A cut may parse or not, and both are accepted; what is checked is that a refusal
            // carries the positional message. An exception of another type is not caught here and
            // fails the test.
            EXPECT_TRUE(std::string(e.what()).starts_with("Error en la expresión del filtro en la posición "));
        }
    }
}

TEST(FilterParse, TopLevelEqualitiesAreOfferedToTheIndexes)
{
    // No rows are added, because binding needs the column types and not the data.
    RowStore store;
    store.Reset({MakeColumnInfo(ftFloat, 0), MakeColumnInfo(ftString, 12), MakeColumnInfo(ftInteger, 0)});
    // Maps names to the column positions given to Reset above; -1 stands for a name that does not
    // exist.
    const auto resolve = [](std::string_view name) { return name == "A" ? 0 : name == "B" ? 1 : name == "C" ? 2 : -1; };
    FilterExpression e = FilterExpression::Parse("((A = 1001) AND (B = 'O''Brien')) AND C > 2");
    e.Bind(store, resolve, false, true);
    // A and B count although they sit inside nested parentheses, since AND joins them at the top.
    // C > 2 is no equality and adds nothing, which leaves 2.
    ASSERT_EQ(e.Equalities().size(), 2u);
    FilterExpression either = FilterExpression::Parse("A = 1 OR B = 'x'");
    either.Bind(store, resolve, false, true);
    EXPECT_TRUE(either.Equalities().empty());  // an OR narrows nothing
    // A trailing asterisk matches many values, so this comparison must not be offered as an exact
    // key even though it is written with an equals sign.
    FilterExpression prefix = FilterExpression::Parse("B = 'AB*'");
    prefix.Bind(store, resolve, false, true);
    EXPECT_TRUE(prefix.Equalities().empty());
}

// Five small rows chosen for their contrasts: names that differ only in case, a quote inside a
// name, a null name, a null contract, a repeated value, a negative and a zero. The expected id
// lists in the tests below depend on these exact rows, so changing one means checking them all
// again.
class FilterSemantics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("NOMBRE", ftString, 20);
        ds.AddField("VALOR", ftFloat);
        ds.AddField("FECHA", ftDate);
        ds.AddField("NRO CONT", ftString, 12);
        ds.CreateDataSet();
        add(1, "Ana", 10.5, 45000, "A1");
        add(2, "O'Brien", -3, 45001, "A2");
        add(3, "ana", 0, 45002, "B1");
        add(4, nullptr, 7.25, 45003, "B2");
        add(5, "Beto", 10.5, 45004, nullptr);
        // Filtering is switched on while the filter text is still empty, so each later SetFilter
        // takes effect at once.
        ds.SetFiltered(true);
    }
    // Appends one row and posts it. A nullptr for name or cont leaves that field unassigned, which
    // is how the null cases arise; an empty string would not say the same thing.
    void add(int id, const char* name, double value, double date, const char* cont)
    {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(id);
        if (name != nullptr)
            ds.FieldByName("NOMBRE").SetAsString(name);
        ds.FieldByName("VALOR").SetAsFloat(value);
        ds.FieldByName("FECHA").SetAsDateTime(date);
        if (cont != nullptr)
            ds.FieldByName("NRO CONT").SetAsString(cont);
        ds.Post();
    }
    TClientDataSet ds;
};

TEST_F(FilterSemantics, ComparisonsAndLogic)
{
    // The ids are in insertion order, as no index is set. A row with a null operand fails both =
    // and <>, which is why "[NRO CONT] <> 'B*'" gives 1,2 and leaves out row 5. A date column
    // accepts text in day/month/year order: 15/03/2023 is day 45000, so row 1 meets >= exactly.
    // "VALOR > -3.5 and not (VALOR > 0)" keeps -3 and 0, rows 2 and 3, and shows that keywords may
    // be lower case.
    const struct {
        const char* filter;
        const char* ids;
    } cases[] = {
        {"VALOR = 10.5", "1,5"},
        {"10.5 = VALOR", "1,5"},
        {"VALOR >= 0 AND VALOR < 10", "3,4"},
        {"VALOR <> 10.5", "2,3,4"},
        {"VALOR > -3.5 and not (VALOR > 0)", "2,3"},
        {"NOMBRE = 'O''Brien'", "2"},
        {"NOMBRE = 'Ana' OR ID = 4", "1,4"},
        {"NOMBRE = 'ana'", "3"},  // case matters unless asked
        {"NOMBRE <> 'Ana'", "2,3,5"},  // a null name is no match either way
        {"NOMBRE IS NULL", "4"},
        {"NOMBRE IS NOT NULL AND [NRO CONT] IS NULL", "5"},
        {"[NRO CONT] = 'B*'", "3,4"},
        {"[NRO CONT] <> 'B*'", "1,2"},
        {"NOMBRE > 'B'", "2,3,5"},  // byte order: lower case after upper case
        {"FECHA >= '15/03/2023'", "1,2,3,4,5"},
        {"FECHA = 45002", "3"},
        {"ID = VALOR", ""},
        {"VALOR > ID", "1,4,5"},
        {"1 = 1", "1,2,3,4,5"},
        {"1 = 2 OR ID = 2", "2"},
        {"", "1,2,3,4,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.SetFilter(c.filter);
        EXPECT_EQ(Walk(ds, "ID"), c.ids);
    }
}

TEST_F(FilterSemantics, OptionsAndHandler)
{
    ds.SetFilterOptions({foCaseInsensitive});
    ds.SetFilter("NOMBRE = 'ANA'");
    EXPECT_EQ(Walk(ds, "ID"), "1,3");
    // With this option the asterisk is an ordinary character, and no contract is literally "B*",
    // so nothing matches.
    ds.SetFilterOptions({foNoPartialCompare});
    ds.SetFilter("[NRO CONT] = 'B*'");
    EXPECT_EQ(Walk(ds, "ID"), "");
    ds.SetFilterOptions({});
    ds.SetFilter("VALOR > 0");
    // Text and handler must both accept a row: VALOR > 0 leaves 1, 4 and 5, and the odd-id handler
    // then drops 4.
    ds.SetOnFilterRecord([](TClientDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() % 2 == 1; });
    EXPECT_EQ(Walk(ds, "ID"), "1,5");
    // Clearing the text leaves the handler in force alone, so row 3 with its zero value comes
    // back.
    ds.SetFilter("");
    EXPECT_EQ(Walk(ds, "ID"), "1,3,5");
    int wanted = 2;  // the handler's condition changes: Refresh applies it
    ds.SetOnFilterRecord([&wanted](TClientDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() == wanted; });
    wanted = 4;
    ds.Refresh();
    EXPECT_EQ(Walk(ds, "ID"), "4");
    // Switching filtering off brings back all five rows even though the handler is still assigned.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(FilterSemantics, BadFilterLeavesThePreviousOneInPlace)
{
    ds.SetFilter("ID = 2");
    // The new text has to be parsed before the old filter is given up; otherwise a typing error
    // would leave the data set unfiltered or empty.
    EXPECT_THROW(ds.SetFilter("ID = "), EDatabaseError);
    EXPECT_EQ(ds.Filter(), "ID = 2");
    EXPECT_EQ(Walk(ds, "ID"), "2");
    try {
        // This text is well formed, so the failure comes from resolving the name against the
        // fields, and the message is the one for an unknown field rather than a positional one.
        ds.SetFilter("NADA = 1");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Campo 'NADA' no encontrado");
    }
    EXPECT_THROW(ds.SetFilter("NOMBRE = ID"), EDatabaseError);  // text against number
    // Text compared with a numeric field must itself read as a number.
    EXPECT_THROW(ds.SetFilter("VALOR = 'diez'"), EDatabaseError);
}

// The index path must give exactly what a scan gives, in the same order, on
// enough rows for the index's fence to take part.
TEST(FilterIndex, IndexServedFilterMatchesAScan)
{
    TClientDataSet indexed, scanned;  // scanned filters by handler only: nothing for an index
    for (TClientDataSet* ds : {&indexed, &scanned}) {
        fixtures::DefineDetail(*ds);
        ds->CreateDataSet();
    }
    // A fixed seed makes the rows and filters repeat from run to run, so a failing round can be
    // reproduced.
    std::mt19937 random(20240613);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Near misses on purpose: a value of twelve characters beside its first eleven, and "0001"
    // beside the same text with a trailing blank. An index key that was cut or trimmed would
    // return too many rows.
    const char* contracts[] = {"0001", "0002", "ABCDEFGHIJKL", "ABCDEFGHIJK", "0001 "};
    // 1.1 has no exact binary form and 1e15 is written as "1E15", so both test that a number
    // survives the trip through filter text.
    const double employees[] = {-5, 0, 1.1, 1001, 1002, 99999999, 1e15};
    for (int i = 0; i < 9000; ++i) {
        // Three rows in four get an employee from 1000 to 1299, the rest one of the special
        // values.
        const double empl = pick(4) ? 1000 + pick(300) : employees[pick(7)];
        const std::string cont = contracts[pick(5)];
        const std::string tip = pick(2) ? "I" : "E";
        for (TClientDataSet* ds : {&indexed, &scanned})
            fixtures::AppendDetail(*ds, empl, cont, i, tip, pick(1000));
    }
    // Both sets use the same index, because the walk below compares order as well as content.
    indexed.SetIndexName("cdsDetProtoIndex2");
    scanned.SetIndexName("cdsDetProtoIndex2");
    indexed.SetFiltered(true);
    scanned.SetFiltered(true);
    for (int round = 0; round < 300; ++round) {
        // The range here reaches 1309 while the rows stop at 1299, so some rounds look for a key
        // that does not exist.
        const double empl = pick(4) ? 1000 + pick(310) : employees[pick(7)];
        // Filter text takes a point as the decimal mark, so the number is written with explicit
        // settings instead of those of the thread.
        const std::string emplText = FloatToStr(empl, [] {
            FormatSettings point;
            point.decimalSeparator = '.';
            return point;
        }());
        const std::string cont = contracts[pick(5)];
        const std::string tip = pick(2) ? "I" : "E";
        const int shape = round % 3;
        // By contract (second index), by type and employee (first index,
        // descending head), by type alone (a long run of equal keys).
        const std::string filters[] = {"((COD_EMPL = " + emplText + ") AND (NRO_CONT = '" + cont + "'))",
                                       "TIP_CONC = '" + tip + "' AND COD_EMPL = " + emplText,
                                       "TIP_CONC = '" + tip + "'"};
        SCOPED_TRACE(filters[shape]);
        indexed.SetFilter(filters[shape]);
        // The handler refers to locals of this round, so a new one is installed each time before
        // the scanned set is read.
        scanned.SetOnFilterRecord([&](TClientDataSet& d, bool& accept) {
            const bool sameTip = d.FieldByName("TIP_CONC").AsString() == tip;
            const bool sameEmpl = d.FieldByName("COD_EMPL").AsFloat() == empl;
            const bool sameCont = d.FieldByName("NRO_CONT").AsString() == cont;
            accept = shape == 0 ? sameEmpl && sameCont : shape == 1 ? sameTip && sameEmpl : sameTip;
        });
        // Stops at a wrong count before two long id lists are compared.
        ASSERT_EQ(indexed.RecordCount(), scanned.RecordCount());
        EXPECT_EQ(Walk(indexed, "COD_CONC"), Walk(scanned, "COD_CONC"));
    }
    // Rows added and edited after the index was built are found too.
    fixtures::AppendDetail(indexed, 5000, "NUEVO", 1, "I", 1);
    indexed.SetFilter("COD_EMPL = 5000 AND NRO_CONT = 'NUEVO'");
    EXPECT_EQ(indexed.RecordCount(), 1);
    // The filter has narrowed the set to the new row, so that is the row being edited. Posting
    // moves it to another key and out of the current filter.
    indexed.Edit();
    indexed.FieldByName("NRO_CONT").SetAsString("OTRO");
    indexed.Post();
    indexed.SetFilter("COD_EMPL = 5000 AND NRO_CONT = 'OTRO'");
    EXPECT_EQ(Walk(indexed, "COD_CONC"), "1");
    // The old key must be gone from the index as well as the new one being present.
    indexed.SetFilter("COD_EMPL = 5000 AND NRO_CONT = 'NUEVO'");
    EXPECT_EQ(indexed.RecordCount(), 0);
}

}  // namespace
