// The capacity certificate from the report form: the grid's action on the
// selected contract and the detailed preview's on the contract of its page,
// both for the last run's period; the kept certificate is that contract's
// row. Without a run, or with the question cancelled, nothing is kept.

#include "tests/forms/FormaNmQolbaFixture.h"

#include "forms/CertificadoForma.h"
#include "modulereports/NmQolbaReportes.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <QAction>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using formatest::FormaNmQolbaTest;
using plat::Variant;

class FormCertificado : public FormaNmQolbaTest {
protected:
    void SetUp() override
    {
        FormaNmQolbaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        frm->Certificado().PedirCuota = [this](QWidget*) { return cuota; };
        frm->Certificado().Mostrar = [this](rpt::PreparedReport r, QWidget*) { mostrados.push_back(std::move(r)); };
    }

    void Generar()
    {
        Seleccionar();
        Periodo(plat::EncodeDate(2026, 6, 1), plat::EncodeDate(2026, 6, 30));
        Preliminar();
        ASSERT_GT(dm->cdsQolbe.RecordCount(), 5) << mensajes.Ultimo();
        mensajes.cajas.clear();
    }

    int64_t Certificados() { return db->QueryValue("SELECT COUNT(*) FROM NM_CERTI").AsInt64(); }

    // The last certificate's contract and its available amount.
    std::tuple<int64_t, std::string, double> Ultimo()
    {
        const std::string donde = " FROM NM_CERTI WHERE NUM_CERT = (SELECT MAX(NUM_CERT) FROM NM_CERTI)";
        return {db->QueryValue("SELECT COD_EMPL" + donde).AsInt64(), db->QueryValue("SELECT NRO_CONT" + donde).ToText(),
                db->QueryValue("SELECT VAL_DISP" + donde).AsDouble()};
    }

    // The contract at a row of the population and its result row's available amount.
    std::tuple<int64_t, std::string, double> Fila(int recNo)
    {
        dm->QryNmContr.SetRecNo(recNo);
        const Variant empleado = dm->QryNmContr.FieldByName("COD_EMPL").AsVariant();
        const std::string contrato = plat::Trim(dm->QryNmContr.FieldByName("NRO_CONT").AsString());
        EXPECT_TRUE(dm->cdsQolbe.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({empleado, Variant(contrato)})));
        return {empleado.AsInt64(), contrato, std::round(dm->cdsQolbe.FieldByName("VAL_DISP").AsFloat())};
    }

    std::optional<std::string> cuota = std::string("1000,50");
    std::vector<rpt::PreparedReport> mostrados;
};

TEST_P(FormCertificado, TheGridsActionCertifiesTheSelectedContract)
{
    QAction* accion = findChild<QAction>("MnCertificado");
    ASSERT_NE(accion, nullptr);
    accion->trigger();  // before any run
    ASSERT_FALSE(mensajes.cajas.empty());
    EXPECT_NE(mensajes.Ultimo().find("Genere primero el reporte"), std::string::npos) << mensajes.Ultimo();
    EXPECT_EQ(Certificados(), 0);

    Generar();
    auto fila = Fila(1);
    for (int recNo = 2; std::get<2>(fila) <= 0 || dm->cdsQolbe.FieldByName("VAL_INGR").AsFloat() <= 0; ++recNo)
        fila = Fila(recNo);
    accion->trigger();
    EXPECT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(mostrados[0].pages.size(), 1u);
    EXPECT_EQ(Ultimo(), fila);
    EXPECT_EQ(db->QueryValue("SELECT VAL_CUOT FROM NM_CERTI").AsDouble(), 1000.5);

    cuota.reset();  // the question cancelled
    accion->trigger();
    cuota = "mil pesos";
    accion->trigger();
    EXPECT_NE(mensajes.Ultimo().find("La cuota «mil pesos» no es un valor válido"), std::string::npos)
        << mensajes.Ultimo();
    EXPECT_EQ(Certificados(), 1);
    EXPECT_EQ(mostrados.size(), 1u);
}

TEST_P(FormCertificado, ThePreviewsActionCertifiesTheContractOfItsPage)
{
    Generar();
    const rpt::PreparedReport detallado = rpt::PrepararReporte(*dm, "frxRNmQolba");
    // A contract past the first pages that has income to certify.
    int recNo = 3;
    for (; recNo <= dm->QryNmContr.RecordCount(); ++recNo) {
        Fila(recNo);
        if (dm->cdsQolbe.FieldByName("VAL_INGR").AsFloat() > 0)
            break;
    }
    ASSERT_GE(detallado.outline.size(), static_cast<std::size_t>(recNo));
    const int pagina = detallado.outline[recNo - 1].page;
    const auto fila = Fila(recNo);
    dm->QryNmContr.First();  // the page decides, not the grid
    frm->CertificadoDePagina(detallado, pagina, frm.get());
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(Ultimo(), fila);
    EXPECT_THROW(frm->CertificadoDePagina(rpt::PreparedReport{}, 0, frm.get()), plat::Exception);
}

INSTANTIATE_TEST_SUITE_P(Motores, FormCertificado, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace
