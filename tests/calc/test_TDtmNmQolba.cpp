// The data module against a seeded application server: its own generation
// agrees with the server's report process, the concept-list statements by
// engine, and seniority.

#include "NmQolbaServerFixture.h"

#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <string>
#include <vector>

namespace {

using plat::Variant;
using qolbatest::Motor;
using qolbatest::NmQolbaServerTest;

const plat::TDateTime kInicio = plat::EncodeDate(2026, 5, 1);
const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);

class DtmNmQolba : public NmQolbaServerTest {
protected:
    void SetUp() override
    {
        NmQolbaServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm.SetConnection(*conexion);
        dm.gSmCodEmpr = 1;
        dm.gDtFecInic = kInicio;
        dm.gDtFecFina = kFin;
    }

    // The population of company 1 in key order, as the QBE would restrict it.
    void AbrirPoblacion()
    {
        dm.QryNmContr.SetCommandText(dm.QryNmContr.CommandText() +
                                     "  AND B.COD_EMPR = 1\nORDER BY A.COD_EMPL, B.NRO_CONT\n");
        dm.QryNmContr.Open();
        lib.ReConsultar(dm.QryGnDivip, {});
    }

    // The population as one worker thread's filter.
    std::string FiltroHilo()
    {
        std::string filtro;
        for (dm.QryNmContr.First(); !dm.QryNmContr.Eof(); dm.QryNmContr.Next())
            filtro += (filtro.empty() ? "" : " or ") + std::string("((B.COD_EMPL=") +
                      std::to_string(dm.QryNmContr.FieldByName("COD_EMPL").AsLargeInt()) + ") and (B.NRO_CONT=" +
                      plat::QuotedStr(dm.QryNmContr.FieldByName("NRO_CONT").AsString()) + "))";
        return filtro;
    }

    // Generic "ExecUThProcFunc" for one slice (0 on success): [error, cdsQolbe packet, cdsDetProto packet, line].
    std::vector<Variant> ProcesoServidor(const std::string& filtro, const std::string& tipo)
    {
        const std::vector<Variant> dataIn = {Variant(int32_t{1}),   Variant(uint8_t{1}),    Variant(filtro),
                                             Variant::FromDate(kInicio), Variant::FromDate(kFin), Variant(false),
                                             Variant(tipo)};
        std::vector<Variant> args = {
            Variant(std::vector<Variant>{Variant("ExecUThProcFunc"), Variant(dataIn), Variant(int32_t{1}),
                                         Variant(int32_t{1}), Variant("GenerarDatos"),
                                         Variant(dm.qryDetProto.CommandText()), Variant(filtro)}),
            Variant()};
        const int32_t resultado = conexion->AppServer().Call("Generic", args).AsInteger();
        EXPECT_EQ(resultado, 0) << (args[1].IsArray() && !args[1].Elements().empty() ? args[1].Elements()[0].ToText() : "");
        return args[1].Elements();
    }

    // Every stored row and column of two packets, to the last digit.
    static void CompararPaquetes(const std::string& esperado, const std::string& obtenido, const char* nombre)
    {
        SCOPED_TRACE(nombre);
        plat::TClientDataSet a, b;
        plat::LoadDataPacket(a, esperado);
        plat::LoadDataPacket(b, obtenido);
        ASSERT_EQ(a.FieldCount(), b.FieldCount());
        ASSERT_EQ(a.StoredRowCount(), b.StoredRowCount());
        for (std::size_t fila = 0; fila < a.StoredRowCount(); ++fila)
            for (int campo = 0; campo < a.FieldCount(); ++campo) {
                ASSERT_EQ(a.Fields(campo).FieldName(), b.Fields(campo).FieldName());
                const Variant va = a.RowValue(fila, campo), vb = b.RowValue(fila, campo);
                EXPECT_EQ(va.Type(), vb.Type()) << "fila " << fila << " " << a.Fields(campo).FieldName();
                if (va.IsNumeric() && vb.IsNumeric())
                    EXPECT_EQ(va.AsDouble(), vb.AsDouble()) << "fila " << fila << " " << a.Fields(campo).FieldName();
                else
                    EXPECT_EQ(va.ToText(), vb.ToText()) << "fila " << fila << " " << a.Fields(campo).FieldName();
            }
    }

    TDtmGnLibre lib;
    TDtmNmQolba dm{lib};
};

TEST_P(DtmNmQolba, GenerationAgreesWithTheServerReportProcess)
{
    for (const char* tipo : {"N", "P"}) {
        SCOPED_TRACE(tipo);
        dm.gStTipoReporte = tipo;
        if (!dm.QryNmContr.Active())
            AbrirPoblacion();
        ASSERT_GT(dm.QryNmContr.RecordCount(), 10);
        dm.GenerarDatosReporte();
        ASSERT_EQ(dm.cdsQolbe.RecordCount(), dm.QryNmContr.RecordCount());
        const std::vector<Variant> salida = ProcesoServidor(FiltroHilo(), tipo);
        ASSERT_GE(salida.size(), 3u);
        ASSERT_EQ(salida[0].ToText(), "");
        CompararPaquetes(salida[1].ToText(), plat::SaveDataPacket(dm.cdsQolbe), "cdsQolbe");
        CompararPaquetes(salida[2].ToText(), plat::SaveDataPacket(dm.cdsDetProto), "cdsDetProto");
        if (std::string(tipo) == "N") {
            EXPECT_GT(dm.cdsDetProto.StoredRowCount(), dm.cdsQolbe.StoredRowCount()) << "the seed pays concepts";
        }
    }
}

TEST_P(DtmNmQolba, ConceptStatementFollowsTheEngine)
{
    lib.ReConsultar(dm.QryNmEparc, {Variant(int16_t{1})});
    std::string diezLineas;
    for (const std::string& linea : TDtmNmQolba::SentenciaDetProtoOra())
        diezLineas += linea + "\n";
    struct Caso {
        const char* motor;
        std::string sentencia;
    };
    const std::string propia = dm.qryDetProto.CommandText();
    const std::vector<Caso> casos = {
        {"PG", propia},
        {"ORA", diezLineas},
        {"MSSQL", TDtmNmQolba::SentenciaDetProtoMssql()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motor);
        dm.gStMotor = c.motor;
        dm.AbrirDetProto();
        // The line list ends the last line with a line break.
        EXPECT_EQ(plat::TrimRight(dm.qryDetProto.CommandText()), plat::TrimRight(c.sentencia));
        ASSERT_GT(dm.qryDetProto.RecordCount(), 0);
        dm.qryDetProto.First();
        EXPECT_EQ(dm.qryDetProto.FieldByName("TIP_CONC").AsString(), "I") << "income first";
    }
    EXPECT_EQ(TDtmNmQolba::SentenciaDetProtoOra().size(), 10u);
    EXPECT_EQ(TDtmNmQolba::SentenciaDetProtoMssql().find('\n'), std::string::npos);
}

TEST_P(DtmNmQolba, UnknownFlagReadsZero)
{
    EXPECT_EQ(dm.VerDigiFlags(1, "V9999999").ToText(), "0");
}

TEST_P(DtmNmQolba, SeniorityAddsTheEmployeesContracts)
{
    const Variant empleado = db->QueryValue(
        "SELECT MIN(COD_EMPL) FROM (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 GROUP BY COD_EMPL "
        "HAVING COUNT(*) = 1) X");
    ASSERT_FALSE(empleado.IsEmptyOrNull());
    db->Execute("UPDATE NM_CONTR SET FEC_INGR = ?, IND_ACTI = 'a' WHERE COD_EMPR = 1 AND COD_EMPL = ?",
                {Variant::FromDate(plat::EncodeDate(2020, 1, 1)), empleado});
    dm.gDtFecFina = plat::EncodeDate(2021, 1, 1);

    plat::FormatSettings punto;
    punto.decimalSeparator = '.';
    punto.thousandSeparator = ',';
    plat::FormatSettingsScope alcance(punto);
    const long double dias = dm.AnosAntiguedad(empleado.AsExtended());
    EXPECT_EQ(dias, 366);
    EXPECT_EQ(TDtmNmQolba::FormatearAntiguedad(dias), "1.00");
    EXPECT_EQ(TDtmNmQolba::FormatearAntiguedad(dm.AnosAntiguedad(999999999.0L)), "0.00") << "no contracts";
}

// A large population reads the company's contracts once; every employee's
// days are those the per-employee statement gives, and a new period end or a
// reopened population reads them again.
TEST_P(DtmNmQolba, SeniorityInBulkMatchesPerEmployee)
{
    AbrirPoblacion();
    ASSERT_GT(dm.QryNmContr.RecordCount(), 10);
    const auto todas = [this] {
        std::vector<long double> dias;
        for (dm.QryNmContr.First(); !dm.QryNmContr.Eof(); dm.QryNmContr.Next())
            dias.push_back(dm.AnosAntiguedad(dm.QryNmContr.FieldByName("COD_EMPL").AsExtended()));
        return dias;
    };
    dm.AntiguedadEnLote = 1 << 30;
    const std::vector<long double> porEmpleado = todas();
    dm.AntiguedadEnLote = 1;
    EXPECT_EQ(todas(), porEmpleado);
    EXPECT_EQ(dm.AnosAntiguedad(999999999.0L), 0) << "no contracts";

    dm.gDtFecFina = kFin + 30;
    const std::vector<long double> despues = todas();
    dm.AntiguedadEnLote = 1 << 30;
    EXPECT_EQ(despues, todas());

    dm.QryNmContr.First();
    const Variant empleado = dm.QryNmContr.FieldByName("COD_EMPL").AsVariant();
    dm.AntiguedadEnLote = 1;
    const long double antes = dm.AnosAntiguedad(empleado.AsExtended());
    db->Execute("UPDATE NM_CONTR SET FEC_INGR = ?, IND_ACTI = 'A' WHERE COD_EMPR = 1 AND COD_EMPL = ?",
                {Variant::FromDate(plat::EncodeDate(1990, 1, 1)), empleado});
    dm.QryNmContr.Close();
    dm.QryNmContr.Open();
    EXPECT_NE(dm.AnosAntiguedad(empleado.AsExtended()), antes) << "read again for the reopened population";
}

INSTANTIATE_TEST_SUITE_P(Motores, DtmNmQolba, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         qolbatest::NombreMotor);

}  // namespace
