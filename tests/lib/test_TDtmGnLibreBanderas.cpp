// The flag trail against a seeded application server: lines in the flags
// file and numbered GN_DLOGF rows; the log's text file on its own.

#include "GnLibreServerFixture.h"

#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

using gnlibtest::GnLibreServerTest;
using gnlibtest::Motor;
using plat::Variant;

// A file that cannot be opened also reads as an empty text.
std::string contenido(const std::string& archivo)
{
    std::ifstream entrada(archivo);
    std::stringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

class Banderas : public GnLibreServerTest {
protected:
    // The GN_DLOGF rows of company 1, session 77, by number.
    void LeerBanderas(data::SClientDataSet& q)
    {
        q.RemoteServer = conexion.get();
        q.SetProviderName("DtsPGnDlogf");
        // Company 1 and session 77 match what the tests pass to InicLog; with other numbers the
        // query would miss the rows they write.
        q.Params().CreateParam(plat::ftSmallint, "PSM_COD_EMPR").SetAsSmallInt(1);
        q.Params().CreateParam(plat::ftInteger, "PIN_RMT_LOGP").SetAsInteger(77);
        q.Open();
    }
};

TEST_P(Banderas, FlagsGoToTheFileAndToNumberedRows)
{
    TDtmGnLibre lib;
    lib.InicLog("NMQOLBA", 1, 77, *conexion, "DEMO", 46000.0, "", 0);
    // The test does not create these nested folders, so the file can only be read back if the
    // library makes them.
    const std::string archivo = folder + "/nueva/carpeta/banderas.txt";
    // The user differs from the one given to InicLog. The rows below keep DEMO but take their
    // process date, 46001, from this call.
    lib.InicBanderas(archivo, *conexion, "OTRO", 46001.0);
    EXPECT_TRUE(lib.gBoBanderasAbierto);
    ASSERT_EQ(lib.gDataIB.size(), 3u);
    EXPECT_EQ(lib.gDataIB[1].ToText(), "GN_DLOGF");
    lib.GenerarBandera("inicio del cálculo");
    lib.GenerarBandera("fin");
    lib.CerrarBanderas(0, 0);
    EXPECT_FALSE(lib.gBoBanderasAbierto);
    EXPECT_EQ(contenido(archivo), "inicio del cálculo\nfin\n");

    data::SClientDataSet q;
    LeerBanderas(q);
    ASSERT_EQ(q.RecordCount(), 2);
    q.First();
    // The first number depends on what the server has already given out, so later rows are checked
    // relative to it.
    const int32_t primera = q.FieldByName("RMT_FLAG").AsInteger();
    EXPECT_EQ(q.FieldByName("TXT_FLAG").AsString(), "inicio del cálculo");
    EXPECT_EQ(plat::Trim(q.FieldByName("COD_USUA").AsString()), "DEMO") << "the user held keeps";
    EXPECT_EQ(plat::Trim(q.FieldByName("ACT_USUA").AsString()), "DEMO");
    EXPECT_EQ(plat::Trim(q.FieldByName("COD_PROG").AsString()), "NMQOLBA");
    EXPECT_EQ(plat::Trim(q.FieldByName("ACT_ESTA").AsString()), "A");
    EXPECT_DOUBLE_EQ(q.FieldByName("FEC_PROC").AsDateTime(), 46001.0);
    q.Next();
    EXPECT_EQ(q.FieldByName("RMT_FLAG").AsInteger(), primera + 1);
    EXPECT_EQ(q.FieldByName("TXT_FLAG").AsString(), "fin");

    // A second trail appends to the file and keeps numbering.
    lib.InicBanderas(archivo, *conexion, "DEMO", 46001.0);
    lib.GenerarBandera("otra vez");
    lib.CerrarBanderas(0, 0);
    EXPECT_EQ(contenido(archivo), "inicio del cálculo\nfin\notra vez\n");
    // The dataset still holds the rows of its first query, so it must be reopened to see the third
    // flag.
    q.Close();
    q.Open();
    q.Last();
    EXPECT_EQ(q.FieldByName("RMT_FLAG").AsInteger(), primera + 2);
}

TEST_P(Banderas, AFlagWithoutAnOpenTrailInsertsNothing)
{
    TDtmGnLibre lib;
    // No trail has been opened yet; after CerrarBanderas the same call must fail in the same way.
    EXPECT_THROW(lib.GenerarBandera("antes"), plat::EInOutError);
    lib.InicLog("NMQOLBA", 1, 77, *conexion, "DEMO", 46000.0, "", 0);
    lib.InicBanderas(folder + "/banderas.txt", *conexion, "DEMO", 46000.0);
    lib.CerrarBanderas(0, 0);
    EXPECT_THROW(lib.GenerarBandera("después"), plat::EInOutError);
    data::SClientDataSet q;
    LeerBanderas(q);
    // The refused flag must leave no row either, so the failure has to come before the insert.
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(contenido(folder + "/banderas.txt"), "");
}

// Runs the suite's tests once on each of the two database engines.
INSTANTIATE_TEST_SUITE_P(Motores, Banderas, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         gnlibtest::NombreMotor);

TEST(Titulos, GrabarTituloAppendsTheTextAndABlank)
{
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    std::string carpeta = (std::filesystem::temp_directory_path() / "varuno-titulo-XXXXXX").string();
    ASSERT_NE(mkdtemp(carpeta.data()), nullptr);
    TDtmGnLibre lib;
    lib.gStArchivoLog = carpeta + "/log/proceso.log";
    lib.GrabarTitulo("REPORTE");
    lib.GrabarTitulo("Empresa 1");
    EXPECT_EQ(contenido(lib.gStArchivoLog), "REPORTE \nEmpresa 1 \n");
    // This path goes through proceso.log, which is a regular file by now, so the folder cannot be
    // created and the write must fail.
    lib.gStArchivoLog = carpeta + "/log/proceso.log/no-carpeta.log";
    EXPECT_THROW(lib.GrabarTitulo("x"), plat::EInOutError);
    std::filesystem::remove_all(carpeta);
}

}  // namespace
