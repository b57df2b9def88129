// Capacity certificates on both backends: the kept figures are the data
// run's row for the same contract (read back from the PDF), the verdict
// holds at the peso, refusals keep nothing, and a certificate is read back
// by its number only within its company.

#include "test_LoginFixture.h"
#include "tests/calc/SesionDemo.h"

#include "calc/CertificadoCapacidad.h"
#include "calc/CuotaSolicitada.h"
#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"
#include "data/LoginReply.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "modulereports/CertificadoReporte.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"
#include "tests/platform/fixtures/Shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace servertest {
namespace {

using plat::Variant;

// As the certificate prints an amount.
std::string Pesos(double valor) { return "$ " + plat::FormatFloat("#,##0", std::llround(valor)); }

// Logs in as the demo user over an in-process channel, runs the company report for the period and
// picks one contract from it. The tests then compare certificates with that contract's report row,
// so the report is the reference and the certificate is what is being tested.
class GenerarCertificadoTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the lines
        // below would go on with a fixture that was never set up.
        if (IsSkipped())
            return;
        // Connections made with this registry get a channel straight into app's dispatcher,
        // whatever target they name. The lambda captures the fixture, so it is usable only while
        // the fixture and app exist.
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) -> std::unique_ptr<data::RpcChannel> {
                              return std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
                          });
        conexion = std::make_unique<data::SDCOMConnection>("DCOMCnction", registry);
        conexion->SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        // Kept in a variable because the session is built from both the request and its answer.
        const data::LoginRequest sent{"ALIAS", kDemoUser, kDemoPassword, "D", 1, "NMQOLBA", "10.0.0.7", "DCOM"};
        const data::LoginReply reply = data::LoginReply::Send(*conexion, sent);
        ASSERT_EQ(reply.result, 0);
        NmQolbaDataRun::Session session = NmQolbaDataRun::Session::FromLogin(sent, reply.answer, 1, "", 1);
        // The session holds a plain pointer, valid because the registry is a member of the
        // fixture.
        session.Registry = &registry;
        // A fatal assertion inside the helper would only leave the helper; this wrapper also stops
        // SetUp, before the loop reads data sets that were not filled.
        ASSERT_NO_FATAL_FAILURE(qolbatest::RunCompanyReport(*conexion, session, qolbe, detalle, inicio, fin));
        // A contract with income in June, the seed's one month.
        for (qolbe.First(); !qolbe.Eof(); qolbe.Next())
            if (qolbe.FieldByName("VAL_INGR").AsFloat() > 0 && qolbe.FieldByName("VAL_DISP").AsFloat() > 1)
                break;
        // Eof here means no row had both income and more than one peso available. The one-peso
        // floor also keeps the "one cent less" instalment above zero.
        ASSERT_FALSE(qolbe.Eof());
        empleado = qolbe.FieldByName("COD_EMPL").AsVariant().AsInt64();
        contrato = qolbe.FieldByName("NRO_CONT").AsString();
    }
    void TearDown() override
    {
        // The connection's channel uses app's dispatcher, so it is released before the base class
        // tears down.
        conexion.reset();
        AppServerTest::TearDown();
    }

    // The instalment is in cents: 12345 stands for $ 123,45. With nullopt the certificate is asked
    // for without any instalment, which leaves it without a verdict.
    CertificadoCapacidad::Solicitud Solicitud(std::optional<int64_t> cuota = std::nullopt) const
    {
        return {empleado, contrato, inicio, fin, 'N', cuota};
    }

    // Queries the database directly and across companies, so the session's company does not narrow
    // the count.
    int64_t Certificados() { return db->QueryValue("SELECT COUNT(*) FROM NM_CERTI").AsInt64(); }

    data::ServerRegistry registry;
    std::unique_ptr<data::SDCOMConnection> conexion;
    plat::TDateTime inicio = plat::EncodeDate(2026, 6, 1), fin = plat::EncodeDate(2026, 6, 30);
    // qolbe holds the report's row for each contract, with its totals; detalle holds the concept
    // lines behind them, which one test adds up again.
    plat::TClientDataSet qolbe{"cdsQolbe"}, detalle{"cdsDetProto"};
    int64_t empleado = 0;
    std::string contrato;
};

TEST_P(GenerarCertificadoTest, PrintsTheReportsRowForTheContract)
{
    // 100000 cents is $ 1.000, and the verdict expected below is that it fits, so the chosen
    // contract must have at least that much available.
    const int32_t numero = CertificadoCapacidad::Emitir(*conexion, Solicitud(int64_t{100000}));
    data::SClientDataSet certificado("CdsNmCerti");
    // Reading the certificate back by number means the checks see what was stored, not what was
    // sent.
    CertificadoCapacidad::Leer(*conexion, numero, certificado);
    data::SClientDataSet empresa("CdsGnEmpre");
    empresa.RemoteServer = conexion.get();
    // The layout has to come before the parameter is set, because ParamByName looks up a parameter
    // that must already exist.
    NmQolbaLayouts::DefinirCdsGnEmpre(empresa);
    empresa.Params().ParamByName("PSM_COD_EMPR").SetValue(Variant(int16_t{1}));
    empresa.Open();
    const std::string pdf = database->Folder() + "/certificado.pdf";
    rpt::EscribirCertificadoPdf(certificado, empresa, pdf);
    // Needs the pdftotext program on the machine. The output is forced to UTF-8 to match the
    // literals searched for, and the final dash sends it to standard output.
    const std::string texto = Shell("pdftotext -enc UTF-8 '" + pdf + "' -");

    ASSERT_TRUE(qolbe.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({Variant(empleado), Variant(contrato)})));
    long double deLey = 0;
    for (detalle.First(); !detalle.Eof(); detalle.Next())
        if (plat::Trim(detalle.FieldByName("NRO_CONT").AsString()) == contrato &&
            detalle.FieldByName("TIP_CONC").AsString() != "I" && detalle.FieldByName("EGR_NLEY").AsString() == "N")
            deLey += std::fabs(detalle.FieldByName("VAL_ACUM").AsFloat());
    // The certificate keeps whole pesos while the report row may carry cents. A report value of
    // 1234567.50 must be kept as 1234568, since llround takes halves away from zero, and the
    // printed text must show that same rounded amount.
    for (const char* campo : {"VAL_INGR", "VAL_EGRE", "VAL_MAXI", "VAL_DISP"}) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(certificado.FieldByName(campo).AsFloat(), std::llround(qolbe.FieldByName(campo).AsFloat()));
        EXPECT_NE(texto.find(Pesos(qolbe.FieldByName(campo).AsFloat())), std::string::npos) << texto;
    }
    EXPECT_EQ(certificado.FieldByName("VAL_EGLY").AsFloat(), std::llround(deLey));
    EXPECT_NE(texto.find("Certificado No. " + std::to_string(numero)), std::string::npos) << texto;
    EXPECT_NE(texto.find(std::to_string(empleado)), std::string::npos);
    EXPECT_NE(texto.find(contrato), std::string::npos);
    EXPECT_NE(texto.find("Expedido por el usuario DEMO"), std::string::npos) << texto;
    EXPECT_NE(texto.find("NIT: 900123456"), std::string::npos) << texto;
    EXPECT_NE(texto.find("El descuento solicitado cabe dentro de la capacidad disponible"), std::string::npos)
        << texto;
}

TEST_P(GenerarCertificadoTest, AnInstalmentFitsUpToTheAvailablePeso)
{
    ASSERT_TRUE(qolbe.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({Variant(empleado), Variant(contrato)})));
    // Working in whole cents makes the limit exact, so adding or subtracting 1 moves the
    // instalment by just one cent.
    const int64_t disponible = CuotaSolicitada::CentavosDisponibles(qolbe.FieldByName("VAL_DISP").AsFloat());
    // diferencia is in cents and is positive on both sides of the limit; cabe tells whether it is
    // money left over or money lacking.
    struct Caso {
        const char* nombre;
        int64_t cuota;
        const char* cabe;
        int64_t diferencia;
        const char* veredicto;
    };
    // With 250000 cents available, 250000 fits with 0 left, 249999 fits with 1 left, 250001 lacks
    // 1 and 250100 lacks 100. The texts show decimals only when there are cents: 1 prints as $
    // 0,01 but 100 as $ 1.
    const Caso casos[] = {
        {"equal to the available amount", disponible, "S", 0,
         "El descuento solicitado cabe dentro de la capacidad disponible (quedan $ 0)"},
        {"one cent less", disponible - 1, "S", 1,
         "El descuento solicitado cabe dentro de la capacidad disponible (quedan $ 0,01)"},
        {"one cent more", disponible + 1, "N", 1,
         "El descuento solicitado no cabe dentro de la capacidad disponible (faltan $ 0,01)"},
        {"one peso more", disponible + 100, "N", 100,
         "El descuento solicitado no cabe dentro de la capacidad disponible (faltan $ 1)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        data::SClientDataSet certificado("CdsNmCerti");
        // Emitir returns the new number and Leer fetches that certificate, so each case checks a
        // certificate of its own.
        CertificadoCapacidad::Leer(*conexion, CertificadoCapacidad::Emitir(*conexion, Solicitud(c.cuota)), certificado);
        EXPECT_EQ(certificado.FieldByName("IND_CABE").AsString(), c.cabe);
        // The fields hold pesos as floating point, where 0.01 has no exact form; rounding after
        // multiplying by 100 recovers the whole cents.
        EXPECT_EQ(std::llround(certificado.FieldByName("VAL_DIFE").AsFloat() * 100), c.diferencia);
        EXPECT_EQ(std::llround(certificado.FieldByName("VAL_CUOT").AsFloat() * 100), c.cuota);
        EXPECT_EQ(CertificadoCapacidad::TextoVeredicto(certificado), c.veredicto);
    }
    data::SClientDataSet sinCuota("CdsNmCerti");
    CertificadoCapacidad::Leer(*conexion, CertificadoCapacidad::Emitir(*conexion, Solicitud()), sinCuota);
    // No instalment is a third state: the indicator is null, not N, and the verdict text is empty.
    EXPECT_TRUE(sinCuota.FieldByName("IND_CABE").IsNull());
    EXPECT_EQ(CertificadoCapacidad::TextoVeredicto(sinCuota), "");
}

TEST_P(GenerarCertificadoTest, RefusesWithoutKeepingAnything)
{
    // This employee has an active contract in company 2, so the refusals below come from the
    // company and not from an employee who does not exist.
    const int64_t otraEmpresa = db->QueryValue("SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE COD_EMPR = 2 AND "
                                               "IND_ACTI = 'A'").AsInt64();
    const std::string contratoOtra =
        db->QueryValue("SELECT MIN(NRO_CONT) FROM NM_CONTR WHERE COD_EMPR = 2 AND COD_EMPL = ?", {Variant(otraEmpresa)})
            .ToText();
    // A second active contract of the same employee.
    db->Execute("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, FEC_INGR, IND_ACTI, SUE_BASI, COD_GPRO, "
                "COD_CCOS, TIP_CONT) SELECT COD_EMPR, COD_EMPL, 'SEGUNDO', COD_CARG, FEC_INGR, 'A', SUE_BASI, "
                "COD_GPRO, COD_CCOS, TIP_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = ? AND NRO_CONT = ?",
                {Variant(empleado), Variant(contrato)});
    // mensaje is a std::string because the expected texts are put together from contract and
    // employee numbers read at run time.
    struct Caso {
        const char* nombre;
        CertificadoCapacidad::Solicitud solicitud;
        std::string mensaje;
    };
    const std::string e = std::to_string(empleado);
    // SEGUNDO serves two cases. With no contract named it makes the choice ambiguous, and the
    // message lists both; when named, it is refused for lack of income, because only the contract
    // row was copied and no payroll rows. A named contract is checked as such, while an empty one
    // makes the server look for the employee's active contracts, hence the different messages for
    // company 2.
    const Caso casos[] = {
        {"a contract of another company", {otraEmpresa, contratoOtra, inicio, fin, 'N', {}},
         "El contrato '" + contratoOtra + "' del empleado " + std::to_string(otraEmpresa) +
             " no es un contrato activo de la empresa 1"},
        {"an employee of another company", {otraEmpresa, "", inicio, fin, 'N', {}},
         "El empleado " + std::to_string(otraEmpresa) + " no tiene contratos activos en la empresa 1"},
        {"several contracts and none named", {empleado, "", inicio, fin, 'N', {}},
         "El empleado " + e + " tiene varios contratos activos (" + contrato + ", SEGUNDO): indique el contrato"},
        {"no payroll in the period",
         {empleado, contrato, plat::EncodeDate(2020, 1, 1), plat::EncodeDate(2020, 1, 31), 'N', {}},
         "El contrato '" + contrato + "' del empleado " + e +
             " no tiene ingresos de nómina que afecten el nivel de endeudamiento en el período 01/01/2020 a "
             "31/01/2020: no se expide el certificado"},
        {"a contract without rows", {empleado, "SEGUNDO", inicio, fin, 'N', {}},
         "El contrato 'SEGUNDO' del empleado " + e +
             " no tiene ingresos de nómina que afecten el nivel de endeudamiento en el período 01/06/2026 a "
             "30/06/2026: no se expide el certificado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            CertificadoCapacidad::Emitir(*conexion, c.solicitud);
            // Reached only if Emitir returned instead of throwing. The failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << "expedido";
        } catch (const plat::Exception& ex) {
            EXPECT_EQ(std::string(ex.what()), c.mensaje);
        }
    }
    // A bad instalment that reaches the server, whatever the client checked.
    std::vector<Variant> args = {
        plat::VarArrayOf({Variant(empleado), Variant(contrato), Variant::FromDate(inicio), Variant::FromDate(fin),
                          Variant("N"), Variant("-5")}),
        Variant(std::vector<Variant>{}), Variant("")};
    // Calling the method directly bypasses Emitir, so the instalment travels as text and the
    // refusal is seen in its raw form: result 0 with the message in args[2], where Emitir throws
    // an exception.
    EXPECT_EQ(conexion->AppServer().Call("GenerarCertificado", args).AsInteger(), 0);
    EXPECT_EQ(args[2].ToText(), "La cuota «-5» no es un valor válido: debe ser mayor que cero");
    // Covers all the refusals above at once, and relies on the table having no certificates when
    // the test begins.
    EXPECT_EQ(Certificados(), 0);
}

TEST_P(GenerarCertificadoTest, AConsultantWithoutTheProgramGetsNone)
{
    // The login issues his token although the module refuses him the program.
    AddUser("CONSUL", "clave-consul", false, {1}, "C");
    // A channel of its own carries the consultant's session, apart from the demo user's connection
    // made in SetUp.
    server::InProcessRpcChannel consultant(app->Dispatcher());
    ASSERT_EQ(Login(consultant, "CONSUL", "clave-consul").result, 0);
    std::vector<Variant> args = {plat::VarArrayOf({Variant(empleado), Variant(contrato), Variant::FromDate(inicio),
                                                   Variant::FromDate(fin), Variant("N"), Variant("")}),
                                 Variant(std::vector<Variant>{}), Variant("")};
    EXPECT_EQ(consultant.Call("GenerarCertificado", args).AsInteger(), 0);
    EXPECT_EQ(args[2].ToText(), "El usuario No Tiene Permisos Para Acceder Al programa");
    EXPECT_EQ(Certificados(), 0);

    db->Execute("INSERT INTO GN_USPRO (COD_USUA, COD_EMPR, COD_PROG, IND_ACCE) VALUES ('CONSUL', 1, 'NMQOLBA', 'S')");
    // The same channel is used without logging in again, so the new GN_USPRO row must take effect
    // in a session that is already open.
    EXPECT_EQ(consultant.Call("GenerarCertificado", args).AsInteger(), 1) << args[2].ToText();
    EXPECT_EQ(Certificados(), 1);
}

TEST_P(GenerarCertificadoTest, ReadsBackByNumberOnlyInItsCompany)
{
    const int32_t numero = CertificadoCapacidad::Emitir(*conexion, Solicitud(int64_t{12345}));
    data::SClientDataSet certificado("CdsNmCerti");
    CertificadoCapacidad::Leer(*conexion, numero, certificado);
    const std::string descripcion = CertificadoCapacidad::Descripcion(certificado);
    // The newline closes each searched value, so certificate 1 is not found inside the text of
    // certificate 12.
    EXPECT_NE(descripcion.find("Certificado número: " + std::to_string(numero) + "\n"), std::string::npos);
    EXPECT_NE(descripcion.find("Identificación: " + std::to_string(empleado) + "\n"), std::string::npos);
    EXPECT_NE(descripcion.find("Contrato: " + contrato + "\n"), std::string::npos);
    EXPECT_NE(descripcion.find("Cuota solicitada: $ 123,45\n"), std::string::npos) << descripcion;
    EXPECT_NE(descripcion.find("Expedido por: DEMO\n"), std::string::npos) << descripcion;

    // A certificate of company 2 is not there for a session of company 1.
    db->Execute("UPDATE NM_CERTI SET COD_EMPR = 2 WHERE NUM_CERT = ?", {Variant(numero)});
    // EXPECT_THROW looks only at the exception's type, so the inner try compares the message
    // first.
    EXPECT_THROW(
        {
            try {
                CertificadoCapacidad::Leer(*conexion, numero, certificado);
            } catch (const plat::Exception& e) {
                EXPECT_EQ(std::string(e.what()),
                          "No existe el certificado " + std::to_string(numero) + " en la empresa de la sesión");
                // Without this rethrow the exception would end here and EXPECT_THROW would report
                // that nothing was thrown.
                throw;
            }
        },
        plat::Exception);
    // Nor through a client statement that names the table itself.
    data::SClientDataSet directo("Directo");
    directo.RemoteServer = conexion.get();
    directo.SetProviderName("DtsPTemporal");
    directo.SetCommandText("SELECT NUM_CERT FROM NM_CERTI");
    // The table still has its row, now in company 2, so the statement runs without error but must
    // return nothing to a session of company 1.
    directo.Open();
    EXPECT_TRUE(directo.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, GenerarCertificadoTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
