/*
 * Checks how a click on a linked label turns into a help call: a program, a library entry or a web
 * page, each given a condition built from the focused dataset field. Most of it runs against a
 * recording opener, so the tests compare the exact sequence of calls and start nothing. The later
 * tests cover the pieces below that: the digit coding of the web parameter, the system opener with
 * its host libraries, and the splitting of a command line into an argument vector. Links must be
 * assigned before a click, and each new assignment replaces the earlier ones.
 */
#include "forms/TVInfoAyuda.h"

#include "forms/CifradoAyuda.h"
#include "forms/OrdenAyuda.h"
#include "forms/TAbridorAyudaSistema.h"
#include "platform/Exception.h"
#include "platform/HostLibrary.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"
#include "platform/Variant.h"
#include "platform/WideString.h"
#include "tests/reportqt/QtTestApp.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

namespace {

using plat::Variant;
using plat::VarArrayOf;

// Records each call as one line in llamadas, in call order, and lets the test choose which steps
// fail through the three flags.
struct AbridorGrabado : IAbridorAyuda {
    bool GuardarParametros(const std::string& texto) override
    {
        llamadas.push_back("params " + texto);
        return hayParametros;
    }
    bool AbrirPagina(const std::string& direccion, const std::string& navegador) override
    {
        // The browser and the address go to separate lists, so a test can compare the order of
        // calls without spelling out the coded address.
        llamadas.push_back(navegador);
        paginas.push_back(direccion);
        // With hayEdge off only msedge.exe is refused; another browser name still succeeds, which
        // is what makes the fallback visible.
        return navegador != "msedge.exe" || hayEdge;
    }
    void ActualizarPrograma(const std::string& codigo, const std::string& argumento, const std::string& ruta) override
    {
        // Recorded before the throw, so a failed update still counts as a call.
        llamadas.push_back("actualizar " + codigo + "|" + argumento + "|" + ruta);
        if (!hayActualizador)
            throw plat::Exception("No fue posible cargar la Librería de Actualización de Programas Varuno 12.6: vlusrlocal.dll");
    }
    bool LlamarLibreria(const std::string& ruta, const std::string& entrada, const std::string& texto) override
    {
        llamadas.push_back("libreria " + ruta + "|" + entrada + "|" + texto);
        return true;
    }
    void IniciarPrograma(const std::string& lineaComando) override { llamadas.push_back("iniciar " + lineaComando); }

    bool hayParametros = true, hayEdge = true, hayActualizador = true;
    std::vector<std::string> llamadas, paginas;
};

// Has no Q_OBJECT, so its meta-object is still QLabel's and className() cannot tell the two apart;
// only the C++ dynamic type can.
class LabelPropio : public QLabel {};

class TVInfoAyudaTest : public ::testing::Test {
protected:
    TVInfoAyudaTest()
    {
        auto grabado = std::make_unique<AbridorGrabado>();
        // The raw pointer is taken before the move, because grabado is empty afterwards. From then
        // on the opener belongs to ayuda, and abridor may be used only while ayuda lives.
        abridor = grabado.get();
        ayuda = std::make_unique<TVInfoAyuda>(nullptr, std::move(grabado));
        // Reads the member at click time, so a test can change the focused field, or set it to
        // null, after the labels are linked.
        ayuda->CampoEnfoque = [this](QLabel&) { return campoEnfoque; };
        // Differs from the 7 stored in COD_EMPR below, so a result shows whether the company came
        // from the session or from the record.
        ayuda->EmpresaSesion = [] { return int16_t{3}; };

        datos.AddField("COD_EMPR", plat::ftSmallint);
        datos.AddField("COD_EMPL", plat::ftFloat);
        datos.AddField("COD_CONC", plat::ftString, 10);
        datos.AddField("NRO_CONT", plat::ftSmallint);
        datos.CreateDataSet();
        datos.Append();
        datos.FieldByName("COD_EMPR").SetAsInteger(7);
        datos.FieldByName("COD_EMPL").SetAsFloat(1015);
        // The outer blanks and the inner double quote exercise trimming and escaping. NRO_CONT is
        // deliberately given no value here, and stays null for the key tests.
        datos.FieldByName("COD_CONC").SetAsString(" ab\"c ");
        datos.Post();
        campoEnfoque = &datos.FieldByName("COD_CONC");
    }

    // Sends just the release event, which is enough to trigger the help. sendEvent delivers it
    // synchronously, so the recorded calls can be checked as soon as this returns.
    void clic(QLabel& label)
    {
        QMouseEvent suelta(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &suelta);
    }
    void enlazar(const std::string& destino) { ayuda->AsignarEventosMouseDown({&lbl1}, VarArrayOf({Variant(destino)})); }

    QApplication& app = QtTestApp();  // before any widget
    QLabel lbl1, lbl2;
    LabelPropio propio;
    plat::TClientDataSet datos{"cdsAyuda"};
    plat::TField* campoEnfoque = nullptr;
    AbridorGrabado* abridor = nullptr;
    // Declared last, so it is destroyed first, while the labels and the dataset it works with
    // still exist.
    std::unique_ptr<TVInfoAyuda> ayuda;
};

TEST_F(TVInfoAyudaTest, LinksOnlyExactLabelsAndOnlyWhenTheCountsAgree)
{
    ayuda->AsignarEventosMouseDown({&lbl1, &propio}, VarArrayOf({Variant("a.exe"), Variant("b.exe")}));
    ASSERT_EQ(ayuda->Controles().size(), 1u) << "the label subclass is not linked";
    EXPECT_EQ(ayuda->Controles()[0]->ObjetoLabel, &lbl1);
    EXPECT_EQ(ayuda->Controles()[0]->Path, "a.exe");
    EXPECT_EQ(lbl1.cursor().shape(), Qt::PointingHandCursor);

    // Two labels against one destination: the counts disagree, so nothing is linked and the link
    // made above is dropped as well.
    ayuda->AsignarEventosMouseDown({&lbl1, &lbl2}, VarArrayOf({Variant("solo.exe")}));
    EXPECT_TRUE(ayuda->Controles().empty()) << "the earlier links are gone too";
    clic(lbl1);
    EXPECT_TRUE(abridor->llamadas.empty());

    // Here each destination is a pair of library path and parameters. The null path leaves out
    // lbl2 alone, although the counts agree.
    ayuda->AsignarEventosMouseDownDLL(
        {&lbl1, &lbl2}, 42,
        VarArrayOf({VarArrayOf({Variant("VNmLib.dll"), Variant("P1")}), VarArrayOf({Variant::Null(), Variant("P2")})}));
    ASSERT_EQ(ayuda->Controles().size(), 1u) << "a null path is skipped";
    EXPECT_EQ(ayuda->Controles()[0]->Parametros, "P1");
    EXPECT_EQ(ayuda->Controles()[0]->HandleTareas, 42u);
}

TEST_F(TVInfoAyudaTest, LinkedLabelTurnsBlueUnderTheMouse)
{
    enlazar("a.exe");
    QEvent entra(QEvent::Enter);
    QCoreApplication::sendEvent(&lbl1, &entra);
    EXPECT_EQ(lbl1.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent sale(QEvent::Leave);
    QCoreApplication::sendEvent(&lbl1, &sale);
    // Leaving must bring back the application's own text colour, not a fixed one, so the check
    // holds under any palette.
    EXPECT_EQ(lbl1.palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
}

TEST_F(TVInfoAyudaTest, KeyMappingsPairColumnsWithFieldsInStep)
{
    struct Caso {
        const char* nombre;
        const char* campos;
        const char* llaves;
        const char* pares;
    };
    // Both lists are walked together, one name from each per step, and the walk stops when either
    // runs out. With A;B against X; the first step gives A,X; and then B has no partner, so it is
    // dropped. A last name without a semicolon still counts when both lists have one.
    const Caso casos[] = {
        {"LastPairWithoutSemicolon", "COD_EMPR;COD_EMPL", "EMPRESA;EMPLEADO", "COD_EMPR,EMPRESA;COD_EMPL,EMPLEADO;"},
        {"AllTerminated", "A;B;", "X;Y;", "A,X;B,Y;"},
        {"IncompleteLastPairDropped", "A;B", "X;", "A,X;"},
        {"ShorterListEndsTheWalk", "A;B;C;", "X;", "A,X;"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QLabel label;
        ayuda->CrearLlavesInformacion(caso.campos, caso.llaves, &label);
        EXPECT_EQ(ayuda->Llaves(label), caso.pares);
    }
    // Neither call may store a mapping: the first label is a subclass, and the second has an empty
    // column list.
    ayuda->CrearLlavesInformacion("A", "X", &propio);
    ayuda->CrearLlavesInformacion("", "X", &lbl2);
    EXPECT_EQ(ayuda->Llaves(propio), "");
    EXPECT_EQ(ayuda->Llaves(lbl2), "");
}

TEST_F(TVInfoAyudaTest, KeyConditionByFieldType)
{
    // The first list holds the SQL columns with their table alias, the second the dataset fields
    // that supply the values. The number is written bare; the text is trimmed from its stored
    // blanks and compared in upper case on both sides.
    ayuda->CrearLlavesInformacion("E.COD_EMPL;C.COD_CONC", "COD_EMPL;COD_CONC", &lbl1);
    EXPECT_EQ(ayuda->CondicionLlaves(lbl1), " AND E.COD_EMPL =  1015 AND  UPPER(C.COD_CONC) = UPPER ('ab\"c')");

    // A null number becomes 0 and a null text becomes '0', this time without UPPER, so the
    // condition stays valid SQL.
    datos.Edit();
    datos.FieldByName("COD_EMPL").Clear();
    datos.FieldByName("COD_CONC").Clear();
    datos.Post();
    EXPECT_EQ(ayuda->CondicionLlaves(lbl1), " AND E.COD_EMPL = 0 AND C.COD_CONC = '0'");

    QLabel otro;
    // COD_EMPR holds 7 and would give a condition of its own, but the null NRO_CONT after it
    // discards what was built so far. Only COD_EMPL, cleared above and therefore 0, remains.
    ayuda->CrearLlavesInformacion("E.COD_EMPR;X.NRO_CONT;E.COD_EMPL", "COD_EMPR;NRO_CONT;COD_EMPL", &otro);
    EXPECT_EQ(ayuda->CondicionLlaves(otro), " AND E.COD_EMPL = 0")
        << "a null 16-bit key drops the pairs before it";
}

TEST_F(TVInfoAyudaTest, CommandLineUpdatesTheProgramThenStartsItWithTheCondition)
{
    // The first three words supply the update call as path, code and argument. The whole line is
    // then started with the condition as one quoted argument, in which the double quote of the
    // stored value is escaped with a backslash.
    enlazar("/opt/varuno/VNmEparc VNMEPARC 12 USR");
    clic(lbl1);
    const std::vector<std::string> esperado = {
        "actualizar VNMEPARC|12|/opt/varuno/VNmEparc",
        "iniciar /opt/varuno/VNmEparc VNMEPARC 12 USR \"AND UPPER(COD_CONC) = UPPER('ab\\\"c')\""};
    EXPECT_EQ(abridor->llamadas, esperado);

    abridor->llamadas.clear();
    // The update now throws after being recorded, so two calls are still expected: the failed
    // update and the start. The numeric field also shows a condition without UPPER or quotes.
    abridor->hayActualizador = false;
    campoEnfoque = &datos.FieldByName("COD_EMPL");
    ayuda->InfoClick(lbl1);
    ASSERT_EQ(abridor->llamadas.size(), 2u);
    EXPECT_EQ(abridor->llamadas[1], "iniciar /opt/varuno/VNmEparc VNMEPARC 12 USR \"AND COD_EMPL = 1015\"")
        << "a failed update still starts the program";
}

// The server answers an empty path for a program it does not know: a click
// says so instead of starting the condition as a program.
TEST_F(TVInfoAyudaTest, ClickWithoutAProgramIsAMessage)
{
    std::string mensaje;
    ayuda->OnError = [&mensaje](const std::exception& error) { mensaje = error.what(); };
    enlazar("");
    clic(lbl1);
    EXPECT_EQ(mensaje, "Este campo no tiene un programa de ayuda registrado");
    EXPECT_TRUE(abridor->llamadas.empty());
}

TEST_F(TVInfoAyudaTest, LibraryTargetGetsItsEntryAndTheParameters)
{
    // The entry name is derived from the path: folder and extension are removed and an F is put in
    // front, so C:\Varuno\VNmLib.dll gives FVNmLib.
    ayuda->AsignarEventosMouseDownDLL({&lbl1}, 0, VarArrayOf({VarArrayOf({Variant("C:\\Varuno\\VNmLib.dll"), Variant("P1 P2")})}));
    // Without a focused field the condition is empty, yet it is still passed as a pair of quotes
    // after the parameters.
    campoEnfoque = nullptr;
    ayuda->InfoClick(lbl1);
    ASSERT_EQ(abridor->llamadas.size(), 1u);
    EXPECT_EQ(abridor->llamadas[0], "libreria C:\\Varuno\\VNmLib.dll|FVNmLib|P1 P2 \"\"");
}

TEST_F(TVInfoAyudaTest, WebPageCarriesTheCompanyAndTheConditionInTheScrambledParameter)
{
    struct Caso {
        const char* nombre;
        const char* decodificado;
        const char* esperado;
        bool conEmpresa;
    };
    const std::string cond = "\"AND COD_EMPL = 1015\"";
    // The company replaces the number in the third piece: 12e12 becomes 7e7, while the 1 in p=1 is
    // kept. What joins the condition depends on the ampersands in the decoded text: with three of
    // them another ampersand is added, with six a blank.
    const Caso casos[] = {
        {"FewAmpersandsAppendAfterAmpersand", "p=1&u=X&12e12&z", "p=1&u=X&7e7&z&", true},
        {"SixAmpersandsAppendAfterBlank", "a&b&12&c&d&e&f", "a&b&7&c&d&e&f ", true},
        {"SessionCompanyWithoutCodEmpr", "a&b&12", "a&b&3&", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        abridor->paginas.clear();
        // Has no COD_EMPR field, so the third case must take the company from EmpresaSesion, which
        // gives 3.
        plat::TClientDataSet sinEmpresa;
        sinEmpresa.AddField("COD_EMPL", plat::ftFloat);
        sinEmpresa.CreateDataSet();
        sinEmpresa.Append();
        sinEmpresa.FieldByName("COD_EMPL").SetAsFloat(1015);
        sinEmpresa.Post();
        campoEnfoque = caso.conEmpresa ? &datos.FieldByName("COD_EMPL") : &sinEmpresa.FieldByName("COD_EMPL");
        const std::string base = "https://ayuda.varuno/p.aspx?k=";
        enlazar(base + CifradoAyuda::CodificarParametro(caso.decodificado));
        ayuda->InfoClick(lbl1);
        ASSERT_EQ(abridor->paginas.size(), 1u);
        const std::string& pagina = abridor->paginas[0];
        ASSERT_EQ(pagina.substr(0, base.size()), base);
        // The coded digits are decoded before comparing, so a mismatch is reported in readable
        // text. The part up to k= was already checked to be unchanged.
        EXPECT_EQ(CifradoAyuda::DecodificarParametro(pagina.substr(base.size())), caso.esperado + cond);
    }
    EXPECT_EQ(abridor->llamadas.front(), "params Varuno by Lunavex V14.0");
}

TEST_F(TVInfoAyudaTest, WebPageFallsBackToTheSecondBrowserAndNeedsTheParametersLibrary)
{
    enlazar("http://ayuda/p?K=" + CifradoAyuda::CodificarParametro("a&b&1"));
    abridor->hayEdge = false;
    ayuda->InfoClick(lbl1);
    // The parameters are stored before a browser is tried, and the second browser is used because
    // the first returned false.
    EXPECT_EQ(abridor->llamadas, (std::vector<std::string>{"params Varuno by Lunavex V14.0", "msedge.exe", "iexplore.exe"}));

    abridor->llamadas.clear();
    abridor->hayParametros = false;
    // InfoClick called directly lets the exception through, unlike the mouse path checked at the
    // end, which hands it to OnError.
    try {
        ayuda->InfoClick(lbl1);
        FAIL() << "expected the missing library";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "No ha sido posible encontrar la librería de parámetros Varuno Lunavex: VLuParams.dll\r"
                               "Verifique con el administrador del sistema por favor.");
    }
    EXPECT_EQ(abridor->llamadas.size(), 1u) << "no page opened";

    std::vector<std::string> errores;
    ayuda->OnError = [&](const std::exception& e) { errores.push_back(e.what()); };
    clic(lbl1);
    EXPECT_EQ(errores.size(), 1u) << "a mouse click reports instead of raising into Qt";
}

TEST(CifradoAyuda, RoundTripAndMalformedParameters)
{
    for (const std::string texto : {"", "x", "p=1&u=ÑANDÚ&12&\"AND A = 'b'\""}) {
        SCOPED_TRACE(texto);
        const std::string digitos = CifradoAyuda::CodificarParametro(texto);
        // Three digits per byte, not per character: an accented letter takes two bytes in UTF-8
        // and so gives six digits.
        EXPECT_EQ(digitos.size(), texto.size() * 3);
        EXPECT_EQ(CifradoAyuda::DecodificarParametro(digitos), texto);
    }
    // Each byte is written as its value plus 100, so a (97) gives 197 and b (98) gives 198. The
    // offset keeps every group at exactly three digits.
    EXPECT_EQ(CifradoAyuda::CodificarParametro("ab"), "197198");
    // The first byte comes first, then the last, then the next from the front: a, c, b gives 197,
    // 199, 198.
    EXPECT_EQ(CifradoAyuda::CodificarParametro("abc"), "197199198") << "taken from both ends in turn";
    // In turn: a group cut short, a character that is not a digit, and two groups outside the
    // range of a byte, since 099 would mean -1 and 999 would mean 899.
    for (const char* malo : {"19", "19x", "099", "999"})
        EXPECT_THROW(CifradoAyuda::DecodificarParametro(malo), plat::Exception) << malo;
}

// Through the host libraries this platform builds beside the program.
TEST(TAbridorAyudaSistema, HostLibrariesGetTheirWideTexts)
{
    plat::THostLibrary parametros("VLuParams.dll");
    if (!parametros.Load())
        GTEST_SKIP() << "host libraries not built: " << parametros.LastError();
    // The process id keeps test runs that share a temporary folder from using the same file.
    const std::string archivo = ::testing::TempDir() + "params-" + std::to_string(::getpid());
    ASSERT_EQ(setenv("VARUNO_PARAMS_FILE", archivo.c_str(), 1), 0);
    TAbridorAyudaSistema sistema;
    EXPECT_TRUE(sistema.GuardarParametros("Varuno by Lunavex V14.0"));
    auto getParams = parametros.Function<char16_t* (*)()>("GetParams");
    ASSERT_NE(getParams, nullptr);
    // The returned wide string belongs to the caller, and UniqueBStr releases it when the test
    // ends.
    const plat::UniqueBStr leidos(getParams());
    EXPECT_EQ(plat::BStrToUtf8(leidos.get()), "Varuno by Lunavex V14.0");
    EXPECT_NO_THROW(sistema.ActualizarPrograma("VNMEPARC", "12", "/opt/varuno/VNmEparc"));
    // A library that cannot be loaded is answered with false, not with an exception.
    EXPECT_FALSE(sistema.LlamarLibreria("NoExisteH26.dll", "FNoExisteH26", "P"));
    unsetenv("VARUNO_PARAMS_FILE");
    std::remove(archivo.c_str());
}

// The command line comes from the database: only xdg-open with a page or
// an existing absolute program starts, as an argument vector.
TEST(OrdenAyuda, StartsOnlyXdgOpenOrAnInstalledProgram)
{
    const std::string carpeta = ::testing::TempDir() + "orden-ayuda-" + std::to_string(::getpid());
    std::filesystem::create_directories(carpeta + "/ayuda");
    std::ofstream(carpeta + "/ayuda/P.html") << "<html></html>";
    // The first folder does not exist, so a relative page is found only if the search goes on to
    // the second.
    const std::vector<std::string> carpetas = {"/no/existe", carpeta};
    using Palabras = std::vector<std::string>;
    // For a page the trailing condition is dropped, while a program receives it as one argument
    // with its quoting undone. The text $(id); must arrive unchanged, which shows that no shell
    // expands it.
    const struct {
        const char* nombre;
        std::string linea;
        Palabras esperado;  // empty: refused
    } casos[] = {
        {"pagina relativa, sin la condicion", "xdg-open ayuda/P.html \"AND X = 1\"",
         {"xdg-open", carpeta + "/ayuda/P.html"}},
        {"pagina absoluta", "xdg-open " + carpeta + "/ayuda/P.html", {"xdg-open", carpeta + "/ayuda/P.html"}},
        {"direccion web", "xdg-open https://ayuda.invalid/p?a=1", {"xdg-open", "https://ayuda.invalid/p?a=1"}},
        {"programa absoluto, sin shell", "/bin/echo $(id); \"AND UPPER(A) = UPPER('x\\\"y')\"",
         {"/bin/echo", "$(id);", "AND UPPER(A) = UPPER('x\"y')"}},
        {"pagina que falta", "xdg-open ayuda/Q.html", {}},
        {"salida de la carpeta", "xdg-open ../ayuda/P.html", {}},
        {"otro esquema", "xdg-open file:///etc/passwd", {}},
        {"xdg-open sin pagina", "xdg-open", {}},
        {"programa relativo", "VNmEparc.exe VNMEPARC 12", {}},
        {"shell", "sh -c 'rm -rf /tmp/x'", {}},
        {"programa absoluto que falta", "/opt/varuno/VNmEparc VNMEPARC", {}},
        {"archivo que no se ejecuta", carpeta + "/ayuda/P.html", {}},
        {"vacia", "  ", {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.esperado.empty())
            EXPECT_THROW(OrdenAyuda::Argumentos(caso.linea, carpetas), plat::Exception);
        else
            EXPECT_EQ(OrdenAyuda::Argumentos(caso.linea, carpetas), caso.esperado);
    }
    std::filesystem::remove_all(carpeta);
}

// The demo's help page is shipped beside the programs, where the link finds it.
TEST(OrdenAyuda, DemoHelpPageIsBesideThePrograms)
{
    const std::vector<std::string> orden =
        OrdenAyuda::Argumentos("xdg-open ayuda/VNmEparc.html", plat::THostLibrary::SearchFolders());
    // Must be an ASSERT, because orden[1] is read right after it.
    ASSERT_EQ(orden.size(), 2u);
    std::ifstream pagina(orden[1]);
    std::ostringstream texto;
    texto << pagina.rdbuf();
    EXPECT_NE(texto.str().find("Validar después de descuentos de ley"), std::string::npos);
}

// A failed start used to pass silently: now its message reaches the user.
TEST(TAbridorAyudaSistema, AProgramThatCannotStartIsAMessage)
{
    TAbridorAyudaSistema sistema;
    try {
        // A relative program name is refused, and the message must quote that name so the user
        // knows which program failed.
        sistema.IniciarPrograma("VNmEparc.exe VNMEPARC 12 \"AND X = 1\"");
        ADD_FAILURE() << "started";
    } catch (const plat::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("'VNmEparc.exe'"), std::string::npos) << error.what();
    }
    EXPECT_NO_THROW(sistema.IniciarPrograma("/bin/true \"AND X = 1\""));
}

}  // namespace
