/*
 * Runs the form of a debt-level report: the user picks a population of contracts, a period, a type
 * and a format, and BitBtnProceso validates them, fetches the rows through NmQolbaDataRun and has
 * the data module preview, print or export them. FGenRepData links the steps: ActualizarControles
 * and ValidaParams raise it when the fetched rows no longer fit the options, and ObtenerDatos
 * lowers it after a run without errors. The dates live in the edit fields, the pickers and the
 * data module, and the handlers keep the three in step. Validation refuses input by throwing.
 */
#include "forms/TFrmNmQolba.h"

#include "ui_TFrmNmQolba.h"

#include "forms/CertificadoForma.h"
#include "forms/IndebtednessChart.h"
#include "forms/SolicitudesForma.h"
#include "forms/TEstProcBarraQt.h"
#include "forms/TEstProcEtiquetaQt.h"
#include "forms/TFrmEspera.h"
#include "forms/TVInfoAyuda.h"

#include "calc/IReporteFRX.h"
#include "calc/IndebtednessPicture.h"
#include "calc/ReportPreparation.h"
#include "calc/TDtmNmQolba.h"
#include "data/ReportFileRequest.h"
#include "lib/TDtmGnLibre.h"
#include "lib/UEstProc.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/StrUtils.h"
#include "qbe/TVSDBQbe.h"
#include "qbe/qt/TVSDBQbeButton.h"
#include "modulereports/qt/ReporteFRXQt.h"
#include "services/TVMTOMClient.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include <algorithm>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using plat::Variant;

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string entreComillas(const QString& caption)
{
    return "'" + caption.toStdString() + "'";
}

// The day count of a field's text in the session's format, 0 when it is none.
plat::TDateTime fechaDe(const QString& texto)
{
    plat::TDateTime fecha = 0;
    return plat::TryStrToDate(texto.trimmed().toStdString(), fecha) ? fecha : 0;
}

// Adapts the run's observer interface to a plain callback. The figures in Progress are dropped
// because the form reads the progress itself through ActualizarEstProc.
class FormProgress : public NmQolbaDataRun::IProgressObserver {
public:
    explicit FormProgress(std::function<void()> onProgress) : FOnProgress(std::move(onProgress)) {}
    void OnProgress(const NmQolbaDataRun::Progress&) override { FOnProgress(); }

private:
    std::function<void()> FOnProgress;
};

// Tests only the folder, so the file itself need not exist. A bare name such as "a.xlsx" has an
// empty parent path and gives false, and the error_code overload turns a failed lookup into false
// instead of an exception.
bool carpetaExiste(const std::string& archivo)
{
    const std::filesystem::path carpeta = std::filesystem::path(archivo).parent_path();
    std::error_code ec;
    return !carpeta.empty() && std::filesystem::is_directory(carpeta, ec);
}

}  // namespace

// Installs pointers and callbacks of this form in the data module, which the destructor withdraws;
// the data module therefore has to outlive the form.
TFrmNmQolba::TFrmNmQolba(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre, QWidget* parent,
                         lib::VariablesSesion& sesion, const data::ServerRegistry& registry)
    : TfrmFormaReporte(parent, sesion, registry), DtmNmQolba(dtmNmQolba), DtmGnLibre(dtmGnLibre),
      ui(std::make_unique<Ui::TFrmNmQolba>()), FRegistry(registry)
{
    setObjectName("FrmNmQolba");
    setWindowTitle(kCaption);
    TituloNotas = "Nota - Reporte Nivel de Endeudamiento";
    FormaNombre = "FrmNmQolba";
    auto* contenido = new QWidget(&PnlParametros());
    ui->setupUi(contenido);
    auto* lay = new QVBoxLayout(&PnlParametros());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(contenido);
    acomodar();
    ui->VarunoDBgrid1->SetReadOnly(true);
    ui->VarunoDBgrid1->SetDataSource(&DtsFrm);
    // Reads the company when the grid asks, so a later company change is seen without setting this
    // again.
    ui->VarunoDBgrid1->EmpresaSesion = [this] { return int{S.gSmCodEmpr}; };
    // The key is employee and contract number, the same pair that mostrarPanorama stores in
    // FSinCapacidad. Both places must build it alike, or no row is marked.
    ui->VarunoDBgrid1->Modelo().RowMark = [this](const plat::TClientDataSet& contrato) {
        return FSinCapacidad.count({contrato.FieldByName("COD_EMPL").AsFloat(),
                                    contrato.FieldByName("NRO_CONT").AsString()}) > 0;
    };
    // Created without a parent because addTab hands it to the tab widget, which then owns it.
    FPanorama = new IndebtednessChart;
    FPanorama->setObjectName("tsPanorama");
    ui->pgCtrl->addTab(FPanorama, "Panorama");
    FBarra = std::make_unique<TEstProcBarraQt>(*ui->GgePorProc);
    FLblNomEmpl = std::make_unique<TEstProcEtiquetaQt>(*ui->LblNomEmpl);
    FLblEllapsed = std::make_unique<TEstProcEtiquetaQt>(*ui->LblEllapsed);
    FLblItemActual = std::make_unique<TEstProcEtiquetaQt>(*ui->LblItemActual);
    auto* menu = new QMenu(ui->btnInfoDepur);
    menu->addAction("Abrir archivo...", this, [this] { Proteger([this] { Abrirarchivo1Click(); }); })
        ->setObjectName("Abrirarchivo1");
    ui->btnInfoDepur->setMenu(menu);
    VInfoAyuda1 = new TVInfoAyuda(this);
    VInfoAyuda1->setObjectName("VInfoAyuda1");
    DtmNmQolba.SetConnection(DCOMCnction);
    FSolicitudes = std::make_unique<SolicitudesForma>(DCOMCnction);
    // Held by its concrete type until its own members are filled in; it moves to FReporte
    // afterwards.
    auto reporte = std::make_unique<rpt::ReporteFRXQt>(this);
    reporte->Empresa = &CdsGnEmpre;  // the page header's logo
    // The preview shows its own errors.
    reporte->Certificado = [this](const rpt::PreparedReport& r, int pagina, QWidget* ventana) {
        CertificadoDePagina(r, pagina, ventana);
    };
    FCertificado = std::make_unique<CertificadoForma>(DCOMCnction, CdsGnEmpre);
    FReporte = std::move(reporte);
    // Taken from FReporte because the local pointer is empty after the move. The data module gets
    // a plain pointer and does not own the report.
    DtmNmQolba.Reporte = FReporte.get();
    // The report's captions follow the form's language.
    DtmNmQolba.TraducirTextoReporte = [this](const std::string& texto) {
        return Traductor ? Traductor->TraducirTexto(texto) : std::nullopt;
    };
    // Connected last, so nothing set up above fires a handler on a half-built form.
    enlazar();
}

TFrmNmQolba::~TFrmNmQolba()
{
    // Clears the pointer only while it is still this form's, so a report that another owner has
    // installed stays in place. The translation callback below holds this form's address and is
    // dropped without such a test.
    if (DtmNmQolba.Reporte == FReporte.get())
        DtmNmQolba.Reporte = nullptr;
    DtmNmQolba.TraducirTextoReporte = nullptr;
    if (DtmNmQolba.VentanaEspera == FEspera.get())
        DtmNmQolba.VentanaEspera = nullptr;
}

// The output file belongs with its button and option, above the grid; the
// date fields are as wide as a date.
void TFrmNmQolba::acomodar()
{
    auto* label1 = findChild<QLabel*>("Label1");
    auto* edtTitulo = findChild<QLineEdit*>("EdtTitulo");
    label1->setText("Archivo Excel");
    label1->setBuddy(edtTitulo);
    // The path cannot be typed; btnExcelFileClick fills it in after asking about an existing file.
    edtTitulo->setReadOnly(true);
    ui->LayArchivo->insertWidget(0, label1);
    ui->LayArchivo->insertWidget(1, edtTitulo, 1);
    // The sample text has one digit more than a date with a four-digit year, and 16 pixels are
    // added to that.
    for (QLineEdit* campo : {ui->EdtFecInic, ui->EdtFecFina})
        campo->setFixedWidth(campo->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    QFont cargando = ui->pnlCargando->font();
    cargando.setBold(true);
    ui->pnlCargando->setFont(cargando);
}

void TFrmNmQolba::CertificadoFilaActual()
{
    expedirCertificado(this);
}

// The detailed report gives each contract a title in the outline, in the
// population's order: the last title at or before the page names it.
void TFrmNmQolba::CertificadoDePagina(const rpt::PreparedReport& reporte, int pagina, QWidget* sobre)
{
    // Counts the contract titles that start at or before the page. With titles on pages 0, 2 and
    // 5, page 3 gives 2, the second record of the population. A count of 0 means the page comes
    // before the first title, and one above RecordCount means the outline no longer fits the
    // population. Pages count from 0, hence the + 1 in the message.
    int contrato = 0;
    for (const rpt::OutlineItem& titulo : reporte.outline)
        contrato += titulo.level == 0 && titulo.page <= pagina ? 1 : 0;
    if (contrato == 0 || contrato > DtmNmQolba.QryNmContr.RecordCount())
        throw plat::Exception("La página " + std::to_string(pagina + 1) + " no es la de un contrato");
    // Moves the population's current row, which is where expedirCertificado takes the contract
    // from.
    DtmNmQolba.QryNmContr.SetRecNo(contrato);
    expedirCertificado(sobre);
}

void TFrmNmQolba::expedirCertificado(QWidget* sobre)
{
    // Works on the row where the population stands, so a caller that wants another contract must
    // move there first. Both datasets must be open and hold rows, because the contract is looked
    // up in the results before a request is built.
    plat::TClientDataSet& contratos = DtmNmQolba.QryNmContr;
    plat::TClientDataSet& filas = DtmNmQolba.cdsQolbe;
    if (!contratos.Active() || contratos.IsEmpty() || !filas.Active() || filas.IsEmpty())
        throw plat::Exception("Genere primero el reporte: el certificado es del período de la última generación");
    const plat::Variant empleado = contratos.FieldByName("COD_EMPL").AsVariant();
    // Trimmed once here, so padding in the contract number reaches neither the search nor the
    // request.
    const std::string contrato = plat::Trim(contratos.FieldByName("NRO_CONT").AsString());
    if (!filas.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({empleado, plat::Variant(contrato)})))
        throw plat::Exception("El contrato '" + contrato + "' no está en los resultados de la última generación");
    CertificadoCapacidad::Solicitud s;
    s.empleado = empleado.AsInt64();
    s.contrato = contrato;
    s.inicio = DtmNmQolba.gDtFecInic;
    s.fin = DtmNmQolba.gDtFecFina;
    // Only the first letter of the type is sent, and an empty type counts as 'N'.
    s.tipo = DtmNmQolba.gStTipoReporte.empty() ? 'N' : DtmNmQolba.gStTipoReporte[0];
    FCertificado->Expedir(s, sobre);
}

void TFrmNmQolba::enlazar()
{
    // The sender travels with the call because BitBtnProceso compares it: the print button gives
    // action 'B', while the preview button and the menu entry give 'P'.
    const auto proceso = [this](QObject* sender) {
        return [this, sender] { Proteger([this, sender] { BitBtnProceso(sender); }); };
    };
    QPushButton* preliminar = findChild<QPushButton*>("BitBtnPrelimin");
    QPushButton* imprimir = findChild<QPushButton*>("BitBtnImprimir");
    connect(preliminar, &QPushButton::clicked, this, proceso(preliminar));
    connect(imprimir, &QPushButton::clicked, this, proceso(imprimir));
    // The menu entry is optional. Without it, or when its parent is not a QMenu, the form works
    // but has no entry for answering requests.
    if (QAction* menu = MnPrincipal().findChild<QAction*>("MnPreliminar")) {
        connect(menu, &QAction::triggered, this, proceso(menu));
        if (auto* archivo = qobject_cast<QMenu*>(menu->parent())) {
            QAction* solicitudes = archivo->addAction("Responder solicitudes de entidades...");
            solicitudes->setObjectName("MnSolicitudes");
            connect(solicitudes, &QAction::triggered, this, [this] { Proteger([this] { ResponderSolicitudes(); }); });
        }
    }
    auto* certificado = new QAction("Certificado de capacidad...", ui->VarunoDBgrid1);
    certificado->setObjectName("MnCertificado");
    ui->VarunoDBgrid1->addAction(certificado);
    // With this policy Qt builds the grid's context menu from the actions added to it.
    ui->VarunoDBgrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(certificado, &QAction::triggered, this, [this] { Proteger([this] { CertificadoFilaActual(); }); });
    const auto controles = [this](QObject* sender) {
        return [this, sender] { Proteger([this, sender] { ActualizarControles(sender); }); };
    };
    // A change of choice toggles two buttons, one off and one on; reacting only to the one
    // switched on gives a single update.
    for (QRadioButton* r : ui->rdgFmtRepo->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Proteger([this] { ActualizarControles(ui->rdgFmtRepo); });
        });
    connect(ui->chkInfoDepur, &QCheckBox::clicked, this, controles(ui->chkInfoDepur));
    connect(ui->chkTestWebReport, &QCheckBox::clicked, this, controles(ui->chkTestWebReport));
    auto* qbe = findChild<TVSDBQbeButton*>("DBQbe1");
    // Passes the query button as sender, which ActualizarControles recognises so as not to empty
    // the population the user has just queried.
    DBQbe1().OnClick = [this, qbe](TVSDBQbe&) { ActualizarControles(qbe); };
    connect(ui->VoFecha1, &TVoFecha::OnClick, this, [this] { Proteger([this] { fechaPicker(true); }); });
    connect(ui->VoFecha2, &TVoFecha::OnClick, this, [this] { Proteger([this] { fechaPicker(false); }); });
    connect(ui->btnExcelFile, &QToolButton::clicked, this, [this] { Proteger([this] { btnExcelFileClick(); }); });
    connect(ui->btnInfoDepur, &QToolButton::clicked, this, [this] { Proteger([this] { btnInfoDepurClick(); }); });
    connect(ui->BitBtnActualizar, &QPushButton::clicked, this, [this] { Proteger([this] { BitBtnActualizarClick(); }); });
    // Every change refreshes the contract counts. Only a change of the dataset's state also
    // queries the company's parameters again, and only once that query has a server.
    connect(&DtsFrm, &TDataSource::DataChange, this, [this](plat::TDataChange cambio) {
        Proteger([this, cambio] {
            DtsFrmDataChange();
            if (cambio == plat::TDataChange::StateChanged && DtmNmQolba.QryNmEparc.RemoteServer)
                DtmGnLibre.ReConsultar(DtmNmQolba.QryNmEparc, {Variant(S.gSmCodEmpr)});
        });
    });
    for (QLineEdit* campo : {ui->EdtFecInic, ui->EdtFecFina})
        campo->installEventFilter(this);
}

// ---- Show handler ------------------------------------------------------------------

void TFrmNmQolba::FormCreate()
{
    // Order matters here: the datasets, the program name and FGenRepData are in place before the
    // base FormCreate runs. RutaDocumentos also puts the program name in its path.
    SetPageControlTab(*ui->pgCtrl, 0, true, true);
    DBQbe1().SetDataset(&DtmNmQolba.QryNmContr);
    DBQbe1().Tag = 1;
    DBQbe1().SQLUpperCase = true;
    DBQbe1().SetExcluirCampos({"IND_SIND"});
    DtsFrm.SetDataSet(&DtmNmQolba.QryNmContr);
    S.gStNomProg = "VNmQolba";
    FGenRepData = true;
    TfrmFormaReporte::FormCreate();
    // Without access the remaining setup, dates included, is skipped.
    if (!AccesoConcedido())
        return;
    ui->chkTestWebReport->setVisible(S.ExisteParametro("TEST_WEB_REPORT"));
    FInfoDepur = RutaDocumentos({}, true) + "VNmQolba.txt";
    ui->chkInfoDepur->setVisible(S.ExisteParametro("INFO_DEPUR"));
    // This sender is neither the format box nor the query button, so the call also empties the
    // population and the form opens with no contracts chosen.
    ActualizarControles(ui->chkInfoDepur);
    ui->rdgFmtRepoDetallado->setChecked(true);
    const plat::DateParts hoy = plat::DecodeDate(plat::Today());
    // The default period is the current month: on 10 February 2024 it runs from 1 to 29 February.
    DtmNmQolba.gDtFecInic = plat::EncodeDate(hoy.year, hoy.month, 1);
    DtmNmQolba.gDtFecFina = plat::EncodeDate(hoy.year, hoy.month, plat::DaysInMonth(hoy.year, hoy.month));
    ui->EdtFecInic->setText(q(plat::DateToStr(DtmNmQolba.gDtFecInic)));
    ui->EdtFecFina->setText(q(plat::DateToStr(DtmNmQolba.gDtFecFina)));
    // The pickers are filled by hand because setting an edit's text causes no FocusOut, the event
    // that makes fechaSalida copy a date to its picker.
    ui->VoFecha1->Fecha = plat::DateToStr(DtmNmQolba.gDtFecInic);
    ui->VoFecha2->Fecha = plat::DateToStr(DtmNmQolba.gDtFecFina);
    FormResize();
}

std::string TFrmNmQolba::RutaDocumentos(const std::string& sub, bool crear) const
{
    // A profile of blanks counts as missing, since both values are trimmed before the test. The
    // result ends in a slash, so callers append a file name directly, and sub, when not blank,
    // adds one more level.
    const char* perfil = std::getenv("USERPROFILE");
    const char* casa = std::getenv("HOME");
    // On this platform the home folder stands in for a missing profile.
    std::string base = plat::Trim(perfil ? perfil : "");
    if (base.empty())
        base = plat::Trim(casa ? casa : "");
    std::string ruta = base + "/Documents/Varuno HCM/" + S.gStNomProg + "/";
    if (!plat::Trim(sub).empty())
        ruta += plat::Trim(sub) + "/";
    if (crear) {
        // A folder that cannot be created is not reported here; the path is returned either way.
        std::error_code ec;
        std::filesystem::create_directories(ruta, ec);
    }
    return ruta;
}

// ---- Company change -------------------------------------------------------------------

void TFrmNmQolba::cmbEmpresaChange()
{
    TfrmFormaReporte::cmbEmpresaChange();
    // Comes before reconstruirTipoReporte and the two check boxes, which read the company's
    // parameters from QryNmEparc.
    DtmNmQolba.PrepareForCompany(S.gSmCodEmpr, S.gStCodUsua, S.gStMotor);
    std::vector<Variant> args{plat::VarArrayOf({Variant("\"VNmEparc\",\"VNmEparc\"")}),
                              Variant(S.gStCodUsua + " " + S.gStPassUsua + " " + S.gStCodEmpr + S.gStTipoUsua),
                              Variant(S.gStTipoUsua), Variant(S.gStCodUsua), Variant(std::vector<Variant>{})};
    // The answer comes back in the last argument, which goes in as an empty array. Its first
    // element is a comma-separated list, split below into the array of paths that the help labels
    // receive.
    DCOMCnction.AppServer().Call("BuscarPathProgramaArreglo", args);
    std::vector<Variant> rutas;
    for (const std::string& r : plat::SplitString(ValOfVarArray(args[4], 0, Variant("")).ToText(), ','))
        rutas.emplace_back(r);
    FRutasAyuda = Variant(std::move(rutas));
    VInfoAyuda1->AsignarEventosMouseDown({ui->lblNmEparcValDdly, ui->lblNmEparcValLibr}, FRutasAyuda);
    reconstruirTipoReporte();
    // A closed or empty parameter table leaves the box unchecked, as does any value that is not
    // "S" once trimmed and put in upper case.
    const auto marcar = [this](QCheckBox* caja, const char* campo) {
        const plat::TClientDataSet& eparc = DtmNmQolba.QryNmEparc;
        caja->setChecked(eparc.Active() && !eparc.IsEmpty() &&
                         plat::UpperCase(plat::Trim(eparc.FieldByName(campo).AsVariant().ToText())) == "S");
    };
    marcar(ui->DBChkNmEparcValDdly, "VAL_DDLY");
    marcar(ui->DBChkNmEparcValLibr, "VAL_LIBR");
}

void TFrmNmQolba::reconstruirTipoReporte()
{
    // findChildren returns a separate list, so deleting the buttons while walking it is valid.
    // They are deleted at once rather than later, so that the searches below find only the new
    // ones.
    for (QRadioButton* r : ui->RgpTipoReporte->findChildren<QRadioButton*>())
        delete r;
    const plat::TClientDataSet& eparc = DtmNmQolba.QryNmEparc;
    const std::string prima = eparc.Active() && !eparc.IsEmpty()
                                  ? plat::UpperCase(plat::Trim(eparc.FieldByName("VAL_PRIM").AsVariant().ToText()))
                                  : std::string();
    std::vector<QString> items{"Nómina"};
    // Only the first letter decides: "s" or "Si" adds the second type, while an empty value counts
    // as 'N'.
    if ((prima.empty() ? 'N' : prima[0]) == 'S')
        items.emplace_back("Primas");
    for (const QString& item : items) {
        auto* r = new QRadioButton(item, ui->RgpTipoReporte);
        ui->RgpTipoReporte->layout()->addWidget(r);
        // On a visible form a new child stays hidden until the next event
        // round, so the box would be measured, and fixed, without it.
        r->show();
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Proteger([this] { ActualizarControles(ui->RgpTipoReporte); });
        });
    }
    // The buttons are already connected, so this check runs ActualizarControles, which empties the
    // population and marks the data for a new fetch. The list is never empty because the first
    // type is added without a condition.
    ui->RgpTipoReporte->findChildren<QRadioButton*>().first()->setChecked(true);
    // The classic figure is a floor: this style's title and items may need more.
    ui->RgpTipoReporte->setFixedHeight(std::max(AlturaTipoReporte(static_cast<int>(items.size())),
                                                ui->RgpTipoReporte->minimumSizeHint().height()));
}

int TFrmNmQolba::AlturaTipoReporte(int items)
{
    // One item gives 41 pixels and two give 57.
    return 16 * items + 25;
}

char TFrmNmQolba::TipoReporte() const
{
    // The type code is the first letter of the checked button's caption, 'N' or 'P', so changing a
    // caption changes the code that the rest of the form compares. The result is 0 when no button
    // is checked.
    for (QRadioButton* r : ui->RgpTipoReporte->findChildren<QRadioButton*>())
        if (r->isChecked())
            return plat::UpperCase(plat::Trim(r->text().left(1).toStdString()))[0];
    return 0;
}

char TFrmNmQolba::FormatoReporte() const
{
    if (ui->rdgFmtRepoDetallado->isChecked())
        return 'D';
    if (ui->rdgFmtRepoResumen->isChecked())
        return 'R';
    if (ui->rdgFmtRepoExcel->isChecked())
        return 'X';
    // ValidaParams turns this 0 into an error for the user.
    return 0;
}

bool TFrmNmQolba::TestWebReport() const
{
    // The parameter is tested again, so a box that is hidden for lack of it has no effect even if
    // checked.
    return S.ExisteParametro("TEST_WEB_REPORT") && ui->chkTestWebReport->isChecked();
}

// ---- Options --------------------------------------------------------------------------

void TFrmNmQolba::ActualizarControles(QObject* sender)
{
    // The sender decides how much is lost. A new format keeps population and rows, since the same
    // data can be shown another way. The query button keeps its population but asks for a new
    // fetch. Any other sender also empties the population, through a condition that no row meets.
    if (sender != ui->rdgFmtRepo) {
        if (sender != findChild<TVSDBQbeButton*>("DBQbe1") && DBQbe1().Dataset())
            DBQbe1().Kquery("  AND 1 = 0");
        FGenRepData = true;
    }
    // Type 'P' takes no start date, so the field is disabled and cleared. Back on the other type,
    // an empty field is filled again from the data module's date, unless that is 0.
    const bool primas = TipoReporte() == 'P';
    for (QWidget* w : {static_cast<QWidget*>(ui->lblFecInic), static_cast<QWidget*>(ui->EdtFecInic),
                       static_cast<QWidget*>(ui->VoFecha1)})
        w->setEnabled(!primas);
    if (primas)
        ui->EdtFecInic->clear();
    else if (ui->EdtFecInic->text().trimmed().isEmpty() && DtmNmQolba.gDtFecInic != 0)
        ui->EdtFecInic->setText(q(plat::DateToStr(DtmNmQolba.gDtFecInic)));
    ui->btnInfoDepur->setVisible(S.ExisteParametro("INFO_DEPUR"));
    ui->btnInfoDepur->setEnabled(ui->chkInfoDepur->isChecked());
    // A path is needed for the Excel format and for the web report test, which writes a PDF. Excel
    // output cannot be printed, so the print button follows the format alone.
    const bool archivo = FormatoReporte() == 'X' || TestWebReport();
    for (QWidget* w : {static_cast<QWidget*>(findChild<QLabel*>("Label1")),
                       static_cast<QWidget*>(findChild<QLineEdit*>("EdtTitulo")),
                       static_cast<QWidget*>(ui->btnExcelFile), static_cast<QWidget*>(ui->chkOpenExcel)})
        w->setEnabled(archivo);
    findChild<QPushButton*>("BitBtnImprimir")->setEnabled(FormatoReporte() != 'X');
    findChild<QLabel*>("Label1")->setText(TestWebReport() ? "Archivo" : "Archivo Excel");
}

// ---- Date fields -------------------------------------------------------------------------

bool TFrmNmQolba::TeclaFechaPermitida(QChar c, QChar separador)
{
    // Besides digits and the separator it lets through the control codes for backspace (8), tab
    // (9), copy (3) and paste (22). Pasted text is not filtered here; fechaDe judges it later.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || c == separador || u == 8 || u == 9 || u == 3 || u == 22;
}

bool TFrmNmQolba::eventFilter(QObject* watched, QEvent* event)
{
    const bool fecha = watched == ui->EdtFecInic || watched == ui->EdtFecFina;
    if (fecha && event->type() == QEvent::KeyPress) {
        const QString texto = static_cast<QKeyEvent*>(event)->text();
        const QChar separador = QChar(plat::CurrentFormatSettings().dateSeparator);
        // Keys without text, such as the arrows, pass. Returning true swallows a refused key
        // before the edit sees it.
        if (!texto.isEmpty() && !TeclaFechaPermitida(texto[0], separador))
            return true;
    }
    // The event still goes on to the base filter, so the edit handles its loss of focus as usual.
    if (fecha && event->type() == QEvent::FocusOut)
        Proteger([this, watched] { fechaSalida(watched == ui->EdtFecInic); });
    return TfrmFormaReporte::eventFilter(watched, event);
}

void TFrmNmQolba::fechaSalida(bool inicial)
{
    QLineEdit* campo = inicial ? ui->EdtFecInic : ui->EdtFecFina;
    const plat::TDateTime fecha = fechaDe(campo->text());
    // Text that is no date leaves the last good one in the data module and the picker, with no
    // message. The complaint comes from periodo when a run or a request needs the date.
    if (fecha == 0)
        return;
    (inicial ? DtmNmQolba.gDtFecInic : DtmNmQolba.gDtFecFina) = fecha;
    (inicial ? ui->VoFecha1 : ui->VoFecha2)->Fecha = plat::DateToStr(fecha);
}

void TFrmNmQolba::fechaPicker(bool inicial)
{
    TVoFecha* picker = inicial ? ui->VoFecha1 : ui->VoFecha2;
    plat::TDateTime fecha = 0;
    // The opposite direction of fechaSalida: the picker's date goes to the data module and the
    // edit, and an unreadable one changes nothing.
    if (!plat::TryStrToDate(picker->Fecha, fecha))
        return;
    (inicial ? DtmNmQolba.gDtFecInic : DtmNmQolba.gDtFecFina) = fecha;
    (inicial ? ui->EdtFecInic : ui->EdtFecFina)->setText(q(plat::DateToStr(fecha)));
}

// ---- Files -------------------------------------------------------------------------------

void TFrmNmQolba::btnExcelFileClick()
{
    QLineEdit* edt = findChild<QLineEdit*>("EdtTitulo");
    const std::string titulo = findChild<QLabel*>("Label1")->text().toStdString();
    const std::string actual = plat::Trim(edt->text().toStdString());
    const bool pdf = TestWebReport();
    const std::string ext = pdf ? ".pdf" : ".xlsx";
    const std::string filtro = pdf ? "Archivos PDF (*.pdf)" : "Archivos Microsoft Excel (*.xlsx)";
    // Starts in the folder of the current file while that exists, and otherwise in the program's
    // documents folder, which is created if needed.
    const std::string carpeta = carpetaExiste(actual) ? std::filesystem::path(actual).parent_path().string()
                                                      : RutaDocumentos({}, true);
    const std::string nombre = actual.empty() ? "VNmQolba" + ext : std::filesystem::path(actual).filename().string();
    std::string elegido;
    // When this callback is set it replaces the dialog, and the question about an existing file
    // below applies to both ways.
    if (ElegirArchivo) {
        elegido = ElegirArchivo(titulo, carpeta, nombre, filtro);
    } else {
        QFileDialog dialogo(this, q(titulo), q(carpeta + "/" + nombre), q(filtro));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setDefaultSuffix(q(ext.substr(1)));
        // The dialog's own overwrite question is turned off because the form asks its own below;
        // otherwise the user would answer twice.
        dialogo.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
            elegido = dialogo.selectedFiles().first().toStdString();
    }
    if (elegido.empty())
        return;
    std::error_code ec;
    // Answering no keeps the earlier path in the field. Answering yes only accepts the name; the
    // file is not touched here.
    if (std::filesystem::exists(elegido, ec) &&
        !Mensajes->Preguntar(this, titulo,
                             "El archivo seleccionado ya existe.\r\nDebe eliminarlo o sobreescribirlo para generar el "
                             "reporte.\r\n¿Desea continuar?"))
        return;
    edt->setText(q(elegido));
}

void TFrmNmQolba::btnInfoDepurClick()
{
    const std::filesystem::path actual(FInfoDepur);
    std::string elegido;
    if (ElegirArchivo)
        elegido = ElegirArchivo("Obtener información de depuración", actual.parent_path().string(),
                                actual.filename().string(), "*.txt");
    else
        elegido = QFileDialog::getSaveFileName(this, {}, q(FInfoDepur)).toStdString();
    // Cancelling returns an empty name, which leaves the previous debug file in use.
    if (!plat::Trim(elegido).empty())
        FInfoDepur = plat::Trim(elegido);
}

void TFrmNmQolba::Abrirarchivo1Click()
{
    std::error_code ec;
    if (std::filesystem::exists(FInfoDepur, ec))
        QDesktopServices::openUrl(QUrl::fromLocalFile(q(FInfoDepur)));
}

void TFrmNmQolba::DtsFrmDataChange()
{
    const plat::TClientDataSet& poblacion = DtmNmQolba.QryNmContr;
    // A closed dataset counts as 0 rows.
    const int filas = poblacion.Active() ? poblacion.RecordCount() : 0;
    ui->Panel1->setText(QString::number(filas));
    ui->pgCtrl->setTabText(0, QString("Empleados (%1)").arg(filas));
}

// ---- Process ---------------------------------------------------------------------------------

void TFrmNmQolba::ReiniciarProgreso(int32_t cantidad)
{
    FBarra->SetMaximo(cantidad);
    FBarra->SetPosicion(0);
    ui->LblNomEmpl->clear();
    ui->LblEllapsed->clear();
    ui->LblItemActual->setText(QString("0 de %1").arg(cantidad));
    // Given the same gauge and labels that were just cleared, so the run's progress starts from a
    // known state.
    InicializarEstProc(FBarra.get(), cantidad, FLblNomEmpl.get(), FLblEllapsed.get(), FLblItemActual.get(), nullptr,
                       false);
    QApplication::processEvents();
}

void TFrmNmQolba::BitBtnProceso(QObject* sender)
{
    // The disabled button panel already keeps a second run out; a menu
    // shortcut or a direct call must not start one either.
    if (FEnProceso)
        return;
    // Raised before ReiniciarProgreso, which processes events and could deliver another start
    // request.
    FEnProceso = true;
    try {
        DtmGnLibre.LimpiarLogErrores(DCOMCnction, S.gSmCodEmpr, S.gInSessionId, S.gStCodUsua, S.gStNomProg);
        ReiniciarProgreso(0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        findChild<QWidget*>("PnlOkCancel")->setEnabled(false);
        ui->VarunoDBgrid1->setEnabled(false);
        // Runs inside the try, so a refused option also gives the controls back. It must come
        // before either path below, since it stores the period and the output file in the data
        // module.
        ValidaParams();
        if (TestWebReport()) {
            GenerarReporteArchivo();
        } else {
            ObtenerDatos();
            const char accion = sender == findChild<QPushButton*>("BitBtnImprimir") ? 'B' : 'P';
            switch (FormatoReporte()) {
            case 'D':
                DtmNmQolba.ReportFRX("frxRNmQolba", static_cast<char16_t>(accion), false);
                break;
            case 'R':
                DtmNmQolba.ReportFRX("frxRNmQolbe", static_cast<char16_t>(accion), false);
                break;
            case 'X':
                // Created on the first export and kept for later ones; the destructor withdraws it
                // from the data module.
                if (!FEspera)
                    FEspera = std::make_unique<TFrmEspera>(this);
                DtmNmQolba.VentanaEspera = FEspera.get();
                DtmNmQolba.GenerarListadoExcel();
                break;
            default:
                break;
            }
        }
    } catch (...) {
        // The controls come back before the exception leaves, so the form is usable again when the
        // error is handled further up.
        restaurarControles();
        throw;
    }
    restaurarControles();
}

void TFrmNmQolba::restaurarControles()
{
    FEnProceso = false;
    // Without an open population the grid stays disabled.
    if (DtmNmQolba.QryNmContr.Active())
        ui->VarunoDBgrid1->setEnabled(true);
    findChild<QWidget*>("PnlOkCancel")->setEnabled(true);
    QApplication::restoreOverrideCursor();
    try {
        DtmGnLibre.LimpiarLogErrores(DCOMCnction, S.gSmCodEmpr, S.gInSessionId, S.gStCodUsua, S.gStNomProg);
    } catch (...) {
        // The run's own failure, if any, is the one the user must see.
    }
    ReiniciarProgreso(0);
}

void TFrmNmQolba::errorCampo(QWidget* campo, const std::string& caption)
{
    // The focus moves before the throw, so the user lands on the wrong field. This function never
    // returns normally, and periodo relies on that to go no further with a bad date.
    campo->setFocus();
    throw plat::Exception("Debe establecer un valor válido para el campo " + caption);
}

void TFrmNmQolba::ValidaParams()
{
    plat::TClientDataSet& poblacion = DtmNmQolba.QryNmContr;
    if (!poblacion.Active() || poblacion.IsEmpty())
        throw plat::Exception("No ha seleccionado una población para generar el reporte.");
    const auto [inicio, fin] = periodo();
    // Stores the period in the data module, and the comparison below needs it there. If the rows
    // were fetched for 1 to 31 March and the end is now 15 March, FGenRepData goes up and
    // ObtenerDatos fetches again.
    ReportPreparation::SetPeriod(DtmNmQolba, TipoReporte(), inicio, fin);
    // Rows of another period would print under these dates.
    if (DtmNmQolba.gDtFecInic != FInicioGenerado || DtmNmQolba.gDtFecFina != FFinGenerado)
        FGenRepData = true;
    if (FormatoReporte() == 0)
        throw plat::Exception("Debe establecer un valor válido para el campo " + entreComillas(ui->rdgFmtRepo->title()));
    QLineEdit* edt = findChild<QLineEdit*>("EdtTitulo");
    // A missing or unusable path gets one more chance: the message is shown, the file chooser
    // opens, and the path is tested again. If it is still not valid, the same text is thrown and
    // the run ends.
    if (FormatoReporte() == 'X') {
        const auto valido = [edt] {
            const std::string f = plat::Trim(edt->text().toStdString());
            return !f.empty() && carpetaExiste(f);
        };
        if (!valido()) {
            const std::string caption = findChild<QLabel*>("Label1")->text().toStdString();
            const std::string texto = "Debe establecer un valor válido para el campo " + entreComillas(q(caption));
            edt->setFocus();
            Mensajes->Mostrar(this, TTipoMensaje::Informacion, caption, texto);
            btnExcelFileClick();
            if (!valido())
                throw plat::Exception(texto);
        }
    }
    DtmNmQolba.gBlCheck = false;
    DtmNmQolba.gStArchivoExcel = plat::Trim(edt->text().toStdString());
    DtmNmQolba.gBoAbrirExcel = ui->chkOpenExcel->isChecked();
    // Debug output is limited to a population of one contract.
    const bool depuracion = ui->chkInfoDepur->isChecked();
    if (depuracion && poblacion.RecordCount() > 1)
        throw plat::Exception("Para generar el reporte con mas de un empleado, debe deschequear la depuración.");
}

std::pair<plat::TDateTime, plat::TDateTime> TFrmNmQolba::periodo()
{
    // Stays 0 for type 'P', which has no start date; the check of end against start then cannot
    // fail, because the end is already known to be above 0.
    plat::TDateTime inicio = 0;
    if (TipoReporte() == 'N') {
        inicio = fechaDe(ui->EdtFecInic->text());
        if (inicio <= 0)
            errorCampo(ui->EdtFecInic, entreComillas(ui->lblFecInic->text()));
    }
    const plat::TDateTime fin = fechaDe(ui->EdtFecFina->text());
    if (fin <= 0)
        errorCampo(ui->EdtFecFina, entreComillas(ui->lblFecFina->text()));
    if (fin < inicio)
        throw plat::Exception(plat::Format("El campo %s no puede ser menor al campo %s",
                                           {Variant(entreComillas(ui->lblFecFina->text())),
                                            Variant(entreComillas(ui->lblFecInic->text()))}));
    return {inicio, fin};
}

void TFrmNmQolba::ResponderSolicitudes()
{
    const auto [inicio, fin] = periodo();
    // Uses the dates on the form but needs no population. Any type other than 'P', including none,
    // is sent as 'N'.
    FSolicitudes->Responder(runSession(), {inicio, fin, TipoReporte() == 'P' ? 'P' : 'N'}, this);
}

NmQolbaDataRun::Session TFrmNmQolba::runSession() const
{
    // Built anew for each use, so it carries the company and login answer of that moment. It keeps
    // only the address of the registry, which must outlive the session.
    NmQolbaDataRun::Session sesion =
        NmQolbaDataRun::Session::FromLogin(LoginSent(), LoginAnswered, S.gSmCodEmpr, S.gStParSrv);
    sesion.Registry = &FRegistry;
    return sesion;
}

void TFrmNmQolba::ObtenerDatos()
{
    // The rows still fit the options, so a preview followed by a print fetches once.
    if (!FGenRepData) {
        SetPageControlTab(*ui->pgCtrl, 0, true, true);
        return;
    }
    // Shared by the normal and the failing exit, so the first tab returns and the loading panel
    // goes away in both.
    const auto limpiar = [this] {
        SetPageControlTab(*ui->pgCtrl, 0, true, true);
        ui->pnlCargando->hide();
    };
    try {
        ui->pnlCargando->show();
        // Lets the loading panel be painted before the calls below occupy the thread.
        QApplication::processEvents();
        // A run that failed left its progress row: this one must count from 0.
        LimpiarRegistroProc(DCOMCnction, S.gSmCodEmpr, S.gInSessionId, S.gStCodUsua, S.gStNomProg);
        ReiniciarProgreso(DtmNmQolba.QryNmContr.RecordCount());
        SetPageControlTab(*ui->pgCtrl, 1, true, true);

        NmQolbaDataRun run(DCOMCnction, runSession(), DtmNmQolba.QryNmContr,
                           {DtmNmQolba.cdsQolbe, DtmNmQolba.cdsDetProto});
        bool armed = false;
        // The first notification swaps the loading panel for real progress figures. Later ones
        // only process events, which keeps the window painted and lets queued clicks through while
        // Run holds the thread. The callback refers to armed, so that variable must live until Run
        // returns.
        FormProgress progress([this, &armed] {
            if (!armed) {
                armed = true;
                ui->pnlCargando->hide();
                BitBtnActualizarClick();
            }
            QApplication::processEvents();
            if (AlEsperar)
                AlEsperar();
        });
        run.Observer = &progress;
        FRunStart = plat::Now();
        LastRun = run.Run(DtmNmQolba.gDtFecInic, DtmNmQolba.gDtFecFina, TipoReporte(), ui->chkInfoDepur->isChecked());
        // Written before the closing message, so the debug file is ready by the time the user
        // reads the result.
        escribirDepuracion(LastRun.DebugLines);
        mostrarPanorama();
        FinalizarEstProc();
        // After a run with errors the flag stays up and the dates stay those of the last good run,
        // so the next attempt fetches again.
        if (!LastRun.WithErrors) {
            FGenRepData = false;
            FInicioGenerado = DtmNmQolba.gDtFecInic;
            FFinGenerado = DtmNmQolba.gDtFecFina;
        }
        Mensajes->Mostrar(this, LastRun.WithErrors ? TTipoMensaje::Error : TTipoMensaje::Informacion,
                          TituloNotas, LastRun.Message);
        LimpiarRegistroProc(DCOMCnction, S.gSmCodEmpr, S.gInSessionId, S.gStCodUsua, S.gStNomProg);
    } catch (...) {
        limpiar();
        throw;
    }
    limpiar();
}

// The rows that arrived, even from a run with errors: the grid shows them.
void TFrmNmQolba::mostrarPanorama()
{
    plat::TClientDataSet& filas = DtmNmQolba.cdsQolbe;
    FSinCapacidad.clear();
    // The column positions are looked up once, and the loop below reads stored rows by number, so
    // the dataset's current record does not move.
    const int empl = filas.FieldByName("COD_EMPL").DataIndex(), cont = filas.FieldByName("NRO_CONT").DataIndex(),
              disp = filas.FieldByName("VAL_DISP").DataIndex();
    for (std::size_t r = 0; filas.Active() && r < filas.StoredRowCount(); ++r)
        if (WithoutCapacity(filas.RowFloat(r, disp)))
            FSinCapacidad.emplace(filas.RowFloat(r, empl), std::string(filas.RowString(r, cont)));
    // RowMark reads FSinCapacidad, so the marks are refreshed only after the set is complete.
    ui->VarunoDBgrid1->Modelo().RefreshMarks();
    FPanorama->Show(CountPicture(PictureRows(filas, DtmNmQolba.QryNmContr)));
}

void TFrmNmQolba::BitBtnActualizarClick()
{
    // Serves both the button and the first notification of a run. FRunStart is set just before the
    // run starts, as the base for the elapsed time.
    ActualizarEstProc(&DCOMCnction, S.gSmCodEmpr, static_cast<uint32_t>(S.gInSessionId), FBarra.get(),
                      FLblNomEmpl.get(), FLblEllapsed.get(), FLblItemActual.get(), FRunStart, nullptr, "");
}

void TFrmNmQolba::escribirDepuracion(const std::vector<std::string>& lineas)
{
    // A run without debug lines leaves the file of an earlier run as it was.
    if (lineas.empty())
        return;
    // Binary mode keeps each "\r\n" exactly as written, where text mode on Windows would add
    // another carriage return.
    std::ofstream archivo(FInfoDepur, std::ios::binary | std::ios::trunc);
    for (const std::string& linea : lineas)
        archivo << linea << "\r\n";
}

// The server renders the current contract's report and leaves it in the
// attachment service, from where it is fetched and then removed.
void TFrmNmQolba::GenerarReporteArchivo()
{
    const std::string archivo = DtmNmQolba.gStArchivoExcel;
    // ValidaParams tests the path only for the Excel format, so it is tested here for the PDF.
    if (!carpetaExiste(archivo))
        throw plat::Exception("Establezca una ruta donde guardar el PDF");
    std::error_code ignorado;
    // Removes an earlier file of that name, because the closing check takes the file's presence as
    // proof of success.
    std::filesystem::remove(archivo, ignorado);
    const plat::TDateTime inicio = fechaDe(ui->EdtFecInic->text()), fin = fechaDe(ui->EdtFecFina->text());
    if (inicio <= 0 || fin <= 0)
        throw plat::Exception("Establezca las fechas correctamente");
    const char formato = FormatoReporte();
    if (formato != 'D' && formato != 'R')
        throw plat::Exception("Opción no válida para la prueba.");

    Variant salida;
    if (FGenRepData) {
        data::ReportFileRequest solicitud;
        solicitud.company = S.gSmCodEmpr;
        solicitud.employee = static_cast<int64_t>(DtmNmQolba.QryNmContr.FieldByName("COD_EMPL").AsFloat());
        solicitud.contract = DtmNmQolba.QryNmContr.FieldByName("NRO_CONT").AsString();
        solicitud.start = inicio;
        solicitud.end = fin;
        solicitud.file = archivo;
        solicitud.format = formato;
        solicitud.type = TipoReporte();
        std::vector<Variant> args = {solicitud.ToArray(), Variant(std::vector<Variant>{}), Variant("")};
        // The call answers through its arguments: on 0 the third holds the error text, otherwise
        // the second holds the reference to the rendered file.
        if (DCOMCnction.AppServer().Call("GenerarReporte", args).AsInteger() == 0)
            throw plat::Exception(args[2].ToText());
        salida = args[1];
    }
    if (salida.IsArray()) {
        DtmGnLibre.ReConsultar(DtmNmQolba.QryGnWebse, {Variant(S.gSmCodEmpr), Variant("M")}, true);
        // The service address is read from the row that ReConsultar has just loaded, so the query
        // has to come first.
        services::TVMTOMClient cliente(plat::Trim(DtmNmQolba.QryGnWebse.FieldByName("WES_URLU").AsString()));
        cliente.CodEmpr = S.gSmCodEmpr;
        cliente.CodProg = "VPeRepss";
        cliente.CodTabl = "PE_REPSS";
        const std::string guid = ValOfVarArray(salida, 0, Variant("")).ToText();
        // The service's copy is removed only after a successful download, so a failed one leaves
        // it there. The error code is read after both calls.
        if (cliente.BajarArchivo(guid, archivo))
            cliente.EliminarArchivo(guid);
        if (cliente.ErrorCode() != 0)
            throw plat::Exception(cliente.ErrorMessage());
    }
    // Looks at the disk rather than at the calls' results, so the user is told of success only if
    // the file is really there.
    if (std::filesystem::exists(archivo, ignorado))
        Mensajes->Mostrar(this, TTipoMensaje::Informacion, TituloNotas, "Archivo generado en '" + archivo + "'");
    else
        Mensajes->Mostrar(this, TTipoMensaje::Error, TituloNotas, "Error al copiar el archivo '" + archivo + "'");
}

void TFrmNmQolba::FormResize()
{
    TfrmFormaReporte::FormResize();
}
