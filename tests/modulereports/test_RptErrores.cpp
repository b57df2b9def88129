// The session's error report over a seeded server: GenerarRptError lists
// the client-side messages, then the session's log rows, one line each
// with its code in bold and every odd line on grey.

#include "tests/report/ExportFixtures.h"
#include "tests/report/ReportTestData.h"

#include "tests/lib/GnLibreServerFixture.h"

#include "calc/NmQolbaLayouts.h"
#include "lib/IRptErrores.h"
#include "lib/TDtmGnLibre.h"
#include "report/ReportExports.h"
#include "modulereports/RptErrores.h"

#include "data/SClientDataSet.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using gnlibtest::GnLibreServerTest;
using plat::Variant;

// The log is written and read under this one session number; kSesion + 1 serves as a session
// without rows.
constexpr int32_t kSesion = 4242;

// What the preview would show: the report, prepared when asked.
class ReporteCapturado : public IRptErrores {
public:
    // GenerarRptError calls this in place of opening a window. The report is prepared at once and
    // kept by value, so a test can inspect it after the call returns.
    void Mostrar(TDtmGnLibre& pLibreria, plat::TClientDataSet& pEmpresa) override
    {
        reporte = rpt::PrepararRptErrores(pLibreria, pEmpresa);
    }
    // Empty until Mostrar has run, which is how a test tells whether the viewer was reached.
    std::optional<rpt::PreparedReport> reporte;
};

class RptErrores : public GnLibreServerTest {
protected:
    void SetUp() override
    {
        GnLibreServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The report form's company dataset, logo column included.
        empresa.RemoteServer = conexion.get();
        NmQolbaLayouts::DefinirCdsGnEmpre(empresa);
        // Set before Open, which sends the parameter with its request for the company row.
        empresa.Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(1);
        empresa.Open();
        // GenerarRptError throws when no viewer is assigned, so this is needed before a test asks
        // for the report.
        lib.ReporteErrores = &capturado;
    }

    // Two server rows (cached mode writes one per entry), then two client lines.
    void EscribirLog()
    {
        lib.InicLogCache("NMQOLBA", 1, kSesion, *conexion, "DEMO", 46000.0, "", 0);
        // A numeric code prints without decimals, 12.0 giving "12:", and a text code prints as it
        // is.
        lib.GrabarLog(Variant(12.0), "Contrato C000011 sin base de cálculo");
        lib.GrabarLog(Variant("P7"), "Prototipo sin conceptos");
        lib.AplicarLogCache();
        // The client lines are written last and still come first in the report, so the expected
        // order is not the order of writing.
        lib.GrabarLogCli(Variant(int32_t{5}), "Error del cliente");
        lib.GrabarLogQ2Cli("Texto libre del cliente");
    }

    // Needs a captured report. The pointers lead into it and stop being valid when the next
    // GenerarRptError replaces it. Within a page the client lines are gathered before the server
    // ones whatever their position, so the order on paper has to be checked through box.y.
    std::vector<const rpt::TextObject*> Lineas() const
    {
        std::vector<const rpt::TextObject*> lineas;
        for (const rpt::Page& page : capturado.reporte->pages)
            for (const char* nombre : {"LineaCliente", "LineaServidor"})
                for (const rpt::TextObject* t : rptfx::Texts(page, nombre))
                    lineas.push_back(t);
        return lineas;
    }

    TDtmGnLibre lib;
    data::SClientDataSet empresa{"CdsGnEmpre"};
    ReporteCapturado capturado;
};

TEST_P(RptErrores, ListsClientLinesThenTheSessionsLogWithBoldCodesAndGreyOddLines)
{
    EscribirLog();
    lib.GenerarRptError(kSesion, empresa, true);
    ASSERT_TRUE(capturado.reporte);
    ASSERT_EQ(capturado.reporte->pages.size(), 1u);

    const auto lineas = Lineas();
    ASSERT_EQ(lineas.size(), 4u);
    const std::vector<std::string> textos = {"5:  Error del cliente", "Texto libre del cliente",
                                             "12:  Contrato C000011 sin base de cálculo", "P7:  Prototipo sin conceptos"};
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        SCOPED_TRACE("línea " + std::to_string(i + 1));
        EXPECT_EQ(lineas[i]->text, textos[i]);
        // The index starts at zero, so even indexes are the odd lines. The alternation does not
        // restart with the server rows: "12:" is the third line and is grey.
        EXPECT_EQ(lineas[i]->fill, i % 2 == 0 ? rpt::kGrisLineaImpar : rpt::kNoColor) << "odd lines are grey";
        if (i > 0) {
            EXPECT_GT(lineas[i]->box.y, lineas[i - 1]->box.y);
        }
    }
    // The code and its colon in bold, the message regular.
    ASSERT_EQ(lineas[0]->lines.size(), 1u);
    const std::vector<rpt::TextSpan>& spans = lineas[0]->lines[0].spans;
    ASSERT_GE(spans.size(), 2u);
    EXPECT_EQ(spans[0].text, "5:");
    EXPECT_TRUE(spans[0].bold);
    EXPECT_FALSE(spans[1].bold);
    // A line without a code has nothing to embolden; it may have no spans at all, or a first one
    // in regular type.
    EXPECT_TRUE(lineas[1]->lines[0].spans.empty() || !lineas[1]->lines[0].spans[0].bold);

    const rpt::Page& page = capturado.reporte->pages[0];
    EXPECT_EQ(rptfx::TextOf(page, "Titulo"), "Reporte Errores");
    EXPECT_EQ(rptfx::TextOf(page, "Usuario"), "Usuario: DEMO");
    EXPECT_EQ(rptfx::TextOf(page, "Programa"), "Varuno: NMQOLBA");
    EXPECT_EQ(rptfx::TextOf(page, "NomEmpr"), "Comercializadora Andina S.A.S.");

    const std::string pdf = folder + "/errores.pdf";
    rpt::ExportPdf(*capturado.reporte, pdf);
    const std::string texto = exportfx::Shell("pdftotext -layout '" + pdf + "' -");
    // The spaces after a code may vary in the extracted text, so one or more are accepted. The
    // line breaks in the pattern require the first three lines to follow each other with nothing
    // between them.
    EXPECT_TRUE(std::regex_search(texto, std::regex("\n5: +Error del cliente\nTexto libre del cliente\n12: +Contrato C000011")))
        << texto;
    EXPECT_NE(texto.find("Reporte Errores"), std::string::npos);
}

TEST_P(RptErrores, TitleAndDefinitionComeFromTheLog)
{
    lib.InicLog();
    lib.GrabarLogQ2Cli("Una sola línea");
    lib.gStTituloRpt = "Errores de la Generación";
    // Both texts are set before the report is asked for. When the log sets no title, the page
    // shows "Reporte Errores", as the listing test expects.
    lib.gStRptDefinicion = "Período 2026-05 a 2026-06";
    lib.GenerarRptError(kSesion, empresa, false);
    ASSERT_TRUE(capturado.reporte);
    const rpt::Page& page = capturado.reporte->pages[0];
    EXPECT_EQ(rptfx::TextOf(page, "Titulo"), "Errores de la Generación");
    EXPECT_EQ(rptfx::TextOf(page, "Definicion"), "Período 2026-05 a 2026-06");
    EXPECT_EQ(Lineas().size(), 1u) << "the session has no server rows";
}

TEST_P(RptErrores, OtherSessionsAndCompaniesStayOut)
{
    EscribirLog();
    lib.GenerarRptError(kSesion + 1, empresa, false);
    // The client lines are held by the library and not stored under a session, so they print
    // whatever session is asked for.
    EXPECT_EQ(Lineas().size(), 2u) << "the client lines only";
    // Another company's log is not the session's to read.
    lib.gSmCodigoEmpresa = 2;
    try {
        lib.GenerarRptError(kSesion, empresa, false);
        FAIL() << "se esperaba la negativa del servidor";
    } catch (const plat::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no es la de la sesión"), std::string::npos) << e.what();
    }
}

TEST_P(RptErrores, RefusesWithoutAViewerOrAServer)
{
    lib.ReporteErrores = nullptr;
    EXPECT_THROW(lib.GenerarRptError(kSesion, empresa, false), plat::Exception);
    lib.ReporteErrores = &capturado;
    // Has no RemoteServer, unlike the fixture's company dataset, so the library has no server from
    // which to read the session's rows.
    plat::TClientDataSet local("QryGnEmpre");
    try {
        lib.GenerarRptError(kSesion, local, false);
        FAIL() << "se esperaba una excepción";
    } catch (const plat::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("servidor de aplicaciones"), std::string::npos) << e.what();
    }
    // Neither refused call got as far as the viewer.
    EXPECT_FALSE(capturado.reporte);
}

INSTANTIATE_TEST_SUITE_P(Motores, RptErrores, testing::Values(gnlibtest::Motor::Sqlite, gnlibtest::Motor::PostgreSql),
                         gnlibtest::NombreMotor);

// Many lines run onto further pages, the shading continuing across them.
TEST(RptErroresLocal, LongListsBreakPagesAndKeepTheAlternation)
{
    // Runs without a server: the client lines live in the library, and PrepararRptErrores is
    // called directly, with no viewer in between.
    TDtmGnLibre lib;
    lib.InicLog();
    for (int i = 1; i <= 80; ++i)
        lib.GrabarLogCli(Variant(int32_t{i}), "Mensaje número " + std::to_string(i));
    rptfx::ReportTestData datos({});
    const rpt::PreparedReport r = rpt::PrepararRptErrores(lib, datos.company);
    ASSERT_GT(r.pages.size(), 1u);
    // Counts across pages and is not reset, so a page that begins with an even line has to begin
    // without grey.
    int n = 0;
    for (const rpt::Page& page : r.pages)
        for (const rpt::TextObject* t : rptfx::Texts(page, "LineaCliente")) {
            ++n;
            EXPECT_EQ(t->text, std::to_string(n) + ":  Mensaje número " + std::to_string(n));
            EXPECT_EQ(t->fill, n % 2 == 1 ? rpt::kGrisLineaImpar : rpt::kNoColor) << "línea " << n;
        }
    EXPECT_EQ(n, 80);
    EXPECT_EQ(rptfx::TextOf(r.pages[1], "Pagina"), "Página: 2");
}

}  // namespace
