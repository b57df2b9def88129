/*
 * Runs the report form's session, from first show to close, and keeps its company-dependent parts
 * in step. The first show logs in through DCOMCnction, checks access, then fills the company
 * combo, date format and engine text from the answer; cmbEmpresaChange finishes the set-up and
 * runs again for each company the user picks. Session values in S are shared with the login
 * helper, the grid and the QBE button, so the steps that write them come before those that read
 * them. The handlers run through Proteger send their failures to AppException, which shows them
 * with a host library or, without it, a message box.
 */
#include "forms/TfrmFormaReporte.h"

#include "ui_TfrmFormaReporte.h"

#include "calc/NmQolbaLayouts.h"
#include "calc/ReportPreparation.h"
#include "forms/TFrmGnAcerc.h"
#include "platform/LibreriasAnfitrion.h"
#include "lib/TVProcThread.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/WideString.h"
#include "qbe/qt/TVSDBQbeButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <new>
#include <typeinfo>

using plat::Variant;

namespace {

const std::string kFalloVLuError = "No se ha sido posible cargar la librería de Errores: VLuError.dll.";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The error-display library's kind letter.
char16_t tipoError(const std::exception* error)
{
    // Null stands for something thrown that is not a std::exception; Proteger passes it from its
    // last catch.
    if (!error)
        return u'G';
    if (dynamic_cast<const std::bad_alloc*>(error))
        return u'R';
    if (dynamic_cast<const plat::EDatabaseError*>(error))
        return u'D';
    if (dynamic_cast<const plat::EConvertError*>(error))
        return u'C';
    return u'X';
}

// Moves each channel from a towards b by the fraction t, dropping decimals: 240 towards 0 with t =
// 0.12 gives 211. At t = 0 the result is a, at 1 it is b; alpha is not carried over.
QColor mezcla(const QColor& a, const QColor& b, double t)
{
    const auto canal = [t](int x, int y) { return static_cast<int>(x + (y - x) * t); };
    return QColor(canal(a.red(), b.red()), canal(a.green(), b.green()), canal(a.blue(), b.blue()));
}

// The palette alone is not enough: a child widget shows its Window colour only when it fills its
// own background.
void colorear(QWidget& w, const QColor& color)
{
    QPalette paleta = w.palette();
    paleta.setColor(QPalette::Window, color);
    w.setPalette(paleta);
    w.setAutoFillBackground(true);
}

}  // namespace

TfrmFormaReporte::TfrmFormaReporte(QWidget* parent, lib::VariablesSesion& sesion,
                                   const data::ServerRegistry& registry)
    : TFrmCliAncestro(parent), Mensajes(&FMensajesPantalla), DCOMCnction("DCOMCnction", registry), S(sesion),
      ui(std::make_unique<Ui::TfrmFormaReporte>())
{
    // Creates the widgets behind every ui pointer, so it has to precede all the lines below that
    // use them.
    ui->setupUi(this);
    resize(690, 450);
    // This and MostrarModal are replaceable hooks; the defaults quit the application and run the
    // dialog's own modal loop.
    SolicitarTerminacion = [] { QCoreApplication::quit(); };
    MostrarModal = [](QDialog& dialogo) { dialogo.exec(); };
    CdsGnEmpre.RemoteServer = &DCOMCnction;
    NmQolbaLayouts::DefinirCdsGnEmpre(CdsGnEmpre);
    DtsGnEmpre.SetDataSet(&CdsGnEmpre);
    QFont negrita = ui->cmbEmpresa->font();
    negrita.setBold(true);
    ui->cmbEmpresa->setFont(negrita);
    QFont cursiva = ui->PnlHint->font();
    cursiva.setItalic(true);
    ui->PnlHint->setFont(cursiva);
    ui->PnlHint->setText(q(FHintInactivo));
    ui->DBGFrm->SetDataSource(&DtsFrm);
    // Reads the session at each call, so the grid follows a later company change without being
    // told.
    ui->DBGFrm->EmpresaSesion = [this] { return int{S.gSmCodEmpr}; };
    ui->DBQbe1->Qbe().PermiteFiltro = false;
    vestirBandaSuperior();
    vestirBotones();
    vestirBarraEstado();
    crearMenu();
    enlazarHints();

    // activated is emitted for a choice by the user, not for an index set from code; that is why
    // FormCreate calls cmbEmpresaChange itself.
    connect(ui->cmbEmpresa, &QComboBox::activated, this, [this] { Proteger([this] { cmbEmpresaChange(); }); });
    connect(ui->NotasVaruno, &QToolButton::clicked, this, [this] { Proteger([this] { NotasVarunoClick(); }); });
    ui->ImgVaruno->installEventFilter(this);
    // The company panel follows the dataset: the initials of the current record, or blank while it
    // is closed or has no rows.
    connect(&DtsGnEmpre, &TDataSource::DataChange, this, [this] {
        const bool abierto = CdsGnEmpre.Active() && !CdsGnEmpre.IsEmpty();
        ui->pnlEmpresa->setText(abierto ? q(CdsGnEmpre.FieldByName("INI_EMPR").AsVariant().ToText()) : QString());
    });
}

TfrmFormaReporte::~TfrmFormaReporte()
{
    // Both sources let go of their datasets here, while all members still exist; member
    // destruction starts only after this body.
    DtsGnEmpre.SetDataSet(nullptr);
    DtsFrm.SetDataSet(nullptr);
}

TVSDBQbe& TfrmFormaReporte::DBQbe1()
{
    return ui->DBQbe1->Qbe();
}

QWidget& TfrmFormaReporte::PnlParametros()
{
    return *ui->PnlParametros;
}

// Caps the height at 18 pixels under the given one, never below zero: 600 gives 582, 10 gives 0.
void TfrmFormaReporte::CambiarAltura(int32_t Alto)
{
    setMaximumHeight(std::max(0, Alto - 18));
}

// The height comes first here, but Qt takes the width first. A height of 600 and width of 800 cap
// the form at 798 by 582.
void TfrmFormaReporte::CambiarTamano(int32_t Alto, int32_t Ancho)
{
    setMaximumSize(std::max(0, Ancho - 2), std::max(0, Alto - 18));
}

int32_t TfrmFormaReporte::ExecRemoteFunction(const std::string& FunctionName, const Variant& pDataIn,
                                              Variant& pDataOut, std::string& pStError)
{
    return TFrmCliAncestro::ExecRemoteFunction(DCOMCnction, FunctionName, pDataIn, pDataOut, pStError);
}

void TfrmFormaReporte::showEvent(QShowEvent* event)
{
    TFrmCliAncestro::showEvent(event);
    // FormCreate raises FMostrado as its first step, so showing the form again does not log in
    // twice, even if the first attempt failed.
    if (!FMostrado)
        Proteger([this] { FormCreate(); });
}

// The barrier between Qt's event dispatch and code that may throw. The bad_alloc clause must stay
// first, because that type is also a std::exception and would otherwise be displayed instead of
// passed on.
void TfrmFormaReporte::Proteger(const std::function<void()>& accion)
{
    try {
        accion();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        AppException(&e);
    } catch (...) {
        AppException(nullptr);
    }
}

// ---- Show handler -------------------------------------------------------------

void TfrmFormaReporte::FormCreate()
{
    FMostrado = true;
    S.gStDirIP = lib::TVProcThread::GetLocalIP();
    ponerGlifoNotas();
    sesionAConexion();
    FLogin.Connect(DCOMCnction);
    const data::LoginReply reply = FLogin.Login(DCOMCnction);
    // Runs on the raw reply before any of its answer is used; an exception from here ends the
    // start-up through Proteger.
    lib::SessionLogin::CheckLaunchMarker(reply.result);
    LoginAnswered = reply.answer;
    const data::LoginAnswer& out = LoginAnswered;
    if (!verificarAcceso(out)) {
        terminar();
        return;
    }
    permisoPrograma(out);
    // Must be set before infoMotor, which reads it to choose the panel colour.
    gBoTraza = out.trace;
    infoMotor(out);
    gStSvrVersion = out.serverVersion;
    gStSvrDate = out.serverDate;

    // Without companies the form stays open but the rest of the start-up is skipped: the combo is
    // not filled and the session id is not stored.
    if (!out.hasCompanies) {
        Mensajes->Mostrar(this, TTipoMensaje::Error, TituloNotas,
                          "El Usuario \"" + S.gStCodUsua + "\" no tiene permisos para la(s) empresa(s) del sistema.");
        return;
    }
    QStringList codigos, nombres;
    for (const std::string& c : out.Codes())
        codigos << q(c);
    for (const std::string& n : out.Names())
        nombres << q(n);
    // Codes and names are parallel lists: seleccionarEmpresa looks up a position among the codes
    // and applies it to the items, so both must keep the same order.
    ui->cmbEmpresa->setCodigos(codigos);
    ui->cmbEmpresa->SetItems(nombres);
    seleccionarEmpresa();
    formatoFecha(out.dateFormat);
    if (DBQbe1().Dataset())
        DBQbe1().Inicializar(S.gBoAuditor);
    // Selecting from code does not fire the combo's signal, so the company's server call, dataset,
    // colours and translation are started here.
    cmbEmpresaChange();
    ui->pnlPrograma->setText(q(S.gStNomProg));
    // Asked again now that the connection is up; the first call could only show the plain glyph.
    ponerGlifoNotas();
    S.gInSessionId = out.sessionId;
    gSmCantHilos = out.WorkerThreads();
}

// The host's arguments are already in the session values.
void TfrmFormaReporte::sesionAConexion()
{
    FLogin.PrepareConnection(DCOMCnction);
    // Shown as network user, colon, user code: "red1" and "ADM" give "red1:ADM". With no user code
    // the panel is left alone.
    if (!S.gStCodUsua.empty())
        ui->pnlUsuario->setText(q(S.gStUsuarioRed + ":" + S.gStCodUsua));
    FLogin.ReadHostPermissions();
}

bool TfrmFormaReporte::verificarAcceso(const data::LoginAnswer& out)
{
    // An empty text means access is granted; otherwise it is the message to show, and FormCreate
    // then asks for termination.
    const std::string rechazo = FLogin.AccessRefusal(out);
    if (!rechazo.empty()) {
        Mensajes->Mostrar(this, TTipoMensaje::Error, TituloNotas, rechazo);
        return false;
    }
    FAccesoConcedido = true;
    return true;
}

void TfrmFormaReporte::permisoPrograma(const data::LoginAnswer& out)
{
    // Takes back the access that verificarAcceso granted just before, so the order of the two
    // checks matters.
    if (!FLogin.GrantProgram(out)) {
        FAccesoConcedido = false;
        Mensajes->Mostrar(this, TTipoMensaje::Informacion, TituloNotas,
                          "El usuario No Tiene Permisos Para Acceder Al programa");
        terminar();
    }
}

void TfrmFormaReporte::terminar()
{
    // Recorded before the hook runs, so the request is visible even if no hook is set. The default
    // quit only asks the event loop to end; control returns to the caller.
    TerminacionSolicitada = true;
    if (SolicitarTerminacion)
        SolicitarTerminacion();
}

std::string TfrmFormaReporte::TextoInfoBde(const std::string& motor, const std::string& base,
                                           const std::string& servidor, const std::string& protocolo)
{
    // For "ORA" the base name is shown as the server and the Base entry stays blank: base "db1"
    // reads "Servidor : db1", and the server argument is not used. Other engines show both values.
    std::string texto = "    Motor :" + motor;
    if (motor != "ORA")
        texto += "  Base : " + base + "  Servidor : " + servidor;
    else
        texto += "  Base : " + std::string("  Servidor : ") + base;
    return texto + "     Protocolo: " + protocolo;
}

// Colours are 0xRRGGBB, as QColor::fromRgb reads them. Tracing wins over the engine, so a traced
// "ORA" is yellow, not red; engine names match exactly, and an unknown or empty one gives light
// grey.
uint32_t TfrmFormaReporte::ColorMotor(const std::string& motor, bool traza)
{
    if (traza)
        return 0xFFFF06;
    if (motor == "ORA")
        return 0xFF0000;
    if (motor == "MSSQL")
        return 0x0000FF;
    if (motor == "PG")
        return 0x008000;
    return 0xF0F0F0;
}

void TfrmFormaReporte::infoMotor(const data::LoginAnswer& out)
{
    // Relies on crearMenu adding the information entry last; another entry appended to the bar
    // after it would receive this text instead.
    FMenu->actions().last()->setText(q(TextoInfoBde(out.engine, out.database, out.server, S.gStProtocol)));
    colorear(*ui->pnlMotor, QColor::fromRgb(ColorMotor(out.engine, gBoTraza)));
}

void TfrmFormaReporte::seleccionarEmpresa()
{
    // indexOf gives -1 for a code that is not in the list, and the first company is then selected.
    const int i = static_cast<int>(ui->cmbEmpresa->Codigos().indexOf(q(S.gStCodEmpr)));
    ui->cmbEmpresa->SetItemIndex(i >= 0 ? i : 0);
    S.gSmCodEmpr = static_cast<int16_t>(plat::StrToIntDef(ui->cmbEmpresa->CodigoActual().toStdString(), 0));
}

// Changes the default date format without losing the client date: the text is parsed under the old
// format, then written again under the new one. With d/m/y before and yyyy-mm-dd after, 31/12/2024
// becomes 2024-12-31.
void TfrmFormaReporte::formatoFecha(const std::string& formato)
{
    plat::TDateTime cliente = 0;
    // Zero doubles as "no date": text that cannot be parsed is left as it was at the end.
    if (!plat::TryStrToDateTime(S.gStFechaCliente, cliente))
        cliente = 0;
    // A blank format from the server keeps the current settings.
    if (!plat::Trim(formato).empty()) {
        FFormato = plat::CurrentFormatSettings();
        FFormato.shortDateFormat = formato;
        plat::SetDefaultFormatSettings(FFormato);
    }
    // Read back from the current settings rather than from the argument, so the QBE gets a usable
    // format even when the server sent a blank one.
    DBQbe1().FormatoFecha = plat::CurrentFormatSettings().shortDateFormat;
    if (cliente != 0)
        S.gStFechaCliente = plat::DateTimeToStr(cliente);
}

// ---- Company change -----------------------------------------------------------

void TfrmFormaReporte::cmbEmpresaChange()
{
    S.gStCodEmpr = ui->cmbEmpresa->CodigoActual().toStdString();
    // A code that is not a number becomes company 0.
    S.gSmCodEmpr = static_cast<int16_t>(plat::StrToIntDef(S.gStCodEmpr, 0));
    std::vector<Variant> args{plat::VarArrayOf({Variant(int32_t{S.gSmCodEmpr})})};
    // The server learns of the new company before the query and the company dataset below are run.
    DCOMCnction.AppServer().Call("AsignaEmpresa", args);
    DBQbe1().FCodEmpr = S.gStCodEmpr;
    // A condition no row can meet, so rows of the previous company do not stay on view until the
    // user queries again.
    if (DBQbe1().Dataset())
        DBQbe1().Kquery(" AND 1=0 ");
    ReportPreparation::OpenCompanyWithLogo(CdsGnEmpre, S.gSmCodEmpr);
    colorearPaneles();
    // Translation is optional: whatever fails in this block is dropped and the company change
    // stands. The temporary dataset lives only inside the block.
    try {
        data::SClientDataSet temporal("CdsPTemporal");
        temporal.RemoteServer = &DCOMCnction;
        temporal.SetProviderName("DtsPTemporal");
        InicLanguage(&temporal, S.gSmCodEmpr, S.gStNomProg);
        Traducir(*this);
    } catch (...) {
    }
}

void TfrmFormaReporte::colorearPaneles()
{
    // The panels take the tooltip colour as a sign that the user has left the starting company.
    // The codes are compared as text, so "1" and "01" count as different.
    const QColor color = S.gStCodEmpr != S.gStCodEmprIni ? QApplication::palette().color(QPalette::ToolTipBase)
                                                         : QApplication::palette().color(QPalette::Button);
    for (QWidget* w : {static_cast<QWidget*>(ui->PnlHint), static_cast<QWidget*>(ui->pnlUsuario),
                       static_cast<QWidget*>(ui->pnlPrograma), static_cast<QWidget*>(ui->pnlEmpresa)})
        colorear(*w, color);
}

// ---- Error display ------------------------------------------------------------

void TfrmFormaReporte::AppException(const std::exception* error)
{
    // Memory exhaustion is passed on, since building the texts and loading the library below would
    // need more memory.
    if (error && dynamic_cast<const std::bad_alloc*>(error))
        throw std::bad_alloc();
    // Takes off one override cursor, so a wait cursor set by the failed action does not stay over
    // the error box.
    QApplication::restoreOverrideCursor();
    const std::string texto = error ? error->what() : std::string();
    // The library is loaded at the first error and kept for later ones. A failed load is not
    // remembered, so the next error tries again.
    if (!gHVLuError) {
        auto libreria = std::make_unique<plat::THostLibrary>(LibreriaErrores);
        if (libreria->Load()) {
            libreria->Release();
            gHVLuError = std::move(libreria);
        }
    }
    if (!gHVLuError) {
        // The original raised its own failure here, which the platform
        // then showed; the error itself is kept in the box.
        Mensajes->Mostrar(this, TTipoMensaje::Error, TituloNotas,
                          texto.empty() ? kFalloVLuError : kFalloVLuError + "\n\n" + texto);
        return;
    }
    if (const auto mostrar = gHVLuError->Function<host::TPGnMostrarError>("PGnMostrarError")) {
        // These three own the strings; excepcion only borrows their pointers, so they must live
        // until mostrar returns.
        const plat::UniqueBStr titulo(plat::BStrFromUtf8(TituloNotas));
        const plat::UniqueBStr clase(plat::BStrFromUtf8(error ? typeid(*error).name() : ""));
        const plat::UniqueBStr mensaje(plat::BStrFromUtf8(texto));
        const VLuExcepcion excepcion{clase.get(), mensaje.get()};
        // With no std::exception at hand the details pointer is null and the kind is G.
        mostrar(static_cast<uintptr_t>(winId()), titulo.get(), tipoError(error), 0, error ? &excepcion : nullptr);
    }
}

// ---- Looks ------------------------------------------------------------------------

// A light tint of the selection colour, so the band follows the desktop's palette.
void TfrmFormaReporte::vestirBandaSuperior()
{
    const QPalette sistema = QApplication::palette();
    // Twelve percent of the way from the window colour to the highlight colour.
    colorear(*ui->GridPanel1, mezcla(sistema.color(QPalette::Window), sistema.color(QPalette::Highlight), 0.12));
    QPalette combo = ui->cmbEmpresa->palette();
    // Both roles are set because styles differ in which one they paint a combo with.
    combo.setColor(QPalette::Button, sistema.color(QPalette::ToolTipBase));
    combo.setColor(QPalette::Base, sistema.color(QPalette::ToolTipBase));
    ui->cmbEmpresa->setPalette(combo);
    // The logo bitmap is a drawn word mark here.
    QFont marca = ui->ImgVaruno->font();
    marca.setBold(true);
    // Scales the font from the form rather than fixing a size: 10 points become 16.
    marca.setPointSizeF(marca.pointSizeF() * 1.6);
    marca.setLetterSpacing(QFont::PercentageSpacing, 108);
    ui->ImgVaruno->setFont(marca);
    QPalette logo = ui->ImgVaruno->palette();
    logo.setColor(QPalette::WindowText, sistema.color(QPalette::Highlight).darker(140));
    ui->ImgVaruno->setPalette(logo);
}

void TfrmFormaReporte::vestirBotones()
{
    // The selection button keeps its glyph but reads like its neighbours.
    QToolButton& qbe = *ui->DBQbe1;
    // Lifts the size limits set on the button, so that the common sizing below can take effect.
    qbe.setMinimumSize(0, 0);
    qbe.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    qbe.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    qbe.setAutoRaise(false);
    const auto botones = ui->PnlOkCancel->findChildren<QAbstractButton*>();
    // The tallest size hint becomes the height of all the buttons: hints of 24, 27 and 25 give 27.
    // This comes after the style change above, because showing text alters a button's hint.
    int alto = 0;
    for (const QAbstractButton* b : botones)
        alto = std::max(alto, b->sizeHint().height());
    for (QAbstractButton* b : botones) {
        b->setMinimumWidth(100);
        b->setFixedHeight(alto);
    }
}

void TfrmFormaReporte::vestirBarraEstado()
{
    for (QLabel* panel : {ui->PnlHint, ui->pnlEmpresa, ui->pnlUsuario, ui->pnlPrograma}) {
        panel->setMargin(1);
        panel->setIndent(4);
    }
    // PnlHint is left out: its text changes with the mouse, and it gets no minimum width here.
    for (QLabel* panel : {ui->pnlEmpresa, ui->pnlUsuario, ui->pnlPrograma})
        panel->setMinimumWidth(90);
}

// ---- Menus, hints, notes, about ---------------------------------------------------

void TfrmFormaReporte::crearMenu()
{
    FMenu = new QMenuBar(this);
    FMenu->setObjectName("MnPrincipal");
    layout()->setMenuBar(FMenu);
    QMenu* archivo = FMenu->addMenu("&Archivo");
    archivo->addAction("Presentación Preliminar")->setObjectName("MnPreliminar");
    archivo->addAction("Preparar Página ...");
    archivo->addAction("Imprimir ...");
    FMnExportar = FMenu->addMenu("E&xportar");
    FMnExportar->addAction("Texto");
    FMnExportar->addAction("Dbase");
    FMnExportar->addAction("Paradox");
    QAction* tareas = FMnExportar->addAction("Administrador de Tareas");
    tareas->setShortcut(QKeySequence("Alt+Q"));
    QAction* qbe = FMnExportar->addAction("QBE");
    qbe->setShortcut(QKeySequence("Ctrl+Q"));
    connect(qbe, &QAction::triggered, this, [this] { Proteger([this] { ActivarQBE(); }); });
    // A disabled entry of 64 blanks, used only as a spacer that pushes the engine text to the
    // right.
    FMenu->addAction(QString(64, QChar(' ')))->setEnabled(false);
    // Has to remain the last entry, because infoMotor finds it by position and not by its name.
    FMenu->addAction(QString())->setObjectName("InfoBde");
}

void TfrmFormaReporte::ActivarQBE()
{
    // Goes through the button, so the menu entry and its shortcut act just like a click on it.
    ui->DBQbe1->Click();
}

void TfrmFormaReporte::enlazarHints()
{
    // Looks at the tooltips present at this moment; a widget that gets its first tooltip later is
    // not picked up.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty())
            w->installEventFilter(this);
}

void TfrmFormaReporte::MostrarAyuda(const std::string& hint)
{
    ui->PnlHint->setText(q(hint));
}

// Entering a watched widget copies its tooltip to the hint panel and leaving restores the idle
// text. The logo has no click signal, so releasing a mouse button over it serves as one. Events
// are then passed to the base class, so nothing is consumed here.
bool TfrmFormaReporte::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::Enter && !w->toolTip().isEmpty())
        ui->PnlHint->setText(w->toolTip());
    else if (w && event->type() == QEvent::Leave)
        ui->PnlHint->setText(q(FHintInactivo));
    else if (watched == ui->ImgVaruno && event->type() == QEvent::MouseButtonRelease)
        Proteger([this] { ImgVarunoClick(); });
    return TFrmCliAncestro::eventFilter(watched, event);
}

void TfrmFormaReporte::ponerGlifoNotas()
{
    // Before the login there is no server to ask: the plain glyph until then.
    FGlifoNotas = Notas && DCOMCnction.Connected() && Notas->TieneNotas() ? "NOTASB" : "NOTAS";
    const auto icono = FGlifoNotas == "NOTASB" ? QStyle::SP_FileDialogInfoView : QStyle::SP_FileDialogDetailedView;
    ui->NotasVaruno->setIcon(style()->standardIcon(icono));
    ui->NotasVaruno->setToolTip(q("Notas " + TituloNotas));
    ui->NotasVaruno->update();
}

void TfrmFormaReporte::NotasVarunoClick()
{
    if (Notas)
        Notas->Mostrar();
    // Notes may have been added or deleted in the window, so the glyph is worked out again.
    ponerGlifoNotas();
}

void TfrmFormaReporte::ImgVarunoClick()
{
    TFrmGnAcerc acerca(this);
    acerca.PGn_Acercade(TituloNotas, S.gStNomProg, S.gStFechaCliente, S.gStVersionCliente, gStSvrDate,
                        gStSvrVersion);
    // The dialog lives on the stack, so a replacement for this hook must not return while the
    // dialog is still in use.
    MostrarModal(acerca);
    QApplication::restoreOverrideCursor();
}

// ---- Close, resize, keyboard -------------------------------------------------------

void TfrmFormaReporte::FormClose()
{
    // Telling the server about the exit is a courtesy: it is skipped without a connection, and a
    // failure must not keep the form from closing.
    try {
        if (DCOMCnction.Connected()) {
            std::vector<Variant> args{Variant(S.gStNomProg)};
            DCOMCnction.AppServer().Call("ActualizarSalidas", args);
        }
    } catch (...) {
    }
}

void TfrmFormaReporte::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFrmCliAncestro::closeEvent(event);
}

void TfrmFormaReporte::resizeEvent(QResizeEvent* event)
{
    TFrmCliAncestro::resizeEvent(event);
    FormResize();
}

// The layout centres the button panel already; nothing more to do here.
void TfrmFormaReporte::FormResize() {}

void TfrmFormaReporte::keyPressEvent(QKeyEvent* event)
{
    // Inside a table, Tab is left to the base class so that it can move between cells.
    const bool enGrilla = qobject_cast<QTableView*>(QApplication::focusWidget()) != nullptr;
    if (!enGrilla && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        // True moves forward: plain Tab goes to the next control, while Shift+Tab, which may
        // arrive as Key_Backtab or as Tab with the modifier, goes to the previous one.
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    TFrmCliAncestro::keyPressEvent(event);
}
