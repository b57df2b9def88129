// The demo data: deterministic, covering what the report needs, and
// keeping the user's password out of the database.

#include "TestDatabase.h"

#include "data/PopulationStatement.h"
#include "server/session/PasswordHash.h"
#include "server/db/Schema.h"
#include "server/seed/Seed.h"
#include "server/seed/SeedPassword.h"
#include "server/db/TableChecksum.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TIniFile.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace servertest;
using plat::Variant;

namespace {

// Seeds small demo databases and checks the result through SQL, checksums and the files left on
// disk. The parameterised tests pass smallSeed() to SeedDatabase on each backend, then query what
// the report would read; another test seeds SQLite and PostgreSQL side by side and compares them
// through checksums(). The password tests point the settings folder at a temporary directory,
// since ResolveSeedPassword depends on the environment as well as its arguments, and one of them
// runs the built command as a separate process. These tables are the ones whose contents are
// compared whole.
const char* const kCheckedTables[] = {"BI_EMPLE", "NM_CONTR", "NM_ACUMU", "NM_PARES", "NM_PROTO", "GN_DIVIP"};

// Options shared by the tests, which change single fields afterwards. Only the seed varies by
// argument, so two calls with the same number ask for exactly the same data.
server::SeedOptions smallSeed(uint64_t seed = 7)
{
    server::SeedOptions options;
    options.contracts = 120;
    options.months = 7;  // December and June: both bonuses
    options.seed = seed;
    // Seeding does not look inside the hash; a real one costs time here.
    options.passwordHash = "$argon2id$v=19$m=65536,t=2,p=1$prueba";
    return options;
}

// One checksum per checked table, keyed by name, so that two whole databases compare with a single
// == and one table can still be looked up alone.
std::map<std::string, std::string> checksums(server::DbConnection& db)
{
    std::map<std::string, std::string> out;
    for (const char* table : kCheckedTables)
        out[table] = server::TableChecksum(db, table);
    return out;
}

// The tests hand SeedDatabase the connection as it comes from the fixture, without creating the
// schema themselves.
class SeedTest : public BackendTest {
protected:
    int64_t count(const std::string& sql, const std::vector<Variant>& params = {})
    {
        return db->QueryValue(sql, params).AsInt64();
    }
};

TEST_P(SeedTest, SameSeedSameData)
{
    server::SeedDatabase(*db, smallSeed());
    const auto first = checksums(*db);
    // Seeding again on the same connection must replace the rows of the first run; rows added on
    // top of them would change the checksums.
    server::SeedDatabase(*db, smallSeed());
    EXPECT_EQ(checksums(*db), first);
    // Another seed must reach the payments, otherwise the equality above would also hold for a
    // generator that ignores the seed.
    server::SeedDatabase(*db, smallSeed(8));
    EXPECT_NE(checksums(*db)["NM_ACUMU"], first.at("NM_ACUMU"));
}

TEST_P(SeedTest, CoversWhatTheReportNeeds)
{
    const server::SeedSummary summary = server::SeedDatabase(*db, smallSeed());
    // The seed adds 20 contracts to the number asked for, whatever that number is: 120 gives 140
    // here, and 30 gives the 50 that the command test looks for.
    EXPECT_EQ(summary.contracts, 120 + 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_ACUMU"), summary.payrollRows);

    // The indebtedness types P, V, A and N are all in use by active contracts.
    auto types = db->Prepare("SELECT DISTINCT UPPER(TRIM(G.TIP_ENDE)) FROM NM_CONTR B, NM_GPROT F, NM_PARES G "
                             "WHERE F.COD_EMPR = B.COD_EMPR AND F.COD_GPRO = B.COD_GPRO AND G.COD_EMPR = F.COD_EMPR "
                             "AND G.COD_PARE = F.COD_PARE AND B.IND_ACTI = 'A' AND B.COD_EMPR = 1");
    // Only the presence of the four types is required; a further type in the set would not fail
    // the test.
    std::set<std::string> seen;
    for (bool row = types->Execute(); row; row = types->Next())
        seen.insert(types->GetText(0));
    for (const char* type : {"P", "V", "A", "N"})
        EXPECT_TRUE(seen.count(type)) << type;

    // The calculation-base prototype, read with the module's own statement.
    const int64_t base = count("SELECT COD_BASE FROM NM_EPARC WHERE COD_EMPR = 1");
    auto concepts = db->Prepare(
        "SELECT A.COD_EMPR ,A.COD_PROT ,A.COD_CONC ,A.INC_VARI ,A.PRI_PROT ,A.TIP_PROM, A.UNI_VARI ,A.RAN_VARI "
        ",A.POR_PROM ,B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC FROM NM_PROTO A, NM_CONCE B WHERE A.COD_EMPR = :COD_EMPR "
        "AND A.COD_PROT = :COD_PROT AND A.COD_EMPR = B.COD_EMPR AND A.COD_CONC = B.COD_CONC ORDER BY B.TIP_CONC DESC, "
        "A.COD_CONC",
        server::StatementMode::ReadOnly);
    // Values go in by the order in which the placeholders first appear: COD_EMPR, then COD_PROT.
    // BindAll and Bind count parameters from 1, while GetText counts columns from 0, so 3, 9 and
    // 10 below are INC_VARI, AFE_ENDE and TIP_CONC.
    concepts->BindAll({Variant(int16_t{1}), Variant(base)});
    std::map<std::string, int> byKind;
    std::string typeOrder;
    for (bool row = concepts->Execute(); row; row = concepts->Next()) {
        ++byKind["total"];
        ++byKind[std::string("variable ") + concepts->GetText(3)];
        ++byKind[std::string("afecta ") + concepts->GetText(9)];
        // Adds a type only when it differs from the last one added, so the text records the runs
        // of equal types. Rows I, I, E, E give "IE"; rows that came back interleaved would give
        // "IEIE" and fail the check below.
        if (typeOrder.empty() || typeOrder.back() != concepts->GetText(10)[0])
            typeOrder += concepts->GetText(10);
    }
    EXPECT_GE(byKind["total"], 15);
    EXPECT_LE(byKind["total"], 25);
    EXPECT_EQ(typeOrder, "IE");
    EXPECT_GT(byKind["variable S"], 0);
    EXPECT_GT(byKind["variable N"], 0);
    EXPECT_GT(byKind["afecta N"], 0);
    // Both kinds exist, and concepts marked N stay the minority. A key never counted reads as 0
    // through operator[], so a missing kind fails the comparison instead of throwing.
    EXPECT_LT(byKind["afecta N"], byKind["afecta S"]);

    // The statutory concepts are deductions of that prototype.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_PARCO P, NM_PROTO A, NM_CONCE B WHERE P.COD_EMPR = 1 "
                    "AND A.COD_EMPR = P.COD_EMPR AND A.COD_PROT = :BASE AND B.COD_EMPR = A.COD_EMPR "
                    "AND B.COD_CONC = A.COD_CONC AND B.TIP_CONC = 'E' "
                    "AND A.COD_CONC IN (P.COD_PENS, P.COD_SALU, P.COD_FONS, P.COD_RETE, P.COD_VOLU)",
                    {Variant(base)}),
              5);

    // Inactive contracts must exist, or the report's filter on them would have nothing to leave
    // out.
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'I'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_ACUMU A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR "
                    "AND A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND LENGTH(B.NRO_CONT) = 12"),
              0);
    // Seven months ending in June 2026 start in December 2025, so both bonus days fall inside the
    // history. With six months the December bonus would be missing.
    for (const plat::TDateTime bonusDay : {plat::EncodeDate(2025, 12, 20), plat::EncodeDate(2026, 6, 30)})
        EXPECT_GT(count("SELECT COUNT(*) FROM NM_ACUMU WHERE TIP_LIQU = 'P' AND FEC_ACUM = ?",
                        {Variant::FromDate(bonusDay)}),
                  0);
    EXPECT_EQ(db->QueryValue("SELECT MIN(FEC_ACUM) FROM NM_ACUMU").AsDateTime(), plat::EncodeDate(2025, 12, 15));
    EXPECT_EQ(db->QueryValue("SELECT MAX(FEC_ACUM) FROM NM_ACUMU").AsDateTime(), server::SeedEndDate());
}

// The history ends on the last day of the month asked for, bonuses included.
TEST_P(SeedTest, HistoryEndsInTheMonthAskedFor)
{
    server::SeedOptions options = smallSeed();
    options.months = 3;
    // Only the month of this date counts. Three months back from 5 December 2027 run from October
    // to December, and payments go on to the 31st, past the day given.
    options.endDate = plat::EncodeDate(2027, 12, 5);
    server::SeedDatabase(*db, options);
    EXPECT_EQ(db->QueryValue("SELECT MIN(FEC_ACUM) FROM NM_ACUMU").AsDateTime(), plat::EncodeDate(2027, 10, 15));
    EXPECT_EQ(db->QueryValue("SELECT MAX(FEC_ACUM) FROM NM_ACUMU").AsDateTime(), plat::EncodeDate(2027, 12, 31));
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_ACUMU WHERE TIP_LIQU = 'P' AND FEC_ACUM = ?",
                    {Variant::FromDate(plat::EncodeDate(2027, 12, 20))}),
              0);
}

TEST_P(SeedTest, FlagAndCompaniesOfTheUser)
{
    server::SeedDatabase(*db, smallSeed());
    const std::string flag =
        "SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE (COD_VARI = :PCODVARI) AND (PAI_VARI = :PCODPAIS OR PAI_VARI "
        "= 0) AND (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = :PCODEMPR AND EMP_VARI = COD_DIFL) OR "
        "(EMP_VARI = 0))";
    // The company's country, found by name in the module's "select *".
    auto read = [&](int company) {
        // The statement is in lower case but the column is looked for as PAI_EMPR, so ColumnName
        // has to give upper case on both backends. If it did not, country would stay null and only
        // flags with PAI_VARI = 0 could match.
        auto companyRow = db->Prepare("select * from gn_empre where cod_empr =:PCODEMPR");
        companyRow->Bind(1, Variant(int16_t(company)));
        EXPECT_TRUE(companyRow->Execute());
        Variant country;
        for (int i = 0; i < companyRow->ColumnCount(); ++i) {
            if (companyRow->ColumnName(i) == "PAI_EMPR")
                country = companyRow->GetVariant(i);
        }
        return db->QueryValue(flag, {Variant("V0000116"), country, Variant(int16_t(company))});
    };
    // The two companies differ on purpose: the flag is null for company 1 and "35" for company 2,
    // so a lookup that ignored the company would fail one of these lines.
    EXPECT_TRUE(read(1).IsNull());
    EXPECT_EQ(read(2).AsString(), "35");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_USEMP WHERE COD_USUA = 'DEMO' AND COD_EMPR = 1"), 1);
    // Company 2 has contracts but no user is linked to it, which leaves data in the database that
    // lies outside the demo user's companies.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_USEMP WHERE COD_EMPR = 2"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2"), 0);
}

// The population statement of the report leaves out inactive contracts and
// those whose group has no indebtedness parameter.
TEST_P(SeedTest, PopulationOfTheReport)
{
    server::SeedDatabase(*db, smallSeed());
    const std::string population = data::PopulationStatement::Text();
    // Group 7 must hold contracts that are not inactive. Without them the expected count would be
    // the same whether or not the statement drops that group.
    ASSERT_GT(count("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI <> 'I' AND COD_GPRO = 7"), 0);
    const int64_t expected = count("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI <> 'I' AND COD_GPRO <> 7");
    EXPECT_EQ(count("SELECT COUNT(*) FROM (" + population + ") P"), expected);
    // The order is appended to the statement's own text, so that text must end where an ORDER BY
    // may follow and must keep the aliases A and B.
    auto first = db->Prepare(population + " ORDER BY B.COD_EMPR, A.COD_EMPL, B.NRO_CONT", server::StatementMode::ReadOnly);
    ASSERT_TRUE(first->Execute());
    EXPECT_EQ(first->ColumnCount(), 32);
    EXPECT_EQ(first->Kind(8), server::ColumnKind::Date);
    EXPECT_GT(first->GetDouble(11), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SeedTest, testing::ValuesIn(AllBackends()), BackendName);

TEST(SeedAcrossBackends, SqliteAndPostgreSqlHoldTheSameData)
{
    // Declared before the connections, so these are destroyed after them and each connection
    // closes while its database still exists.
    TestDatabase sqlite(Backend::Sqlite), pg(Backend::PostgreSql);
    if (pg.Skipped())
        GTEST_SKIP() << "PostgreSQL sin configurar: exporte VARUNO_TEST_PG";
    auto a = sqlite.Open();
    auto b = pg.Open();
    server::SeedDatabase(*a, smallSeed());
    server::SeedDatabase(*b, smallSeed());
    // Holds only if neither the generator nor TableChecksum lets the backend's own way of storing
    // or returning values show through.
    EXPECT_EQ(checksums(*a), checksums(*b));
}

// Environment and settings folder of one test, restored afterwards.
class SeedPasswordTest : public testing::Test {
protected:
    void SetUp() override
    {
        database = std::make_unique<TestDatabase>(Backend::Sqlite);
        // Sends the demo settings file into the test's folder. The password variable is cleared
        // too, because a value from the developer's shell would be taken in place of a generated
        // one.
        setenv("XDG_CONFIG_HOME", (database->Folder() + "/config").c_str(), 1);
        unsetenv("VARUNO_PASSWORD");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::unique_ptr<TestDatabase> database;
};

TEST_F(SeedPasswordTest, GeneratedPasswordGoesOnlyToAnOwnerOnlyFile)
{
    // With no file named and no variable set, a password is generated, and writtenTo tells where
    // it was saved.
    const server::SeedPassword password = server::ResolveSeedPassword("", "DEMO", database->Uri());
    ASSERT_EQ(password.writtenTo, database->Folder() + "/config/varuno/demo.ini");
    struct stat info {};
    ASSERT_EQ(stat(password.writtenTo.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const plat::TIniFile settings(password.writtenTo);
    EXPECT_EQ(settings.ReadString("Demo", "Clave", ""), password.password);
    EXPECT_EQ(settings.ReadString("Demo", "Usuario", ""), "DEMO");
    EXPECT_GE(password.password.size(), 16u);

    auto db = database->Open();
    server::SeedOptions options = smallSeed();
    // A real hash this time, since the stored value is verified at the end of the test.
    options.passwordHash = server::HashPassword(password.password);
    server::SeedDatabase(*db, options);
    // Walks the schema's own table list, so a table added there is searched too. Other column
    // types are passed over because LIKE works on text.
    for (const server::TableDef& table : server::SuiteTables()) {
        for (const server::ColumnDef& column : table.columns) {
            if (column.type != server::ColumnType::Text && column.type != server::ColumnType::Memo)
                continue;
            EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM " + table.name + " WHERE " + column.name + " LIKE ?",
                                     {Variant("%" + password.password + "%")})
                          .AsInt64(),
                      0)
                << table.name << "." << column.name;
        }
    }
    const std::string hash = db->QueryValue("SELECT HAS_CLAV FROM GN_UCLAV WHERE COD_USUA = 'DEMO'").AsString();
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(server::VerifyPassword(hash, password.password));
    EXPECT_FALSE(server::VerifyPassword(hash, password.password + "x"));
}

TEST_F(SeedPasswordTest, GivenPasswordIsNotWrittenAnywhere)
{
    const std::string file = database->Folder() + "/clave.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Only the first line counts, without its carriage return.
    std::ofstream(file) << "desde-archivo\r\nsegunda linea\n";
    // Set before both calls, so the first result also shows that a file wins over the environment.
    setenv("VARUNO_PASSWORD", "desde-entorno", 1);
    const server::SeedPassword fromFile = server::ResolveSeedPassword(file, "DEMO", database->Uri());
    EXPECT_EQ(fromFile.password, "desde-archivo");
    const server::SeedPassword fromEnvironment = server::ResolveSeedPassword("", "DEMO", database->Uri());
    EXPECT_EQ(fromEnvironment.password, "desde-entorno");
    EXPECT_TRUE(fromFile.writtenTo.empty() && fromEnvironment.writtenTo.empty());
    EXPECT_FALSE(std::filesystem::exists(server::DemoSettingsPath()));
    // An empty first line is an error even though the variable is still set: a named file never
    // falls back to the environment.
    std::ofstream(file, std::ios::trunc) << "\n";
    EXPECT_THROW(server::ResolveSeedPassword(file, "DEMO", database->Uri()), plat::Exception);
    unsetenv("VARUNO_PASSWORD");
}

// The command beside the test program (both are built into bin/).
std::string commandOutput(const std::string& arguments, int& status)
{
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nmqolba";
    std::string output;
    // Error output is merged into the pipe, so the checks on failure messages can see it. If the
    // pipe cannot be opened, status keeps the caller's value.
    FILE* pipe = popen((program.string() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int result = pclose(pipe);
    // pclose returns a wait status, not the exit code. A command ended by a signal has no exit
    // code and is reported as -1.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

TEST_F(SeedPasswordTest, SeedCommand)
{
    if (!std::filesystem::exists(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nmqolba"))
        GTEST_SKIP() << "nmqolba sin construir";
    const std::string file = database->Folder() + "/clave.txt";
    std::ofstream(file) << "clave-de-prueba\n";
    int status = -1;
    const std::string output = commandOutput(
        "seed --db " + database->Uri() + " --contracts 30 --months 2 --seed 3 --password-file " + file, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("50 contratos"), std::string::npos) << output;
    EXPECT_EQ(output.find("clave-de-prueba"), std::string::npos);

    const std::string failure = commandOutput("seed --db nada:x --password-file " + file, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(failure.find("URI de base de datos no reconocida"), std::string::npos) << failure;

    const std::string badMonth = commandOutput("seed --db " + database->Uri() + " --hasta 2026-13", status);
    // A malformed month must give exactly 2, while the unknown URI above only has to give
    // something other than 0.
    EXPECT_EQ(status, 2);
    EXPECT_NE(badMonth.find("AAAA-MM"), std::string::npos) << badMonth;
}

}  // namespace

TEST(SeedEndMonth, ReadsYearAndMonth)
{
    EXPECT_EQ(server::SeedEndMonth("2026-06"), plat::EncodeDate(2026, 6, 30));
    EXPECT_EQ(server::SeedEndMonth("2028-02"), plat::EncodeDate(2028, 2, 29));
    // The last value has the right length and a dash in the right place, so it is refused only if
    // the year must be all digits; read as a signed number it would be -202.
    for (const char* bad : {"", "2026-6", "2026-13", "2026-00", "1899-12", "2026/06", "202606", "2026-06-01", "-202-06"})
        EXPECT_THROW(server::SeedEndMonth(bad), plat::Exception) << bad;
}
