// The schema on each backend, exercised with the statements the module and
// its general library send.

#include "TestDatabase.h"

#include "server/methods/CalculationBase.h"
#include "server/db/Schema.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <latch>
#include <thread>

using namespace servertest;
using plat::Variant;

namespace {

class SchemaTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (!IsSkipped())
            server::CreateSchema(*db);
    }

    int64_t count(const std::string& sql, const std::vector<Variant>& params = {})
    {
        return db->QueryValue(sql, params).AsInt64();
    }

    bool hasIndex(const std::string& name)
    {
        return count(IsSqlite() ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"
                                : "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                                  "indexname = LOWER(?)",
                     {Variant(name)}) > 0;
    }

    // The plan's lines, all in one text.
    std::string plan(const std::string& sql)
    {
        auto st = db->Prepare((IsSqlite() ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql);
        std::string text;
        for (bool row = st->Execute(); row; row = st->Next())
            text += st->GetText(st->ColumnCount() - 1) + "\n";
        return text;
    }
};

// The calculation base's payments with literal values in place of its
// parameters: two employees, the first half of 2026.
std::string PaymentsWithValues()
{
    std::string sql = server::PaymentsStatement(2);
    for (const char* value : {"1", "10", "20", "'2026-01-01'", "'2026-07-01'"})
        sql.replace(sql.find('?'), 1, value);
    return sql;
}

TEST_P(SchemaTest, CreatingItAgainChangesNothing)
{
    db->Execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('NMQOLBA', 'Reporte')");
    server::CreateSchema(*db);
    for (const server::TableDef& table : server::SuiteTables())
        EXPECT_TRUE(db->TableExists(table.name)) << table.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_PROGR"), 1);
}

// Every payment the calculation base reads comes from the contract index,
// without a seek into the table per row.
TEST_P(SchemaTest, CalculationBaseReadsOnlyTheIndex)
{
    if (!IsSqlite()) {
        // Left to choose, PostgreSQL reads a table this small whole.
        db->Execute("SET enable_seqscan = off");
        db->Execute("SET enable_bitmapscan = off");
    }
    const std::string text = plan(PaymentsWithValues());
    const std::string wanted = IsSqlite() ? "COVERING INDEX NM_ACUMU_CONTRATO_VALORES"
                                          : "Index Only Scan using nm_acumu_contrato_valores";
    EXPECT_NE(text.find(wanted), std::string::npos) << text;
}

// A database made before the covering index gets it the next time the
// schema is created, and loses the index it replaces.
TEST_P(SchemaTest, AnOlderDatabaseGetsTheCoveringIndex)
{
    db->Execute("DROP INDEX NM_ACUMU_CONTRATO_VALORES");
    db->Execute("CREATE INDEX NM_ACUMU_CONTRATO ON NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM)");
    server::CreateSchema(*db);
    EXPECT_TRUE(hasIndex("NM_ACUMU_CONTRATO_VALORES"));
    EXPECT_FALSE(hasIndex("NM_ACUMU_CONTRATO"));
}

// The process log of the general library: the insert leaves RMT_ERRO to
// the database, the append concatenates with CHR, the clean-up deletes.
TEST_P(SchemaTest, ProcessLogStatements)
{
    const std::string insert =
        " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, \n"
        "                       COD_EMPR, RMT_LOGP, COD_USUA, \n"
        "                       COD_PROG, FEC_PROC, \n"
        "                       RMT_THRD, TXT_ERRO  \n"
        ") \n"
        " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, \n"
        "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, \n"
        "         :PST_COD_PROG, :PDT_FEC_PROC, \n"
        "         :PIN_RMT_THRD, :PST_TXT_ERRO  \n"
        ") ";
    const Variant now = Variant::FromDate(plat::EncodeDateTime(2026, 6, 30, 10, 0, 0, 250));
    for (int thread = 1; thread <= 2; ++thread)
        db->Execute(insert, {Variant("DEMO"), now, Variant("A"), Variant(int16_t{1}), Variant(77), Variant("DEMO "),
                             Variant("NMQOLBA"), now, Variant(1), Variant("<b>1:</b>  primero")});
    EXPECT_EQ(count("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE WHERE RMT_ERRO IS NOT NULL"), 2);

    const std::string append = " UPDATE GN_DLOGE SET \n"
                               " TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO \n"
                               " WHERE COD_EMPR = :PSM_COD_EMPR \n"
                               "   AND RMT_LOGP = :PIN_RMT_LOGP \n"
                               "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) \n"
                               "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) \n"
                               "   AND RMT_THRD = :PIN_RMT_THRD ";
    EXPECT_EQ(db->Execute(append, {Variant("segundo"), Variant(int16_t{1}), Variant(77), Variant("demo"),
                                   Variant("nmqolba"), Variant(1)}),
              2);
    EXPECT_EQ(db->QueryValue("SELECT MAX(TXT_ERRO) FROM GN_DLOGE").AsString(), "<b>1:</b>  primero\r\nsegundo");

    const std::string cleanUp = " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                                ":PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
                                "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ";
    EXPECT_EQ(db->Execute(cleanUp, {Variant(int16_t{1}), Variant(77), Variant("DEMO"), Variant("NMQOLBA")}), 2);
}

// The counters of the flag trail: the insert names no columns.
TEST_P(SchemaTest, CounterStatements)
{
    db->Execute(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ",
                {Variant(int16_t{1}), Variant("gn_dlogf"), Variant(58)});
    db->Execute(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = "
                "UPPER (:P_NOM_TABL)) ",
                {Variant(61), Variant(int16_t{1}), Variant("Gn_Dlogf")});
    EXPECT_EQ(count(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER "
                    "(:P_NOM_TABL)) ",
                    {Variant(int16_t{1}), Variant("GN_DLOGF")}),
              61);
    EXPECT_TRUE(db->QueryValue(" SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = :P_COD_EMPR) ",
                               {Variant(int16_t{1})})
                    .IsNull());
}

TEST_P(SchemaTest, SessionsAreNumberedByTheDatabase)
{
    const std::string open = "INSERT INTO GN_SESIO (HAS_TOKE, COD_USUA, FEC_VENC) VALUES (?, 'DEMO', ?)";
    const Variant expiry = Variant::FromDate(plat::EncodeDate(2026, 7, 1));
    db->Execute(open, {Variant("a1"), expiry});
    db->Execute(open, {Variant("b2"), expiry});
    EXPECT_EQ(count("SELECT COUNT(DISTINCT RMT_SESI) FROM GN_SESIO"), 2);
    // One token, one session.
    EXPECT_THROW(db->Execute(open, {Variant("a1"), expiry}), plat::EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, testing::ValuesIn(AllBackends()), BackendName);

// Instances of a scaled-out deployment start together on a new database:
// each creates the schema, and every one of them must come up.
class SchemaStartTogetherTest : public BackendTest {};

TEST_P(SchemaStartTogetherTest, ServersCreatingItAtOnceAllSucceed)
{
    if (IsSqlite())
        GTEST_SKIP() << "an embedded database has one server";
    constexpr int kServers = 6;
    std::vector<std::unique_ptr<server::DbConnection>> connections;
    for (int i = 0; i < kServers; ++i)
        connections.push_back(database->Open());
    std::vector<std::string> errors(kServers);
    std::latch start(kServers);
    std::vector<std::thread> servers;
    for (int i = 0; i < kServers; ++i) {
        servers.emplace_back([&, i] {
            start.arrive_and_wait();
            errors[i] = DatabaseErrorOf([&] { server::CreateSchema(*connections[i]); });
        });
    }
    for (std::thread& thread : servers)
        thread.join();
    for (int i = 0; i < kServers; ++i)
        EXPECT_EQ(errors[i], "") << "servidor " << i;
    for (const server::TableDef& table : server::SuiteTables())
        EXPECT_TRUE(db->TableExists(table.name)) << table.name;
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaStartTogetherTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
