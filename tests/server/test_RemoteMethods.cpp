// EjecutarSQL (only the module's clean-up statements), Generic, DiviPol,
// BuscarPathProgramaArreglo and the mailbox secret (GenerarReporte: test_GenerarReporte.cpp).

#include "test_LoginFixture.h"

#include "server/session/MailboxSecret.h"
#include "server/methods/RemoteMethods.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace servertest {
namespace {

using plat::Variant;

// The text is kept with its uneven blanks and its parameter names, because the server recognises a
// statement by its text. The values are never written into it; they travel as separate arguments.
const char* const kDeleteDetail =
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ";

// Calls the remote methods through the channel as DEMO in company 1, and checks their effect on
// the tables through db.
class RemoteMethodsTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_EQ(LoginDemo().result, 0);
        }
    }

    // result, output, message
    std::tuple<int, Variant, std::string> Run(const std::string& method, std::vector<Variant> in)
    {
        // The second and third arguments are placeholders that the method overwrites with its
        // output list and its message, so they are read after the call.
        std::vector<Variant> args = {Variant(std::move(in)), Variant(std::vector<Variant>{}), Variant("")};
        const int result = channel->Call(method, args).AsInteger();
        return {result, args[1], args[2].ToText()};
    }
    // Fixes the session number at 44 and the program at NMQOLBA, which match the first log row of
    // AddLogRows. User and company can be changed to try values that are not the session's.
    std::tuple<int, Variant, std::string> Ejecutar(const std::string& sql, const std::string& user = "DEMO",
                                                   int16_t company = 1)
    {
        return Run("EjecutarSQL",
                   {Variant(sql), Variant(company), Variant(int32_t{44}), Variant(user), Variant("NMQOLBA")});
    }
    int Count(const std::string& table)
    {
        return db->QueryValue("SELECT COUNT(*) FROM " + table).AsInteger();
    }
    void AddLogRows()
    {
        // Two sessions, so that a delete for 44 must leave 45 alone. The user is stored as 'demo '
        // with a trailing blank, which matches DEMO only through the statement's UPPER and RTRIM.
        for (int session : {44, 45})
            db->Execute("INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, TXT_ERRO) VALUES "
                        "(1, ?, 'demo ', 'NMQOLBA', 0, 'x')",
                        {Variant(session)});
        db->Execute("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG) VALUES (44, 1, 'DEMO', 'nmqolba')");
    }
};

TEST_P(RemoteMethodsTest, EjecutarSqlRunsTheModulesCleanUpStatements)
{
    AddLogRows();
    const auto [result, out, message] = Ejecutar(kDeleteDetail);
    ASSERT_EQ(result, 0) << message;
    // The first output element is the number of rows deleted.
    EXPECT_EQ(out[0].AsInteger(), 1);
    EXPECT_EQ(Count("GN_DLOGE"), 1);  // the other session's row stays
    // Blanks and letter case do not matter to the recognition.
    EXPECT_EQ(std::get<0>(Ejecutar("delete from gn_rgpro where (cod_empr=:PSM_COD_EMPR) and (rmt_ipro = "
                                   ":PIN_RMT_IPRO) and (upper(cod_usua) = upper(:PST_COD_USUA)) and "
                                   "(upper(cod_prog)=upper(:PST_COD_PROG))")),
              0);
    EXPECT_EQ(Count("GN_RGPRO"), 0);
}

TEST_P(RemoteMethodsTest, EjecutarSqlRefusesEverythingElse)
{
    AddLogRows();
    // An allowed statement followed by a second one: recognition has to compare the whole text,
    // since a match on its beginning would also run the other DELETE.
    const std::string appended = std::string(kDeleteDetail) + "; DELETE FROM GN_USUAR";
    for (const std::string& sql : {appended, std::string("DELETE FROM GN_DLOGE"),
                                   std::string("SELECT * FROM GN_UCLAV"), std::string("")}) {
        SCOPED_TRACE(sql);
        const auto [result, out, message] = Ejecutar(sql);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(message, "Sentencia no permitida");
    }
    // Both log rows and the single user are still there, so the refused texts had no effect
    // besides the message.
    EXPECT_EQ(Count("GN_DLOGE"), 2);
    EXPECT_EQ(Count("GN_USUAR"), 1);
}

TEST_P(RemoteMethodsTest, EjecutarSqlOnlyForTheSessionsUser)
{
    AddLogRows();
    // The statement itself is an allowed one; the call is refused because its user argument is not
    // the session's DEMO.
    EXPECT_EQ(std::get<0>(Ejecutar(kDeleteDetail, "OTRO")), 1);
    EXPECT_EQ(Count("GN_DLOGE"), 2);
}

// The session works in company 1: another company's log and counters are out of reach.
TEST_P(RemoteMethodsTest, EjecutarSqlAndGenerarRmtOnlyForTheSessionsCompany)
{
    AddLogRows();
    // Moving the row of session 44 to company 2 gives the delete something to find, so the
    // unchanged count shows that it did not run.
    db->Execute("UPDATE GN_DLOGE SET COD_EMPR = 2 WHERE RMT_LOGP = 44");
    const auto [result, out, message] = Ejecutar(kDeleteDetail, "DEMO", 2);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(message, "Sentencia no permitida sobre los registros de otra empresa");
    EXPECT_EQ(Count("GN_DLOGE"), 2);

    // Both companies get the same wording, with nothing but the number changed, so the text does
    // not tell whether company 999 exists.
    for (int16_t company : {int16_t{2}, int16_t{999}}) {
        std::vector<Variant> args = {
            Variant(std::vector<Variant>{Variant("GenerarRMT"), Variant(company), Variant("GN_DLOGF"),
                                         Variant("RMT_FLAG")}),
            Variant()};
        EXPECT_EQ(channel->Call("Generic", args).AsInteger(), 1);
        EXPECT_EQ(args[1][0].ToText(), "GenerarRMT no permitido para la empresa " + std::to_string(company) +
                                           ": la sesión trabaja en la empresa 1");
    }
    // The refused calls must not even create a counter row; the call for company 1 below creates
    // the first one.
    EXPECT_EQ(Count("GN_CORMT"), 0);
    std::vector<Variant> own = {
        Variant(std::vector<Variant>{Variant("GenerarRMT"), Variant(int16_t{1}), Variant("GN_DLOGF"),
                                     Variant("RMT_FLAG")}),
        Variant()};
    EXPECT_EQ(channel->Call("Generic", own).AsInteger(), 0);
    EXPECT_EQ(Count("GN_CORMT"), 1);
}

// Generic has no separate message argument: the function's name is element 0 of the input list,
// and on failure the text takes element 0 of the output list.
TEST_P(RemoteMethodsTest, GenericAnswersItsErrorTextInElementZero)
{
    struct Case {
        const char* name;
        std::vector<Variant> in;
        std::string error;
    } cases[] = {
        {"unknown", {Variant("NoExiste"), Variant(1)}, "Función remota desconocida: NoExiste"},
        {"process entry without its arguments",
         {Variant("ExecUThProcFunc")},
         "Argumento inválido para ExecUThProcFunc: se esperaban los datos de entrada, la sesión, el hilo y el nombre "
         "de la función"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Variant> args = {Variant(c.in), Variant()};
        EXPECT_EQ(channel->Call("Generic", args).AsInteger(), 1);
        // Checked with an assertion that stops the test, because indexing a value that is not a
        // list would hide the real failure.
        ASSERT_TRUE(args[1].IsArray());
        EXPECT_EQ(args[1][0].ToText(), c.error);
    }
}

TEST_P(RemoteMethodsTest, DiviPolNamesThePlaces)
{
    // The codes are taken from the seeded table, so the test does not depend on which places the
    // seed holds beyond country 169.
    const Variant place = db->QueryValue("SELECT COD_DPTO FROM GN_DIVIP WHERE COD_MPIO = 0 AND COD_PAIS = 169");
    ASSERT_FALSE(place.IsNull());
    // A municipality above 0 with COD_LOCA at 0 selects the municipality's own row and not one of
    // the places inside it.
    const Variant municipality = db->QueryValue(
        "SELECT COD_MPIO FROM GN_DIVIP WHERE COD_DPTO = ? AND COD_MPIO > 0 AND COD_LOCA = 0", {place});
    const auto [result, out, message] = Run(
        "DiviPol", {Variant(int16_t{169}), place, municipality, Variant::Null()});
    ASSERT_EQ(result, 0) << message;
    ASSERT_EQ(out.Elements().size(), 4u);
    EXPECT_EQ(out[0].ToText(), "Colombia");
    EXPECT_NE(out[1].ToText(), "NO EXISTE");
    EXPECT_NE(out[2].ToText(), "NO EXISTE");
    // A null code means the level was not asked for and gives an empty name, whereas a code that
    // is not found gives "NO EXISTE", as the call below shows for the first and last levels.
    EXPECT_EQ(out[3].ToText(), "");
    const auto missing = Run("DiviPol", {Variant(int16_t{999}), Variant(1), Variant(1), Variant(5)});
    EXPECT_EQ(std::get<1>(missing)[0].ToText(), "NO EXISTE");
    EXPECT_EQ(std::get<1>(missing)[3].ToText(), "NO EXISTE");
}

TEST_P(RemoteMethodsTest, BuscarPathGivesOnePathPerListedProgram)
{
    // The programs travel as one text, each name in double quotes and separated by commas, inside
    // a list of one element.
    std::vector<Variant> args = {Variant(std::vector<Variant>{Variant("\"VNmEparc\",\"NmQolba\"")}),
                                 Variant("DEMO clave 1D"), Variant("D"), Variant("DEMO"), Variant()};
    EXPECT_EQ(channel->Call("BuscarPathProgramaArreglo", args).AsInteger(), 0);
    // The report itself has no launch path; the parameters open their help page.
    EXPECT_EQ(args[4][0].ToText(), "xdg-open ayuda/VNmEparc.html,");
}

TEST(NormalisedStatement, BlanksAndCaseDoNotMatter)
{
    // Outer blanks go, inner runs of blanks and tabs become one, and the blanks around parentheses
    // and the equals sign disappear: "where (A = :B) " becomes "WHERE(A=:B)". Both sides of a
    // comparison must pass through this function to match.
    EXPECT_EQ(server::NormalisedStatement("  delete  from\tT where (A = :B) "), "DELETE FROM T WHERE(A=:B)");
    EXPECT_EQ(server::NormalisedStatement("UPPER (X)"), server::NormalisedStatement("upper(x)"));
}

TEST(MailboxSecret, OnlyTheOwnersSessionReadsIt)
{
    // The process number keeps test runs going on at the same time from sharing a key file.
    const std::string folder = testing::TempDir() + "/buzon-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    server::ServerSettings settings;
    settings.mailboxKeyFile = folder + "/clave.key";
    ::unlink(settings.mailboxKeyFile.c_str());
    // The key file does not exist yet, so encrypting has to create it; the check of its mode below
    // depends on this call coming first.
    const std::string stored = server::EncryptMailboxPassword(settings, "ANA", "secreto-del-buzón");
    EXPECT_EQ(stored.find("secreto"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(settings.mailboxKeyFile.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must allow reading and
    // writing to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    server::SessionData ana, luis;
    ana.userCode = "ANA";
    luis.userCode = "LUIS";
    // The session's user is ANA and the owner is given as "ana": the codes are compared without
    // regard to case.
    EXPECT_EQ(server::DecryptMailboxPassword(settings, ana, "ana", stored), "secreto-del-buzón");
    EXPECT_THROW(server::DecryptMailboxPassword(settings, luis, "ANA", stored), plat::Exception);
    // Copied to another user's row it does not open, even for that user.
    EXPECT_THROW(server::DecryptMailboxPassword(settings, luis, "LUIS", stored), plat::Exception);
    std::string altered = stored;
    // Swaps the last character but one for a letter it surely is not: an 'A' becomes 'B' and
    // anything else becomes 'A'. Writing a fixed letter could leave the text unchanged and the
    // test would then fail by chance.
    altered[altered.size() - 2] = altered[altered.size() - 2] == 'A' ? 'B' : 'A';
    EXPECT_THROW(server::DecryptMailboxPassword(settings, ana, "ANA", altered), plat::Exception);
    ::unlink(settings.mailboxKeyFile.c_str());
    ::rmdir(folder.c_str());
}

// Applies to the RemoteMethodsTest cases; the two plain TEST blocks above need no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, RemoteMethodsTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
