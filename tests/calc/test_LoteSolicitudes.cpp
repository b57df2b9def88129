// A lender's batch end to end on both databases: the answers stand on the
// same rows the report's data run gives for the period, an instalment
// equal to the available amount fits and one peso more does not.

#include "NmQolbaServerFixture.h"
#include "tests/calc/SesionDemo.h"

#include "calc/CuotaSolicitada.h"
#include "calc/LectorCsv.h"
#include "calc/LoteSolicitudes.h"
#include "calc/NmQolbaDataRun.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qolbatest::Motor;
using Respuesta = SolicitudesCuota::Respuesta;

class LoteSolicitudesTest : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        qolbatest::NmQolbaServerTest::SetUp();
        // A skip in the base SetUp only returns from there, and the login below dereferences
        // conexion.
        if (IsSkipped())
            return;
        // A fatal failure inside the helper would otherwise end only the helper, and the test
        // would go on with a session that is not logged in.
        ASSERT_NO_FATAL_FAILURE(qolbatest::LogInDemo(*conexion, registry, sesion));
        sesion.Threads = 2;
    }

    // Takes the batch as CSV text, header included, and answers it for June 2026. The report run
    // in the first test uses the same two dates, which is what makes their amounts comparable.
    std::vector<Respuesta> Responder(const std::string& csv)
    {
        LoteSolicitudes lote(*conexion, sesion);
        return lote.Responder(LectorCsv::Leer(csv), plat::FormatSettings{}, kInicio, kFin, 'N');
    }

    static inline const plat::TDateTime kInicio = plat::EncodeDate(2026, 6, 1);
    static inline const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);
    NmQolbaDataRun::Session sesion;
};

TEST_P(LoteSolicitudesTest, AnswersStandOnTheReportsRowsToThePeso)
{
    plat::TClientDataSet qolbe("cdsQolbe"), detalle("cdsDetProto");
    ASSERT_NO_FATAL_FAILURE(qolbatest::RunCompanyReport(*conexion, sesion, qolbe, detalle, kInicio, kFin));
    // Two contracts with something available, and one without.
    std::vector<std::pair<std::string, long double>> con;
    std::string sin;
    for (qolbe.First(); !qolbe.Eof(); qolbe.Next()) {
        // The code is read as a floating-point number; the cast drops the decimals that to_string
        // would otherwise put in the CSV.
        const std::string id = std::to_string(static_cast<long long>(qolbe.FieldByName("COD_EMPL").AsFloat()));
        const double disponible = qolbe.FieldByName("VAL_DISP").AsFloat();
        // At least 2 pesos are needed because the second contract's amount is later split into two
        // whole-peso halves: with 2 available, b / 200 is still 1. With less, one line would ask
        // for zero.
        if (disponible >= 2 && con.size() < 2)
            con.emplace_back(id + ";" + plat::Trim(qolbe.FieldByName("NRO_CONT").AsString()), disponible);
        else if (disponible <= 0 && sin.empty())
            sin = id;
    }
    ASSERT_EQ(con.size(), 2u);
    ASSERT_FALSE(sin.empty());
    // The amounts come back as whole pesos in cents, so the division by 100 for the CSV loses
    // nothing.
    const int64_t a = CuotaSolicitada::CentavosDisponibles(con[0].second);
    const int64_t b = CuotaSolicitada::CentavosDisponibles(con[1].second);
    const std::string pesosA = std::to_string(a / 100), pesosB = std::to_string(b / 100);
    // The lines are answered in file order. With 1001 pesos available on the second contract, they
    // ask for 1002, 500 and 501. The first is refused and uses nothing up, so the other two fit
    // exactly, even though they name different lenders. The lines for sin and for identification 4
    // leave the contract blank.
    const std::vector<Respuesta> r = Responder("Identificacion;Contrato;Cuota;Entidad\n" +
                                               con[0].first + ";" + pesosA + ";Banco\n" +  // all of it: fits
                                               con[0].first + ";1;Banco\n" +               // nothing left
                                               con[1].first + ";" + std::to_string(b / 100 + 1) + ";Banco\n" +
                                               con[1].first + ";" + std::to_string(b / 200) + ";Banco\n" +
                                               con[1].first + ";" + std::to_string(b / 100 - b / 200) + ";Coop\n" +
                                               sin + ";;1;Banco\n" + "4;;1;Banco\n");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_TRUE(r[0].Aprobada) << r[0].Motivo;
    EXPECT_EQ(*r[0].Antes, a);
    EXPECT_EQ(*r[0].Despues, 0);
    // The approved line above took all of the contract's amount, so even 1 peso no longer fits:
    // approvals add up within the batch.
    EXPECT_FALSE(r[1].Aprobada);
    EXPECT_FALSE(r[2].Aprobada) << "one peso more than available";
    EXPECT_EQ(r[2].Motivo, "La cuota supera el disponible en $ 1");
    // Still the full amount, because the earlier lines belong to the other contract.
    EXPECT_EQ(*r[2].Antes, b);
    EXPECT_TRUE(r[3].Aprobada) << r[3].Motivo;
    EXPECT_TRUE(r[4].Aprobada) << "the two halves together are exactly what is available";
    EXPECT_EQ(*r[4].Despues, 0);
    EXPECT_FALSE(r[5].Aprobada);
    // rfind with position 0 is a prefix test; the rest of the message may vary.
    EXPECT_EQ(r[5].Motivo.rfind("Sin capacidad disponible", 0), 0u) << r[5].Motivo;
    EXPECT_EQ(r[6].Motivo, "La identificación 4 no tiene contratos activos en la empresa 1");
    EXPECT_FALSE(r[0].Nombre.empty());
}

TEST_P(LoteSolicitudesTest, AFileWithoutValidLinesNeedsNoRun)
{
    // The ";" in the middle is answered as an empty line because a line with content follows it,
    // while the last one gets no answer. The header has neither Contrato nor Entidad, and the
    // lines are still read.
    const std::vector<Respuesta> r = Responder("Identificacion;Cuota\n;\nx;1\n;\n");
    ASSERT_EQ(r.size(), 2u) << "blank lines after the last one end the file";
    EXPECT_EQ(r[0].Motivo, "Línea vacía");
    EXPECT_EQ(r[1].Motivo.rfind("La identificación «x»", 0), 0u) << r[1].Motivo;
}

INSTANTIATE_TEST_SUITE_P(Motores, LoteSolicitudesTest, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         qolbatest::NombreMotor);

}  // namespace
