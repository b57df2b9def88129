// Saving a note that asks for mail: the mailbox of the author from
// GN_USUAR (its password decrypted by the server for its owner only), the
// settings of section CORREO, a real mail server on loopback, and the
// messages users see when it fails. The note stays saved in every case.

#include "tests/notes/NotasServerFixture.h"
#include "tests/notes/ServidorSmtp.h"

#include "platform/DateTime.h"
#include "platform/TIniFile.h"
#include "server/session/MailboxSecret.h"

namespace notastest {
namespace {

// Each test here saves one alert note and looks at what came out on both sides: the messages the
// test mail server received, and the texts and kinds collected in mensajes and tipos through the
// Mensaje handler. The mailbox row and the open notes are ready after SetUp; the test itself still
// has to start its server and call Configurar, since the port is known only then.
class EnviarCorreoTest : public NotasServerTest {
protected:
    void SetUp() override
    {
        NotasServerTest::SetUp();
        // A skip raised inside the base SetUp returns from that function alone, so without this
        // check the code below would go on with a fixture that was not set up.
        if (IsSkipped())
            return;
        if (!CrearCertificado(folder, "servidor"))
            GTEST_SKIP() << "openssl no pudo crear el certificado de prueba";
        // The fixture's server keeps its mailbox key in folder/buzon.key.
        db->Execute("UPDATE GN_USUAR SET NOM_USUA = 'Demo Núñez', USU_MBOX = 'demo@prueba.local', PAS_MBOX = ? "
                    "WHERE COD_USUA = 'DEMO'",
                    {plat::Variant(server::EncryptMailboxPassword(settings, "DEMO", "secreto-7391"))});
        notas = NuevasNotas();
        // Both vectors grow in the same call, so mensajes[i] and tipos[i] describe the same
        // message.
        notas->Mensaje = [this](const std::string& texto, TNotasDatos::TipoMensaje tipo) {
            mensajes.push_back(texto);
            tipos.push_back(tipo);
        };
        notas->AbrirNotas();
    }

    // ssl and tls are the "S" or "N" texts of the settings file, not booleans. CAFILE names the
    // certificate made in SetUp, which lets the client accept the test server.
    void Configurar(int puerto, const std::string& ssl, const std::string& tls)
    {
        plat::TIniFile ini(folder + "/Textos.ini");
        ini.WriteString("CORREO", "SERVIDOR", "127.0.0.1");
        ini.WriteInteger("CORREO", "PORT", puerto);
        ini.WriteString("CORREO", "USEASSL", ssl);
        ini.WriteString("CORREO", "USETLS", tls);
        ini.WriteString("CORREO", "CAFILE", folder + "/servidor.pem");
        ini.WriteInteger("CORREO", "TIEMPO", 3);
    }

    void GuardarAlertaConCorreo()
    {
        plat::TClientDataSet& q = notas->QryGnNotas;
        q.Append();
        q.FieldByName("TEM_NOTA").SetAsString("Vence el contrato");
        // Raising the flag also fills PRI_ALER with "1", which is why no priority is set here and
        // the mail still reads "Prioridad: Media".
        q.FieldByName("ALE_NOTA").SetAsString("S");
        q.FieldByName("FEC_ALER").SetAsDateTime(plat::EncodeDate(2026, 3, 1));
        q.FieldByName("DES_NOT1").SetAsString("Renovar");
        q.FieldByName("COR_ALER").SetAsString("S");
        q.Post();
    }

    // Counts in the table itself, not in the client's data set, so a note that stayed on the
    // client would give 0.
    int64_t NotasGuardadas() { return Cuenta("SELECT COUNT(*) FROM GN_NOTAS WHERE TEM_NOTA = 'Vence el contrato'"); }

    std::unique_ptr<TNotasDatos> notas;
    std::vector<std::string> mensajes;
    std::vector<TNotasDatos::TipoMensaje> tipos;
};

TEST_P(EnviarCorreoTest, AnAlertWithMailGoesToTheAlternateUserOnEverySave)
{
    ServidorSmtp smtp(folder, {.modo = "starttls", .certificado = "servidor", .usuario = "demo@prueba.local",
                               .clave = "secreto-7391"});
    ASSERT_GT(smtp.Puerto(), 0);
    Configurar(smtp.Puerto(), "N", "S");
    GuardarAlertaConCorreo();
    // The streamed text is evaluated on failure alone, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(mensajes.empty()) << mensajes.front();
    ASSERT_EQ(smtp.Mensajes().size(), 1u);
    const std::string correo = smtp.Mensajes()[0];
    EXPECT_NE(correo.find("RCPT TO: demo@prueba.local"), std::string::npos) << "the author is the alternate user";
    EXPECT_NE(correo.find("Subject: Vence el contrato"), std::string::npos);
    EXPECT_NE(correo.find("Prioridad: Media\r\n\r\n1: Renovar\r\n"), std::string::npos) << correo;

    // The second save touches neither the alert nor its mail flag, yet the count must go from 1 to
    // 2.
    notas->QryGnNotas.Edit();
    notas->QryGnNotas.FieldByName("DES_NOT2").SetAsString("Otra vez");
    notas->QryGnNotas.Post();
    EXPECT_EQ(smtp.Mensajes().size(), 2u);
}

TEST_P(EnviarCorreoTest, ARefusedLoginIsShownAsASendingErrorAndTheNoteStaysSaved)
{
    // The server expects another password than the one SetUp stored, so the connection works and
    // the login fails.
    ServidorSmtp smtp(folder, {.modo = "tls", .certificado = "servidor", .usuario = "demo@prueba.local",
                               .clave = "otra clave"});
    ASSERT_GT(smtp.Puerto(), 0);
    Configurar(smtp.Puerto(), "S", "N");
    GuardarAlertaConCorreo();
    EXPECT_EQ(NotasGuardadas(), 1);
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(tipos[0], TNotasDatos::TipoMensaje::Error);
    // rfind with position 0 can match at the start alone, so this is a prefix test; the text after
    // it is left free.
    EXPECT_EQ(mensajes[0].rfind("Error enviando correo electrónico. \r\nEEnvioCorreo: El servidor de correo rechazó "
                                "el usuario o la clave del buzón",
                                0),
              0u)
        << mensajes[0];
    EXPECT_EQ(mensajes[0].find("secreto-7391"), std::string::npos);
}

TEST_P(EnviarCorreoTest, AServerThatCannotBeReachedIsShownPlainAndTheNoteStaysSaved)
{
    // Port 1 on loopback is expected to have no listener, so the attempt fails without a test
    // server.
    Configurar(1, "N", "N");
    GuardarAlertaConCorreo();
    EXPECT_EQ(NotasGuardadas(), 1);
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(tipos[0], TNotasDatos::TipoMensaje::Simple);
    EXPECT_EQ(mensajes[0].rfind("Imposible conectar con el servidor \"127.0.0.1\"\r", 0), 0u) << mensajes[0];
}

TEST_P(EnviarCorreoTest, AUserWithoutMailboxSendsNothingAndSaysNothing)
{
    ServidorSmtp smtp(folder, {.modo = "plano"});
    ASSERT_GT(smtp.Puerto(), 0);
    // The settings point to a server that works, so the silence checked below cannot come from a
    // failed connection.
    Configurar(smtp.Puerto(), "N", "N");
    // The notes are already open at this point, so the test also relies on the mailbox being
    // looked up after the opening.
    db->Execute("UPDATE GN_USUAR SET USU_MBOX = NULL, PAS_MBOX = NULL");
    GuardarAlertaConCorreo();
    EXPECT_EQ(NotasGuardadas(), 1);
    EXPECT_TRUE(mensajes.empty());
    EXPECT_TRUE(smtp.Mensajes().empty());
}

INSTANTIATE_TEST_SUITE_P(Motores, EnviarCorreoTest, testing::Values(Motor::Sqlite, Motor::PostgreSql), NombreMotor);

}  // namespace
}  // namespace notastest
