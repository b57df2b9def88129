// The indebtedness form in the company's language: shown on the seeded
// server, its login and company change fetch the program's translation set
// from the translation service named in GN_WEBSE (type EML) and translate
// its captions and hints; a service that is down leaves it in Spanish and
// usable.

#include "tests/forms/FormaNmQolbaFixture.h"

#include "services/qt/TraductorServicio.h"
#include "tests/services/peers/TraduccionPeer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// Drives the form's login twice, once against a peer that answers with the texts below and once
// against an address where no service is expected, and compares captions and hints. The fixture
// puts company 1 and user DEMO in language 2 and builds the data module and the form without
// showing them. Each test then registers a service address with Servicio and calls Mostrar, in
// that order, because showing the form starts the login that looks the address up. An original in
// the set has to match the form's text exactly, ampersand included.
const char* const kIngles = R"({
  "texto": {"traducciones": [
    {"original": "Reporte Detallado", "traducido": "Detailed report"},
    {"original": "&Preliminar", "traducido": "&Preview"},
    {"original": "Presentación Preliminar", "traducido": "Print preview"}]}})";

// The form built as the host builds it, not yet shown: showing it logs in.
class FormaIdioma : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        QtTestApp();
        NmQolbaServerTest::SetUp();
        // A return inside the base SetUp ends just that call, so a skip or fatal failure there has
        // to be checked again before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db->Execute("UPDATE GN_EMPRE SET COD_LANG = '2' WHERE COD_EMPR = 1");
        db->Execute("UPDATE GN_USUAR SET COD_LANG = '2' WHERE COD_USUA = 'DEMO'");
        traductor.TiempoConexion = 1000ms;
        traductor.TiempoRespuesta = 3000ms;
        sesion = SesionDemo();
        dm = std::make_unique<TDtmNmQolba>(gnLibre);
        frm = std::make_unique<TFrmNmQolba>(*dm, gnLibre, nullptr, sesion, registry);
        frm->setObjectName("FrmNmQolba");
        frm->Mensajes = &mensajes;
        frm->SolicitarTerminacion = [] {};
        frm->LibreriaErrores = "VLuErrorAusente.dll";
        frm->Traductor = &traductor;
        dm->Reporte = &reporte;
    }

    void TearDown() override
    {
        // The form was built on a reference to *dm, so it goes first. After a skipped SetUp both
        // pointers are null and the resets do nothing.
        frm.reset();
        dm.reset();
        NmQolbaServerTest::TearDown();
    }

    void Servicio(const std::string& url)
    {
        db->Execute("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_URLU, ACT_USUA, ACT_ESTA) "
                    "VALUES (1, 'EML', ?, 'DEMO', 'A')",
                    {plat::Variant(url)});
    }

    void Mostrar()
    {
        frm->show();
        QApplication::processEvents();
    }

    QAbstractButton& Boton(const char* nombre)
    {
        // findChild gives null for an unknown object name; throwing fails the test with the name
        // instead of dereferencing null.
        auto* b = frm->findChild<QAbstractButton*>(nombre);
        if (!b)
            throw std::runtime_error(std::string("sin control ") + nombre);
        return *b;
    }

    RestaurarFormato restaurar;
    lib::VariablesSesion sesion;
    MensajesPrueba mensajes;
    formatest::ReportePrueba reporte;
    TraductorServicio traductor;
    TDtmGnLibre gnLibre;
    // Declared after the objects they refer to: members are destroyed in reverse order, so the
    // form and data module end before gnLibre, traductor and mensajes.
    std::unique_ptr<TDtmNmQolba> dm;
    std::unique_ptr<TFrmNmQolba> frm;
};

TEST_P(FormaIdioma, ShowingTheFormTranslatesItsCaptionsAndHints)
{
    TraduccionPeer peer;
    peer.Poner("2", "VNmQolba", kIngles);  // the program as the login names it
    Servicio(peer.Url());
    Mostrar();
    ASSERT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    EXPECT_GE(peer.Llamadas(), 1);
    EXPECT_NE(peer.UltimaPeticion().find("<LangId>2</LangId>"), std::string::npos) << peer.UltimaPeticion();
    EXPECT_EQ(Boton("rdgFmtRepoDetallado").text(), "Detailed report");
    // The report's captions take the same language.
    ASSERT_TRUE(dm->TraducirTextoReporte);
    EXPECT_EQ(dm->TraducirTextoReporte("Reporte Detallado").value_or(""), "Detailed report");
    // The set has no entry for this text, so the result is an empty optional, not the Spanish
    // original.
    EXPECT_FALSE(dm->TraducirTextoReporte("Total Ingresos").has_value());
    // Caption and hint are separate entries: "&Preliminar" gives the caption, "Presentación
    // Preliminar" the hint.
    EXPECT_EQ(Boton("BitBtnPrelimin").text(), "&Preview");
    EXPECT_EQ(Boton("BitBtnPrelimin").toolTip(), "Print preview");
    EXPECT_EQ(Boton("BitBtnImprimir").toolTip(), "Imprimir") << "texts the translation set lacks stay";
}

TEST_P(FormaIdioma, AServiceThatIsDownLeavesTheSpanishTextsAndAUsableForm)
{
    Servicio("http://127.0.0.1:1/VWsIxtol.svc");
    const auto inicio = std::chrono::steady_clock::now();
    Mostrar();
    // One attempt may take 1 s to connect and 3 s to answer, 4 s in all, so 10 s leaves room for a
    // second one.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s);
    EXPECT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    EXPECT_EQ(Boton("rdgFmtRepoDetallado").text(), "Reporte Detallado");
    EXPECT_EQ(Boton("BitBtnPrelimin").text(), "&Preliminar");
    EXPECT_EQ(Boton("BitBtnPrelimin").toolTip(), "Presentación Preliminar");
    EXPECT_TRUE(Boton("BitBtnPrelimin").isEnabled());
    auto* empresa = frm->findChild<QComboBox*>("cmbEmpresa");
    ASSERT_NE(empresa, nullptr);
    EXPECT_GE(empresa->count(), 1) << "the login ran";
}

INSTANTIATE_TEST_SUITE_P(Motores, FormaIdioma, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

}  // namespace
