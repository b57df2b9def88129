// Re-queries, division names and counters against a seeded application
// server; the statement and file-name helpers on their own.

#include "GnLibreServerFixture.h"

#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include "platform/Format.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using gnlibtest::GnLibreServerTest;
using gnlibtest::Motor;
using plat::Variant;

class Consultas : public GnLibreServerTest {
protected:
    // Countries by code range; a local row that is never applied shows whether it was re-opened.
    void Preparar(data::SClientDataSet& q)
    {
        q.RemoteServer = conexion.get();
        // Keeps posted rows local, so the marker row does not reach the server and disappears when
        // the query is run again.
        q.AutoApply = false;
        q.SetProviderName("DtsPTemporal");
        q.SetCommandText("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE WHERE COD_PAIS >= :DESDE AND COD_PAIS <= :HASTA "
                         "ORDER BY COD_PAIS");
        // The parameters have a type but no value yet; ReConsultar has to fill them in before the
        // query can open.
        q.Params().CreateParam(plat::ftSmallint, "DESDE");
        q.Params().CreateParam(plat::ftSmallint, "HASTA");
    }
    static void Marcar(data::SClientDataSet& q)
    {
        q.Append();
        // 9999 lies above the upper bounds used in these tests, so the server cannot return such a
        // row and finding it proves that the dataset was not reopened.
        q.FieldByName("COD_PAIS").SetAsInteger(9999);
        q.Post();
        // Leaves the cursor on the last row, so that a later RecNo of 1 can only come from the
        // library moving it.
        q.Last();
    }
    static bool Marcado(data::SClientDataSet& q) { return q.Locate("COD_PAIS", Variant(int32_t{9999})); }
};

TEST_P(Consultas, ReConsultarReopensOnlyWhenParametersChange)
{
    TDtmGnLibre lib;
    data::SClientDataSet q("QryPaises");
    Preparar(q);
    lib.ReConsultar(q, {Variant(int32_t{0}), Variant(int32_t{1000})});
    ASSERT_TRUE(q.Active());
    const int paises = q.RecordCount();
    ASSERT_GT(paises, 0);
    // The values passed are 32-bit, but the parameter keeps its declared type.
    EXPECT_EQ(q.Params().Items(0).Value().Type(), plat::VarType::SmallInt);

    Marcar(q);
    lib.ReConsultar(q, {Variant(int32_t{0}), Variant(int32_t{1000})});
    EXPECT_EQ(q.RecNo(), 1) << "same values: not re-opened, moved to the first row";
    EXPECT_TRUE(Marcado(q));

    lib.ReConsultar(q, {Variant(int32_t{0}), Variant(int32_t{1000})}, true);
    EXPECT_FALSE(Marcado(q)) << "forced";

    Marcar(q);
    // Null is treated as a change, so the query runs again, yet the parameter keeps its earlier 0
    // and the range stays 0 to 1000.
    lib.ReConsultar(q, {Variant::Null(), Variant(int32_t{1000})});
    EXPECT_FALSE(Marcado(q)) << "a null value never matches";
    EXPECT_EQ(q.Params().Items(0).Value().AsInteger(), 0) << "and leaves its parameter";

    Marcar(q);
    // Only the values given are compared, by position; the second parameter keeps 1000 and does
    // not force a reopening.
    lib.ReConsultar(q, {Variant(int32_t{0})});
    EXPECT_TRUE(Marcado(q)) << "fewer values, all matching";

    // The new lower bound is above the kept upper bound of 1000, so an empty result shows that the
    // query ran with both.
    lib.ReConsultar(q, {Variant(int32_t{1001})});
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.Params().Items(1).Value().AsInteger(), 1000);
}

TEST_P(Consultas, ReConsultarNamesTheParameterLeftUnassigned)
{
    TDtmGnLibre lib;
    data::SClientDataSet q("QryPaises");
    Preparar(q);
    try {
        // One value for two parameters leaves the second unset. The message counts from one and
        // names the dataset, and the query must stay closed.
        lib.ReConsultar(q, {Variant(int32_t{1})});
        FAIL() << "sin error";
    } catch (const plat::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "No se ha asignado el parámetro 2 de la consulta QryPaises");
    }
    EXPECT_FALSE(q.Active());
}

TEST_P(Consultas, DivisionNamesLocallyAndFromTheServer)
{
    // Codes are looked up in the seeded data, so the test does not depend on particular places
    // being there. A row with locality 0 stands for the municipality itself.
    const Variant pais = db->QueryValue("SELECT MIN(COD_PAIS) FROM GN_DIVIP");
    const Variant dpto = db->QueryValue("SELECT MIN(COD_DPTO) FROM GN_DIVIP WHERE COD_MPIO > 0 AND COD_LOCA = 0");
    const Variant mpio =
        db->QueryValue("SELECT MIN(COD_MPIO) FROM GN_DIVIP WHERE COD_DPTO = ? AND COD_MPIO > 0 AND COD_LOCA = 0", {dpto});
    const std::string nomMpio = db->QueryValue("SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_DPTO = ? AND COD_MPIO = ? "
                                               "AND COD_LOCA = 0",
                                               {dpto, mpio})
                                    .ToText();
    const std::string nomPais =
        db->QueryValue("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = ?", {pais}).ToText();

    TDtmGnLibre lib;
    std::string p, d, m, l;
    lib.LocalQuerys(*conexion, pais, dpto, mpio, Variant::Null(), p, d, m, l);
    EXPECT_EQ(p, plat::Trim(nomPais));
    EXPECT_EQ(m, plat::Trim(nomMpio));
    EXPECT_NE(d, "NO EXISTE");
    // A null locality gives an empty name, not the "NO EXISTE" used for a code that is not found.
    EXPECT_EQ(l, "");
    // The department and municipality codes are the valid ones from above, but under an unknown
    // country they are not found either. Locality 0 is treated like a missing one and stays empty.
    lib.LocalQuerys(*conexion, Variant(int32_t{999}), dpto, mpio, Variant(int32_t{0}), p, d, m, l);
    EXPECT_EQ(p + d + m + "|" + l, "NO EXISTENO EXISTENO EXISTE|");

    plat::TClientDataSet ds;
    for (const char* campo : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"})
        ds.AddField(campo, plat::ftString, 60);
    ds.CreateDataSet();
    // DiviPol writes into the current record, so one has to be open for editing before the call.
    ds.Append();
    // Codes and field names pair up by position; the fourth code is null and has no field, so
    // three names are enough.
    lib.DiviPol(*conexion, ds, {pais, dpto, mpio, Variant::Null()}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"});
    EXPECT_EQ(ds.FieldByName("NOM_PAIS").AsString(), plat::Trim(nomPais));
    EXPECT_EQ(ds.FieldByName("NOM_MPIO").AsString(), plat::Trim(nomMpio));
}

TEST_P(Consultas, GenerarRmtGivesTheServersNextNumbers)
{
    TDtmGnLibre lib;
    // GenerarRMT takes no connection of its own, so InicLog has to supply it first.
    lib.InicLog("NMQOLBA", 1, 1, *conexion, "DEMO", 46000.0, "", 0);
    // Company, table and column together identify the counter.
    const std::vector<Variant> flags{Variant(int16_t{1}), Variant("GN_DLOGF"), Variant("RMT_FLAG")};
    const int32_t first = lib.GenerarRMT(flags);
    EXPECT_EQ(lib.GenerarRMT(flags), first + 1);
    try {
        // COD_USUA gives no next number, and the error has to name the function that failed.
        lib.GenerarRMT({Variant(int16_t{1}), Variant("GN_USUAR"), Variant("COD_USUA")});
        FAIL() << "sin error";
    } catch (const plat::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("GenerarRMT"), std::string::npos) << e.what();
    }
}

TEST_P(Consultas, VerOrdenReplacesOrDropsTheOrder)
{
    TDtmGnLibre lib;
    data::SClientDataSet q;
    q.RemoteServer = conexion.get();
    q.SetProviderName("DtsPTemporal");
    // The clause is in lower case, so VerOrden must find it whatever its case.
    q.SetCommandText("SELECT COD_PAIS FROM GN_PAISE WHERE COD_PAIS > 0 order by COD_PAIS");
    q.Open();
    q.Last();
    // In ascending order the last row has the largest code, which must come first once the order
    // is reversed.
    const int32_t mayor = q.FieldByName("COD_PAIS").AsInteger();

    lib.VerOrden(q, "COD_PAIS DESC");
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.FieldByName("COD_PAIS").AsInteger(), mayor);
    const std::string mayus = plat::UpperCase(q.CommandText());
    // The first and last positions are equal, so the old clause was replaced and not followed by a
    // second one.
    EXPECT_EQ(mayus.find("ORDER BY"), mayus.rfind("ORDER BY")) << q.CommandText();

    // An order of blanks counts as none: the clause is removed and the dataset is open again
    // afterwards.
    lib.VerOrden(q, "   ");
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(plat::UpperCase(q.CommandText()).find("ORDER BY"), std::string::npos) << q.CommandText();
}

INSTANTIATE_TEST_SUITE_P(Motores, Consultas, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         gnlibtest::NombreMotor);

TEST(ConsultasTexto, SentenciaWhereCutsBeforeGroupOrOrder)
{
    // The clause comes back in its original case and ends right before GROUP BY or ORDER BY,
    // whichever comes first, so the space before that word stays. Without a WHERE the result is
    // empty.
    const struct {
        const char* nombre;
        const char* sentencia;
        const char* clausula;
    } casos[] = {
        {"sin_where", "SELECT * FROM GN_PAISE", ""},
        // The command text ends with the line break of its SQL list.
        {"hasta_el_final", "select * from t where a = 1", "where a = 1\n"},
        {"antes_de_order", "SELECT * FROM T WHERE A = 1 ORDER BY B", "WHERE A = 1 "},
        {"group_antes_que_order", "SELECT A FROM T Where A = 1 GROUP BY A ORDER BY A", "Where A = 1 "},
    };
    TDtmGnLibre lib;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        data::SClientDataSet q;
        q.SetCommandText(c.sentencia);
        EXPECT_EQ(lib.SentenciaWhere(q), c.clausula);
    }
}

TEST(ConsultasTexto, GenerarSecuenciaArchivoTakesTheFirstFreeNumber)
{
    std::string carpeta = (std::filesystem::temp_directory_path() / "varuno-secuencia-XXXXXX").string();
    ASSERT_NE(mkdtemp(carpeta.data()), nullptr);
    TDtmGnLibre lib;
    const std::string nomina = carpeta + "/nomina.txt";
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nomina, false), carpeta + "/nomina_001.txt");
    // Taking a name does not create the file, so the number moves on only once the file exists.
    std::ofstream(carpeta + "/nomina_001.txt") << "x";
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nomina, false), carpeta + "/nomina_002.txt");
    // With true an existing file may be reused if no one holds it, so number 001 is offered again;
    // with false, above, mere existence ruled it out.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nomina, true), carpeta + "/nomina_001.txt") << "exists, not in use";
    EXPECT_FALSE(lib.ArchivoenUso(carpeta + "/nomina_001.txt"));
    std::filesystem::remove_all(carpeta);
}

TEST(ConsultasTexto, GenerarSecuenciaArchivoAleatorioSkipsLockedFiles)
{
    std::string carpeta = (std::filesystem::temp_directory_path() / "varuno-aleatorio-XXXXXX").string();
    ASSERT_NE(mkdtemp(carpeta.data()), nullptr);
    TDtmGnLibre lib;
    std::string error;
    const std::string nombre = lib.GenerarSecuenciaArchivo(carpeta + "/rep", "txt", error);
    // The number is random, so only the length, the prefix, the extension and the leading zero can
    // be checked.
    ASSERT_EQ(nombre.size(), carpeta.size() + std::string("/rep000.txt").size()) << nombre;
    EXPECT_EQ(nombre.substr(0, carpeta.size() + 4), carpeta + "/rep");
    EXPECT_EQ(nombre.substr(nombre.size() - 4), ".txt");
    EXPECT_EQ(nombre[carpeta.size() + 4], '0') << "0..99 with three digits";

    // Every candidate exists and is locked but one: that one is the answer.
    std::vector<int> cerrojos;
    for (int n = 0; n < 100; ++n) {
        const std::string candidato = carpeta + "/rep" + plat::Format("%.3d", {Variant(n)}) + ".txt";
        std::ofstream(candidato) << "x";
        if (n == 42)
            continue;
        // An flock lock belongs to the open file description, so the library's own open of the
        // file conflicts with it even within this process. The descriptors are kept because
        // closing one would release its lock.
        const int fd = ::open(candidato.c_str(), O_RDWR);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        cerrojos.push_back(fd);
    }
    // The starting number is random, so reaching 42 shows that the search goes on past locked
    // files until it finds the free one.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(carpeta + "/rep", "txt", error), carpeta + "/rep042.txt");

    // None free: bounded, with the reason.
    const int fd = ::open((carpeta + "/rep042.txt").c_str(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    cerrojos.push_back(fd);
    // With all 100 names locked the search must end, and the reason is left in the output argument
    // although the call throws.
    EXPECT_THROW(lib.GenerarSecuenciaArchivo(carpeta + "/rep", "txt", error), plat::EInOutError);
    EXPECT_NE(error.find("en uso"), std::string::npos) << error;
    for (int cerrojo : cerrojos)
        ::close(cerrojo);
    std::filesystem::remove_all(carpeta);
}

TEST(ConsultasTexto, NumeroColumnaIsExactAndFirst)
{
    // NOM_EMPL appears at 1 and 3, and the first is returned. COD_EMPL and cod_empl are different
    // headings, so cod_empl is found at 2, not 0.
    const std::vector<std::string> grilla{"COD_EMPL", "NOM_EMPL", "cod_empl", "NOM_EMPL"};
    EXPECT_EQ(TDtmGnLibre::NumeroColumna(grilla, "NOM_EMPL"), 1);
    EXPECT_EQ(TDtmGnLibre::NumeroColumna(grilla, "cod_empl"), 2);
    EXPECT_THROW(TDtmGnLibre::NumeroColumna(grilla, "Nom_Empl"), plat::Exception);
}

TEST(ConsultasTexto, BuscarDatasetTakesTheRegisteredOwnersDataset)
{
    // Both datasets have the same name, so the checks compare addresses to tell which one was
    // returned.
    plat::TClientDataSet propio("QryNmContr"), delPropietario("QryNmContr");
    // The registration is static and outlives the test, while the callback refers to a local
    // dataset. It has to be withdrawn before that dataset goes out of scope.
    TDtmGnLibre::RegistrarPropietario("Frm_Nomina", [&](const std::string& nombre) {
        return nombre == "QryNmContr" ? &delPropietario : nullptr;
    });
    EXPECT_EQ(&TDtmGnLibre::BuscarDataset(propio, "Frm_Nomina"), &delPropietario);
    EXPECT_EQ(&TDtmGnLibre::BuscarDataset(propio, "FrmNomina"), &propio) << "sin '_' no se busca";
    EXPECT_EQ(&TDtmGnLibre::BuscarDataset(propio, "Frm_Otro"), &propio) << "propietario desconocido";
    plat::TClientDataSet otro("QryOtra");
    // The owner is known but returns null for this name, so the caller's own dataset is used.
    EXPECT_EQ(&TDtmGnLibre::BuscarDataset(otro, "Frm_Nomina"), &otro) << "dataset desconocido";
    TDtmGnLibre::RetirarPropietario("Frm_Nomina");
    EXPECT_EQ(&TDtmGnLibre::BuscarDataset(propio, "Frm_Nomina"), &propio);
}

}  // namespace
