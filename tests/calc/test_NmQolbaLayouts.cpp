/*
 * Checks the field layouts that the Definir functions put into an empty dataset, by reading names,
 * order, types, sizes, labels and formats back from it. Most tests stop at the definitions. Where
 * an index, a filter or a data packet is under test, the dataset is created after its layout is
 * defined and then receives rows. Each result layout is also compared with its receiving copy,
 * because a packet written from the first is loaded into the second. No server or database takes
 * part.
 */
#include "calc/NmQolbaLayouts.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;
using namespace NmQolbaLayouts;

namespace {

// Gives the names by field position, so comparing two of these lists also catches a field that has
// moved.
std::vector<std::string> nombres(const TClientDataSet& ds)
{
    std::vector<std::string> out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out.push_back(ds.Fields(i).FieldName());
    return out;
}

TEST(NmQolbaLayouts, ResultDatasetHasItsColumnsInOrderWithTheirDisplay)
{
    TClientDataSet ds;
    DefinirCdsQolbe(ds);
    EXPECT_EQ(nombres(ds), (std::vector<std::string>{"COD_EMPL", "APE_EMPL", "NOM_EMPL", "NRO_CONT", "NOM_CARG",
                                                     "NOM_CCOS", "VAL_INGR", "VAL_EGRE", "VAL_EGRO", "VAL_MAXI",
                                                     "POR_MAXI", "VAL_DISP", "POR_DISP", "NIV_ENDE", "OBS_ERVA",
                                                     "FEC_INGR", "VAL_DELI"}));
    // A sample of the seventeen columns. The size is the length in characters for text columns and
    // 0 for the number and date columns, and an empty format means that none was set.
    const struct {
        const char* nombre;
        TFieldType tipo;
        int tamano;
        const char* etiqueta;
        const char* formato;
    } columnas[] = {
        {"COD_EMPL", ftFloat, 0, "Identificación", ""},
        {"NRO_CONT", ftString, 12, "Contrato", ""},
        {"NOM_CCOS", ftString, 90, "Centro de Costo", ""},
        {"VAL_EGRO", ftFloat, 0, "Egresos Ordinarios", "##0.00"},
        {"POR_MAXI", ftFloat, 0, "Porcentaje Máximo", "##0.00%"},
        {"POR_DISP", ftFloat, 0, "Porcentaje Disponible", "##0.00%"},
        {"NIV_ENDE", ftFloat, 0, "Nivel de Endeudamiento", "##0.00"},
        {"OBS_ERVA", ftString, 512, "Observaciones", ""},
        {"FEC_INGR", ftDate, 0, "Fecha de Ingreso", ""},
        {"VAL_DELI", ftFloat, 0, "Egresos Ley 1527", "##0.00"},
    };
    for (const auto& c : columnas) {
        SCOPED_TRACE(c.nombre);
        const TField& f = ds.FieldByName(c.nombre);
        EXPECT_EQ(f.DataType(), c.tipo);
        EXPECT_EQ(f.Size(), c.tamano);
        EXPECT_EQ(f.DisplayLabel(), c.etiqueta);
        EXPECT_EQ(f.DisplayFormat, c.formato);
        // VAL_EGRO is the one hidden column in this sample; the others must be visible.
        EXPECT_EQ(f.Visible, std::string(c.nombre) != "VAL_EGRO");
    }
    EXPECT_EQ(ds.IndexFieldNames(), "COD_EMPL;NRO_CONT");
}

// The receiving copies load the packets written from the result datasets.
TEST(NmQolbaLayouts, ReceivingCopiesMatchAndLoadTheResultPackets)
{
    // Function pointers pair each layout with its copy, so both pairs go through the same checks
    // and a further pair needs just one more entry.
    const struct {
        const char* nombre;
        void (*original)(TClientDataSet&);
        void (*copia)(TClientDataSet&);
    } pares[] = {{"cdsQolbe", DefinirCdsQolbe, DefinirCdsQolbe1}, {"cdsDetProto", DefinirCdsDetProto, DefinirCdsDetProto1}};
    for (const auto& p : pares) {
        SCOPED_TRACE(p.nombre);
        TClientDataSet original, copia;
        p.original(original);
        p.copia(copia);
        // Fatal on purpose: the loop below indexes the copy with the original's field count and
        // would run past the end of a shorter copy.
        ASSERT_EQ(nombres(copia), nombres(original));
        for (int i = 0; i < original.FieldCount(); ++i) {
            EXPECT_EQ(copia.Fields(i).DataType(), original.Fields(i).DataType());
            EXPECT_EQ(copia.Fields(i).Size(), original.Fields(i).Size());
            EXPECT_EQ(copia.Fields(i).DisplayLabel(), original.Fields(i).DisplayLabel());
        }
        EXPECT_EQ(copia.IndexFieldNames(), "COD_EMPL;NRO_CONT");

        original.CreateDataSet();
        original.Append();
        original.FieldByName("COD_EMPL").SetAsFloat(1001);
        // Twelve characters fill NRO_CONT completely, so a copy with a narrower column would show
        // a cut value below.
        original.FieldByName("NRO_CONT").SetAsString("ABCDEFGHIJKL");
        original.Post();
        // The copy never gets a CreateDataSet of its own. Loading the packet into the defined
        // fields is enough to make its row readable.
        LoadDataPacket(copia, SaveDataPacket(original));
        ASSERT_EQ(copia.RecordCount(), 1);
        EXPECT_EQ(copia.FieldByName("NRO_CONT").AsString(), "ABCDEFGHIJKL");
    }
}

// Gives each test an empty detail dataset with the index its layout selects. CreateDataSet has to
// follow the layout and precede the first Append.
class DetProto : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefinirCdsDetProto(ds);
        ds.CreateDataSet();
    }
    // Fills the four columns that index and filter look at and leaves the rest of the row unset.
    void agregar(double codEmpl, const std::string& nroCont, int codConc, const std::string& tipConc)
    {
        ds.Append();
        ds.FieldByName("COD_EMPL").SetAsFloat(codEmpl);
        ds.FieldByName("NRO_CONT").SetAsString(nroCont);
        ds.FieldByName("COD_CONC").SetAsInteger(codConc);
        ds.FieldByName("TIP_CONC").SetAsString(tipConc);
        ds.Post();
    }
    // Walks the rows in index order, under the filter if one is on, and joins type and concept
    // code: type "I" with code 2 becomes "I2".
    std::vector<std::string> recorrer()
    {
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back(ds.FieldByName("TIP_CONC").AsString() + ds.FieldByName("COD_CONC").AsString());
        return out;
    }
    TClientDataSet ds;
};

TEST_F(DetProto, IncomeRowsComeBeforeDeductionRows)
{
    // Employee 1002 is added first within both types, so insertion order cannot pass for index
    // order. I2 belongs to employee 1001 and I1 to 1002, hence the employee ranks before the
    // concept code. Income leads although 'E' sorts before 'I' in the alphabet.
    agregar(1002, "B", 10, "E");
    agregar(1001, "A", 11, "E");
    agregar(1002, "B", 1, "I");
    agregar(1001, "A", 2, "I");
    EXPECT_EQ(ds.IndexName(), std::string(kCdsDetProtoIndex2));
    EXPECT_EQ(ds.FieldByName("TEX_VALO").DisplayFormat, "##0.00");
    EXPECT_EQ(recorrer(), (std::vector<std::string>{"I2", "I1", "E11", "E10"}));
}

// The filter the result row sets on the details, with a contract number
// that fills the column.
TEST_F(DetProto, FullWidthContractNumberKeepsItsDetailRows)
{
    agregar(1001, "ABCDEFGHIJKL", 1, "I");
    agregar(1001, "ABCDEFGHIJKL", 10, "E");
    // One character shorter than the number filtered for: a comparison by prefix, or on a cut
    // value, would let this row through as I2.
    agregar(1001, "ABCDEFGHIJK", 2, "I");
    ds.SetFilter("((COD_EMPL = 1001) AND (NRO_CONT = 'ABCDEFGHIJKL'))");
    ds.SetFiltered(true);
    EXPECT_EQ(recorrer(), (std::vector<std::string>{"I1", "E10"}));
}

TEST(NmQolbaLayouts, PopulationFlagsRequiredKeyAndCalculatedFields)
{
    TClientDataSet ds;
    DefinirQryNmContr(ds);
    // The 35 fields are 32 data fields and the three calculated ones named below. A field added to
    // the layout changes one of these two numbers.
    EXPECT_EQ(ds.FieldCount(), 35);
    EXPECT_EQ(ds.DataFieldCount(), 32);
    const TField& codEmpl = ds.FieldByName("COD_EMPL");
    EXPECT_TRUE(codEmpl.Required);
    EXPECT_TRUE(codEmpl.ProviderFlags.Contains(pfInKey));
    EXPECT_TRUE(ds.FieldByName("NOM_CCOS").Required);
    EXPECT_FALSE(ds.FieldByName("NRO_CONT").Required);
    EXPECT_FALSE(ds.FieldByName("NRO_CONT").ProviderFlags.Contains(pfInKey));
    EXPECT_EQ(ds.FieldByName("SUE_BASI").DataType(), ftCurrency);
    // The label of this field equals its name, unlike the worded label checked for DtfAntigu.
    EXPECT_EQ(ds.FieldByName("IND_SIND").DisplayLabel(), "IND_SIND");
    for (const char* calculado : {"DtfNombres", "DtfMpi_Resi", "DtfAntigu"}) {
        SCOPED_TRACE(calculado);
        EXPECT_TRUE(ds.FieldByName(calculado).IsCalculated());
    }
    EXPECT_EQ(ds.FieldByName("DtfAntigu").Size(), 20);
    EXPECT_EQ(ds.FieldByName("DtfAntigu").DisplayLabel(), "Antigüedad(Años)");
}

TEST(NmQolbaLayouts, RemoteQueriesDefineTheFieldsTheModuleReads)
{
    // Each layout is probed by its field count and by one field with its type and size. The count
    // catches a lost or added field, the probe a changed definition. The size is 0 where the type
    // has no length.
    const struct {
        const char* nombre;
        void (*definir)(TClientDataSet&);
        int campos;
        const char* campo;
        TFieldType tipo;
        int tamano;
    } consultas[] = {
        {"QryGnDivip", DefinirQryGnDivip, 4, "NOM_MPIO", ftString, 30},
        {"QryNmEparc", DefinirQryNmEparc, 9, "VAL_DDLY", ftString, 1},
        {"QryGnEmpre", DefinirQryGnEmpre, 4, "pai_empr", ftSmallint, 0},
        {"QryNmContrRpt", DefinirQryNmContrRpt, 6, "FEC_DEJA", ftDateTime, 0},
        {"QryCountNmProto", DefinirQryCountNmProto, 1, "CONTEO", ftInteger, 0},
        {"QryGnWebse", DefinirQryGnWebse, 1, "WES_URLU", ftString, 255},
        {"qryDetProto", DefinirQryDetProto, 12, "NOM_CONC", ftString, 40},
        {"QryGprot", DefinirQryGprot, 4, "TIP_ENDE", ftString, 1},
        {"QryGnDigif", DefinirQryGnDigif, 2, "VAL_VARI", ftString, 20},
        {"QryNmParco", DefinirQryNmParco, 56, "CAS_CONT", ftInteger, 0},
        {"cdsCalBase", DefinirCdsCalBase, 4, "VAL_RETO", ftFloat, 0},
    };
    for (const auto& c : consultas) {
        SCOPED_TRACE(c.nombre);
        TClientDataSet ds;
        c.definir(ds);
        EXPECT_EQ(ds.FieldCount(), c.campos);
        const TField& f = ds.FieldByName(c.campo);
        EXPECT_EQ(f.DataType(), c.tipo);
        EXPECT_EQ(f.Size(), c.tamano);
        ds.CreateDataSet();  // every layout is one a dataset can be made from
    }
}

TEST(NmQolbaLayouts, DefiningTwiceRaisesTheDuplicateName)
{
    TClientDataSet ds;
    DefinirCdsCalBase(ds);
    // The second call meets field names that already exist and throws. A layout must therefore be
    // defined once per dataset, not again before each use.
    EXPECT_THROW(DefinirCdsCalBase(ds), EDatabaseError);
}

}  // namespace
