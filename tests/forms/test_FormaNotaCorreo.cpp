// A note with a mailed alert from the indebtedness form: the form's notes
// button opens the notes window (NotasForma, as the host wires it), the
// note saved there is in GN_NOTAS and its alert reaches the alerted user's
// mailbox on a mail server of the test's own on loopback.

#include "tests/forms/FormaNmQolbaFixture.h"
#include "tests/notes/AlMostrarNotas.h"

#include "notes/NotasForma.h"
#include "notes/TFrmNotas.h"
#include "tests/notes/ServidorSmtp.h"

#include "platform/DateTime.h"
#include "platform/TIniFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {


// Saves a note with an alert through the form's notes button and follows it to the database and to
// a local SMTP server. SetUp gives sender and recipient their mailboxes, builds the form, hands it
// a NotasForma and shows it. The test writes an ini file with the server's port, registers a
// callback that fills in the note when the notes window appears, and clicks the button. Form and
// notes object point at each other, so the order in which they are joined and released matters.
class FormaNotaCorreo : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        QtTestApp();
        NmQolbaServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The author needs a mailbox to send from; the alerted user one to receive.
        db->Execute("UPDATE GN_USUAR SET USU_MBOX = 'demo@prueba.local' WHERE COD_USUA = 'DEMO'");
        db->Execute("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, IND_ACTI, IND_BLOQ, USU_MBOX) "
                    "VALUES ('ALERTA', 'Usuario alertado', 'D', 'A', 'N', 'alerta@prueba.local')");
        // A session sees the users of its company only.
        db->Execute("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR, TIP_USUA) VALUES ('ALERTA', 1, 'C')");
        sesion = SesionDemo();
        dm = std::make_unique<TDtmNmQolba>(gnLibre);
        frm = std::make_unique<TFrmNmQolba>(*dm, gnLibre, nullptr, sesion, registry);
        // Has to precede the NotasForma below, which takes this name; the test later looks for it,
        // in capitals, in FOR_NOTA.
        frm->setObjectName("FrmNmQolba");
        frm->Mensajes = &mensajes;
        frm->SolicitarTerminacion = [] {};
        frm->LibreriaErrores = "VLuErrorAusente.dll";
        dm->Reporte = &reporte;
        // Keeps to the form's own connection by address, so the form must exist before this object
        // and outlive it.
        notas = std::make_unique<NotasForma>(&frm->DCOMCnction, "DEMO", frm->objectName().toStdString(),
                                             frm->TituloNotas);
        frm->Notas = notas.get();  // before showing, as the module does
        frm->show();
        QApplication::processEvents();
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    }

    void TearDown() override
    {
        // The form's raw pointer is cleared before the notes object goes, and that object goes
        // before the form whose connection it was given. frm is null when SetUp returned early.
        if (frm)
            frm->Notas = nullptr;
        notas.reset();
        frm.reset();
        dm.reset();
        NmQolbaServerTest::TearDown();
    }

    // Plain SMTP without login: the settings the notes read when they send.
    std::string Configuracion(int puerto)
    {
        // The file lies in the test's own folder, and the caller passes its path to the notes
        // window, so no other mail settings are touched.
        const std::string ruta = folder + "/Textos.ini";
        plat::TIniFile ini(ruta);
        ini.WriteString("CORREO", "SERVIDOR", "127.0.0.1");
        ini.WriteInteger("CORREO", "PORT", puerto);
        ini.WriteString("CORREO", "USEASSL", "N");
        ini.WriteString("CORREO", "USETLS", "N");
        ini.WriteString("CORREO", "USEAEXCHANGE", "S");
        ini.WriteInteger("CORREO", "TIEMPO", 3);
        return ruta;
    }

    RestaurarFormato restaurar;
    lib::VariablesSesion sesion;
    MensajesPrueba mensajes;
    formatest::ReportePrueba reporte;
    TDtmGnLibre gnLibre;
    std::unique_ptr<TDtmNmQolba> dm;
    std::unique_ptr<TFrmNmQolba> frm;
    std::unique_ptr<NotasForma> notas;
};

TEST_P(FormaNotaCorreo, AnAlertSavedFromTheNotesButtonIsMailedToTheAlertedUser)
{
    notastest::ServidorSmtp smtp(folder, {.modo = "plano"});
    // The port is known once the server is up, which is why the ini file is written after this
    // check.
    ASSERT_GT(smtp.Puerto(), 0);
    const std::string configuracion = Configuracion(smtp.Puerto());
    auto* boton = frm->findChild<QAbstractButton*>("NotasVaruno");
    ASSERT_NE(boton, nullptr);

    std::vector<std::string> avisos;
    bool mostrada = false;
    // Registered before the click, since the click opens the window. The lambda captures locals by
    // reference, so it has to run before this test returns; mostrada proves that it did.
    AlMostrar([&](TFrmNotas& v) {
        mostrada = true;
        TNotasDatos& d = v.Datos();
        d.ArchivoConfiguracion = configuracion;
        // Collects the notices in a list instead of showing them, so that an unexpected one can be
        // reported below.
        d.Mensaje = [&](const std::string& texto, TNotasDatos::TipoMensaje) { avisos.push_back(texto); };
        plat::TClientDataSet& q = d.QryGnNotas;
        q.Append();
        q.FieldByName("TEM_NOTA").SetAsString("Revisar el endeudamiento");
        q.FieldByName("ALE_NOTA").SetAsString("S");
        q.FieldByName("FEC_ALER").SetAsDateTime(plat::EncodeDate(2026, 7, 1));
        q.FieldByName("USU_ALTE").SetAsString("ALERTA");
        q.FieldByName("DES_NOT1").SetAsString("Supera el tope");
        q.FieldByName("COR_ALER").SetAsString("S");
        q.Post();
    });
    boton->click();

    ASSERT_TRUE(mostrada);
    EXPECT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    // The streamed part is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(avisos.empty()) << avisos.front();
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_NOTAS WHERE TEM_NOTA = 'Revisar el endeudamiento' "
                             "AND UPPER(FOR_NOTA) = 'FRMNMQOLBA' AND USU_ALTE = 'ALERTA' AND ALE_NOTA = 'S'")
                  .AsInt64(),
              1);
    const std::vector<std::string> correos = smtp.Mensajes();
    // Exactly one message: a second would mean the alert was mailed twice. Being an ASSERT, it
    // also guards the correos[0] reads below.
    ASSERT_EQ(correos.size(), 1u);
    EXPECT_NE(correos[0].find("RCPT TO: alerta@prueba.local"), std::string::npos) << correos[0];
    EXPECT_NE(correos[0].find("Subject: Revisar el endeudamiento"), std::string::npos) << correos[0];
    // The text of DES_NOT1 appears in the mail after its number, as "1: Supera el tope".
    EXPECT_NE(correos[0].find("1: Supera el tope"), std::string::npos) << correos[0];
    EXPECT_EQ(frm->GlifoNotas(), "NOTASB") << "the button shows the form has notes";
}

INSTANTIATE_TEST_SUITE_P(Motores, FormaNotaCorreo, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace
