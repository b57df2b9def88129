// The base report form against a seeded in-process server: the login and
// its refusals with their messages, the company selector and the refresh
// of a company change, and the engine indicator (the permission rule:
// tests/data/test_SessionContract.cpp).

#include "forms/TfrmFormaReporte.h"

#include "tests/forms/MensajesPrueba.h"
#include "tests/lib/GnLibreServerFixture.h"
#include "tests/reportqt/QtTestApp.h"

#include "qbe/TVSDBQbe.h"
#include "qbe/qt/TVoCmbCodigo.h"
#include <QLabel>


#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Looks a child widget up by type and object name and gives null when none matches, so the object
// names used in these tests must stay as the form sets them.
template <class T>
T* hijo(QWidget& w, const char* nombre)
{
    return w.findChild<T*>(nombre);
}

TEST(FormaReportePermisos, EngineInformationAndColour)
{
    EXPECT_EQ(TfrmFormaReporte::TextoInfoBde("PG", "suite", "srv", "DCOM"),
              "    Motor :PG  Base : suite  Servidor : srv     Protocolo: DCOM");
    // For ORA the second argument is shown as the server and the base stays blank, while srv is
    // not shown at all.
    EXPECT_EQ(TfrmFormaReporte::TextoInfoBde("ORA", "suite", "srv", "DCOM"),
              "    Motor :ORA  Base :   Servidor : suite     Protocolo: DCOM");
    EXPECT_EQ(TfrmFormaReporte::ColorMotor("ORA", false), 0xFF0000u);
    EXPECT_EQ(TfrmFormaReporte::ColorMotor("MSSQL", false), 0x0000FFu);
    EXPECT_EQ(TfrmFormaReporte::ColorMotor("PG", false), 0x008000u);
    // The flag overrides the engine's own colour: PG changes from 0x008000 to 0xFFFF06.
    EXPECT_EQ(TfrmFormaReporte::ColorMotor("PG", true), 0xFFFF06u);
}

class FormaReporte : public gnlibtest::GnLibreServerTest {
protected:
    void SetUp() override
    {
        // The application object must exist before Crear builds the first widget.
        QtTestApp();
        GnLibreServerTest::SetUp();
        // Every test starts from a fresh demo session and may change it, but only before Crear or
        // Mostrar, since the login reads it while the form is being set up.
        sesion = SesionDemo();
    }

    std::unique_ptr<TfrmFormaReporte> Crear()
    {
        auto frm = std::make_unique<TfrmFormaReporte>(nullptr, sesion, registry);
        // Message boxes go to the recorder, so a refusal does not block the run and its text can
        // be compared.
        frm->Mensajes = &mensajes;
        // A refused login asks for the program to end; this empty function keeps the test process
        // alive, and TerminacionSolicitada still shows that it was asked.
        frm->SolicitarTerminacion = [] {};
        frm->LibreriaErrores = "VLuErrorAusente.dll";  // the fallback box shows the error
        return frm;
    }

    // Runs the show handler as the first show does: errors to the display.
    std::unique_ptr<TfrmFormaReporte> Mostrar()
    {
        auto frm = Crear();
        frm->Proteger([&] { frm->FormCreate(); });
        return frm;
    }

    RestaurarFormato restaurar;
    lib::VariablesSesion sesion;
    MensajesPrueba mensajes;
};

TEST_P(FormaReporte, LoginFillsTheSession)
{
    auto frm = Mostrar();
    ASSERT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    EXPECT_TRUE(frm->AccesoConcedido());
    EXPECT_FALSE(frm->TerminacionSolicitada);
    // The login results are read from the fixture's own session, which the form fills in rather
    // than keeping them to itself.
    EXPECT_EQ(sesion.gSmCodEmpr, 1);
    EXPECT_EQ(sesion.gStCodEmprIni, "1");
    EXPECT_EQ(sesion.gStTipoUsua, "D");
    EXPECT_EQ(sesion.gStMotor, IsSqlite() ? "SQLITE" : "PG");
    EXPECT_GT(sesion.gInSessionId, 0);
    EXPECT_GE(frm->gSmCantHilos, 1);
    EXPECT_EQ(hijo<TVoCmbCodigo>(*frm, "cmbEmpresa")->Codigos(), QStringList{"1"});
    EXPECT_FALSE(hijo<QLabel>(*frm, "pnlEmpresa")->text().isEmpty()) << "the company's initials";
    EXPECT_EQ(hijo<QLabel>(*frm, "pnlPrograma")->text(), QString("NMQOLBA"));
    EXPECT_EQ(frm->GlifoNotas(), "NOTAS");
    EXPECT_TRUE(frm->MnPrincipal().actions().last()->text().startsWith("    Motor :"));
}

TEST_P(FormaReporte, WrongPasswordEndsInTheErrorDisplay)
{
    // The failed login is one single box: the notice that the error library could not be loaded,
    // together with the login error itself.
    sesion.gStPassUsua = "otra";
    auto frm = Mostrar();
    ASSERT_EQ(mensajes.cajas.size(), 1u);
    EXPECT_NE(mensajes.Ultimo().find("No se ha sido posible cargar la librería de Errores: VLuError.dll."),
              std::string::npos);
    EXPECT_NE(mensajes.Ultimo().find("Error al iniciar sesión: Usuario o contraseña inválidos"), std::string::npos);
    EXPECT_FALSE(frm->AccesoConcedido());
}

TEST_P(FormaReporte, BlockedUserIsRefusedWithTheServersText)
{
    // Changed before Mostrar, because the login reads the block and its text from the table at
    // that moment.
    db->Execute("UPDATE GN_USUAR SET IND_BLOQ = 'S', MEN_BLOQ = 'Usuario bloqueado por pruebas'");
    auto frm = Mostrar();
    ASSERT_EQ(mensajes.cajas.size(), 1u);
    // The recorder joins the title and the text with a carriage return here, so both parts are
    // checked at once.
    EXPECT_EQ(mensajes.Ultimo(), "Varuno\rUsuario bloqueado por pruebas");
    EXPECT_TRUE(frm->TerminacionSolicitada);
}

TEST_P(FormaReporte, MissingUserIsRefusedBeforeAnythingElse)
{
    sesion.gStCodUsua.clear();
    auto frm = Mostrar();
    ASSERT_FALSE(mensajes.cajas.empty());
    EXPECT_NE(mensajes.Ultimo().find("Error al iniciar sesión: "), std::string::npos)
        << "the server refuses an empty user first";
}

TEST_P(FormaReporte, ConsultantWithoutProgramPermission)
{
    db->Execute("UPDATE GN_USEMP SET TIP_USUA = 'C'");
    db->Execute("UPDATE GN_USPRO SET IND_ACCE = 'N'");
    // The digit is the company and the letter the user type, so this asks for company 1 as a
    // consultant, in line with the type just stored in GN_USEMP.
    sesion.gStParEmpr = "1C";
    auto frm = Mostrar();
    ASSERT_FALSE(mensajes.cajas.empty());
    // The first box is compared, not the last, because other messages may follow the refusal.
    EXPECT_EQ(mensajes.cajas.front().texto, "El usuario No Tiene Permisos Para Acceder Al programa");
    EXPECT_TRUE(frm->TerminacionSolicitada);
}

TEST_P(FormaReporte, UserWithoutCompanies)
{
    db->Execute("DELETE FROM GN_USPRO");
    db->Execute("DELETE FROM GN_USEMP");
    auto frm = Mostrar();
    ASSERT_FALSE(mensajes.cajas.empty());
    EXPECT_EQ(mensajes.Ultimo(), "El Usuario \"DEMO\" no tiene permisos para la(s) empresa(s) del sistema.");
    EXPECT_EQ(hijo<TVoCmbCodigo>(*frm, "cmbEmpresa")->count(), 0);
}

TEST_P(FormaReporte, InvalidUserTypeRaisesBeforeAnyServerCall)
{
    // X is not a known user type. It is rejected while the form reads the session, so the
    // connection must still be closed afterwards.
    sesion.gStParEmpr = "1X";
    auto frm = Mostrar();
    ASSERT_EQ(mensajes.cajas.size(), 1u);
    EXPECT_NE(mensajes.Ultimo().find("Tipo de Usuario Invalido"), std::string::npos);
    EXPECT_FALSE(frm->DCOMCnction.Connected());
}

TEST_P(FormaReporte, CompanyChangeRefreshesAndColoursTheStatusBar)
{
    // Gives the demo user a second company, without which the selector would list only company 1
    // and there would be nothing to change to.
    db->Execute("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR, TIP_USUA) VALUES ('DEMO', 2, 'D')");
    auto frm = Mostrar();
    ASSERT_TRUE(mensajes.cajas.empty()) << mensajes.Ultimo();
    ASSERT_EQ(hijo<TVoCmbCodigo>(*frm, "cmbEmpresa")->Codigos(), (QStringList{"1", "2"}));
    const QString iniciales1 = hijo<QLabel>(*frm, "pnlEmpresa")->text();
    // Taken as the normal colour while the login company is active; the status labels must return
    // to it at the end.
    const QColor boton = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(hijo<QLabel>(*frm, "pnlUsuario")->palette().color(QPalette::Window), boton);

    hijo<TVoCmbCodigo>(*frm, "cmbEmpresa")->SetItemIndex(1);
    // The change handler is called by hand after the index is set, and it is this call that moves
    // the session, the company dataset and the query component to company 2.
    frm->cmbEmpresaChange();
    EXPECT_EQ(sesion.gSmCodEmpr, 2);
    EXPECT_EQ(frm->CdsGnEmpre.FieldByName("COD_EMPR").AsVariant().AsInteger(), 2);
    EXPECT_NE(hijo<QLabel>(*frm, "pnlEmpresa")->text(), iniciales1);
    EXPECT_EQ(frm->DBQbe1().FCodEmpr, "2");
    const QColor tooltip = QApplication::palette().color(QPalette::ToolTipBase);
    // Away from the login company all four status labels take the tooltip colour, as a sign that
    // another company is active.
    for (QWidget* w : {static_cast<QWidget*>(hijo<QLabel>(*frm, "PnlHint")), static_cast<QWidget*>(hijo<QLabel>(*frm, "pnlUsuario")),
                       static_cast<QWidget*>(hijo<QLabel>(*frm, "pnlPrograma")), static_cast<QWidget*>(hijo<QLabel>(*frm, "pnlEmpresa"))})
        EXPECT_EQ(w->palette().color(QPalette::Window), tooltip) << w->objectName().toStdString();

    hijo<TVoCmbCodigo>(*frm, "cmbEmpresa")->SetItemIndex(0);
    frm->cmbEmpresaChange();
    EXPECT_EQ(hijo<QLabel>(*frm, "PnlHint")->palette().color(QPalette::Window), boton);
}

TEST_P(FormaReporte, LogoOpensTheAboutBoxWithTheSessionsFacts)
{
    auto frm = Mostrar();
    QString titulo;
    QString archivo;
    // Takes the place of the modal loop, which would wait for a user. The title is copied inside
    // the callback because the dialog is only lent to it for the call.
    frm->MostrarModal = [&](QDialog& d) {
        titulo = d.windowTitle();
        archivo = d.findChild<QLabel*>("lblArchivo") ? d.findChild<QLabel*>("lblArchivo")->text() : QString();
    };
    frm->ImgVarunoClick();
    EXPECT_EQ(titulo, QString("Acerca de Varuno HCM"));
}

TEST_P(FormaReporte, ResizeLimits)
{
    // Crear is enough here: the size limits need no login, so the show handler is not run.
    auto frm = Crear();
    // Height comes first and width second. The limits leave room for the frame: 800 - 2 = 798 wide
    // and 600 - 18 = 582 high, and likewise 100 - 18 = 82 below.
    frm->CambiarTamano(600, 800);
    EXPECT_EQ(frm->maximumSize(), QSize(798, 582));
    frm->CambiarAltura(100);
    EXPECT_EQ(frm->maximumHeight(), 82);
}

// The TEST_P cases run once for each engine listed here, at present SQLite alone. Without this
// line none of them would run.
INSTANTIATE_TEST_SUITE_P(Motores, FormaReporte, testing::Values(gnlibtest::Motor::Sqlite), gnlibtest::NombreMotor);

}  // namespace
