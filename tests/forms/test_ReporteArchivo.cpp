// The file report of the indebtedness form: the server renders the current
// contract's PDF into the attachment service (a test peer on loopback), the
// form fetches it into the output file and removes it from the service.

#include "tests/forms/FormaNmQolbaFixture.h"
#include "tests/platform/fixtures/Shell.h"
#include "tests/services/peers/ServicioAdjuntosPrueba.h"

#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <QCheckBox>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

namespace formatest {
namespace {

using services::prueba::ServicioAdjuntosPrueba;

// Runs the form's report in its web test mode, with a local attachment service standing at the
// address the server reads from GN_WEBSE. SetUp starts that service, stores its address, switches
// the mode on, selects contracts for May and June 2026 and sets an output path in an existing
// folder. The tests then call Preliminar and look at three things: the last message box, the
// output file and the calls the service counted.
const plat::TDateTime kInicio = plat::EncodeDate(2026, 5, 1);
const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);

class ReporteArchivo : public FormaNmQolbaTest {
protected:
    void SetUp() override
    {
        FormaNmQolbaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        servicio = std::make_unique<ServicioAdjuntosPrueba>(folder + "/adjuntos");
        servicio->Iniciar();
        // An UPDATE, so it relies on the seeded data having a type M row for company 1; without
        // one the peer would not be used.
        db->Execute("UPDATE GN_WEBSE SET WES_URLU = ? WHERE COD_EMPR = 1 AND TIP_SERV = 'M'",
                    {plat::Variant(servicio->Url())});
        sesion.gLstParametros = std::vector<std::string>{"TEST_WEB_REPORT"};
        findChild<QCheckBox>("chkTestWebReport")->setChecked(true);
        Seleccionar();
        Periodo(kInicio, kFin);
        // The PDF test reads the current row's contract and employee, so an empty selection stops
        // the test here.
        ASSERT_GT(dm->QryNmContr.RecordCount(), 0);
        archivo = folder + "/salida/VNmQolba.pdf";
        std::filesystem::create_directories(folder + "/salida");
        Salida(archivo);
    }
    void TearDown() override
    {
        // The peer goes before the base TearDown; the reset does nothing if SetUp returned before
        // creating it.
        servicio.reset();
        FormaNmQolbaTest::TearDown();
    }
    void Salida(const std::string& ruta) { findChild<QLineEdit>("EdtTitulo")->setText(QString::fromStdString(ruta)); }

    std::unique_ptr<ServicioAdjuntosPrueba> servicio;
    std::string archivo;
};

TEST_P(ReporteArchivo, FetchesTheServersPdfIntoTheOutputFile)
{
    { std::ofstream(archivo) << "anterior"; }  // an older file is replaced
    Preliminar();
    ASSERT_FALSE(mensajes.cajas.empty());
    EXPECT_EQ(mensajes.cajas.back().tipo, TTipoMensaje::Informacion) << mensajes.Ultimo();
    EXPECT_EQ(mensajes.Ultimo(), "Archivo generado en '" + archivo + "'");
    // Needs pdftotext on the machine; the final dash sends the text to standard output. The
    // earlier content, "anterior", is not a PDF, so finding the contract also shows the file was
    // replaced.
    const std::string texto = Shell("pdftotext -enc UTF-8 '" + archivo + "' -");
    // Trimmed because padding blanks in the field would not be found in the extracted text.
    EXPECT_NE(texto.find(plat::Trim(dm->QryNmContr.FieldByName("NRO_CONT").AsString())), std::string::npos) << texto;
    EXPECT_NE(texto.find(plat::Trim(dm->QryNmContr.FieldByName("NOM_EMPL").AsString())), std::string::npos) << texto;
    EXPECT_TRUE(servicio->Adjuntos().empty());  // removed from the service once fetched
    EXPECT_EQ(servicio->Llamadas("DropFileOnNativeStorage"), 1);
}

TEST_P(ReporteArchivo, RefusesBeforeAnyCall)
{
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"listing format", [this] { findChild<QRadioButton>("rdgFmtRepoExcel")->setChecked(true); },
         "Opción no válida para la prueba."},
        {"missing folder", [this] { Salida(folder + "/no-existe/VNmQolba.pdf"); },
         "Establezca una ruta donde guardar el PDF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from a valid format and path, so that its preparar spoils one thing:
        // without this the Excel choice of the first case would still be set in the second.
        findChild<QRadioButton>("rdgFmtRepoDetallado")->setChecked(true);
        Salida(archivo);
        c.preparar();
        mensajes.cajas.clear();
        Preliminar();
        EXPECT_NE(mensajes.Ultimo().find(c.mensaje), std::string::npos) << mensajes.Ultimo();
    }
    // Checked after the loop, so it covers both cases: neither reached the service.
    EXPECT_EQ(servicio->Llamadas(), 0);
    EXPECT_FALSE(std::filesystem::exists(archivo));
}

TEST_P(ReporteArchivo, ServiceDownShowsTheServersMessage)
{
    // The address stays in GN_WEBSE, so the server still tries it and finds nobody answering.
    servicio->Detener();
    Preliminar();
    EXPECT_NE(mensajes.Ultimo().find("No fue posible comunicarse con el servicio de adjuntos"), std::string::npos)
        << mensajes.Ultimo();
    EXPECT_FALSE(std::filesystem::exists(archivo));
}

INSTANTIATE_TEST_SUITE_P(Motores, ReporteArchivo, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

}  // namespace
}  // namespace formatest
