/*
 * Runs the report engine from JSON template to prepared pages over small in-memory datasets and
 * checks the texts, positions in millimetres, page breaks and outline that come out. A test parses
 * a template, takes bindings from its ReportTestData, adds the handlers the template names,
 * constructs the engine, which checks those names, and calls Prepare. One template gives each
 * contract its own page; the other runs contracts on across small pages to exercise keeping
 * together and repeated headers. The expected positions are sums of the margins and band heights
 * in these templates, so a change there has to be carried into the numbers of the tests.
 */
#include "report/ReportEngine.h"
#include "report/TextLayout.h"

#include "ReportTestData.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

using rptfx::Contract;
using rptfx::ReportTestData;
using rptfx::TextOf;
using rptfx::Texts;

// One page per contract: its concept lines with a header, the totals, a
// child band for the contract without concepts, and a count at the end.
constexpr const char* kDetailed = R"json({
  "title": "Prueba detallada",
  "variables": ["gStNomProg", "gStTipo", "gStError"],
  "pageHeader": {"name": "PageHeader1", "height": 16, "objects": [
    {"name": "Logo", "type": "picture", "box": [0, 0, 30, 15], "field": "QryGnEmpre.BMP_REPO"},
    {"name": "NomEmpr", "box": [35, 0, 120, 6], "text": "[QryGnEmpre.\"NOM_EMPR\"]", "font": {"size": 12, "bold": true}},
    {"name": "Nit", "box": [35, 6, 120, 5], "text": "NIT: [QryGnEmpre.\"NIT_EMPR\"]"},
    {"name": "Pagina", "box": [160, 0, 35, 5], "text": "Página: [PAGE#]", "halign": "right"},
    {"name": "Fecha", "box": [160, 5, 35, 5], "text": "Fecha: [DATE]", "halign": "right"},
    {"name": "Hora", "box": [160, 10, 35, 5], "text": "Hora: [TIME]", "halign": "right"}]},
  "pageFooter": {"name": "PageFooter1", "height": 8, "objects": [
    {"name": "Prog", "box": [0, 1, 80, 5], "text": "Varuno: [gStNomProg]"}]},
  "data": [{"name": "MasterData1", "dataset": "QryNmContr", "height": 6, "newPagePerRow": true,
            "beforePrint": "Master", "outline": "Empleado [QryNmContr.\"COD_EMPL\"]",
    "objects": [
      {"name": "CodEmpl", "box": [0, 0, 20, 5], "text": "[QryNmContr.\"COD_EMPL\"]"},
      {"name": "Nombre", "box": [25, 0, 60, 5], "text": "[Trim(<QryNmContr.\"NOMBRE\">)]"},
      {"name": "Tipo", "box": [90, 0, 60, 5], "text": "Tipo: [gStTipo]"}],
    "children": [{"name": "ErrorBand", "height": 6, "visible": false, "objects": [
      {"name": "Error", "box": [0, 0, 195, 6], "text": "[gStError]", "halign": "center", "stretch": true}]}],
    "details": [{"name": "DetailData1", "dataset": "cdsDetProto", "height": 5, "printIfEmpty": true,
      "header": [{"name": "Header1", "height": 5, "objects": [
        {"name": "HdrCodigo", "box": [0, 0, 20, 5], "text": "Código", "font": {"bold": true}}]}],
      "objects": [
        {"name": "CodConc", "box": [0, 0, 20, 5], "text": "[cdsDetProto.\"COD_CONC\"]"},
        {"name": "NomConc", "box": [25, 0, 60, 5], "text": "[cdsDetProto.\"NOM_CONC\"]", "stretch": true},
        {"name": "Valor", "box": [150, 0, 45, 5], "text": "[cdsDetProto.\"TEX_VALO\"]", "format": "%2.0m", "halign": "right"}],
      "footer": [{"name": "Totals", "height": 6, "objects": [
        {"name": "TotIngr", "box": [0, 0, 60, 5], "text": "[cdsQolbe.\"VAL_INGR\"]", "format": "%2.0m"},
        {"name": "PorMaxi", "box": [60, 0, 60, 5], "text": "[<cdsQolbe.\"POR_MAXI\">*100] %", "format": "%2.2n"},
        {"name": "AbsEgro", "box": [120, 0, 60, 5], "text": "[Abs(<cdsQolbe.\"VAL_EGRO\">)]", "format": "%2.2f"}]}]}]}],
  "summary": {"name": "Summary", "height": 6, "objects": [
    {"name": "Count", "box": [0, 0, 100, 6], "text": "Número de Registros de Detalle: [COUNT(MasterData1,0)]"}]}
})json";

// The values are picked for the checks below: blanks around a name for Trim, a negative amount
// with three decimals for Abs and rounding, and 102 without concepts for the empty detail. The
// concepts of each contract add up to its income, as in 1000000 + 234567 = 1234567.
std::vector<Contract> ThreeContracts()
{
    return {
        {101, "1", "  Ana Pérez  ", 1234567, 0.125, -98765.432, {{"100", "Sueldo", 1000000}, {"200", "Auxilio", 234567}}},
        {102, "7", "Luis Gómez", 0, 0, 0, {}},
        {103, "2", "Marta Díaz", 500000, 0.5, -1, {{"100", "Sueldo", 400000}, {"300", "Bono", 90000}, {"400", "Prima", 10000}}},
    };
}

rpt::BeforePrintHandler MasterHandler()
{
    return [](rpt::ReportScript& s) {
        // The detail dataset must already stand on the current contract when the handler runs,
        // before the master band prints; otherwise the check would speak of another contract's
        // concepts.
        const bool empty = s.DataSet("cdsDetProto").IsEmpty();
        s.SetVariable("gStTipo", empty ? "Indefinido" : "Fijo");
        // All three settings are made whichever way the check goes, so that 103 does not depend on
        // what 102 left behind. The line break in the message makes the band stretch.
        s.SetVariable("gStError", empty ? "!No Hay Ingresos\r\nDentro del Prototipo!" : "");
        s.SetVisible("ErrorBand", empty);
    };
}

class ReportEngineTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own datasets.
    ReportEngineTest() : data_(ThreeContracts()) {}

    // Parses the template, completes the bindings and returns the finished report by value; the
    // engine itself is a temporary that ends with the call.
    rpt::PreparedReport Prepare(const char* json = kDetailed)
    {
        report_ = rpt::ReportTemplate::Parse(json, "prueba.json");
        rpt::ReportBindings b = data_.Bindings();
        b.handlers["Master"] = MasterHandler();
        // Answers for the one variable the handler does not set, and leaves value untouched for
        // other names.
        b.getValue = [](const std::string& name, plat::Variant& value) {
            if (name == "gStNomProg")
                value = "VNmQolba";
        };
        // A fixed clock makes the date and time in the page header predictable: 2024-03-05 and
        // 14:07:09.
        b.now = plat::EncodeDate(2024, 3, 5) + plat::EncodeTime(14, 7, 9, 0);
        b.formatSettings.shortDateFormat = "yyyy-mm-dd";
        return rpt::ReportEngine(report_, std::move(b)).Prepare();
    }

    ReportTestData data_;
    // Filled by Prepare and held here so that the template outlasts the engine built over it.
    rpt::ReportTemplate report_;
};

TEST_F(ReportEngineTest, EachContractOnItsOwnPageWithHeaderAndFooter)
{
    const rpt::PreparedReport r = Prepare();
    EXPECT_EQ(r.title, "Prueba detallada");
    ASSERT_EQ(r.pages.size(), 3u);
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE("página " + std::to_string(p + 1));
        const rpt::Page& page = r.pages[p];
        // The template gives no page size, so these are the defaults.
        EXPECT_DOUBLE_EQ(page.width, 215.9);
        EXPECT_DOUBLE_EQ(page.height, 279.4);
        EXPECT_EQ(TextOf(page, "Pagina"), "Página: " + std::to_string(p + 1));
        EXPECT_EQ(TextOf(page, "NomEmpr"), "Empresa de Prueba S.A.");
        EXPECT_EQ(TextOf(page, "Nit"), "NIT: 800.123.456-7");
        EXPECT_EQ(TextOf(page, "Fecha"), "Fecha: 2024-03-05");
        EXPECT_EQ(TextOf(page, "Hora"), "Hora: 14:07:09");
        // The pointer is checked before use because a missing object comes back as null.
        const rpt::TextObject* footer = rptfx::Text(page, "Prog");
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->text, "Varuno: VNmQolba");
        ASSERT_EQ(footer->lines.size(), 1u) << "the footer's text is laid out, not clipped away";
        EXPECT_EQ(footer->lines[0].text, "Varuno: VNmQolba");
        // 279.4 less the margin of 10 and the band of 8 puts the top of the footer at 261.4; the
        // object stands 1 lower, at 262.4.
        EXPECT_NEAR(footer->box.y, 279.4 - 10 - 8 + 1, 1e-9);  // the footer band sits on the bottom margin
        EXPECT_NEAR(rptfx::Text(page, "NomEmpr")->box.y, 10, 1e-9);
        EXPECT_NEAR(rptfx::Text(page, "NomEmpr")->box.x, 10 + 35, 1e-9);  // left margin
        EXPECT_NEAR(rptfx::Text(page, "CodEmpl")->box.y, 10 + 16, 1e-9);  // the body starts below the header
    }
    EXPECT_EQ(TextOf(r.pages[0], "CodEmpl"), "101");
    EXPECT_EQ(TextOf(r.pages[1], "CodEmpl"), "102");
    EXPECT_EQ(TextOf(r.pages[2], "CodEmpl"), "103");
    EXPECT_EQ(TextOf(r.pages[0], "Nombre"), "Ana Pérez");
    // COUNT follows the band it names: three contracts, not their five concepts.
    EXPECT_EQ(TextOf(r.pages[2], "Count"), "Número de Registros de Detalle: 3");
    ASSERT_EQ(r.outline.size(), 3u);
    EXPECT_EQ(r.outline[1].title, "Empleado 102");
    // Outline pages count from 0, while PAGE# prints from 1, so the second page is 1 here and
    // "Página: 2" in its header.
    EXPECT_EQ(r.outline[1].page, 1);
    // The entry points at the top of the master band: margin 10 plus page header 16.
    EXPECT_NEAR(r.outline[1].y, 26, 1e-9);
}

TEST_F(ReportEngineTest, DetailRowsFollowTheMasterThroughTheDatasetsEvents)
{
    const rpt::PreparedReport r = Prepare();
    auto codes = [&](std::size_t page) {
        std::vector<std::string> out;
        for (const rpt::TextObject* t : Texts(r.pages[page], "CodConc"))
            out.push_back(t->text);
        return out;
    };
    EXPECT_EQ(codes(0), (std::vector<std::string>{"100", "200"}));
    // 102 still prints the header and totals of its detail, but no row, not even a blank one.
    EXPECT_EQ(codes(1), std::vector<std::string>{});
    EXPECT_EQ(codes(2), (std::vector<std::string>{"100", "300", "400"}));

    const auto rows = Texts(r.pages[2], "CodConc");
    const double header = rptfx::Text(r.pages[2], "HdrCodigo")->box.y;
    // The bands follow without gaps: a header of 5, rows of 5 and then the totals right below the
    // last row.
    EXPECT_NEAR(rows[0]->box.y, header + 5, 1e-9);
    EXPECT_NEAR(rows[1]->box.y, rows[0]->box.y + 5, 1e-9);
    EXPECT_NEAR(rptfx::Text(r.pages[2], "TotIngr")->box.y, rows[2]->box.y + 5, 1e-9);
    // The page has two objects of this name; TextOf gives the first, the row for Sueldo.
    EXPECT_EQ(TextOf(r.pages[0], "Valor"), "$ 1.000.000");
}

TEST_F(ReportEngineTest, TotalsUseTheMemosFormatsWithTheSessionSettings)
{
    const rpt::PreparedReport r = Prepare();
    EXPECT_EQ(TextOf(r.pages[0], "TotIngr"), "$ 1.234.567");
    // The format applies to the bracketed expression, 0.125 * 100 = 12.5, which gives 12,50; the
    // percent sign after the bracket is plain text.
    EXPECT_EQ(TextOf(r.pages[0], "PorMaxi"), "12,50 %");
    // Abs drops the sign and two decimals are kept of 98765.432. The f format writes no thousands
    // separator, unlike the m format of the total above.
    EXPECT_EQ(TextOf(r.pages[0], "AbsEgro"), "98765,43");
    EXPECT_EQ(TextOf(r.pages[2], "PorMaxi"), "50,00 %");
    // Right-aligned amounts end at the box's right edge, less its padding.
    const rpt::TextObject* valor = rptfx::Text(r.pages[0], "Valor");
    ASSERT_EQ(valor->lines.size(), 1u);
    EXPECT_NEAR(valor->lines[0].x + valor->lines[0].width, valor->box.x + valor->box.width - rpt::kTextPadding, 1e-9);
}

TEST_F(ReportEngineTest, ChildBandShowsOnlyWhereTheHandlerShowsIt)
{
    const rpt::PreparedReport r = Prepare();
    EXPECT_TRUE(Texts(r.pages[0], "Error").empty());
    EXPECT_TRUE(Texts(r.pages[2], "Error").empty());
    const rpt::TextObject* error = rptfx::Text(r.pages[1], "Error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text, "!No Hay Ingresos\nDentro del Prototipo!");
    ASSERT_EQ(error->lines.size(), 2u);  // CR LF breaks the line; the band stretched
    EXPECT_GT(error->box.height, 6);
    // Centred means that the gap to the left of the line equals the gap to its right, whatever the
    // font's measures are.
    EXPECT_NEAR(error->lines[0].x - error->box.x, error->box.x + error->box.width - error->lines[0].x - error->lines[0].width,
                1e-9);  // centred
    EXPECT_EQ(TextOf(r.pages[1], "Tipo"), "Tipo: Indefinido");
    EXPECT_EQ(TextOf(r.pages[0], "Tipo"), "Tipo: Fijo");
    // Printed even when empty: the header and the totals, below the stretched child band.
    EXPECT_EQ(Texts(r.pages[1], "HdrCodigo").size(), 1u);
    EXPECT_GE(rptfx::Text(r.pages[1], "HdrCodigo")->box.y, error->box.y + error->box.height - 1e-9);
    EXPECT_EQ(TextOf(r.pages[1], "TotIngr"), "$ 0");
}

TEST(ReportEngineLayout, LongDetailsWrapStretchAndContinueOnTheNextPage)
{
    Contract c{1, "1", "Nombre muy largo que no cabe en su caja de sesenta milímetros de ancho sin estirarse", 1, 0, 0, {}};
    // Sixty rows of 5 mm need 300 mm, more than the 235.4 between header and footer, so the detail
    // must run on to a second page. Just the first concept has a name too long for its box of 60.
    for (int i = 0; i < 60; ++i)
        c.concepts.push_back({std::to_string(i), i == 0 ? std::string(40, 'x') + " concepto con un nombre largo que se parte en renglones" : "Concepto",
                              static_cast<double>(i)});
    ReportTestData data({c});
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kDetailed, "prueba.json");
    rpt::ReportBindings b = data.Bindings();
    b.handlers["Master"] = MasterHandler();
    const rpt::PreparedReport r = rpt::ReportEngine(t, std::move(b)).Prepare();

    ASSERT_EQ(r.pages.size(), 2u);
    // Without stretch the name is cut at its box: one line that fits.
    const rpt::TextObject* name = rptfx::Text(r.pages[0], "Nombre");
    ASSERT_EQ(name->lines.size(), 1u);
    // The padding is taken off on both sides, and the small allowance covers rounding in the sums
    // of widths.
    EXPECT_LE(name->lines[0].width, name->box.width - 2 * rpt::kTextPadding + 1e-9);
    EXPECT_DOUBLE_EQ(name->box.height, 5);

    // The stretched concept: several lines, each inside the box; the next row below it.
    const auto concepts = Texts(r.pages[0], "NomConc");
    const rpt::TextObject* first = concepts[0];
    ASSERT_GE(first->lines.size(), 3u);
    // A word wider than the box is broken between characters.
    EXPECT_EQ(first->lines[0].text.find_first_not_of('x'), std::string::npos);
    // rfind with position 0 tests for a prefix. The first two lines joined must begin with all 40
    // letters and the blank after them, so breaking a word loses no character and adds no hyphen.
    EXPECT_EQ((first->lines[0].text + first->lines[1].text).rfind(std::string(40, 'x') + " ", 0), 0u);
    for (const rpt::TextLine& line : first->lines)
        EXPECT_LE(line.width, first->box.width - 2 * rpt::kTextPadding + 1e-9) << line.text;
    // The stretched object sets the height of its whole row, so the next row starts where that box
    // ends.
    EXPECT_NEAR(concepts[1]->box.y, first->box.y + first->box.height, 1e-9);

    // The rows that do not fit go on after the second page's header; none reaches the footer.
    const auto second = Texts(r.pages[1], "CodConc");
    ASSERT_FALSE(second.empty());
    // The first row stands directly at the top of the body, since this template does not ask for
    // its detail header to be reprinted.
    EXPECT_NEAR(second[0]->box.y, 10 + 16, 1e-9);
    EXPECT_EQ(TextOf(r.pages[1], "Pagina"), "Página: 2");
    // The two pages together hold each of the 60 rows once.
    EXPECT_EQ(Texts(r.pages[0], "CodConc").size() + second.size(), 60u);
    for (const rpt::Page& page : r.pages)
        for (const rpt::TextObject* row : Texts(page, "CodConc"))
            EXPECT_LE(row->box.y + row->box.height, 279.4 - 10 - 8 + 1e-9);
    EXPECT_EQ(TextOf(r.pages[1], "Count"), "Número de Registros de Detalle: 1");
}

// Contracts one after another on small pages: 60 mm of body between a
// 10 mm header and footer, a row of 10, concepts of 5 under a header of 5,
// totals of 10. The keep-together flag is set by the test.
std::string RunningTemplate(bool keepTogether)
{
    // The JSON is cut in two around the flag. With no handlers and no variables of its own, this
    // template needs nothing beyond the datasets in the bindings. The body runs from 20 to 80 on
    // the page.
    return std::string(R"json({
  "page": {"width": 100, "height": 100, "margins": 10},
  "pageHeader": {"name": "PageHeader1", "height": 10, "objects": [
    {"name": "Pagina", "box": [0, 0, 40, 5], "text": "Página: [PAGE#]"}]},
  "pageFooter": {"name": "PageFooter1", "height": 10, "objects": []},
  "data": [{"name": "MasterData1", "dataset": "QryNmContr", "height": 10, "keepTogether": )json") +
           (keepTogether ? "true" : "false") + R"json(,
            "outline": "Empleado [QryNmContr.\"COD_EMPL\"]",
    "objects": [{"name": "CodEmpl", "box": [0, 0, 20, 10], "text": "[QryNmContr.\"COD_EMPL\"]"}],
    "details": [{"name": "DetailData1", "dataset": "cdsDetProto", "height": 5,
      "header": [{"name": "Header1", "height": 5, "reprintOnNewPage": true, "objects": [
        {"name": "HdrCodigo", "box": [0, 0, 20, 5], "text": "Código"}]}],
      "objects": [{"name": "CodConc", "box": [0, 0, 20, 5], "text": "[cdsDetProto.\"COD_CONC\"]"}],
      "footer": [{"name": "Totals", "height": 10, "objects": [
        {"name": "TotIngr", "box": [0, 0, 60, 10], "text": "[cdsQolbe.\"VAL_INGR\"]"}]}]}]}],
  "summary": {"name": "Summary", "height": 5, "objects": [
    {"name": "Count", "box": [0, 0, 60, 5], "text": "[COUNT(MasterData1,0)]"}]}
})json";
}

Contract WithConcepts(int employee, int concepts)
{
    // The employee number is also the income, so the text of TotIngr tells which contract the
    // totals belong to.
    Contract c{employee, "1", "Contrato", static_cast<double>(employee), 0, 0, {}};
    for (int i = 0; i < concepts; ++i)
        c.concepts.push_back({std::to_string(employee * 100 + i), "Concepto", 1});
    return c;
}

std::vector<std::string> TextsOn(const rpt::Page& page, const std::string& name)
{
    std::vector<std::string> out;
    for (const rpt::TextObject* t : Texts(page, name))
        out.push_back(t->text);
    return out;
}

// 101 (45 mm) fills the first page to 65 mm; 102 (40 mm) would end at 105;
// 103 (10 + 5 + 60 + 10 mm) is taller than any page.
rpt::PreparedReport PrepareRunning(bool keepTogether)
{
    ReportTestData data({WithConcepts(101, 4), WithConcepts(102, 3), WithConcepts(103, 12)});
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(RunningTemplate(keepTogether), "corrido.json");
    // The report is read after data and t have ended, so it must hold its own texts and not point
    // into either.
    return rpt::ReportEngine(t, data.Bindings()).Prepare();
}

TEST(ReportEngineLayout, AKeptRowGoesWholeToTheNextPageWhenItFitsThere)
{
    const rpt::PreparedReport split = PrepareRunning(false);
    // Unkept, 102 has its row at 65 to 75 and its header at 75 to 80, which just fits; its
    // concepts go on to the next page.
    EXPECT_EQ(TextsOn(split.pages[0], "CodEmpl"), (std::vector<std::string>{"101", "102"})) << "unkept, 102 starts on page 1";

    const rpt::PreparedReport r = PrepareRunning(true);
    ASSERT_EQ(r.pages.size(), 4u);
    EXPECT_EQ(TextsOn(r.pages[0], "CodEmpl"), std::vector<std::string>{"101"});
    EXPECT_EQ(TextsOn(r.pages[0], "TotIngr"), std::vector<std::string>{"101"});
    // 102 with its header, rows and totals moved together, to the top of page 2.
    EXPECT_EQ(TextsOn(r.pages[1], "CodEmpl").front(), "102");
    EXPECT_EQ(TextsOn(r.pages[1], "TotIngr").front(), "102");
    EXPECT_EQ(TextsOn(r.pages[1], "CodConc").size(), 3u);
    // From the top of the body at 20: the row of 10, the header at 30, three concepts at 35, 40
    // and 45, and the totals at 50.
    EXPECT_NEAR(rptfx::Text(r.pages[1], "CodEmpl")->box.y, 20, 1e-9);
    EXPECT_NEAR(rptfx::Text(r.pages[1], "HdrCodigo")->box.y, 30, 1e-9);
    EXPECT_NEAR(rptfx::Text(r.pages[1], "TotIngr")->box.y, 50, 1e-9);
    ASSERT_EQ(r.outline.size(), 3u);
    // The outline entry has to go along with the row. One left where 102 would have started would
    // say page 0 and 65.
    EXPECT_EQ(r.outline[1].page, 1);
    EXPECT_NEAR(r.outline[1].y, 20, 1e-9);
    // 103, begun below 102, goes to a page of its own; taller than the page,
    // it is not moved again but breaks where the page ends.
    EXPECT_EQ(TextsOn(r.pages[1], "CodEmpl").size(), 1u);
    EXPECT_EQ(TextsOn(r.pages[2], "CodEmpl"), std::vector<std::string>{"103"});
    EXPECT_EQ(r.outline[2].page, 2);
    EXPECT_NEAR(r.outline[2].y, 20, 1e-9);
    // The row and the header take the page to 35, which leaves 45 mm: nine concepts of 5. The
    // other three go to page 4 with the totals.
    EXPECT_EQ(TextsOn(r.pages[2], "CodConc").size(), 9u);
    EXPECT_EQ(TextsOn(r.pages[3], "TotIngr"), std::vector<std::string>{"103"});
    EXPECT_EQ(TextOf(r.pages[3], "Count"), "3");
    // The body ends at 100 - 10 - 10 = 80, and no object in it may reach into the footer.
    for (const rpt::Page& page : r.pages)
        for (const rpt::PageObject& o : page.objects)
            if (const auto* t = std::get_if<rpt::TextObject>(&o); t && t->name != "Pagina") {
                EXPECT_LE(t->box.y + t->box.height, 80 + 1e-9) << t->name << " " << t->text;
            }
}

// A row moved whole to the next page, or placed below a reprinted header,
// takes its texts' lines along: each text's one line stands in its own box,
// with its own text, where a direct layout of that box puts it.
TEST(ReportEngineLayout, EachTextsLinesStandInItsBoxWhereverItsRowWent)
{
    const rpt::PreparedReport r = PrepareRunning(true);
    std::size_t texts = 0;
    for (std::size_t p = 0; p < r.pages.size(); ++p)
        for (const rpt::PageObject& o : r.pages[p].objects) {
            const auto* t = std::get_if<rpt::TextObject>(&o);
            if (!t || t->text.empty())
                continue;
            SCOPED_TRACE("página " + std::to_string(p + 1) + ", " + t->name + " " + t->text);
            rpt::Rect box = t->box;
            // Laying the text out again in its final box gives the place where the line belongs.
            // If the box of 102 moved from 65 to 20 without its lines, the baseline would be off
            // by 45 mm.
            const std::vector<rpt::TextLine> direct =
                rpt::LayoutText(rpt::PlainText(t->text), rpt::TextBoxStyle{t->font, t->halign, t->valign}, box);
            ASSERT_EQ(t->lines.size(), 1u);
            EXPECT_EQ(t->lines[0].text, t->text);
            EXPECT_NEAR(t->lines[0].baseline, direct[0].baseline, 1e-9);
            EXPECT_NEAR(t->lines[0].x, direct[0].x, 1e-9);
            ++texts;
        }
    // Makes sure that the loop did compare something. The report has 34 such texts: 4 page
    // numbers, 3 rows, 4 headers, 19 concepts, 3 totals and the count.
    EXPECT_GT(texts, 30u);
}

TEST(ReportEngineLayout, ADetailThatGoesOnRepeatsItsHeaderAtTheTopOfThePage)
{
    const rpt::PreparedReport r = PrepareRunning(true);
    ASSERT_EQ(r.pages.size(), 4u);
    const auto header = Texts(r.pages[3], "HdrCodigo");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_NEAR(header[0]->box.y, 20, 1e-9) << "below the page header";
    // The reprinted header takes 20 to 25, and the first row that was left over follows it.
    EXPECT_NEAR(rptfx::Text(r.pages[3], "CodConc")->box.y, 25, 1e-9);
    // The detail header is repeated, but not the master row above it.
    EXPECT_TRUE(Texts(r.pages[3], "CodEmpl").empty());
    EXPECT_EQ(Texts(r.pages[2], "HdrCodigo").size(), 1u) << "printed once where the detail starts";
    std::vector<std::string> rows;
    for (const rpt::Page& page : r.pages)
        for (const std::string& code : TextsOn(page, "CodConc"))
            if (code.starts_with("103"))
                rows.push_back(code);
    EXPECT_EQ(rows.size(), 12u) << "no row lost or repeated";
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

TEST(ReportEngineBindings, UnboundNamesFailBeforeAnyPage)
{
    ReportTestData data(ThreeContracts());
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kDetailed, "prueba.json");
    {
        rpt::ReportBindings b = data.Bindings();
        // The inner try checks the message and throws again, so that EXPECT_THROW also sees the
        // exception. Building the engine must be enough to fail; Prepare is not called.
        EXPECT_THROW(
            try { rpt::ReportEngine(t, b); } catch (const plat::Exception& e) {
                EXPECT_STREQ(e.what(), "La plantilla prueba.json usa el manejador 'Master' en MasterData1, que no está definido");
                throw;
            },
            plat::Exception);
    }
    {
        rpt::ReportBindings b = data.Bindings();
        // The handler is bound this time, so the dataset is the one name that cannot be resolved.
        b.handlers["Master"] = MasterHandler();
        // No band runs over this dataset; it appears just inside the texts of the totals. The
        // names used in expressions must therefore be checked too, and the error names the first
        // object that uses it.
        b.dataSets.erase("cdsQolbe");
        EXPECT_THROW(
            try { rpt::ReportEngine(t, b); } catch (const plat::Exception& e) {
                EXPECT_STREQ(e.what(),
                             "La plantilla prueba.json usa el conjunto de datos 'cdsQolbe' en TotIngr, que no está enlazado al reporte");
                throw;
            },
            plat::Exception);
    }
}

TEST(ReportEngineBindings, UnknownFieldNamesTheObject)
{
    ReportTestData data(ThreeContracts());
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(
        R"({"data": [{"name": "M", "dataset": "QryNmContr", "height": 5,
             "objects": [{"name": "Memo9", "box": [0, 0, 20, 5], "text": "[QryNmContr.\"NO_EXISTE\"]"}]}]})",
        "campos.json");
    // Stands outside the try: the dataset is bound, so construction passes, and the unknown field
    // is reported by Prepare.
    rpt::ReportEngine engine(t, data.Bindings());
    try {
        engine.Prepare();
        FAIL() << "se esperaba un error";
    } catch (const plat::EDatabaseError& e) {
        // The object's name comes before the database error, so that whoever edits the template
        // can find the text at fault.
        EXPECT_NE(std::string(e.what()).find("Memo9: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("NO_EXISTE"), std::string::npos) << e.what();
    }
}

TEST(ReportEngineThreads, EnginesOverTheirOwnDataPrepareTogether)
{
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kDetailed, "prueba.json");
    // The threads share the parsed template, which is const here, while each has its own datasets
    // and bindings.
    auto run = [&t](std::vector<std::string>& texts) {
        ReportTestData data(ThreeContracts());
        rpt::ReportBindings b = data.Bindings();
        b.handlers["Master"] = MasterHandler();
        // Without a fixed time the header's date and hour could differ between threads and spoil
        // the comparison.
        b.now = plat::EncodeDate(2024, 1, 1);
        // Repeating the work gives the threads time to overlap, and also prepares again over data
        // already read to the end. The texts are cleared in each round, so those of the last one
        // are compared.
        for (int i = 0; i < 20; ++i) {
            const rpt::PreparedReport r = rpt::ReportEngine(t, b).Prepare();
            texts.clear();
            for (const rpt::Page& p : r.pages)
                for (const rpt::PageObject& o : p.objects)
                    if (const auto* text = std::get_if<rpt::TextObject>(&o))
                        texts.push_back(text->text + "@" + std::to_string(text->box.y));
        }
    };
    // Sized before the threads start and not resized after, since each thread holds a reference to
    // its own element.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back(run, std::ref(r));
    // The results may be read once all threads have ended.
    for (auto& th : threads)
        th.join();
    // Four empty results would be equal too, so the first is checked for content.
    ASSERT_FALSE(results[0].empty());
    for (const auto& r : results)
        EXPECT_EQ(r, results[0]);
}

}  // namespace
