// GenerarReporte: the file report of one contract, rendered here and
// stored in the company's attachment service (a test peer on loopback).

#include "test_LoginFixture.h"

#include "../services/peers/ServicioAdjuntosPrueba.h"

#include "server/methods/GenerarReporte.h"

#include "data/PopulationStatement.h"
#include "services/TVMTOMClient.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"
#include "tests/platform/fixtures/Shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

namespace servertest {
namespace {

using plat::Variant;
using services::prueba::ServicioAdjuntosPrueba;

// Identifies the contract the tests ask for. nombre is kept as the query returns it, so it is
// trimmed before being searched for in the page.
struct Contrato {
    int64_t empleado = 0;
    std::string numero;
    std::string nombre;
};

// Logs in, starts the attachment service with a folder of its own, stores its address for company
// 1 and takes the first contract of the population as the one to report on.
class GenerarReporteTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(LoginDemo().result, 0);
        servicio = std::make_unique<ServicioAdjuntosPrueba>(database->Folder() + "/adjuntos");
        servicio->Iniciar();
        // The server finds the service through the GN_WEBSE row, so the address is stored only
        // once the service has been started.
        ApuntarServicio(servicio->Url());
        // The statement's text can be extended with further AND conditions. The ORDER BY fixes
        // which contract comes first, so runs on different backends do not depend on row order.
        auto st = db->Prepare(data::PopulationStatement::Text() +
                              " AND B.COD_EMPR = 1 ORDER BY A.COD_EMPL, B.NRO_CONT");
        // Execute leaves the statement on its first row, so the columns can be read at once; they
        // are taken by position: 0 is the employee, 3 the contract and 1 the name.
        ASSERT_TRUE(st->Execute());
        contrato = {st->GetInt64(0), st->GetText(3), st->GetText(1)};
    }
    void TearDown() override
    {
        // The service keeps its files under the database's folder, so it is stopped before the
        // base class tears down.
        servicio.reset();
        AppServerTest::TearDown();
    }

    void ApuntarServicio(const std::string& url)
    {
        // Being an UPDATE, it changes nothing unless company 1 already has a row of type M.
        db->Execute("UPDATE GN_WEBSE SET WES_URLU = ? WHERE COD_EMPR = 1 AND TIP_SERV = 'M'", {Variant(url)});
    }

    // Builds a valid list of 12 parameters, which the refusal cases then alter by index: 0
    // company, 1 employee, 2 contract, 3 to 5 the start day, month and year, 6 to 8 the same for
    // the end, 9 file, 10 format and 11 type. The period is 1 May to 30 June 2026.
    static std::vector<Variant> Parametros(const Contrato& c, const std::string& formato = "D",
                                           const std::string& tipo = "N")
    {
        // The date parts are passed as unsigned 16-bit values, so the cases that replace one use
        // uint16_t too.
        const auto w = [](int v) { return Variant(static_cast<uint16_t>(v)); };
        return {Variant(int32_t{1}), Variant(static_cast<double>(c.empleado)), Variant(c.numero),
                w(1),  w(5), w(2026), w(30), w(6), w(2026),
                Variant("/home/usuario/Documentos/VNmQolba.pdf"), Variant(formato), Variant(tipo)};
    }

    // result, output, message
    std::tuple<int, Variant, std::string> Generar(std::vector<Variant> in)
    {
        std::vector<Variant> args = {Variant(std::move(in)), Variant(std::vector<Variant>{}), Variant("")};
        const int result = channel->Call("GenerarReporte", args).AsInteger();
        return {result, args[1], args[2].ToText()};
    }

    // The stored file's text, fetched as the module fetches it.
    std::string TextoGuardado(const std::string& guid)
    {
        services::TVMTOMClient cliente(servicio->Url());
        cliente.CodEmpr = 1;
        cliente.CodProg = "VPeRepss";
        cliente.CodTabl = "PE_REPSS";
        const std::string local = database->Folder() + "/bajado.pdf";
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed download
        // is recorded and the text is read anyway.
        EXPECT_TRUE(cliente.BajarArchivo(guid, local)) << cliente.ErrorMessage();
        return Shell("pdftotext -enc UTF-8 '" + local + "' -");
    }

    std::unique_ptr<ServicioAdjuntosPrueba> servicio;
    Contrato contrato;
};

TEST_P(GenerarReporteTest, StoresTheContractsPdfInTheService)
{
    for (const char* formato : {"D", "R"}) {
        SCOPED_TRACE(formato);
        const auto [result, out, message] = Generar(Parametros(contrato, formato));
        ASSERT_EQ(result, 1) << message;
        // Must hold before out[0] is read, since a refusal need not leave an array there.
        ASSERT_TRUE(out.IsArray());
        const std::string guid = out[0].ToText();
        EXPECT_FALSE(guid.empty());
        const std::string texto = TextoGuardado(guid);
        EXPECT_NE(texto.find(contrato.numero), std::string::npos) << texto;
        EXPECT_NE(texto.find(plat::Trim(contrato.nombre)), std::string::npos) << texto;
    }
    const std::vector<ServicioAdjuntosPrueba::Adjunto> adjuntos = servicio->Adjuntos();
    // One attachment for each of the two formats, in the order they were requested.
    ASSERT_EQ(adjuntos.size(), 2u);
    EXPECT_EQ(adjuntos[0].nombre, "VNmQolba.pdf");  // the client's name, without its folder
    EXPECT_EQ(adjuntos[0].programa, "VPeRepss");
    EXPECT_EQ(adjuntos[0].tabla, "PE_REPSS");
    EXPECT_EQ(adjuntos[0].empresa, 1);
}

// The module is filled as a client fills it, in the caller's session: the
// page shows who asked and the contract's seniority, as the form's preview does.
TEST_P(GenerarReporteTest, PrintsTheSessionsUserAndTheSeniority)
{
    const auto [result, out, message] = Generar(Parametros(contrato, "D"));
    ASSERT_EQ(result, 1) << message;
    const std::string texto = TextoGuardado(out[0].ToText());
    EXPECT_NE(texto.find("Usuario: DEMO"), std::string::npos) << texto;
    // The seniority must have a decimal comma and two decimals followed by a space or line end:
    // 12,50 matches, while 12,5 and 12.50 do not.
    EXPECT_TRUE(std::regex_search(texto, std::regex("Antiguedad \\(Años\\):\\s+\\d+,\\d\\d\\s"))) << texto;
}

TEST_P(GenerarReporteTest, RefusesWrongParametersWithTheirMessage)
{
    // cambiar spoils an otherwise valid list, so the message can only come from the parameter it
    // changes.
    struct Caso {
        const char* nombre;
        std::function<void(std::vector<Variant>&)> cambiar;
        std::string mensaje;
    };
    // In "end before start" only the end month changes, giving 30 April against a start of 1 May,
    // a single day too early. "impossible date" changes day and month together to form 31
    // February.
    const Caso casos[] = {
        {"too few", [](auto& p) { p.pop_back(); },
         "GenerarReporte: se esperaban 12 parámetros (empresa, empleado, contrato, fechas inicial y final, archivo, "
         "formato y tipo)"},
        {"listing format", [](auto& p) { p[10] = Variant("X"); }, "Opción no válida para la prueba."},
        {"unknown type", [](auto& p) { p[11] = Variant("Z"); }, "El tipo de reporte debe ser N (nómina) o P (primas)"},
        {"impossible date", [](auto& p) { p[3] = Variant(uint16_t{31}); p[4] = Variant(uint16_t{2}); },
         "La fecha inicial no es válida: 31/2/2026"},
        {"end before start", [](auto& p) { p[7] = Variant(uint16_t{4}); },
         "La fecha final no puede ser menor a la fecha inicial"},
        {"blank file", [](auto& p) { p[9] = Variant("  "); }, "Falta el nombre del archivo del reporte"},
        {"blank contract", [](auto& p) { p[2] = Variant(""); }, "Falta el número de contrato"},
        {"another company", [](auto& p) { p[0] = Variant(int32_t{2}); }, "La empresa 2 no es la de la sesión"},
        {"contract not in the population", [](auto& p) { p[2] = Variant("NOEXISTE"); },
         "El contrato 'NOEXISTE' del empleado " + std::to_string(contrato.empleado) +
             " no está activo en la empresa 1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh list for each case, so one case's change does not carry over into the next.
        std::vector<Variant> p = Parametros(contrato);
        c.cambiar(p);
        const auto [result, out, message] = Generar(p);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(message, c.mensaje);
    }
    // Every refusal has to come before the service is contacted, even the one that needs a look at
    // the population.
    EXPECT_EQ(servicio->Llamadas(), 0);
}

TEST_P(GenerarReporteTest, ServiceDownOrMissingAnswersTheMessage)
{
    // The address stays in GN_WEBSE, so the server tries it and fails to connect; deleting the row
    // further down gives the other failure, where there is no address to try.
    servicio->Detener();
    auto [result, out, message] = Generar(Parametros(contrato));
    EXPECT_EQ(result, 0);
    // Only the beginning is compared, leaving room for whatever detail follows it.
    EXPECT_TRUE(message.starts_with("Eror al subir el archivo. No fue posible comunicarse con el servicio de adjuntos"))
        << message;

    db->Execute("DELETE FROM GN_WEBSE WHERE COD_EMPR = 1");
    // std::tie assigns to the names bound above, which is why that binding is not const as in the
    // other tests.
    std::tie(result, out, message) = Generar(Parametros(contrato));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message, "La empresa 1 no tiene la dirección del servicio de adjuntos (GN_WEBSE, tipo M)");
}

TEST_P(GenerarReporteTest, NeedsASession)
{
    server::InProcessRpcChannel otro(app->Dispatcher());
    std::vector<Variant> args = {Variant(Parametros(contrato)), Variant(std::vector<Variant>{}), Variant("")};
    // This channel never logged in. The call throws, unlike a wrong parameter, which answers 0
    // with a message.
    EXPECT_THROW(otro.Call("GenerarReporte", args), plat::Exception);
    EXPECT_EQ(servicio->Llamadas(), 0);
}

TEST_P(GenerarReporteTest, NeedsTheProgramPermission)
{
    // A consultant refused the program still gets a token from the login.
    AddUser("CONSUL", "clave-consul", false, {1}, "C");
    server::InProcessRpcChannel consultant(app->Dispatcher());
    ASSERT_EQ(Login(consultant, "CONSUL", "clave-consul").result, 0);
    std::vector<Variant> args = {Variant(Parametros(contrato)), Variant(std::vector<Variant>{}), Variant("")};
    // The session is valid here, so the refusal is an ordinary answer with a message and not an
    // exception.
    EXPECT_EQ(consultant.Call("GenerarReporte", args).AsInteger(), 0);
    EXPECT_EQ(args[2].ToText(), "El usuario No Tiene Permisos Para Acceder Al programa");
    EXPECT_EQ(servicio->Llamadas(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, GenerarReporteTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
