/*
 * Checks how a computed result becomes rows: one in qolbe with the contract, figures and
 * observation, and one in det for each detail entry. SetUp builds both datasets and a complete
 * input and result; a test alters the part it is about, appends, and reads the current row back
 * through q. Amounts are expected unchanged and percentages as fractions, 50 becoming 0.5, except
 * for a level whose stored type is not a percentage one.
 */
#include "calc/AgregarNivEndeud.h"

#include "calc/NmQolbaLayouts.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

// A contract already computed: type "P", income 1000, level 30, maximum
// percentage 50, available percentage 20.
class AgregarNivEndeudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field definitions must be in place before CreateDataSet, which builds the dataset
        // from them.
        NmQolbaLayouts::DefinirCdsQolbe(qolbe);
        NmQolbaLayouts::DefinirCdsDetProto(det);
        qolbe.CreateDataSet();
        det.CreateDataSet();

        entrada.Contrato = {1001, "C-01", 1, "Pérez", "Ana", "Analista", "Nómina", EncodeDateTime(2020, 1, 15, 10, 30, 0, 0)};
        entrada.Parametro = TParametroEndeud{600, "P", 50};
        resultado.Tipo = "P";
        TCifrasNivEndeud& c = resultado.Cifras;
        c.ValIngr = 1000, c.ValEgre = 300, c.ExEgrnley = 100, c.ValEgro = 200, c.NivEnde = 30;
        c.ValMaxi = 400, c.PorMaxi = 50, c.ValDisp = 400, c.PorDisp = 20;
        // Code 10 comes before code 1, so insertion order differs from code order;
        // DetailRowsCarryEveryColumn relies on this to know which row is first.
        resultado.Detalle = {
            {1001, "C-01", 10, "Pensión", "E", "N", "N", 200, -200},
            {1001, "C-01", 1, "Sueldo", "I", "N", "N", 1000, 1000},
        };
    }
    TField& q(const char* name) { return qolbe.FieldByName(name); }

    TClientDataSet qolbe{"cdsQolbe"};
    TClientDataSet det{"cdsDetProto"};
    TEntradaNivEndeud entrada;
    TResultadoNivEndeud resultado;
};

TEST_F(AgregarNivEndeudTest, ResultRowTakesTheContractAndTheFigures)
{
    AgregarFilasNivEndeud(qolbe, det, entrada, resultado);
    ASSERT_EQ(qolbe.RecordCount(), 1);
    EXPECT_EQ(q("COD_EMPL").AsFloat(), 1001);
    EXPECT_EQ(q("NRO_CONT").AsString(), "C-01");
    EXPECT_EQ(q("APE_EMPL").AsString(), "Pérez");
    EXPECT_EQ(q("NOM_EMPL").AsString(), "Ana");
    EXPECT_EQ(q("NOM_CARG").AsString(), "Analista");
    EXPECT_EQ(q("NOM_CCOS").AsString(), "Nómina");
    // The contract's entry date carries 10:30, but the stored value is the date alone.
    EXPECT_EQ(q("FEC_INGR").AsDateTime(), EncodeDate(2020, 1, 15));
    EXPECT_EQ(q("VAL_INGR").AsFloat(), 1000);
    EXPECT_EQ(q("VAL_EGRE").AsFloat(), 300);
    EXPECT_EQ(q("VAL_EGRO").AsFloat(), 200);
    EXPECT_EQ(q("VAL_MAXI").AsFloat(), 400);
    EXPECT_EQ(q("VAL_DISP").AsFloat(), 400);
    // SetUp gives this figure no value. The null check that follows tells a stored zero from a
    // field that was never written.
    EXPECT_EQ(q("VAL_DELI").AsFloat(), 0);
    EXPECT_FALSE(q("VAL_DELI").IsNull());
    EXPECT_DOUBLE_EQ(q("POR_MAXI").AsFloat(), 0.5);
    EXPECT_DOUBLE_EQ(q("POR_DISP").AsFloat(), 0.2);
    EXPECT_DOUBLE_EQ(q("NIV_ENDE").AsFloat(), 0.3);
    EXPECT_EQ(q("NIV_ENDE").DisplayFormat, "##0.00%");
    EXPECT_EQ(q("OBS_ERVA").AsString(), "");
    EXPECT_EQ(det.RecordCount(), 2);
}

TEST_F(AgregarNivEndeudTest, PercentagesThatAreNotPositiveAreStoredAsZero)
{
    // Without the floor at zero these would be stored as -0.1 and -0.05.
    resultado.Cifras.PorDisp = -10;
    resultado.Cifras.NivEnde = -5;
    AgregarResultadoQolbe(qolbe, entrada, resultado);
    EXPECT_EQ(q("POR_DISP").AsFloat(), 0);
    EXPECT_EQ(q("NIV_ENDE").AsFloat(), 0);
}

// The level's column follows the type as stored, not as the calculation reads it.
TEST_F(AgregarNivEndeudTest, LevelColumnFollowsTheStoredType)
{
    // The type in resultado stays "P" and the level 30 throughout; only the parameter changes. "P"
    // and "A" store 30 / 100 = 0.3, the others 30 as it is, including "p", because the stored
    // letter is compared with its case.
    const struct {
        const char* nombre;
        std::optional<TParametroEndeud> parametro;
        double nivEnde;
        const char* formato;
    } casos[] = {
        {"percentage", TParametroEndeud{0, "P", 50}, 0.3, "##0.00%"},
        {"both", TParametroEndeud{0, "A", 50}, 0.3, "##0.00%"},
        {"value", TParametroEndeud{0, "V", 50}, 30, "##0.00;(##0.00)"},
        {"lower-case p", TParametroEndeud{0, "p", 50}, 30, "##0.00;(##0.00)"},
        {"no parameter row", std::nullopt, 30, "##0.00;(##0.00)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        entrada.Parametro = c.parametro;
        // Rows pile up, as the dataset is not emptied between cases. The format belongs to the
        // column, so the "value" case must also replace the percent format left by the two before
        // it.
        AgregarResultadoQolbe(qolbe, entrada, resultado);
        EXPECT_DOUBLE_EQ(q("NIV_ENDE").AsFloat(), c.nivEnde);
        EXPECT_EQ(q("NIV_ENDE").DisplayFormat, c.formato);
    }
}

TEST_F(AgregarNivEndeudTest, ObservationIsCutTo512CharactersAndMissingEntryDateStaysNull)
{
    // Each x is one byte, so characters and bytes agree here and 88 of the 600 are dropped.
    resultado.ObsErva = std::string(600, 'x');
    entrada.Contrato.FecIngr.reset();
    AgregarResultadoQolbe(qolbe, entrada, resultado);
    EXPECT_EQ(q("OBS_ERVA").AsString(), std::string(512, 'x'));
    EXPECT_TRUE(q("FEC_INGR").IsNull());
}

TEST_F(AgregarNivEndeudTest, PendingInsertIsCancelledFirst)
{
    // Both datasets are left in the middle of an insert. Were those rows posted instead of
    // cancelled, the counts below would be 2 and 3.
    qolbe.Append();
    q("NRO_CONT").SetAsString("pendiente");
    det.Append();
    AgregarFilasNivEndeud(qolbe, det, entrada, resultado);
    EXPECT_EQ(qolbe.RecordCount(), 1);
    EXPECT_EQ(q("NRO_CONT").AsString(), "C-01");
    EXPECT_EQ(det.RecordCount(), 2);
    EXPECT_EQ(qolbe.State(), dsBrowse);
}

TEST_F(AgregarNivEndeudTest, DetailRowsCarryEveryColumn)
{
    AgregarDetalleProto(det, resultado);
    det.SetIndexFieldNames("");  // insertion order
    det.First();
    const TField& f = det.FieldByName("NOM_CONC");
    EXPECT_EQ(f.AsString(), "Pensión");
    EXPECT_EQ(det.FieldByName("COD_EMPL").AsFloat(), 1001);
    EXPECT_EQ(det.FieldByName("NRO_CONT").AsString(), "C-01");
    EXPECT_EQ(det.FieldByName("COD_CONC").AsInteger(), 10);
    EXPECT_EQ(det.FieldByName("TIP_CONC").AsString(), "E");
    EXPECT_EQ(det.FieldByName("EGR_NLEY").AsString(), "N");
    EXPECT_EQ(det.FieldByName("DES_LIBR").AsString(), "N");
    // A deduction has opposite signs in its two amounts, so swapped columns would show here; the
    // income row has 1000 in both and would hide it.
    EXPECT_EQ(det.FieldByName("VAL_ACUM").AsFloat(), 200);
    EXPECT_EQ(det.FieldByName("TEX_VALO").AsFloat(), -200);
}

}  // namespace
