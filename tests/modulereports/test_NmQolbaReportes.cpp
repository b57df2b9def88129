// The detailed and summary reports of the data module over a seeded
// server: their pages, the contract block's rules and the totals, checked
// in the prepared pages and in the PDF read back.

#include "NmQolbaReportFixture.h"
#include "tests/report/ReportTestData.h"

#include "calc/AgregarNivEndeud.h"
#include "modulereports/NmQolbaReportes.h"
#include "modulereports/PlantillaIncorporada.h"

#include "platform/Exception.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <variant>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using plat::Variant;
using rptfx::TextOf;
using rptfx::Texts;
using rptqolba::NmQolbaReportTest;

// Expected amounts go through the same formatter as the report, so these comparisons check which
// field is printed; the shape of an amount is checked apart, by the regular expression on the PDF.
std::string Dinero(double valor) { return plat::Format("%2.0m", {Variant(valor)}); }

// An object's text; "" for one the page leaves out, as it does an empty text.
std::string Texto(const rpt::Page& page, const std::string& name)
{
    const rpt::TextObject* t = rptfx::Text(page, name);
    return t ? t->text : std::string();
}

class NmQolbaReportes : public NmQolbaReportTest {
protected:
    // Generates the report's data before each test body, so the edits a test makes afterwards are
    // what its reports print.
    void SetUp() override
    {
        NmQolbaReportTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm.GenerarDatosReporte();
        // The summary tests need enough contracts to fill more than one page.
        ASSERT_GT(dm.QryNmContr.RecordCount(), 10);
    }

    // The first contract's row, changed here only (nothing goes to the server).
    void CambiarContrato(const char* campo, const Variant& valor)
    {
        // Has to precede the Post, and stays off for the rest of the test, so repeated calls keep
        // their changes local as well.
        dm.QryNmContr.AutoApply = false;
        dm.QryNmContr.First();
        dm.QryNmContr.Edit();
        dm.QryNmContr.FieldByName(campo).SetAsVariant(valor);
        dm.QryNmContr.Post();
    }

    // The current contract's level as a percentage, whatever its type stored.
    double Nivel()
    {
        // Reads whichever contract the cursor of QryNmContr is on, so callers position it first.
        // With type "P" a stored 0.08 gives 8; with type "V" a stored 6.82 stays 6.82.
        return NivelEnPorcentaje(dm.cdsQolbe.FieldByName("NIV_ENDE").AsFloat(),
                                 dm.QryNmContr.FieldByName("TIP_ENDE").AsString());
    }

    // The concept codes of every contract, in population order.
    std::vector<std::vector<std::string>> ConceptosPorContrato()
    {
        // The concept rows follow the contract cursor, so the inner loop sees one contract's
        // concepts at a time. Both cursors end past their last row, and a caller that reads on has
        // to call First() again.
        std::vector<std::vector<std::string>> todos;
        for (dm.QryNmContr.First(); !dm.QryNmContr.Eof(); dm.QryNmContr.Next()) {
            // Added before the concepts are read, so a contract without concepts still gets an
            // empty entry and index p keeps matching page p.
            todos.emplace_back();
            for (dm.cdsDetProto.First(); !dm.cdsDetProto.Eof(); dm.cdsDetProto.Next())
                todos.back().push_back(dm.cdsDetProto.FieldByName("COD_CONC").AsString());
        }
        return todos;
    }
};

TEST_P(NmQolbaReportes, DetailedPrintsEachContractOnItsPageWithConceptsAndTotals)
{
    const auto conceptos = ConceptosPorContrato();
    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolba");
    // Fatal on a mismatch, because the loop below uses the page number as an index into conceptos.
    ASSERT_EQ(r.pages.size(), conceptos.size());
    EXPECT_EQ(r.title, "Reporte Detallado");

    dm.QryNmContr.First();
    // The contract cursor advances together with the page, which is what makes the cdsQolbe reads
    // below belong to the contract printed on page p.
    for (std::size_t p = 0; p < r.pages.size(); ++p, dm.QryNmContr.Next()) {
        SCOPED_TRACE("página " + std::to_string(p + 1));
        const rpt::Page& page = r.pages[p];
        EXPECT_EQ(TextOf(page, "CodEmpl"), dm.QryNmContr.FieldByName("COD_EMPL").AsString());
        EXPECT_EQ(TextOf(page, "NroCont"), dm.QryNmContr.FieldByName("NRO_CONT").AsString());
        EXPECT_EQ(TextOf(page, "Titulo"), "NÓMINA - Nivel de Endeudamiento");
        EXPECT_EQ(TextOf(page, "Pagina"), "Página: " + std::to_string(p + 1));
        std::vector<std::string> codigos;
        for (const rpt::TextObject* t : Texts(page, "CodConc"))
            codigos.push_back(t->text);
        // Compares the order of the codes as well as their presence.
        EXPECT_EQ(codigos, conceptos[p]);
        EXPECT_EQ(Texts(page, "HdrCodigo").size(), 1u) << "the column header prints even without concepts";
        EXPECT_EQ(TextOf(page, "TotIngr"), Dinero(dm.cdsQolbe.FieldByName("VAL_INGR").AsFloat()));
        // The detailed report prints VAL_EGRO without its sign, while the summary prints VAL_EGRE
        // as stored; the two fields are not interchangeable here.
        EXPECT_EQ(TextOf(page, "TotEgre"), Dinero(std::abs(dm.cdsQolbe.FieldByName("VAL_EGRO").AsFloat())));
        EXPECT_EQ(TextOf(page, "ValDisp"), Dinero(dm.cdsQolbe.FieldByName("VAL_DISP").AsFloat()));
        EXPECT_EQ(TextOf(page, "NivEnde"), plat::Format("%2.2f", {Variant(Nivel())}) + " %");
        // The maximum is stored as a fraction whatever the contract's type, so it is multiplied by
        // 100 without going through Nivel(): 0.5 would print as "50,00 %".
        EXPECT_EQ(TextOf(page, "PorMaxi"),
                  plat::Format("%2.2n", {Variant(dm.cdsQolbe.FieldByName("POR_MAXI").AsFloat() * 100)}) + " %");
        EXPECT_EQ(TextOf(page, "LblTotDeli"), "Total Egresos Ley 1527  de 2012");
        EXPECT_EQ(TextOf(page, "Programa"), "Varuno: VNmQolba");
        EXPECT_EQ(TextOf(page, "Usuario"), "Usuario: DEMO");
        EXPECT_EQ(TextOf(page, "Producto"), "Varuno by Lunavex");
    }

    const std::vector<std::string> pdf = Paginas(PdfText(r, "detallado"));
    ASSERT_EQ(pdf.size(), r.pages.size());
    // Wants a first group without a leading zero, then at least one dotted group of three, then
    // white space: "$ 1.250.000" matches, while "$ 950" and "$ 1.250.000,00" do not.
    const std::regex ingresos(R"(Total Ingresos +\$ [1-9][0-9]{0,2}(\.[0-9]{3})+\s)");
    EXPECT_TRUE(std::regex_search(pdf[0], ingresos)) << pdf[0];
    EXPECT_NE(pdf[0].find("Comercializadora Andina S.A.S."), std::string::npos);
    EXPECT_NE(pdf[0].find("Código"), std::string::npos);
}

TEST_P(NmQolbaReportes, CaptionsFollowTheUsersLanguageAndValuesStayAsTheyAre)
{
    dm.TraducirTextoReporte = [](const std::string& texto) -> std::optional<std::string> {
        if (texto == "Disponible En Pesos")
            return "Available In Pesos";
        // Both texts are offered the same marker: Producto has to take it, and Usuario has to keep
        // its evaluated value because its template text holds an expression in brackets.
        if (texto == "Varuno by Lunavex" || texto == "Usuario: [gStCodUsua]")
            return "no";  // not asked for a value, nor for a memo with an expression
        // No translation: the caption keeps the template's text.
        return std::nullopt;
    };
    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolbe");
    EXPECT_EQ(TextOf(r.pages[0], "LblValDisp"), "Available In Pesos");
    EXPECT_EQ(TextOf(r.pages[0], "Producto"), "no") << "a plain caption is translated whole";
    EXPECT_EQ(TextOf(r.pages[0], "Usuario"), "Usuario: DEMO") << "a memo with an expression is not";
    dm.TraducirTextoReporte = nullptr;
}

TEST_P(NmQolbaReportes, SummaryRunsTheContractsTogetherAndCountsThem)
{
    const int contratos = dm.QryNmContr.RecordCount();
    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolbe");
    EXPECT_EQ(r.title, "Reporte Resumen");
    ASSERT_GT(r.pages.size(), 1u);
    // Fewer pages than contracts means that at least one page holds several of them, unlike the
    // detailed report's page for each contract.
    EXPECT_LT(r.pages.size(), static_cast<std::size_t>(contratos));
    EXPECT_GT(Texts(r.pages[0], "CodEmpl").size(), 1u);
    EXPECT_TRUE(Texts(r.pages[0], "CodConc").empty()) << "no concept lines";
    EXPECT_TRUE(Texts(r.pages[0], "LblTotDeli").empty()) << "the libranza line is hidden";
    EXPECT_EQ(TextOf(r.pages[0], "LblValDisp"), "Disponible En Pesos");
    // Read from the last page, since the count closes the whole report.
    EXPECT_EQ(TextOf(r.pages.back(), "Registros"), std::to_string(contratos));

    const std::string pdf = PdfText(r, "resumen");
    const std::regex cuenta("Número de Registros de Detalle: +" + std::to_string(contratos) + "\\s");
    // On failure shows only the last 800 bytes, where the count is printed. The size test keeps
    // the subtraction from wrapping round when the text is shorter than that.
    EXPECT_TRUE(std::regex_search(pdf, cuenta)) << pdf.substr(pdf.size() > 800 ? pdf.size() - 800 : 0);
    // The summary's deductions are all of them, as stored.
    dm.QryNmContr.First();
    // The cursor is back on the first contract, whose block opens page one, so both reads below
    // describe the same contract.
    EXPECT_EQ(TextOf(r.pages[0], "TotEgre"), Dinero(dm.cdsQolbe.FieldByName("VAL_EGRE").AsFloat()));
    EXPECT_EQ(TextOf(r.pages[0], "NivEnde"), plat::Format("%2.2n", {Variant(Nivel())}) + " %");
}

// A contract's block is its row, error band and totals: the first
// company's fourth block would end below the first page's footer.
TEST_P(NmQolbaReportes, SummaryKeepsEachContractWithItsTotalsOnOnePage)
{
    std::vector<std::string> poblacion;
    for (dm.QryNmContr.First(); !dm.QryNmContr.Eof(); dm.QryNmContr.Next())
        poblacion.push_back(dm.QryNmContr.FieldByName("COD_EMPL").AsString());
    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolbe");
    ASSERT_GT(r.pages.size(), 1u);
    std::vector<std::string> impresos;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE("página " + std::to_string(p + 1));
        const auto contratos = Texts(r.pages[p], "CodEmpl");
        const auto totales = Texts(r.pages[p], "TotIngr");
        // Fatal because the loop pairs the two lists by index. Three contract codes against two
        // totals on a page would mean that the last block was split.
        ASSERT_EQ(contratos.size(), totales.size()) << "a block without its totals, or totals without their block";
        for (std::size_t i = 0; i < contratos.size(); ++i) {
            // Box positions grow downwards, so a smaller y puts the contract's row above its
            // totals.
            EXPECT_LT(contratos[i]->box.y, totales[i]->box.y);
            impresos.push_back(contratos[i]->text);
        }
    }
    // Comparing the whole sequence shows that moving a block to the next page neither drops,
    // repeats nor reorders a contract.
    EXPECT_EQ(impresos, poblacion);
    for (const rpt::OutlineItem& item : r.outline)
        EXPECT_EQ(TextOf(r.pages[static_cast<std::size_t>(item.page)], "CodEmpl").empty(), false);
}

// Sixty concept lines do not fit on one page: the column header repeats
// above the ones that go on, and the PDF shows it on both pages.
TEST_P(NmQolbaReportes, DetailedRepeatsTheColumnHeaderWhereTheConceptsGoOn)
{
    dm.QryNmContr.First();
    // Counted before the appends, so that the sum checked below can tell the contract's own lines
    // from the sixty added ones.
    const int propios = dm.cdsDetProto.RecordCount();
    for (int i = 0; i < 60; ++i) {
        dm.cdsDetProto.Append();
        // The added rows carry the first contract's employee and contract number, which is what
        // ties them to it and not to another contract.
        dm.cdsDetProto.FieldByName("COD_EMPL").SetAsVariant(dm.QryNmContr.FieldByName("COD_EMPL").AsVariant());
        dm.cdsDetProto.FieldByName("NRO_CONT").SetAsVariant(dm.QryNmContr.FieldByName("NRO_CONT").AsVariant());
        // Gives the codes "9100" to "9159", all different.
        dm.cdsDetProto.FieldByName("COD_CONC").SetAsString("9" + std::to_string(100 + i));
        dm.cdsDetProto.FieldByName("NOM_CONC").SetAsString("Concepto añadido");
        dm.cdsDetProto.FieldByName("TEX_VALO").SetAsFloat(1000);
        dm.cdsDetProto.Post();
    }
    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolba");
    ASSERT_GE(r.pages.size(), 2u);
    // "<ninguno>" is what TextOf returns for an object the page lacks. The employee code is not
    // repeated on a continuation page, so its absence tells that the contract is still going on.
    ASSERT_EQ(TextOf(r.pages[1], "CodEmpl"), "<ninguno>") << "page 2 still holds the first contract";
    const auto cabecera = Texts(r.pages[1], "HdrCodigo");
    ASSERT_EQ(cabecera.size(), 1u);
    const auto conceptos = Texts(r.pages[1], "CodConc");
    ASSERT_FALSE(conceptos.empty());
    // The body begins under the page header, whose height is read from the template so that
    // resizing the header does not break the check. With a height of 30 the column header would be
    // expected at 10 + 30 + 1 = 41.
    const double cuerpo = 10 + rpt::CargarPlantilla("frxRNmQolba").pageHeader->height;
    EXPECT_NEAR(cabecera[0]->box.y, cuerpo + 1, 1e-6) << "at the top of the body";
    EXPECT_GT(conceptos.front()->box.y, cabecera[0]->box.y);
    // No line may be lost or printed twice at the break, and the contract has to end on its second
    // page: with 5 lines of its own, the two pages together must show 65.
    EXPECT_EQ(Texts(r.pages[0], "CodConc").size() + conceptos.size(), static_cast<std::size_t>(propios + 60));
    EXPECT_EQ(Texts(r.pages[1], "TotIngr").size(), 1u) << "the totals close the contract on its last page";
    EXPECT_EQ(Texts(r.pages[2], "HdrCodigo").size(), 1u) << "the next contract has its own header, once";

    const std::vector<std::string> pdf = Paginas(PdfText(r, "detallado-largo"));
    ASSERT_GE(pdf.size(), 2u);
    EXPECT_NE(pdf[1].find("Nombre Concepto"), std::string::npos) << pdf[1];
}

TEST_P(NmQolbaReportes, PdfTextsMatchTheGoldenFiles)
{
    if (GetParam() != qolbatest::Motor::Sqlite)
        GTEST_SKIP() << "one engine is enough for the layout";
    // The comparison is made on the text read back from the PDF, so a deliberate change to a
    // template's wording or layout needs its golden file renewed too.
    CompararConGolden(PdfText(rpt::PrepararReporte(dm, "frxRNmQolba"), "detallado"), "frxRNmQolba");
    CompararConGolden(PdfText(rpt::PrepararReporte(dm, "frxRNmQolbe"), "resumen"), "frxRNmQolbe");
}

TEST_P(NmQolbaReportes, ContractTypeNameFollowsTheFixedTermTypeThenTheGeneralOne)
{
    struct Caso {
        const char* nombre;
        Variant tipCnfj;
        Variant tipCont;
        const char* esperado;
    };
    // "F" and "J" in TIP_CNFJ decide the name by themselves. "N", empty and null pass the choice
    // on to TIP_CONT, where "I" gives "Indefinido" and "F" or null gives nothing. An unknown
    // letter such as "X" prints nothing, even when the general type is "I".
    const Caso casos[] = {
        {"N con indefinido", Variant("N"), Variant("I"), "Indefinido"},
        {"vacío con indefinido", Variant(""), Variant("I"), "Indefinido"},
        {"nulo con indefinido", Variant::Null(), Variant("I"), "Indefinido"},
        {"letra desconocida", Variant("X"), Variant("I"), ""},
        {"término fijo gana", Variant("F"), Variant("I"), "Término Fijo"},
        {"fijo/honorarios", Variant("J"), Variant("I"), "Fijo/Honorarios"},
        {"N con otro general", Variant("N"), Variant("F"), ""},
        {"N sin general", Variant("N"), Variant::Null(), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both calls go back to the first contract, so the two fields land on the same row, and
        // each case overwrites what the one before it left.
        CambiarContrato("TIP_CNFJ", c.tipCnfj);
        CambiarContrato("TIP_CONT", c.tipCont);
        const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolba");
        // Texto and not TextOf, because several cases expect an empty name, and an empty text is
        // left out of the page.
        EXPECT_EQ(Texto(r.pages[0], "TipCont"), c.esperado);
    }
}

// The first contract's own parameter type names the line and says how its
// stored level reads: "P" and "A" keep a fraction, the others the percentage.
TEST_P(NmQolbaReportes, LevelAndTypeFollowTheContractsOwnParameter)
{
    struct Caso {
        const char* tipo;
        double nivEnde;
        const char* tipoImpreso;
        const char* nivelImpreso;
    };
    // "P" and "A" are scaled, 0.4189 printing as "41,89 %", and "V" is not. Lower-case "p" finds
    // the same name as "P" but its 8 is not scaled: the name ignores case and the scaling does
    // not.
    const Caso casos[] = {
        {"P", 0.08, "PORCENTAJE", "8,00 %"},
        {"A", 0.4189, "AMBOS", "41,89 %"},
        {"V", 6.82, "VALOR", "6,82 %"},
        {"p", 8, "PORCENTAJE", "8,00 %"},  // computed as "P", stored as the level itself
    };
    // Another type left on the module's parameter row must not show.
    dm.QryGprot.AutoApply = false;
    if (!dm.QryGprot.IsEmpty()) {
        dm.QryGprot.Edit();
        // "X" is none of the types in the cases, so a report that took its type from this row
        // would not print the expected names.
        dm.QryGprot.FieldByName("TIP_ENDE").SetAsString("X");
        dm.QryGprot.Post();
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("TIP_ENDE '") + c.tipo + "'");
        CambiarContrato("TIP_ENDE", Variant(c.tipo));
        // Puts cdsQolbe on the first contract's row, whose level is overwritten next and printed
        // on the first page.
        dm.QryNmContr.First();
        dm.cdsQolbe.Edit();
        dm.cdsQolbe.FieldByName("NIV_ENDE").SetAsFloat(c.nivEnde);
        dm.cdsQolbe.Post();
        for (const char* plantilla : {"frxRNmQolba", "frxRNmQolbe"}) {
            SCOPED_TRACE(plantilla);
            const rpt::PreparedReport r = rpt::PrepararReporte(dm, plantilla);
            EXPECT_EQ(Texto(r.pages[0], "TipEnde"), c.tipoImpreso);
            EXPECT_EQ(Texto(r.pages[0], "NivEnde"), c.nivelImpreso);
        }
    }
}

TEST_P(NmQolbaReportes, ErrorBandShowsOnlyForAContractWithoutDetailRows)
{
    // The first contract loses its concept lines; the second gets an observation.
    const std::string sinDetalle = "!No Hay Ingresos o Conceptos de Ingreso Que Afectan Nivel de Endeudamiento\n"
                                   "Dentro del Prototipo para el Período Seleccionado!";
    dm.QryNmContr.First();
    // IsEmpty looks at the current contract's rows only, so the loop ends once the first contract
    // has none and leaves the other contracts' rows in place, as the assertion on the second one
    // confirms.
    while (!dm.cdsDetProto.IsEmpty())
        dm.cdsDetProto.Delete();
    dm.QryNmContr.Next();
    ASSERT_FALSE(dm.cdsDetProto.IsEmpty());
    dm.cdsQolbe.Edit();
    // This contract keeps its detail rows, so its observation must not bring up the band.
    dm.cdsQolbe.FieldByName("OBS_ERVA").SetAsString("Observación que no se imprime");
    dm.cdsQolbe.Post();

    for (const char* plantilla : {"frxRNmQolba", "frxRNmQolbe"}) {
        SCOPED_TRACE(plantilla);
        const rpt::PreparedReport r = rpt::PrepararReporte(dm, plantilla);
        std::vector<std::string> errores;
        for (const rpt::Page& page : r.pages)
            for (const rpt::TextObject* t : Texts(page, "Error"))
                errores.push_back(t->text);
        ASSERT_FALSE(errores.empty());
        EXPECT_EQ(errores.front(), sinDetalle);
        // The number of bands is not fixed, since other contracts in the seeded data may lack
        // detail rows too; what is required is that each band carries this same text.
        for (const std::string& e : errores)
            EXPECT_EQ(e, sinDetalle) << "only contracts without detail rows show the band";
        const rpt::TextObject* error = rptfx::Text(r.pages[0], "Error");
        ASSERT_NE(error, nullptr);
        // The line break inside the message has to survive as two laid-out lines.
        EXPECT_EQ(error->lines.size(), 2u);
        const std::string pdf = PdfText(r, plantilla);
        EXPECT_NE(pdf.find("Dentro del Prototipo para el Período Seleccionado!"), std::string::npos);
        EXPECT_EQ(pdf.find("Observación que no se imprime"), std::string::npos);
    }
}

TEST_P(NmQolbaReportes, FormsCompanyDatasetBringsTheLogo)
{
    // A dataset of the test's own with just the three fields it fills. Passed to PrepararReporte,
    // it takes the place of the module's company row in the page header.
    plat::TClientDataSet empresa("CdsGnEmpre");
    empresa.AddField("NOM_EMPR", plat::ftString, 80);
    empresa.AddField("NIT_EMPR", plat::ftFloat);
    empresa.AddField("BMP_REPO", plat::ftBlob);
    empresa.CreateDataSet();
    empresa.Append();
    empresa.FieldByName("NOM_EMPR").SetAsString("Empresa del Formulario");
    empresa.FieldByName("NIT_EMPR").SetAsFloat(900123456);
    empresa.FieldByName("BMP_REPO").SetAsString(rptqolba::Bmp24(3, 2));
    empresa.Post();

    const rpt::PreparedReport r = rpt::PrepararReporte(dm, "frxRNmQolba", empresa);
    for (const rpt::Page& page : r.pages) {
        EXPECT_EQ(TextOf(page, "NomEmpr"), "Empresa del Formulario");
        int logos = 0;
        for (const rpt::PageObject& o : page.objects)
            if (const auto* pic = std::get_if<rpt::PictureObject>(&o)) {
                ++logos;
                EXPECT_EQ(pic->pixelWidth, 3);
                // The middle of the picture is compared, so the size it is drawn at does not
                // matter. The page is 215.9 wide with 10 on each side, which leaves 195.9, and 10
                // + 97.95 = 107.95 is the middle of the sheet.
                EXPECT_NEAR(pic->box.x + pic->box.width / 2, 10 + 195.9 / 2, 1e-6) << "centred";
            }
        EXPECT_EQ(logos, 1);
    }
    // The module's own company row has no logo: the header prints without it.
    const rpt::PreparedReport propio = rpt::PrepararReporte(dm, "frxRNmQolba");
    for (const rpt::PageObject& o : propio.pages[0].objects)
        EXPECT_FALSE(std::holds_alternative<rpt::PictureObject>(o));
}

TEST_P(NmQolbaReportes, UnknownTemplateIsRefused)
{
    // Caught by hand and not with EXPECT_THROW, because the message also has to name the template
    // that was asked for.
    try {
        rpt::PrepararReporte(dm, "frxRNmQolbx");
        FAIL() << "se esperaba una excepción";
    } catch (const plat::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("frxRNmQolbx"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, NmQolbaReportes, testing::Values(qolbatest::Motor::Sqlite, qolbatest::Motor::PostgreSql),
                         qolbatest::NombreMotor);

// ---- The compiled templates ---------------------------------------------------

TEST(PlantillaIncorporada, EveryTemplateIsCompiledInAndParses)
{
    for (const char* nombre : {"frxRNmQolba", "frxRNmQolbe", "RptErrores"}) {
        SCOPED_TRACE(nombre);
        const rpt::ReportTemplate t = rpt::CargarPlantilla(nombre);
        // The logo's centring check above relies on this width and left margin.
        EXPECT_DOUBLE_EQ(t.page.width, 215.9);
        EXPECT_DOUBLE_EQ(t.page.marginLeft, 10);
        EXPECT_TRUE(t.pageHeader && t.pageFooter);
    }
    EXPECT_THROW(rpt::PlantillaIncorporada("NoExiste"), plat::Exception);
}

TEST(PlantillaIncorporada, DesignersFolderWinsOverTheCompiledText)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path carpeta =
        std::filesystem::temp_directory_path() / ("varuno-plantillas-" + std::to_string(getpid()));
    std::filesystem::create_directories(carpeta);
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before a template is loaded from it.
    std::ofstream(carpeta / "frxRNmQolbe.json") << R"({"title": "Diseño propio"})";
    // The variable belongs to the whole process, so it has to be unset before another test loads a
    // template.
    setenv("VARUNO_TEMPLATE_DIR", carpeta.c_str(), 1);
    EXPECT_EQ(rpt::CargarPlantilla("frxRNmQolbe").title, "Diseño propio");
    EXPECT_EQ(rpt::CargarPlantilla("frxRNmQolba").title, "Reporte Detallado") << "a file it lacks stays compiled";
    unsetenv("VARUNO_TEMPLATE_DIR");
    // The same name gives the compiled text again, so the folder is looked up on each load and the
    // designer's version is not kept.
    EXPECT_EQ(rpt::CargarPlantilla("frxRNmQolbe").title, "Reporte Resumen");
    std::filesystem::remove_all(carpeta);
}

}  // namespace
