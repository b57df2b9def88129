/*
 * Checks how a program's session variables are filled, queried and cleared. Two tables of cases
 * pin down the text splitting: criteria into a list of parameters, and a client text into version
 * and date. Cargar relies on the same rules, storing the parameters in gLstParametros, which is
 * absent when the criteria are blank, and the two client parts in their own fields.
 * ExisteParametro then looks a name up in that list, and Limpiar returns the object to its
 * unloaded state.
 */
#include "lib/VariablesSesion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lib::ExisteParametro;
using lib::ParsearParametros;
using lib::SepararVersionFecha;
using lib::VariablesSesion;

namespace {

using Lista = std::vector<std::string>;

struct CasoCriterios {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* nombre;
    std::string criterios;
    Lista esperado;
};

class ParsearParametrosTest : public testing::TestWithParam<CasoCriterios> {};

TEST_P(ParsearParametrosTest, DaLasPalabras)
{
    // Compares whole vectors, so order, repeats and empty entries all count.
    EXPECT_EQ(ParsearParametros(GetParam().criterios), GetParam().esperado);
}

// Blanks end a word, and a run of them counts as one break, but blanks at the very start give one
// empty entry. A quote opens a phrase only at the start of an entry; left unclosed, it gives an
// empty entry and the rest is read as words: "abc def becomes an empty entry, abc and def. An
// entry beginning with AND in any case is dropped, quoted or not, which removes filters but also a
// word like AnDroid.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParsearParametrosTest,
    testing::Values(
        CasoCriterios{"UnaPalabra", "INFO_DEPUR", {"INFO_DEPUR"}},
        CasoCriterios{"PalabrasSeparadasPorVariosBlancos", "INFO_DEPUR   TEST_WEB_REPORT  ",
                      {"INFO_DEPUR", "TEST_WEB_REPORT"}},
        CasoCriterios{"FiltroEntreComillasSeDescarta", "INFO_DEPUR \"AND COD_EMPL = 5\" TEST_WEB_REPORT",
                      {"INFO_DEPUR", "TEST_WEB_REPORT"}},
        CasoCriterios{"FraseConservaSusEspacios", "\"dos palabras\" X", {"dos palabras", "X"}},
        CasoCriterios{"FraseSeRecorta", "\"  uno  \"", {"uno"}},
        CasoCriterios{"FraseVacia", "\"\" X", {"", "X"}},
        CasoCriterios{"BlancosInicialesDanEntradaVacia", "  INFO_DEPUR", {"", "INFO_DEPUR"}},
        CasoCriterios{"ComillaSinCierreDaEntradaVaciaYSigue", "\"abc def", {"", "abc", "def"}},
        CasoCriterios{"ComillaDentroDePalabraEsOrdinaria", "ab\"c d", {"ab\"c", "d"}},
        CasoCriterios{"AndEnCualquierCasoYConMasLetras", "and AnDroid ANDx uno aNd", {"uno"}},
        CasoCriterios{"AndNoAlComienzoSeQueda", "BAND xand", {"BAND", "xand"}},
        CasoCriterios{"PalabraRepetida", "A A", {"A", "A"}},
        CasoCriterios{"TabuladorDentroDeLaPalabra", "A\tB", {"A\tB"}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

struct CasoVersion {
    const char* nombre;
    std::string texto;
    std::string version;
    std::string fecha;
};

class SepararVersionFechaTest : public testing::TestWithParam<CasoVersion> {};

TEST_P(SepararVersionFechaTest, Separa)
{
    const auto partes = SepararVersionFecha(GetParam().texto);
    EXPECT_EQ(partes.version, GetParam().version);
    EXPECT_EQ(partes.fecha, GetParam().fecha);
}

// The first semicolon ends the version and a second one ends the date; what follows is dropped, so
// 14.0.3;01/05/2024;resto loses resto. Without a semicolon the whole text is the version. The date
// is kept as written, in either format.
INSTANTIATE_TEST_SUITE_P(Casos, SepararVersionFechaTest,
                         testing::Values(CasoVersion{"SinPuntoYComa", "14.0.3", "14.0.3", ""},
                                         CasoVersion{"UnPuntoYComa", "14.0.3;2024-05-01", "14.0.3", "2024-05-01"},
                                         CasoVersion{"DosPuntosYComa", "14.0.3;01/05/2024;resto", "14.0.3",
                                                     "01/05/2024"},
                                         CasoVersion{"Vacio", "", "", ""},
                                         CasoVersion{"SoloPuntoYComa", ";", "", ""},
                                         CasoVersion{"SinVersion", ";01/05/2024", "", "01/05/2024"}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(ExisteParametroTest, ListaAusenteOVaciaNuncaLoTiene)
{
    EXPECT_FALSE(ExisteParametro(std::nullopt, "INFO_DEPUR"));
    EXPECT_FALSE(ExisteParametro(Lista{}, "INFO_DEPUR"));
    // An empty name matches nothing, even though the blank entries would equal it once trimmed.
    EXPECT_FALSE(ExisteParametro(Lista{"", "  "}, ""));
}

TEST(ExisteParametroTest, IgnoraMayusculasYBlancosEnAmbosLados)
{
    const Lista lista = {"info_depur", "Test_Web_Report"};
    EXPECT_TRUE(ExisteParametro(lista, "INFO_DEPUR"));
    EXPECT_TRUE(ExisteParametro(lista, "  test_web_report "));
    // Entries are compared whole: the start of one is not a match, and a name with two words is
    // not split into two lookups.
    EXPECT_FALSE(ExisteParametro(lista, "INFO"));
    EXPECT_FALSE(ExisteParametro(lista, "INFO_DEPUR TEST_WEB_REPORT"));
}

TEST(VariablesSesionTest, CargarCopiaLosArgumentosYLasConstantes)
{
    VariablesSesion s;
    s.gStNomProg = "VNmQolba";  // set by the main form, not by the load
    // The eight texts are matched by position: protocol, alias, server, user, password, company,
    // criteria, client version with date. They are all strings, so a swapped pair would still
    // compile and only the checks below would show it.
    s.Cargar({"DCOM", "NMQOLBA", "srv01", "DEMO", "secreto", "1DSSN", "info_depur", "14.0;01/05/2024"});
    EXPECT_EQ(s.gStProtocol, "DCOM");
    EXPECT_EQ(s.gStAliasConn, "NMQOLBA");
    EXPECT_EQ(s.gStParSrv, "srv01");
    EXPECT_EQ(s.gStCodUsua, "DEMO");
    EXPECT_EQ(s.gStPassUsua, "secreto");
    EXPECT_EQ(s.gStParEmpr, "1DSSN");
    EXPECT_EQ(s.gStVersionCliente, "14.0");
    EXPECT_EQ(s.gStFechaCliente, "01/05/2024");
    // This and the next four values come from the load itself, not from an argument.
    EXPECT_EQ(s.gStServerGUID, "{F8260AC9-B971-48EC-A8DB-A509B461F20E}");
    EXPECT_EQ(s.gStServerName, "VNmQolba.VNmQolbaDmr");
    EXPECT_EQ(s.gStServerGUIDNet, "{E08B1990-27C0-4E0C-9BE5-1BF0B65ED5AC}");
    EXPECT_EQ(s.gStServerNameNet, "VNmQolbaBD.VNmQolba");
    EXPECT_EQ(s.gStPublicKeyToken, "7c40d93a58f2b617");
    EXPECT_EQ(s.gStNomProg, "VNmQolba");
    EXPECT_TRUE(s.ExisteParametro("INFO_DEPUR"));
    EXPECT_FALSE(s.ExisteParametro("TEST_WEB_REPORT"));
}

TEST(VariablesSesionTest, CriteriosEnBlancoDejanLaListaAusente)
{
    VariablesSesion s;
    VariablesSesion::ArgumentosCarga argumentos;
    // A first load with a parameter makes the second one prove that an old list is dropped and not
    // merely left unset.
    argumentos.criterios = "INFO_DEPUR";
    s.Cargar(argumentos);
    ASSERT_TRUE(s.gLstParametros);
    // A tab counts as blank here, although inside a word the parser keeps it.
    argumentos.criterios = " \t ";
    s.Cargar(argumentos);
    EXPECT_FALSE(s.gLstParametros);
    EXPECT_FALSE(s.ExisteParametro("INFO_DEPUR"));
}

TEST(VariablesSesionTest, LimpiarVuelveAlEstadoSinCargar)
{
    VariablesSesion s;
    s.Cargar({"DCOM", "A", "S", "U", "C", "1D", "INFO_DEPUR", "1;2"});
    // Cargar is not given these two, so they are set by hand to show that Limpiar also resets what
    // a load does not bring.
    s.gInSessionId = 42;
    s.gBoAuditor = true;
    s.Limpiar();
    EXPECT_TRUE(s.gStCodUsua.empty());
    // The constants go as well, so the object needs a new Cargar before it is used again.
    EXPECT_TRUE(s.gStServerGUID.empty());
    EXPECT_FALSE(s.gLstParametros);
    EXPECT_EQ(s.gInSessionId, 0);
    EXPECT_FALSE(s.gBoAuditor);
}

}  // namespace
