// The alert mail against a real mail server on loopback: plain, STARTTLS
// and implicit TLS, with and without login, and the failures users see.

#include "notes/TCorreoNota.h"
#include "tests/notes/ServidorSmtp.h"

#include "platform/TIniFile.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>

namespace notastest {
namespace {

// The folder and the certificates are made once per suite, not per test. The two parameterised
// classes below derive from this one and are suites of their own, so the static members are filled
// and released again for each suite in turn.
class CorreoNotaTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        carpeta_ = new std::string((std::filesystem::temp_directory_path() / "varuno-correo-XXXXXX").string());
        // mkdtemp writes the final name over the XXXXXX of its argument, so it needs the string's
        // own writable buffer; afterwards *carpeta_ holds the real path.
        ASSERT_NE(mkdtemp(carpeta_->data()), nullptr);
        // "servidor" is the certificate the test servers present. "extrano" plays the authority
        // that does not vouch for it in the failure cases.
        certificados_ = CrearCertificado(*carpeta_, "servidor") && CrearCertificado(*carpeta_, "extrano");
    }
    static void TearDownTestSuite()
    {
        std::error_code ignorado;
        // The overload with an error code reports a failed removal through it instead of throwing
        // out of the teardown.
        std::filesystem::remove_all(*carpeta_, ignorado);
        delete carpeta_;
    }
    void SetUp() override
    {
        if (!certificados_)
            GTEST_SKIP() << "openssl no pudo crear los certificados de prueba";
    }

    static const std::string& Carpeta() { return *carpeta_; }

    // The starting point is a plain connection without login that trusts the server's certificate.
    // Tests change just the settings their case needs.
    static TConfigCorreo Config(int puerto)
    {
        TConfigCorreo c;
        c.Servidor = "127.0.0.1";
        c.Puerto = static_cast<uint16_t>(puerto);
        c.SinAutenticacion = true;
        c.ArchivoCA = Carpeta() + "/servidor.pem";
        c.Segundos = 10;
        return c;
    }

    // The accents in the subject and the sender's name force header encoding, and the empty
    // strings in Lineas must arrive as blank lines.
    static TMensajeCorreo Mensaje()
    {
        TMensajeCorreo m;
        m.Remitente = "autor@prueba.local";
        m.NombreRemitente = "Autora Núñez";
        m.Destino = "alterno@prueba.local";
        m.Asunto = "Revisión de contrato";
        m.Lineas = {"", "Fecha: 01/03/2026", "Prioridad: Media", "", "1: uno"};
        return m;
    }

    // Owned from SetUpTestSuite to TearDownTestSuite. Carpeta() dereferences it unchecked, so it
    // must not be called outside that span, for instance from a parameter table.
    static std::string* carpeta_;
    static bool certificados_;
};

std::string* CorreoNotaTest::carpeta_ = nullptr;
bool CorreoNotaTest::certificados_ = false;

// One row pairs a server mode with the client flags that suit it: "starttls" goes with tls, "tls"
// with ssl, and "plano" with neither.
struct Modo {
    const char* nombre;
    const char* servidor;
    bool ssl;
    bool tls;
    bool login;
};

class CorreoModoTest : public CorreoNotaTest, public testing::WithParamInterface<Modo> {};

TEST_P(CorreoModoTest, TheMessageArrivesWithItsEnvelopeHeadersAndBody)
{
    const Modo& m = GetParam();
    ServidorSmtp servidor(Carpeta(), {.modo = m.servidor,
                                      .certificado = std::string(m.servidor) == "plano" ? "" : "servidor",
                                      .usuario = m.login ? "autor@prueba.local" : "",
                                      .clave = m.login ? "clave del buzón" : ""});
    ASSERT_GT(servidor.Puerto(), 0);
    TConfigCorreo config = Config(servidor.Puerto());
    config.UsaSsl = m.ssl;
    config.UsaTls = m.tls;
    config.SinAutenticacion = !m.login;
    // The credentials are passed in the rows without login too; SinAutenticacion is what tells the
    // client not to use them.
    TCorreoNota(config).Enviar(Mensaje(), "autor@prueba.local", "clave del buzón");
    const std::vector<std::string> recibidos = servidor.Mensajes();
    ASSERT_EQ(recibidos.size(), 1u);
    const std::string& r = recibidos[0];
    EXPECT_NE(r.find("MAIL FROM: autor@prueba.local"), std::string::npos) << r;
    EXPECT_NE(r.find("RCPT TO: alterno@prueba.local"), std::string::npos);
    EXPECT_NE(r.find("To: <alterno@prueba.local>"), std::string::npos);
    EXPECT_NE(r.find("Subject: =?UTF-8?B?"), std::string::npos) << "non-ASCII subject as an encoded word";
    EXPECT_NE(r.find("Prioridad: Media\r\n\r\n1: uno\r\n"), std::string::npos);
    // The pattern stops before the accented letter, so the check does not depend on how that
    // letter is encoded.
    EXPECT_EQ(r.find("clave del buz"), std::string::npos) << "the password never travels in the message";
}

// The first field of each row becomes the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Modos, CorreoModoTest,
                         testing::Values(Modo{"PlanoSinLogin", "plano", false, false, false},
                                         Modo{"PlanoConLogin", "plano", false, false, true},
                                         Modo{"StartTlsConLogin", "starttls", false, true, true},
                                         Modo{"TlsImplicitoConLogin", "tls", true, false, true},
                                         Modo{"TlsImplicitoSinLogin", "tls", true, false, false}),
                         [](const testing::TestParamInfo<Modo>& i) { return std::string(i.param.nombre); });

TEST_F(CorreoNotaTest, FilesGoAsAttachedPartsNamedAfterTheFile)
{
    ServidorSmtp servidor(Carpeta(), {.modo = "plano"});
    ASSERT_GT(servidor.Puerto(), 0);
    // The space in the name makes the header check below cover the quotes around the file name.
    const std::string ruta = Carpeta() + "/informe mensual.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the mail reads it.
    std::ofstream(ruta) << "contenido del informe";
    TMensajeCorreo m = Mensaje();
    m.Adjuntos = {ruta};
    TCorreoNota(Config(servidor.Puerto())).Enviar(m, "", "");
    const std::vector<std::string> recibidos = servidor.Mensajes();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_NE(recibidos[0].find("multipart/mixed"), std::string::npos);
    EXPECT_NE(recibidos[0].find("filename=\"informe mensual.txt\""), std::string::npos) << recibidos[0];
    // The 21 bytes of the text make 28 base64 characters with no padding, so the expected string
    // is the whole content.
    EXPECT_NE(recibidos[0].find("Y29udGVuaWRvIGRlbCBpbmZvcm1l"), std::string::npos) << "the file in base64";
}

TEST_F(CorreoNotaTest, AMissingAttachmentStopsBeforeConnecting)
{
    TMensajeCorreo m = Mensaje();
    m.Adjuntos = {Carpeta() + "/no-existe.pdf"};
    try {
        // Port 1 should refuse a connection, so a client that connected before looking at the
        // files would fail with another error than the one expected.
        TCorreoNota(Config(1)).Enviar(m, "", "");
        FAIL() << "sent";
    } catch (const plat::EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("No se encontró el archivo adjunto"), std::string::npos);
    }
}

// A port nobody listens on, and one that accepts but never greets.
int PuertoLibre(bool escuchar, int& socketAbierto)
{
    // The caller receives the open socket through the reference and has to close it.
    socketAbierto = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still zero, which asks the system to choose a free port; getsockname then tells
    // which one it was.
    bind(socketAbierto, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t largo = sizeof a;
    getsockname(socketAbierto, reinterpret_cast<sockaddr*>(&a), &largo);
    // Once the socket listens, the system completes connections by itself, even though nobody
    // calls accept. The client therefore connects and waits for a greeting that does not come.
    // Without listen the connection is refused.
    if (escuchar)
        listen(socketAbierto, 4);
    return ntohs(a.sin_port);
}

// One way for a sending to fail, with the exception and the text it must give. clave has two uses:
// it is the password sent, and the text that must not show up in the error.
struct Falla {
    const char* nombre;
    const char* servidor;  // "" none
    bool ssl;
    bool tls;
    const char* ca;        // base name of the CA file the client trusts
    const char* clave;     // "" no login
    bool conexion;         // EConexionCorreo, else EEnvioCorreo
    const char* texto;
};

class CorreoFallaTest : public CorreoNotaTest, public testing::WithParamInterface<Falla> {};

TEST_P(CorreoFallaTest, EachFailureHasItsKindAndASpanishText)
{
    const Falla& f = GetParam();
    const std::string modo = f.servidor;
    std::unique_ptr<ServidorSmtp> servidor;
    int sock = -1;
    int puerto = 0;
    // These two modes need just a bare socket; the others run the scripted mail server.
    if (modo == "cerrado" || modo == "mudo") {
        puerto = PuertoLibre(modo == "mudo", sock);
        // Closing frees the chosen port, so connecting to it is refused. The -1 keeps the end of
        // the test from closing the same descriptor twice.
        if (modo == "cerrado") {
            close(sock);
            sock = -1;
        }
    } else {
        // The server expects the same login in all of these rows, so "la mala" is refused for its
        // password and an empty clave is refused for not logging in.
        servidor = std::make_unique<ServidorSmtp>(
            Carpeta(), ServidorSmtp::Opciones{.modo = modo,
                                              .certificado = modo == "starttls" || modo == "tls" ? "servidor" : "",
                                              .usuario = "autor@prueba.local",
                                              .clave = "la buena"});
        puerto = servidor->Puerto();
        ASSERT_GT(puerto, 0);
    }
    TConfigCorreo config = Config(puerto);
    config.UsaSsl = f.ssl;
    config.UsaTls = f.tls;
    // With "extrano" the client trusts a certificate that did not issue the server's, so the TLS
    // handshake must fail.
    config.ArchivoCA = Carpeta() + "/" + f.ca + ".pem";
    config.SinAutenticacion = std::string(f.clave).empty();
    // Two seconds for the client against a limit of eight below: the silent server has to run into
    // this timeout, with room left for a slow machine.
    config.Segundos = 2;
    const auto inicio = std::chrono::steady_clock::now();
    try {
        TCorreoNota(config).Enviar(Mensaje(), "autor@prueba.local", f.clave);
        ADD_FAILURE() << "sent";
    } catch (const EConexionCorreo& e) {
        EXPECT_TRUE(f.conexion) << e.what();
        EXPECT_NE(std::string(e.what()).find(f.texto), std::string::npos) << e.what();
    } catch (const EEnvioCorreo& e) {
        EXPECT_FALSE(f.conexion) << e.what();
        EXPECT_NE(std::string(e.what()).find(f.texto), std::string::npos) << e.what();
        // Searching for an empty text succeeds at position 0, so without this condition the rows
        // without login would fail.
        if (*f.clave != '\0') {
            EXPECT_EQ(std::string(e.what()).find(f.clave), std::string::npos) << "no password in the message";
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(8)) << "a bounded wait";
    // The silent server's socket stays open until here; closed earlier, the client would see a
    // refusal instead of a timeout.
    if (sock >= 0)
        close(sock);
    if (servidor) {
        EXPECT_TRUE(servidor->Mensajes().empty());
    }
}

// An untrusted certificate and a missing STARTTLS count as connection failures, as does a port
// that refuses or stays silent. A refused login and a connection cut by the server count as
// sending failures. In SinStartTls the client must give up rather than go on unencrypted.
INSTANTIATE_TEST_SUITE_P(
    Fallas, CorreoFallaTest,
    testing::Values(
        Falla{"LoginRechazado", "plano", false, false, "servidor", "la mala", false, "rechazó el usuario o la clave"},
        Falla{"LoginExigidoSinClave", "plano", false, false, "servidor", "", false, "servidor de correo"},
        Falla{"ConexionCortada", "corta", false, false, "servidor", "", false, "cerró la conexión"},
        Falla{"CertificadoNoConfiable", "tls", true, false, "extrano", "la buena", true, "no es de confianza"},
        Falla{"StartTlsNoConfiable", "starttls", false, true, "extrano", "la buena", true, "no es de confianza"},
        Falla{"SinStartTls", "plano", false, true, "servidor", "la buena", true, "no ofrece la conexión segura"},
        Falla{"NadieEscucha", "cerrado", false, false, "servidor", "", true, "rechazó la conexión"},
        Falla{"ServidorMudo", "mudo", false, false, "servidor", "", true, "no respondió a tiempo"}),
    [](const testing::TestParamInfo<Falla>& i) { return std::string(i.param.nombre); });

TEST(ConfigCorreo, TheSettingsComeFromSectionCorreoWithTheirDefaults)
{
    const std::string ruta = (std::filesystem::temp_directory_path() / "varuno-correo-config.ini").string();
    // A file left by an interrupted run would supply values where the defaults are expected.
    std::filesystem::remove(ruta);
    plat::TIniFile ini(ruta);
    const TConfigCorreo vacia = TConfigCorreo::Leer(ini);
    EXPECT_EQ(vacia.Servidor, "");
    EXPECT_EQ(vacia.Puerto, 0);
    EXPECT_FALSE(vacia.UsaSsl || vacia.UsaTls || vacia.SinAutenticacion);
    // With no server and port 0 the address is the bare scheme, without a ":0" at the end.
    EXPECT_EQ(TCorreoNota(vacia).Direccion(), "smtp://");
    // The blanks around the name must be gone from the address built below.
    ini.WriteString("CORREO", "SERVIDOR", " correo.empresa.co ");
    ini.WriteInteger("CORREO", "PORT", 465);
    // A lower-case "s" counts as yes, like "S".
    ini.WriteString("CORREO", "USEASSL", "s");
    // This key is the one that turns the login off: it is read into SinAutenticacion.
    ini.WriteString("CORREO", "USEAEXCHANGE", "S");
    ini.WriteString("CORREO", "USETLS", "N");
    const TConfigCorreo c = TConfigCorreo::Leer(ini);
    EXPECT_TRUE(c.UsaSsl);
    EXPECT_TRUE(c.SinAutenticacion);
    EXPECT_FALSE(c.UsaTls);
    // UsaSsl chooses the smtps scheme, and a port other than 0 is appended.
    EXPECT_EQ(TCorreoNota(c).Direccion(), "smtps://correo.empresa.co:465");
    std::filesystem::remove(ruta);
}

}  // namespace
}  // namespace notastest
