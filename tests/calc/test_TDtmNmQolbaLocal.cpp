// The data module without a server: the coupling of population, result and
// detail rows, the templates' variables and the severance texts.

#include "calc/NmQolbaLayouts.h"
#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Variant;

// Twelve characters, the Size that the creation test expects of NRO_CONT, so a contract key cut
// short on the way would no longer match its result or detail rows.
const std::string kDoce = "ABCDEFGHIJKL";  // uses all of NRO_CONT

// Result and detail rows go straight into the module's own datasets, while the population is only
// prepared as a packet. Each test loads that packet itself, so it can assign event handlers first
// and have them see the load.
class Acople : public testing::Test {
protected:
    void SetUp() override
    {
        agregarResultado(1001, kDoce);
        agregarResultado(1002, "C2");
        // Contract 1001 gets two detail rows and 1002 gets one. The differing counts let
        // esperarContrato tell a filter that moved from one that stayed.
        agregarDetalle(1001, kDoce, 1, "I");
        agregarDetalle(1001, kDoce, 10, "E");
        agregarDetalle(1002, "C2", 1, "I");
        // The population, as the server would send it, with one contract the result lacks.
        plat::TClientDataSet origen;
        NmQolbaLayouts::DefinirQryNmContr(origen);
        origen.CreateDataSet();
        for (const auto& [empleado, contrato] : std::vector<std::pair<double, std::string>>{
                 {1001, kDoce}, {1002, "C2"}, {1003, "SIN-RESULTADO"}}) {
            origen.Append();
            origen.FieldByName("COD_EMPL").SetAsFloat(empleado);
            origen.FieldByName("NRO_CONT").SetAsString(contrato);
            // The padding around both names is deliberate: DtfNombres must come out as "Ana
            // Pérez", which needs each part trimmed before they are joined.
            origen.FieldByName("NOM_EMPL").SetAsString("  Ana ");
            origen.FieldByName("APE_EMPL").SetAsString("Pérez ");
            origen.FieldByName("NOM_CCOS").SetAsString("Nómina");
            origen.FieldByName("REG_CESA").SetAsString("O");
            origen.Post();
        }
        // The source dataset is local and ends here; only its serialized form outlives SetUp.
        paquete = plat::SaveDataPacket(origen);
    }

    void agregarResultado(double empleado, const std::string& contrato)
    {
        dm.cdsQolbe.Append();
        dm.cdsQolbe.FieldByName("COD_EMPL").SetAsFloat(empleado);
        dm.cdsQolbe.FieldByName("NRO_CONT").SetAsString(contrato);
        dm.cdsQolbe.Post();
    }

    void agregarDetalle(double empleado, const std::string& contrato, int16_t concepto, const char* tipo)
    {
        dm.cdsDetProto.Append();
        dm.cdsDetProto.FieldByName("COD_EMPL").SetAsFloat(empleado);
        dm.cdsDetProto.FieldByName("NRO_CONT").SetAsString(contrato);
        dm.cdsDetProto.FieldByName("COD_CONC").SetAsInteger(concepto);
        dm.cdsDetProto.FieldByName("TIP_CONC").SetAsString(tipo);
        dm.cdsDetProto.Post();
    }

    // Checks that the result stands on the given contract and that the detail is filtered to it.
    // The walk leaves the detail cursor at the end, so a caller that wants to read a detail row
    // afterwards must call First() again.
    void esperarContrato(double empleado, const std::string& contrato, int detalles)
    {
        EXPECT_EQ(dm.cdsQolbe.FieldByName("COD_EMPL").AsFloat(), empleado);
        EXPECT_EQ(dm.cdsQolbe.FieldByName("NRO_CONT").AsString(), contrato);
        EXPECT_TRUE(dm.cdsDetProto.Filtered());
        EXPECT_EQ(dm.cdsDetProto.RecordCount(), detalles);
        for (dm.cdsDetProto.First(); !dm.cdsDetProto.Eof(); dm.cdsDetProto.Next())
            EXPECT_EQ(dm.cdsDetProto.FieldByName("NRO_CONT").AsString(), contrato);
    }

    // The library module is declared before the data module built on it, so it is constructed
    // first and destroyed last.
    TDtmGnLibre lib;
    TDtmNmQolba dm{lib};
    std::string paquete;
};

TEST_F(Acople, ScrollingThePopulationMovesResultAndDetail)
{
    std::vector<std::string> titulos;
    // Assigned before the load, because the first title expected below is the one the load itself
    // produces.
    dm.OnTituloEmpleados = [&titulos](const std::string& t) { titulos.push_back(t); };
    plat::LoadDataPacket(dm.QryNmContr, paquete);
    dm.QryNmContr.First();
    esperarContrato(1001, kDoce, 2);
    // The key is spelled out in full: the employee number without decimals, the contract in
    // quotes. A change in how either is formatted shows here even if the same rows still pass the
    // filter.
    EXPECT_EQ(dm.cdsDetProto.Filter(), "((COD_EMPL = 1001) AND (NRO_CONT = 'ABCDEFGHIJKL'))");
    dm.cdsDetProto.First();
    EXPECT_EQ(dm.cdsDetProto.FieldByName("TIP_CONC").AsString(), "I") << "income before deductions";

    dm.QryNmContr.Next();
    esperarContrato(1002, "C2", 1);

    dm.QryNmContr.Next();  // absent from the result: nothing moves
    esperarContrato(1002, "C2", 1);

    // Closing the population must announce a count of zero, which is checked as the last title.
    dm.QryNmContr.Close();
    ASSERT_FALSE(titulos.empty());
    // The very first title already carries the full count of 3, so no title may be raised for each
    // row while the packet is loading.
    EXPECT_EQ(titulos.front(), "Empleados (3)");
    EXPECT_EQ(titulos.back(), "Empleados (0)");
}

TEST_F(Acople, BlankResultKeysLeaveTheDetailFilter)
{
    plat::LoadDataPacket(dm.QryNmContr, paquete);
    dm.QryNmContr.First();
    // By now the filter is the one for contract 1001, so a cleared or rebuilt filter would differ
    // from this copy.
    const std::string antes = dm.cdsDetProto.Filter();
    // A contract of three spaces counts as blank although it is not empty. Neither posting this
    // row nor moving to it may touch the filter.
    agregarResultado(1004, "   ");
    dm.cdsQolbe.Last();
    EXPECT_EQ(dm.cdsDetProto.Filter(), antes);
}

TEST_F(Acople, PopulationCalculatedFieldsAndSeveranceText)
{
    plat::LoadDataPacket(dm.QryNmContr, paquete);
    dm.QryNmContr.First();
    EXPECT_EQ(dm.QryNmContr.FieldByName("DtfNombres").AsString(), "Ana Pérez");
    EXPECT_EQ(dm.QryNmContr.FieldByName("DtfMpi_Resi").AsString(), "") << "no municipality list";
    // The field stores the code "O"; the long text appears only through DisplayText.
    EXPECT_EQ(dm.QryNmContr.FieldByName("REG_CESA").DisplayText(), "Consignación Mensual");
}

TEST(TDtmNmQolbaTextos, SeveranceRegimeTexts)
{
    // Codes match exactly: a lower case "t", a doubled "TT", an unknown letter and the empty code
    // all give an empty text instead of an error.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"T", "Tradicional"}, {"C", "Consignado"}, {"A", "Tradicional Mensual"}, {"N", "No Aplica"},
        {"O", "Consignación Mensual"}, {"L", "Ley 33"}, {"t", ""}, {"", ""}, {"X", ""}, {"TT", ""},
    };
    for (const auto& [codigo, texto] : casos) {
        SCOPED_TRACE("'" + codigo + "'");
        EXPECT_EQ(TDtmNmQolba::TextoRegCesa(codigo), texto);
    }
}

TEST(TDtmNmQolbaVariables, TemplatesReadTheReportState)
{
    TDtmGnLibre lib;
    TDtmNmQolba dm(lib);
    // The numbers differ from one another so that a template variable wired to the wrong member
    // shows up, as 400 against 100 does for gExMaxEnde and gExEgrnley.
    dm.gSmCodEmpr = 7;
    dm.gStCodUsua = "DEMO";
    dm.gExMaxEnde = 400;
    dm.gExEgrnley = 100;
    dm.gBlCheck = false;
    dm.gDoDigifPorEnde = 35;
    dm.gExValDesliText = "0,00";
    dm.gExValDesliTextResumen = "resumen";
    dm.gStDesley = "ley";
    dm.gDtFecInic = plat::EncodeDate(2026, 5, 16);
    dm.gDtFecFina = plat::EncodeDate(2026, 5, 25);

    struct Caso {
        const char* nombre;
        Variant detallado;
        Variant resumido;
    };
    // Marks a variable that a handler did not recognise, since the handlers leave the value they
    // were given in that case. For example, gStDesley becomes "ley" in the detailed report but
    // stays "intacto" in the summary, and the lower case gexegrnley stays so in both.
    const Variant intacto("intacto");
    const std::vector<Caso> casos = {
        {"gStDateFormat", Variant(plat::CurrentFormatSettings().shortDateFormat),
         Variant(plat::CurrentFormatSettings().shortDateFormat)},
        {"gSmCodEmpr", Variant(int16_t{7}), Variant(int16_t{7})},
        {"gStCodUsua", Variant("DEMO"), Variant("DEMO")},
        {"gStNomProg", Variant("VNmQolba"), Variant("VNmQolba")},
        {"gExValor", Variant(0.0), Variant(0.0)},
        {"gExValorTxt", Variant(""), Variant("")},
        {"gExValDesli", Variant(0.0), Variant(0.0)},
        {"gExValDesliText", Variant("0,00"), Variant("resumen")},
        {"gStDesley", Variant("ley"), intacto},
        {"gExMaxEnde", Variant(400.0), Variant(400.0)},
        {"gBlCheck", Variant(false), Variant(false)},
        {"gDoDigifPorEnde", Variant(35.0), Variant(35.0)},
        {"gDtFecInic", Variant::FromDate(dm.gDtFecInic), Variant::FromDate(dm.gDtFecInic)},
        {"gDtFecFina", Variant::FromDate(dm.gDtFecFina), Variant::FromDate(dm.gDtFecFina)},
        {"gExEgrnley", Variant(100.0), Variant(100.0)},
        {"gexegrnley", intacto, intacto},
        {"otra", intacto, intacto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both values start from the mark on each turn, so an answer from the previous case cannot
        // pass for this one.
        Variant detallado = intacto, resumido = intacto;
        dm.frxRptDetalladoGetValue(c.nombre, detallado);
        dm.frxRptResumidoGetValue(c.nombre, resumido);
        // The type is compared as well as the text, because a number handed over as a string could
        // print the same.
        EXPECT_EQ(detallado.Type(), c.detallado.Type());
        EXPECT_EQ(detallado.ToText(), c.detallado.ToText());
        EXPECT_EQ(resumido.Type(), c.resumido.Type());
        EXPECT_EQ(resumido.ToText(), c.resumido.ToText());
    }
}

TEST(TDtmNmQolbaCreacion, ResultDatasetsStartEmptyAndOpen)
{
    TDtmGnLibre lib;
    TDtmNmQolba dm(lib);
    for (plat::TClientDataSet* ds : {&dm.cdsQolbe, &dm.cdsDetProto, &dm.cdsQolbe1, &dm.cdsDetProto1, &dm.cdsCalBase}) {
        EXPECT_TRUE(ds->Active());
        EXPECT_TRUE(ds->IsEmpty());
    }
    EXPECT_EQ(dm.cdsQolbe.FieldByName("NRO_CONT").Size(), 12);
    EXPECT_EQ(dm.QryNmContr.ProviderName(), "DtsPNmContr");
    EXPECT_EQ(dm.QryNmParco.Params().Count(), 1);
}

}  // namespace
