// The process log against a seeded application server: the text of an
// entry, the direct row of a run, the cache's flushes and what stays
// pending, and the session's clean-up.

#include "GnLibreServerFixture.h"

#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"

#include <string>

namespace {

using gnlibtest::GnLibreServerTest;
using gnlibtest::Motor;
using plat::Variant;

// Rows are counted per session, so a test that needs a second run next to this one files it under
// kSesion + 1.
constexpr int32_t kSesion = 7001;

// The module under test writes through conexion, while the helpers read GN_DLOGE straight through
// db. The assertions therefore see what reached the table, not what the module reports about
// itself.
class ProcessLog : public GnLibreServerTest {
protected:
    void Inic(TDtmGnLibre& lib, bool cache, int32_t sesion = kSesion, int32_t hilo = 0)
    {
        if (cache)
            lib.InicLogCache("NMQOLBA", 1, sesion, *conexion, "DEMO", 46000.0, "", hilo);
        else
            lib.InicLog("NMQOLBA", 1, sesion, *conexion, "DEMO", 46000.0, "", hilo);
    }
    int64_t Filas(int32_t sesion = kSesion)
    {
        return db->QueryValue("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = ?", {Variant(sesion)}).AsInt64();
    }
    // Reads a single value without an ORDER BY, so it is only meaningful while the session has
    // exactly one row, as in a direct run.
    std::string Texto(int32_t sesion = kSesion)
    {
        return db->QueryValue("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = ?", {Variant(sesion)}).ToText();
    }
    // Makes the database itself refuse an entry, so the failure arises on the real insert path.
    // SQLite's LIKE ignores ASCII case and PostgreSQL's does not; writing FALLA in capitals makes
    // both engines refuse the same rows.
    void RechazarFalla()
    {
        if (IsSqlite()) {
            db->Execute("CREATE TRIGGER RECHAZA_FALLA BEFORE INSERT ON GN_DLOGE WHEN NEW.TXT_ERRO LIKE '%FALLA%' "
                        "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END");
            return;
        }
        // RETURN NEW is what lets the other entries through: a BEFORE ROW trigger that returned
        // NULL would skip the insert without any error.
        db->Execute("CREATE FUNCTION rechaza_falla() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "IF NEW.txt_erro LIKE '%FALLA%' THEN RAISE EXCEPTION 'fila rechazada'; END IF; "
                    "RETURN NEW; END $$");
        db->Execute("CREATE TRIGGER rechaza_falla BEFORE INSERT ON gn_dloge FOR EACH ROW "
                    "EXECUTE FUNCTION rechaza_falla()");
    }
    void AceptarTodo()
    {
        // PostgreSQL needs the table name here because its trigger names belong to a table. The
        // function stays behind with no trigger calling it.
        db->Execute(IsSqlite() ? "DROP TRIGGER RECHAZA_FALLA" : "DROP TRIGGER rechaza_falla ON gn_dloge");
    }
};

TEST_P(ProcessLog, DirectModeKeepsOneRowPerRunWithCodedEntries)
{
    TDtmGnLibre lib;
    Inic(lib, false);
    EXPECT_EQ(lib.gStCodProg, "NMQOLBA");
    // The code 12.0 must print as 12. Cutting the two bracketed markers leaves the blank that
    // followed them, which is why the expected text has three spaces after the code and the second
    // entry only two.
    lib.GrabarLog(Variant(12.0), "[Microsoft][ODBC] falta la tabla dbo.NM_CONTR");
    lib.GrabarLog(Variant("ABC"), "segundo");
    EXPECT_TRUE(lib.gBoIndErro);
    EXPECT_EQ(Filas(), 1);
    EXPECT_EQ(Texto(), "<b>12:</b>   falta la tabla NM_CONTR\r\n<b>ABC:</b>  segundo");
}

TEST_P(ProcessLog, DirectModeCutsTheInsertButAppendsWhole)
{
    TDtmGnLibre lib;
    Inic(lib, false);
    const std::string largo(2000, 'x');
    lib.GrabarLog(Variant(int32_t{1}), largo);
    // The first entry creates the row, and the limit of 1024 covers the code prefix as well as the
    // message.
    EXPECT_EQ(Texto().size(), 1024u);
    lib.GrabarLog(Variant(int32_t{2}), largo);
    // The append is not cut: 1024 already stored, 2 for the line break, 11 for the prefix and 2000
    // for the message give 3037.
    EXPECT_EQ(Texto().size(), 1024u + 2 + std::string("<b>2:</b>  ").size() + 2000);
    // A thread of its own gets a row of its own.
    Inic(lib, false, kSesion, 3);
    lib.GrabarLogQ2(largo);
    EXPECT_EQ(Filas(), 2);
}

TEST_P(ProcessLog, CacheFlushesAtTheFiftiethEntry)
{
    TDtmGnLibre lib;
    Inic(lib, true);
    const std::string largo(2000, 'y');
    // Stops one short of the flush. Even indexes add uncoded entries and odd ones coded entries,
    // because the two kinds are cut differently.
    for (int i = 0; i < 49; ++i)
        i % 2 ? lib.GrabarLog(Variant(int32_t{i}), largo) : lib.GrabarLogQ2(largo);
    EXPECT_EQ(Filas(), 0);
    EXPECT_EQ(lib.LogCachePendiente(), 49);
    lib.GrabarLogQ2(largo);
    // The fiftieth call writes the batch itself, with no explicit flush, and leaves nothing
    // pending.
    EXPECT_EQ(Filas(), 50);
    EXPECT_EQ(lib.LogCachePendiente(), 0);
    // Coded entries were cut, uncoded ones kept whole.
    EXPECT_EQ(db->QueryValue("SELECT MIN(LENGTH(TXT_ERRO)) FROM GN_DLOGE").AsInteger(), 1024);
    EXPECT_EQ(db->QueryValue("SELECT MAX(LENGTH(TXT_ERRO)) FROM GN_DLOGE").AsInteger(), 2000);
}

TEST_P(ProcessLog, CacheFlushesWhenTheLogEndsAndAtUnload)
{
    {
        TDtmGnLibre lib;
        Inic(lib, true);
        lib.GrabarLog(Variant(int32_t{1}), "uno");
        // An exact repeat, to show that the cache does not merge equal entries.
        lib.GrabarLog(Variant(int32_t{1}), "uno");
        plat::TDateTime fin = 0;
        // fin comes back through the reference. The rows are counted while lib still exists, so
        // they come from closing the log and not from its destruction.
        lib.CerrarLog(plat::Now(), fin);
        EXPECT_GT(fin, 0.0);
        EXPECT_EQ(Filas(), 2);  // every cached entry is its own row
    }
    {
        TDtmGnLibre lib;
        Inic(lib, true, kSesion + 1);
        // Nothing flushes explicitly here; the row can only be written when lib goes out of scope
        // at the closing brace.
        lib.GrabarLogQ2("antes de descargar");
    }
    EXPECT_EQ(Filas(kSesion + 1), 1);
}

TEST_P(ProcessLog, RefusedRowsStayPendingAndTheOthersAreWrittenOnce)
{
    RechazarFalla();
    TDtmGnLibre lib;
    Inic(lib, true);
    lib.GrabarLogQ2("bien 1");
    lib.GrabarLogQ2("FALLA");
    lib.GrabarLogQ2("bien 2");
    // The refused entry sits between two good ones, so two rows show that the flush goes on past a
    // failure.
    lib.AplicarLogCache();
    EXPECT_EQ(Filas(), 2);
    EXPECT_EQ(lib.LogCachePendiente(), 1);
    // Only the refused entry is tried again. Resending the accepted ones would raise the count to
    // 4.
    lib.AplicarLogCache();
    EXPECT_EQ(Filas(), 2);
    AceptarTodo();
    lib.AplicarLogCache();
    EXPECT_EQ(Filas(), 3);
    EXPECT_EQ(lib.LogCachePendiente(), 0);
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO = 'FALLA'").AsInteger(), 1);
}

TEST_P(ProcessLog, LimpiarLogErroresDeletesOnlyThatSession)
{
    TDtmGnLibre lib;
    Inic(lib, false);
    lib.GrabarLogQ2("de esta sesión");
    // Reopening the same object for another session starts a new row, so both sessions have one
    // before the deletion.
    Inic(lib, false, kSesion + 1);
    lib.GrabarLogQ2("de otra");
    // The user and program are given in lower case with stray blanks, and must still match the
    // rows stored for DEMO and NMQOLBA.
    lib.LimpiarLogErrores(*conexion, 1, kSesion, " demo ", "nmqolba ");
    EXPECT_EQ(Filas(), 0);
    EXPECT_EQ(Filas(kSesion + 1), 1);
    // The server refuses another user's rows and says why.
    try {
        lib.LimpiarLogErrores(*conexion, 1, kSesion, "OTRO", "NMQOLBA");
        FAIL() << "sin error";
    } catch (const plat::Exception& e) {
        // rfind with position 0 can only match at the start, so this checks the prefix and leaves
        // the server's own reason free to vary.
        EXPECT_EQ(std::string(e.what()).rfind("Error al Borrar el Detalle del Log de Errores: ", 0), 0u) << e.what();
    }
}

TEST_P(ProcessLog, ProgramCodeComesFromTheProgramMaster)
{
    TDtmGnLibre lib;
    lib.InicLog("nmqolba", 1, kSesion, *conexion, "DEMO", 46000.0, "", 0);
    EXPECT_EQ(lib.gStCodProg, "NMQOLBA");
    // Blank: the host program's name, which the master does not know.
    lib.InicLog("", 1, kSesion, *conexion, "OTRO", 46000.0, "", 0);
    // The failed lookup replaces the NMQOLBA left by the previous call with an empty code.
    EXPECT_EQ(lib.gStCodProg, "");
    EXPECT_EQ(lib.gStCodUsua, "DEMO");  // the user is set once
}

INSTANTIATE_TEST_SUITE_P(Motores, ProcessLog, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         gnlibtest::NombreMotor);

TEST(ProcessLogText, DriverMarkersAreRemovedIgnoringCase)
{
    // Markers go wherever they stand, but the text is not trimmed: the first case keeps its
    // leading blank.
    const struct {
        const char* nombre;
        const char* mensaje;
        const char* limpio;
    } casos[] = {
        {"microsoft_odbc_dbo", "[Microsoft][ODBC] tabla DBO.GN_DLOGE", " tabla GN_DLOGE"},
        {"native_client", "[sql server native client 11.0][SQL Server]clave duplicada", "clave duplicada"},
        {"sin_marcas", "nada que quitar", "nada que quitar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(TDtmGnLibre::LimpiarMensaje(c.mensaje), c.limpio);
    }
}

TEST(ProcessLogText, ClientListAndReportVariables)
{
    TDtmGnLibre lib;
    // The client list needs neither a session nor a connection, so these tests run without the
    // server fixture.
    lib.InicLog();
    lib.GrabarLogCli(Variant(12.0), "  error  ");
    lib.GrabarLogQ2Cli(std::string(1500, 'z'));
    ASSERT_EQ(lib.CdsRptErrores.RecordCount(), 2);
    lib.CdsRptErrores.First();
    EXPECT_EQ(lib.CdsRptErrores.FieldByName("TXT_ERRO").AsString(), "<b>12:</b>  error");
    lib.CdsRptErrores.Next();
    // An uncoded client entry is cut at 1024, unlike an uncoded one in the server cache, which is
    // kept whole.
    EXPECT_EQ(lib.CdsRptErrores.FieldByName("TXT_ERRO").AsString().size(), 1024u);
    Variant valor;
    ASSERT_TRUE(lib.RptErroresGetValue("gStTituloReporte", valor));
    EXPECT_EQ(valor.ToText(), "Reporte Errores");
    // An unanswered name is reported by the return value; valor still holds the earlier title and
    // is not examined.
    EXPECT_FALSE(lib.RptErroresGetValue("gSmCodEmpr", valor));
}

}  // namespace
