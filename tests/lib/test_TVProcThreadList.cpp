// Slicing, filter texts and the helpers of the threaded remote run.
#include "lib/TVProcThreadList.h"

#include "data/ThreadSlice.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::TVProcThreadList;

// The middle three values are the inputs and the last two the expected results.
struct SliceCase {
    const char* name;
    uint8_t maxThreads;
    int32_t minimum;
    int32_t total;
    int32_t threads;
    int32_t perThread;
};

class CalcCanLimThreadsTest : public testing::TestWithParam<SliceCase> {};

TEST_P(CalcCanLimThreadsTest, GivesThreadsAndRowsPerThread)
{
    const SliceCase& c = GetParam();
    // Starting at -1 makes a result that was never assigned fail, even in the cases that expect 0.
    int32_t threads = -1, perThread = -1;
    // The expected values follow one rule: threads is the total over the minimum, rounded up and
    // limited to maxThreads, and each takes the total over threads, rounded up. For 250 rows, 250
    // / 100 gives 3 threads and 250 / 3 gives 84 rows.
    TVProcThreadList::CalcCanLimThreads(c.maxThreads, c.minimum, c.total, threads, perThread);
    EXPECT_EQ(threads, c.threads);
    EXPECT_EQ(perThread, c.perThread);
}

// Having no rows or no allowed threads must give 0 and 0, not a division by zero. The totals 300,
// 1000 and 1001 sit on the edges of the rounding.
INSTANTIATE_TEST_SUITE_P(Cases, CalcCanLimThreadsTest,
                         testing::Values(SliceCase{"Worked250", 4, 100, 250, 3, 84},
                                         SliceCase{"Exact1000", 4, 100, 1000, 4, 250},
                                         SliceCase{"Over1001", 4, 100, 1001, 4, 251},
                                         SliceCase{"ExactMultiple300", 4, 100, 300, 3, 100},
                                         SliceCase{"FewerThanOneSlice", 4, 100, 7, 1, 7},
                                         SliceCase{"Zero", 4, 100, 0, 0, 0},
                                         SliceCase{"NoThreadsAllowed", 0, 100, 50, 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// A population of contracts keyed like the report's: employee and 12-character contract number.
class PopulationTest : public testing::Test {
protected:
    // The session data has to be filled before slices are added, because Add raises on a blank
    // value.
    void SetUp() override
    {
        list.SessionId = 7;
        list.ClientDirIP = "10.0.0.7";
        list.CodProg = "NMQOLBA";
        list.AliasConn = "ALIAS";
        list.UserName = "DEMO";
        list.TipoUsuario = "D";
        list.Protocolo = "DCOM";
        list.FunctionName = "GenerarDatos";
        list.DCOMCli = &cli;
        population.AddField("COD_EMPL", plat::ftInteger);
        population.AddField("NRO_CONT", plat::ftString, 12);
        population.CreateDataSet();
    }
    // Takes the employee as a variant so that a test can also store a null one.
    void AddContract(plat::Variant employee, const std::string& contract)
    {
        population.Append();
        population.FieldByName("COD_EMPL").SetAsVariant(employee);
        population.FieldByName("NRO_CONT").SetAsString(contract);
        population.Post();
    }
    // In a returned filter each key ends with its own line break, so this is the number of keys.
    static int Lines(const std::string& text)
    {
        int count = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++count;
        return count;
    }

    // Declared before list, which keeps a pointer to it, so that it is destroyed after it.
    data::SDCOMConnection cli{"DCOMCli"};
    TVProcThreadList list;
    plat::TClientDataSet population{"QryNmContr"};
};

TEST_F(PopulationTest, WorkedExampleCutsInto84And84And82)
{
    // Employees differ while the contract repeats, so the 250 keys are distinct and none is
    // dropped as a duplicate.
    for (int i = 1; i <= 250; ++i)
        AddContract(plat::Variant(1000 + i), "000000000001");
    // The first flag keeps duplicate keys and the second adds an item to the list for each slice.
    // The returned texts come without the marker comments that the items carry.
    const auto& filters = list.GenerarFiltrosQBE(4, 100, population, "B.COD_EMPL;B.NRO_CONT", false, true);
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(list.CanHilos, 3);
    EXPECT_EQ(list.PoblHilo, 84);
    EXPECT_EQ(Lines(filters[0]), 84);
    EXPECT_EQ(Lines(filters[1]), 84);
    EXPECT_EQ(Lines(filters[2]), 82);
    ASSERT_EQ(list.Count(), 3);
    // Items counts from 0 and ThreadIdx from 1.
    EXPECT_EQ(list.Items(2).ThreadIdx, 3);
}

// Slices per thread cut each thread's share again, never below the minimum
// slice unless the share itself is smaller.
TEST_F(PopulationTest, MoreSlicesThanThreads)
{
    struct Case {
        const char* name;
        int contracts;
        uint8_t threads;
        std::vector<int> lines;
    };
    // With four slices per thread, 2000 contracts give shares of 500, cut into 125. A share of 84
    // would be cut into 21, below the minimum of 100, so it stays whole. One thread with 250 would
    // cut 63, which is raised to 100 and leaves a last slice of 50.
    const Case cases[] = {
        {"ShareCutInFour", 2000, 4, std::vector<int>(16, 125)},
        {"SharesBelowTheMinimumStayWhole", 250, 4, {84, 84, 82}},
        {"OneThreadSlicesOfTheMinimum", 250, 1, {100, 100, 50}},
    };
    list.TramosPorHilo = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dataset and the list serve all the cases, so the old contracts are removed and each
        // call must return only its own slices.
        population.EmptyDataSet();
        for (int i = 1; i <= c.contracts; ++i)
            AddContract(plat::Variant(1000 + i), "000000000001");
        const auto& filters = list.GenerarFiltrosQBE(c.threads, 100, population, "B.COD_EMPL;B.NRO_CONT", false, false);
        std::vector<int> lines;
        for (const std::string& filter : filters)
            lines.push_back(Lines(filter));
        EXPECT_EQ(lines, c.lines);
        // CanHilos is the number of threads, not of slices: the first case has 16 slices but runs
        // 4 threads.
        EXPECT_EQ(list.CanHilos, std::min<int>(c.threads, static_cast<int>(c.lines.size())));
    }
}

TEST_F(PopulationTest, FilterTextIsExactlyTheKeysJoinedByOr)
{
    AddContract(plat::Variant(1001), "000000000001");
    AddContract(plat::Variant(1002), "O'BRIEN00001");
    AddContract(plat::Variant(1001), "000000000001");  // same key: once
    AddContract(plat::Variant::Null(), "000000000077");  // first field empty: no leading " and "
    // The columns are separated here by a comma and a blank, which must work like the semicolon
    // used elsewhere.
    const auto& filters = list.GenerarFiltrosQBE(4, 100, population, "B.COD_EMPL, B.NRO_CONT", false, false);
    ASSERT_EQ(filters.size(), 1u);
    // Quotes inside a value are doubled as SQL requires. A key with only one filled field loses
    // the outer pair of parentheses along with the "and".
    EXPECT_EQ(filters[0], "((B.COD_EMPL=1001) and (B.NRO_CONT='000000000001'))\r\n"
                          "or ((B.COD_EMPL=1002) and (B.NRO_CONT='O''BRIEN00001'))\r\n"
                          "or (B.NRO_CONT='000000000077')\r\n");
    // With the last flag false the texts are returned but no thread item is created.
    EXPECT_EQ(list.Count(), 0);
}

// The slice the module sends is the codec's text for its keys, which the
// server reads back as the same keys.
TEST_F(PopulationTest, ModuleSliceIsTheCodecsTextOfItsKeys)
{
    // Covers a quote, letters outside ASCII and an employee out of order, since the round trip
    // must keep both the text and the sequence of the keys.
    const std::vector<data::ContractKey> keys = {{1001, "000000000001"}, {1002, "O'BRIEN00001"}, {7, "ÑANDÚ"}};
    for (const data::ContractKey& key : keys)
        AddContract(plat::Variant(static_cast<int32_t>(key.employee)), key.contract);
    list.GenerarFiltrosQBE(4, 100, population, std::string(data::ThreadSlice::kContractFields), false, true);
    ASSERT_EQ(list.Count(), 1);
    // This text is the contract between the module that writes the slice and the server that reads
    // it, so it is compared whole; a change on one side alone fails here.
    EXPECT_EQ(list.Items(0).QBESqlFilter, data::ThreadSlice::Encode(keys));
    EXPECT_EQ(data::ThreadSlice::Decode(list.Items(0).QBESqlFilter), keys);
    EXPECT_EQ(data::ThreadSlice::RowCount(list.QBESqlFilters[0]), 3);
}

TEST_F(PopulationTest, DuplicatesKeptWhenAskedAndNameColumnEntries)
{
    AddContract(plat::Variant(5), "000000000001");
    AddContract(plat::Variant(5), "000000000001");
    // An entry with an equals sign names the dataset field on the left and the SQL column on the
    // right. Without one, as in B.COD_EMPL, the field is the part after the dot.
    const auto& filters = list.GenerarFiltrosQBE(4, 100, population, "COD_EMPL=C.EMPLEADO", true, false);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0], "(C.EMPLEADO=5)\r\nor (C.EMPLEADO=5)\r\n");
}

TEST_F(PopulationTest, EachThreadGetsItsIndexAndWrappedFilterInDataIn)
{
    // Three rows with a minimum of 1 and two threads give 2 rows per thread, so the first takes
    // employees 1 and 2 and the second only 3.
    for (int i = 1; i <= 3; ++i)
        AddContract(plat::Variant(i), "000000000001");
    // The thread's full statement is built from this text, with its filter placed ahead of the
    // ORDER BY.
    population.SetCommandText("SELECT * FROM NM_CONTR B WHERE B.COD_EMPR = 1 ORDER BY B.COD_EMPL");
    // Acts as a template: each item gets its own copy with positions 1 to 3 replaced, and the last
    // element shows that the others pass through unchanged.
    list.DataIn = plat::VarArrayOf({plat::Variant(7), plat::Variant(uint8_t{0}), plat::Variant(""), plat::Variant(""),
                                    plat::Variant("igual")});
    list.DataIn_Indexs.ThreadIdx = 1;
    list.DataIn_Indexs.QBESqlFilter = 2;
    list.DataIn_Indexs.QBESql = 3;
    list.GenerarFiltrosQBE(2, 1, population, "B.COD_EMPL", false, true);
    ASSERT_EQ(list.Count(), 2);
    const plat::Variant& second = list.Items(1).DataIn;
    EXPECT_EQ(second[1].AsInteger(), 2);
    EXPECT_EQ(second[2].AsString(), "/*FILTROHILO_INIC*/\r\n(B.COD_EMPL=3)\r\n/*FILTROHILO_FINA*/");
    // The extra parentheses around the filter keep its "or" terms together; without them the AND
    // would bind to the first key only.
    EXPECT_EQ(second[3].AsString(), "SELECT * FROM NM_CONTR B WHERE B.COD_EMPR = 1 \r\n/*FILTROHILO_INIC*/\r\n"
                                    "  AND ((B.COD_EMPL=3))\r\n/*FILTROHILO_FINA*/\r\nORDER BY B.COD_EMPL");
    EXPECT_EQ(second[4].AsString(), "igual");
    EXPECT_EQ(list.Items(0).QBESqlFilter, "/*FILTROHILO_INIC*/\r\n(B.COD_EMPL=1)\r\nor (B.COD_EMPL=2)\r\n/*FILTROHILO_FINA*/");
}

TEST_F(PopulationTest, MissingSessionDataIsNamed)
{
    // A value made only of blanks counts as missing.
    list.TipoUsuario = " ";
    try {
        list.Add("x");
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "TVProcThreadList - Debe establecer un valor válido para la variable 'TipoUsuario'");
    }
    // Restored so that the next failure can only come from the connection.
    list.TipoUsuario = "D";
    // The missing connection is reported when the run starts, whereas the text values are checked
    // as early as Add.
    list.DCOMCli = nullptr;
    try {
        list.IniciarEjecucion();
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "TVProcThreadList - Debe asignar un objeto válido para la variable 'DCOMCli'");
    }
}

TEST(TVProcThreadListText, ElapsedTime)
{
    // 26 hours are one day and 2 hours, which brings in the day part.
    EXPECT_EQ(TVProcThreadList::TiempoTranscurrido(26.0 / 24), "01DD:02HH:00MM:00SS");
    EXPECT_EQ(TVProcThreadList::TiempoTranscurrido(90.0 / 86400), "00HH:01MM:30SS");
    // Exactly one day still prints as 24 hours; the day part appears only beyond that.
    EXPECT_EQ(TVProcThreadList::TiempoTranscurrido(1.0), "24HH:00MM:00SS");
    EXPECT_EQ(TVProcThreadList::TiempoTranscurrido(0), "00HH:00MM:00SS");
}

TEST(TVProcThreadListText, CopyFromTo)
{
    const std::string sql = "SELECT A FROM T order by A, B";
    // The search ignores case but the result keeps the case of the source. The last flag decides
    // whether the starting text is part of the result.
    EXPECT_EQ(TVProcThreadList::CopyFromTo(sql, "ORDER BY", "[EOF]", true), "order by A, B");
    // The markers [BOF] and [EOF] stand for the two ends of the text, so no starting word is
    // needed here.
    EXPECT_EQ(TVProcThreadList::CopyFromTo(sql, "[BOF]", " FROM", false), "SELECT A");
    EXPECT_EQ(TVProcThreadList::CopyFromTo(sql, "SELECT", "FROM", false), " A ");
    // A starting text that is not found gives an empty result, even with an open end.
    EXPECT_EQ(TVProcThreadList::CopyFromTo(sql, "WHERE", "[EOF]", true), "");
}

TEST(TVProcThreadListText, VariantHelpers)
{
    using lib::TVProcThread;
    const plat::Variant a = plat::VarArrayOf({plat::Variant("x"), plat::Variant::Null(), plat::Variant(3)});
    EXPECT_EQ(TVProcThread::ValOfVarArray(a, 0, plat::Variant("d")).AsString(), "x");
    // A null element gives the default, just like an index past the end or a value that is not an
    // array.
    EXPECT_EQ(TVProcThread::ValOfVarArray(a, 1, plat::Variant("d")).AsString(), "d");
    EXPECT_EQ(TVProcThread::ValOfVarArray(a, 5, plat::Variant("d")).AsString(), "d");
    EXPECT_EQ(TVProcThread::ValOfVarArray(plat::Variant(1), 0, plat::Variant("d")).AsString(), "d");
    // The null prints as an empty value but keeps its line, so the numbers still match the
    // positions.
    EXPECT_EQ(TVProcThread::VarArrayToString(a), "0: x\r\n1: \r\n2: 3\r\n");
    EXPECT_EQ(TVProcThread::VarArrayToString(plat::Variant("x")), "");
    EXPECT_TRUE(TVProcThreadList::VarIndexValid(a, 2));
    EXPECT_FALSE(TVProcThreadList::VarIndexValid(a, 3));
    EXPECT_FALSE(TVProcThreadList::VarIndexValid(plat::VarArrayOf({}), 0));
    // With 0 as the third argument even index 0, which the array has, is refused.
    EXPECT_FALSE(TVProcThreadList::VarIndexValid(a, 0, 0));
}

}  // namespace
