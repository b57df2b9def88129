// What a session reads through the providers is decided by the server:
// the scoping views answer only the session's company and user, the login
// tables and side-effect functions are refused, and the module's own
// statements answer as before.

#include "test_LoginFixture.h"

#include "server/session/MailboxSecret.h"
#include "server/db/ReadStatementCheck.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

using namespace servertest;
using plat::Variant;

namespace {

// Logs in over the channel before each test, so the reads below run in the DEMO session of company
// 1, while db and database reach the same data without that session's limits. Expected counts come
// from db and the answers under test come from Read.
class ProviderScopeTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so the login must be guarded
        // here or it would run without a backend.
        if (!IsSkipped()) {
            ASSERT_EQ(LoginDemo().result, 0);
        }
    }

    // Sends one AS_GetRecords call through the channel and loads the answered packet into a data
    // set the caller owns. An error raised by the call is not caught here; Refusal relies on that
    // to see the message.
    std::unique_ptr<plat::TClientDataSet> Read(const std::string& sql, std::vector<Variant> params = {},
                              const std::string& provider = "DtsPTemporal")
    {
        // The arguments are positional: provider, row count (-1 asks for all rows), the slot for
        // the answered row count, options, SQL text, parameters and owner data. Changing their
        // order breaks the call without any compile error, since each one is a Variant.
        std::vector<Variant> args{Variant(provider), Variant(-1),  Variant(), Variant(int32_t{0}),
                                  Variant(sql),      Variant(std::move(params)), Variant()};
        auto ds = std::make_unique<plat::TClientDataSet>();
        plat::LoadDataPacket(*ds, channel->Call("AS_GetRecords", args).AsString());
        return ds;
    }
    // The refusal's message, "" when the read answered.
    std::string Refusal(const std::string& sql, std::vector<Variant> params = {},
                        const std::string& provider = "DtsPTemporal")
    {
        // The parameters are moved out of the captured copy, which is sound only as long as the
        // body runs once.
        return DatabaseErrorOf([&] { Read(sql, std::move(params), provider); });
    }
    // Counts through the test's own connection, which sees the rows of every company, and so gives
    // the figure a scoped answer is compared with.
    int Count(const std::string& sql) { return db->QueryValue(sql).AsInteger(); }
};

// Each is refused before or by the database, whatever way it names its target.
TEST_P(ProviderScopeTest, SecretTablesAndCataloguesAreNeverRead)
{
    // The catalogues have different names on each engine, so the last two statements are chosen by
    // backend. The others vary the letter case, quoting, nesting, UNION and an inner comment
    // around the same tables.
    const bool pg = !IsSqlite();
    std::vector<std::string> attacks = {
        "SELECT * FROM GN_UCLAV",
        "SELECT HAS_CLAV FROM gn_uclav u",
        "SELECT * FROM \"GN_UCLAV\"",
        "SELECT * FROM \"gn_uclav\"",
        "SELECT COD_USUA FROM GN_USUAR WHERE COD_USUA IN (SELECT COD_USUA FROM GN_UCLAV)",
        "SELECT NOM_EMPR FROM GN_EMPRE UNION SELECT HAS_TOKE FROM GN_SESIO",
        "SELECT * FROM GN_USEMP",
        "SELECT DIR_IPCL FROM /* x */ GN_SESIO",
        pg ? "SELECT * FROM pg_stat_activity" : "SELECT sql FROM sqlite_master",
        pg ? "SELECT * FROM information_schema.tables" : "SELECT * FROM main.GN_UCLAV",
    };
    for (const std::string& sql : attacks) {
        SCOPED_TRACE(sql);
        const std::string message = Refusal(sql);
        // The wording is checked and not just the failure: an unknown table or a syntax error
        // would also give a message, and would prove nothing about the refusal.
        EXPECT_NE(message.find("no está permitida"), std::string::npos) << message;
    }
}

// The table with its schema named bypasses the views: the database refuses it.
TEST_P(ProviderScopeTest, QualifiedNamesDoNotReachTheTables)
{
    // On SQLite the main database is called "main"; on PostgreSQL the schema is asked of the
    // connection, so the qualified name points at the tables the test really uses.
    const std::string schema = IsSqlite() ? "main" : db->QueryValue("SELECT current_schema()").ToText();
    for (const char* table : {"NM_ACUMU", "GN_UCLAV"}) {
        const std::string message = Refusal("SELECT COUNT(*) AS N FROM " + schema + "." + std::string(table));
        // Only the presence of a message is checked, because its text may come from the database
        // engine and differ between the two.
        EXPECT_FALSE(message.empty()) << table;
    }
}

TEST_P(ProviderScopeTest, AnotherCompanysRowsAreNotAnswered)
{
    // Without contracts in company 2 the comparisons below would pass even if nothing were
    // filtered.
    ASSERT_GT(Count("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2"), 0);
    const int own = Count("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 1");
    EXPECT_EQ(Read("SELECT COD_EMPR, COD_EMPL FROM NM_CONTR")->RecordCount(), own);
    // The text compares with <> and names no foreign company, so it is not refused; the view has
    // already removed the other rows and the count comes out as 0.
    EXPECT_EQ(Read("SELECT COUNT(*) AS N FROM NM_ACUMU WHERE COD_EMPR <> 1")->FieldByName("N").AsInteger(), 0);
    EXPECT_EQ(Read("SELECT DISTINCT COD_EMPR FROM BI_EMPLE")->RecordCount(), 1);
    EXPECT_EQ(Read("SELECT * FROM GN_EMPRE")->RecordCount(), 1);

    // Naming another company must give an error, not an empty answer. The cases write the company
    // on either side of the equals sign, in a list that also holds the session's own 1, as a
    // quoted number, and as a parameter.
    struct Case {
        const char* sql;
        std::vector<Variant> params;
        const char* provider;
    } refused[] = {
        {"SELECT * FROM NM_ACUMU WHERE COD_EMPR = 2", {}, "DtsPTemporal"},
        {"SELECT * FROM NM_ACUMU A WHERE 2 = A.COD_EMPR", {}, "DtsPTemporal"},
        {"SELECT * FROM NM_CONTR WHERE COD_EMPR IN (1, 2)", {}, "DtsPTemporal"},
        {"SELECT * FROM NM_CONTR WHERE COD_EMPR = '999'", {}, "DtsPTemporal"},
        {"SELECT * FROM NM_CONTR WHERE COD_EMPR = :PCODEMPR", {Variant(int16_t{2})}, "DtsPTemporal"},
        {"", {Variant(int16_t{2})}, "DtsPNmAntigu"},
        {"", {Variant(int16_t{2})}, "DtsPNmEparc"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.provider) + ": " + c.sql);
        const std::string message = Refusal(c.sql, c.params, c.provider);
        // The message must name the session's company, 1, which tells this refusal apart from that
        // of a forbidden table.
        EXPECT_NE(message.find("no es la de la sesión (1)"), std::string::npos) << message;
    }
    // The session's own company by the same routes answers.
    EXPECT_GT(Read("", {Variant(int16_t{1})}, "DtsPNmAntigu")->RecordCount(), 0);
    // A list is judged by its values: IN (1) answers the same rows as no condition at all, while
    // IN (1, 2) above is refused.
    EXPECT_EQ(Read("SELECT * FROM NM_CONTR WHERE COD_EMPR IN (1)")->RecordCount(), own);
}

TEST_P(ProviderScopeTest, MailboxPasswordOfOthersIsNotReadUnderAnyName)
{
    // The password is encrypted for DEMO with the server's own settings, so that the session can
    // decrypt it at the end of the test.
    db->Execute("UPDATE GN_USUAR SET PAS_MBOX = ? WHERE COD_USUA = 'DEMO'",
                {Variant(server::EncryptMailboxPassword(settings, "DEMO", "secreto-demo"))});
    // OTRO belongs to company 1 and AJENO to company 2, so the session should see DEMO and OTRO
    // but not AJENO.
    AddUser("OTRO", "clave-otra", false, {1});
    AddUser("AJENO", "clave-ajena", false, {2});
    const std::string theirs = server::EncryptMailboxPassword(settings, "OTRO", "secreto-otro");
    // Every row but DEMO's gets the same ciphertext, so one comparison with theirs detects a leak
    // from whichever row it comes.
    db->Execute("UPDATE GN_USUAR SET PAS_MBOX = ? WHERE COD_USUA <> 'DEMO'", {Variant(theirs)});

    // The alias hides the column's real name from the answer, so the protection cannot depend on
    // finding a field called PAS_MBOX.
    auto aliased = Read("SELECT COD_USUA, PAS_MBOX AS X FROM GN_USUAR ORDER BY COD_USUA");
    // The users of company 1 only; the ciphertext on the session user's row only.
    ASSERT_EQ(aliased->RecordCount(), 2);
    for (aliased->First(); !aliased->Eof(); aliased->Next()) {
        SCOPED_TRACE(aliased->FieldByName("COD_USUA").AsString());
        // Comparing two booleans checks both directions at once: X must be null for OTRO and must
        // not be null for DEMO.
        EXPECT_EQ(aliased->FieldByName("X").IsNull(), aliased->FieldByName("COD_USUA").AsString() != "DEMO");
        EXPECT_NE(aliased->FieldByName("X").AsString(), theirs);
    }
    // The notes' own statements: the user list and the mailbox of an alert's addressee.
    EXPECT_EQ(Read("select cod_usua,nom_usua from gn_usuar")->RecordCount(), 2);
    // Another user's row in the same company stays readable; just the password column is withheld
    // from it.
    auto to =
        Read(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) ", {Variant("OTRO")});
    EXPECT_EQ(to->RecordCount(), 1);
    auto own = Read(
        " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ",
        {Variant("demo")});
    ASSERT_EQ(own->RecordCount(), 1);
    // Under its own name the column arrives decrypted, and the lower-case "demo" finds the row
    // because the statement compares in upper case.
    EXPECT_EQ(own->FieldByName("PAS_MBOX").AsString(), "secreto-demo");
}

TEST_P(ProviderScopeTest, SideEffectFunctionsAreRefused)
{
    std::vector<std::string> calls;
    // Quoted and schema-qualified spellings must be caught like plain ones. In the last PostgreSQL
    // case E'\'' is a complete string holding one quote, so pg_sleep(0) is a real call. A reader
    // that ignored the backslash would take the two quotes as a doubled one and believe the call
    // lies inside the literal.
    if (IsSqlite())
        calls = {"SELECT load_extension('/tmp/x.so')", "SELECT readfile('/etc/passwd')", "SELECT random()",
                 "SELECT \"load_extension\"('/tmp/x.so')"};
    else
        calls = {"SELECT pg_read_file('/etc/passwd')",
                 "SELECT * FROM pg_ls_dir('.')",
                 "SELECT lo_import('/etc/passwd')",
                 "SELECT pg_terminate_backend(1)",
                 "SELECT pg_advisory_lock(1)",
                 "SELECT set_config('varuno.empresa', '2', false)",
                 "SELECT dblink('x', 'y')",
                 "SELECT pg_catalog.pg_sleep(0)",
                 "SELECT \"pg_read_file\" ('/etc/passwd')",
                 "SELECT E'\\'', pg_sleep(0) -- '"};
    for (const std::string& sql : calls) {
        SCOPED_TRACE(sql);
        const std::string message = Refusal(sql);
        EXPECT_NE(message.find("no está permitida"), std::string::npos) << message;
    }
}

// The database's own enforcement, without the text's refusals in front.
TEST_P(ProviderScopeTest, ScopedConnectionEnforcesTheScopeByItself)
{
    const std::string schema = IsSqlite() ? "main" : db->QueryValue("SELECT current_schema()").ToText();
    const int own = Count("SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPR = 1");
    // A connection of its own keeps the scope away from db, which the fixture goes on using.
    const std::unique_ptr<server::DbConnection> reader = database->Open();
    {
        // The scope lasts as long as this object, hence the inner block. The statement is declared
        // after it and is therefore destroyed first, while the scope still holds.
        const auto scope = reader->ScopeReads({1, "DEMO"});
        const auto st = reader->Prepare("SELECT COUNT(*) FROM NM_ACUMU", server::StatementMode::ReadOnly);
        // Execute returns whether there is a first row, so it must be true before a column is
        // read.
        ASSERT_TRUE(st->Execute());
        EXPECT_EQ(st->GetInt64(0), own);
    }
    for (const std::string& sql : {"SELECT COUNT(*) FROM " + schema + ".NM_ACUMU",
                                   "SELECT COUNT(*) FROM " + schema + ".GN_UCLAV",
                                   std::string(IsSqlite() ? "SELECT random()" : "SELECT pg_read_file('PG_VERSION')")}) {
        SCOPED_TRACE(sql);
        // Each round opens its own scope and leaves it after the failure, so the unscoped read at
        // the end also shows that a failed statement does not leave the connection restricted.
        const auto scope = reader->ScopeReads({1, "DEMO"});
        // Prepare and Execute stand in one expression because an engine may refuse at either step.
        EXPECT_THROW(reader->Prepare(sql, server::StatementMode::ReadOnly)->Execute(), plat::EDatabaseError);
    }
    // Unscoped, the owner's connection reads everything again.
    EXPECT_GT(reader->QueryValue("SELECT COUNT(*) FROM NM_ACUMU").AsInteger(), own);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProviderScopeTest, testing::ValuesIn(AllBackends()), BackendName);

// Text that reads one way here and another in an engine is refused; what
// the module writes passes.
TEST(ReadStatementCheck, AmbiguousTextIsRefusedAndTheModulesTextPasses)
{
    using server::DbEngine;
    // Function names inside a literal or after -- are not calls, and the numbers listed for
    // COD_EMPL are not companies. In ESCAPE '\' the backslash is an ordinary character and the
    // literal ends at the next quote, unlike in an E'' string.
    const char* passes[] = {
        "SELECT MAX(RMT_NOTA) AS MAXIMO FROM GN_NOTAS WHERE FOR_NOTA = :P_FOR_NOTA OR FOR_NOTA LIKE :P_FOR_NOTA",
        "SELECT A.COD_EMPL FROM NM_CONTR A WHERE A.COD_EMPR = 1 AND (UPPER(A.NRO_CONT) like UPPER('%pg_read_file(%'))",
        "SELECT VAL_VARI FROM GN_DIGIF WHERE (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = :PCODEMPR))",
        "SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPL IN (10508047, 2) AND COD_EMPR IN (1)",
        "SELECT CAST(SUE_BASI AS NUMERIC(18, 2)) FROM NM_CONTR -- pg_read_file(",
        // what an EXPR criterion writes
        "SELECT 1 FROM NM_CONTR B WHERE (UPPER(B.NRO_CONT) NOT LIKE UPPER('a\\%') ESCAPE '\\' AND "
        "ROUND(CAST(B.SUE_BASI / NULLIF(B.CON_FIJ1, 0) AS NUMERIC), 2) > -(1) AND "
        "COALESCE(TRIM(B.NRO_CONT), '') || 'a' = SUBSTR(LOWER(B.NRO_CONT), 1, 2) AND LENGTH(B.NRO_CONT) = ABS(-1))",
    };
    for (const char* sql : passes)
        EXPECT_NO_THROW(server::CheckReadStatement(DbEngine::PostgreSql, sql, 1)) << sql;
    const char* refused[] = {
        "SELECT 1 /* a /* b */ pg_sleep(0) */",
        "SELECT 1 /* open",
        "SELECT $$x$$, pg_sleep(0)",
        "SELECT 'x",
        "SELECT 1 FROM NM_CONTR WHERE COD_EMPR = -2",
    };
    for (const char* sql : refused)
        EXPECT_THROW(server::CheckReadStatement(DbEngine::PostgreSql, sql, 1), plat::Exception) << sql;
    // A company parameter that is not a number is refused, since it cannot be compared with the
    // session's company 1.
    EXPECT_THROW(server::CheckCompanyParameters({"PSM_COD_EMPR"}, {Variant("x")}, 1), plat::Exception);
    // Names and values are paired by position. A null company passes, and the 2 passes because its
    // parameter, P_COD_EMPL, does not name a company.
    EXPECT_NO_THROW(server::CheckCompanyParameters({"PSM_COD_EMPR", "P_COD_EMPL"},
                                                   {Variant::Null(), Variant(int32_t{2})}, 1));
}

}  // namespace
