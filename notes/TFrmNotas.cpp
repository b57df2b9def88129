/*
 * Runs the notes dialog: it ties the controls to the datasets of datos_ and answers that object's
 * questions and messages with message boxes. A public operation first stores the connection, user,
 * form, field and subject through apuntarA, then opens the notes, then enters the modal loop;
 * PExistenNotas stops after a count. Showing the window loads the user list and resets the
 * modified flag, so the flag covers what happens while the window is up. Closing it cancels a
 * pending edit, and the notes are closed once the loop ends.
 */
#include "notes/TFrmNotas.h"

#include "ui_TFrmNotas.h"

#include "platform/LibreriasAnfitrion.h"
#include "notes/TEnlaceCampo.h"
#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TDataSource.h"

#include "platform/DateFormat.h"
#include "platform/DateTime.h"
#include "platform/HostLibrary.h"
#include "platform/StrUtils.h"
#include "platform/WideString.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

const char* const kTituloNotas = "Notas Varuno HCM";

// The columns the grid shows. The query also brings fields such as LIT_NOTA and USU_ALTE, which
// are hidden in the grid but still feed the edit controls.
const char* const kColumnasLista[] = {"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER", "PRI_ALER", "COR_ALER",
                                      "FEC_NOTA", "DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"};

QString q(const std::string& s) { return QString::fromStdString(s); }

// The header picture: a sheet with a folded corner.
QPixmap hoja()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setPen(QColor(0, 16, 72));
    pintor.setBrush(QColor(255, 255, 225));
    pintor.drawPolygon(QPolygon({QPoint(4, 2), QPoint(22, 2), QPoint(28, 8), QPoint(28, 30), QPoint(4, 30)}));
    // Four text lines, at y = 12, 16, 20 and 24.
    for (int y = 12; y <= 24; y += 4)
        pintor.drawLine(8, y, 24, y);
    return p;
}

void enlazarTexto(QLineEdit* e, TDataSource* fuente, const char* campo) { TEnlaceCampo::Texto(e, fuente, campo); }

}  // namespace

// Set by mostrarModal and reset by the destructor of the same window, so it still points to the
// window after exec has returned.
TFrmNotas* TFrmNotas::FrmNotas = nullptr;

TFrmNotas::TFrmNotas(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmNotas>())
{
    ui_->setupUi(this);
    setFixedSize(375, 466);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Both sources must exist before enlazarControles, which hands them to the controls.
    DtSNotas = new TDataSource(this);
    DtSNotas->SetDataSet(&datos_.QryGnNotas);
    DtSNfile = new TDataSource(this);
    DtSNfile->SetDataSet(&datos_.QryGnNfile);
    // The title is read when the question is asked, not here, so the one an operation stores later
    // is the one shown.
    datos_.Preguntar = [this](const std::string& pregunta) {
        return QMessageBox::question(this, q(datos_.FTituloForma), q(pregunta), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    datos_.Mensaje = [this](const std::string& texto, TNotasDatos::TipoMensaje tipo) {
        if (tipo == TNotasDatos::TipoMensaje::Error)
            QMessageBox::critical(this, q(datos_.FTituloForma), q(texto));
        else
            QMessageBox::information(this, QString(), q(texto));
    };
    // Must follow the construction of datos_, whose AfterOpen handler is wrapped in here.
    enlazarControles();
    FormCreate();
}

TFrmNotas::~TFrmNotas()
{
    // A window used just for PExistenNotas never registers itself, so its end must not clear the
    // pointer of another one that is showing.
    if (FrmNotas == this)
        FrmNotas = nullptr;
    // The sources are child objects, which the base class deletes after the member datos_ is
    // already gone. Detaching them here keeps them from reaching destroyed datasets.
    DtSNotas->SetDataSet(nullptr);
    DtSNfile->SetDataSet(nullptr);
}

void TFrmNotas::FormCreate()
{
    ui_->PgeCtrlNotas->setCurrentWidget(ui_->TabNotas);
    ui_->Image2->setPixmap(hoja());
    setWindowIcon(QIcon(hoja()));
    // The panels are 80 + 170 + 90 = 340 wide, inside the fixed 375 of the window. The outer two
    // are filled by prepararEstado.
    for (const auto& [texto, ancho] : {std::pair<const char*, int>{"", 80}, {"Notas y alertas", 170}, {"", 90}}) {
        auto* panel = new QLabel(texto, ui_->SttsBrNotas);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFixedWidth(ancho);
        ui_->SttsBrNotas->addWidget(panel);
    }
    ui_->SttsBrNotas->setSizeGripEnabled(false);
}

void TFrmNotas::enlazarControles()
{
    Ui::TFrmNotas& u = *ui_;
    using B = TVNavegador::TNavigateBtn;
    u.DBNvgNotas->SetDataSource(DtSNotas);
    u.DBNvgNotas->SetVisibleButtons({B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbInsert, B::nbDelete,
                                     B::nbEdit, B::nbPost, B::nbCancel});
    u.DBNvgNotas->SetFlat(true);
    // TNotasDatos::antesDeBorrar already asks before a note is deleted; a confirmation in the
    // navigator would ask twice.
    u.DBNvgNotas->ConfirmDelete = false;
    u.VNavegador2->SetDataSource(DtSNfile);
    u.VNavegador2->SetVisibleButtons({B::nbInsert, B::nbDelete, B::nbEdit, B::nbPost, B::nbCancel});
    u.VNavegador2->SetFlat(true);
    u.VNavegador2->ConfirmDelete = false;
    u.DBGrid1->SetDataSource(DtSNotas);
    u.DBGrid2->SetDataSource(DtSNfile);

    enlazarTexto(u.DBETEM_NOTA, DtSNotas, "TEM_NOTA");
    QLineEdit* lineas[] = {u.DBEdit1, u.DBEdit2, u.DBEdit3, u.DBEdit4, u.DBEdit5};
    // i = 0 to 4 binds DES_NOT1 to DES_NOT5.
    for (int i = 0; i < 5; ++i)
        TEnlaceCampo::Texto(lineas[i], DtSNotas, "DES_NOT" + std::to_string(i + 1));
    enlazarTexto(u.DBEFEC_ALER, DtSNotas, "FEC_ALER");
    TEnlaceCampo::Memo(u.DBMemo1, DtSNotas, "LIT_NOTA");
    // "G" is the value the form's queries look for to include notes of other authors; nuevaNota
    // starts with "U".
    TEnlaceCampo::Opciones(u.DBRdGrpTipo, {{u.RbGenerica, "G"}, {u.RbUsuario, "U"}}, DtSNotas, "TIP_ALER");
    TEnlaceCampo::Casilla(u.DBChckBxAlerta, DtSNotas, "ALE_NOTA");
    TEnlaceCampo::Casilla(u.DBChckBxCorreo, DtSNotas, "COR_ALER");
    TEnlaceCampo::Casilla(u.DBChckBxCumplida, DtSNotas, "CUM_ALER");
    TEnlaceCampo::Casilla(u.DBChckBxMOS_NOTA, DtSNotas, "MOS_NOTA");
    // The list is still empty here. llenarUsuarios fills it when the window is shown and then
    // selects the note's user itself.
    TEnlaceCampo::Lista(u.DBLookupComboBox1, DtSNotas, "USU_ALTE");
    u.DBLookupComboBox1->view()->setMinimumWidth(350);

    u.DBCCBPrio->setItems({"Alta", "Media", "Baja"});
    // Paired with the items by position: "Alta" is stored as "0", "Media" as "1", "Baja" as "2".
    // TNotasDatos::TextoPrioridad turns the same codes back into text, so the two must change
    // together.
    u.DBCCBPrio->setCodigos({"0", "1", "2"});
    u.DBCCBPrio->SetDataSource(DtSNotas);
    u.DBCCBPrio->SetDataField("PRI_ALER");
    u.VoFchCumplir->SetDataSource(DtSNotas);
    u.VoFchCumplir->DatField = "FEC_ALER";

    connect(u.SpdBttnGrilla, &QToolButton::clicked, this, [this] { SpdBttnGrillaClick(); });
    connect(u.SpeedButton1, &QToolButton::clicked, this, [this] { AtraparErrores(this, [this] { SpeedButton1Click(); }); });
    // Connected after the check box's own link, and Qt calls slots in the order of connection. The
    // field is therefore already written, or the box put back after an error, when this handler
    // reads the box.
    connect(u.DBChckBxAlerta, &QCheckBox::clicked, this, [this] { DBChckBxAlertaClick(); });
    connect(u.BitBtnAbrir, &QPushButton::clicked, this, [this] { BitBtnAbrirClick(); });
    connect(u.DBGrid2, &QTableView::doubleClicked, this, [this] { BitBtnAbrirClick(); });
    connect(u.BtnRutaArchivo, &QToolButton::clicked, this, [this] { DBGrid2EditButtonClick(); });
    // DtSNotasDataChange: the alert controls follow the current note.
    connect(DtSNotas, &TDataSource::DataChange, this, [this] { DBChckBxAlertaClick(); });

    // The handler of TNotasDatos hooks the alert field and opens the files and employees of the
    // note. It is kept and called first; replacing it would leave those lists unopened.
    auto abierto = datos_.QryGnNotas.AfterOpen;
    datos_.QryGnNotas.AfterOpen = [this, abierto](plat::TClientDataSet& ds) {
        if (abierto)
            abierto(ds);
        columnasNotas();
    };
}

// Sets the visibility of each field by name, ignoring case. It runs from AfterOpen, so it is
// applied again each time the notes are opened.
void TFrmNotas::columnasNotas()
{
    plat::TClientDataSet& notas = datos_.QryGnNotas;
    for (int i = 0; i < notas.FieldCount(); ++i) {
        plat::TField& f = notas.Fields(i);
        f.Visible = std::any_of(std::begin(kColumnasLista), std::end(kColumnasLista),
                                [&f](const char* c) { return plat::SameText(f.FieldName(), c); });
    }
}

void TFrmNotas::AsignarServidor(data::SDCOMConnection* pDCServidor) { datos_.AsignarServidor(pDCServidor); }

// ---- Operations -------------------------------------------------------------------------

// The server, the user and the form, field and subject the notes belong to.
void TFrmNotas::apuntarA(data::SDCOMConnection* servidor, const std::string& usuario, const std::string& forma,
                         const std::string& campo, const std::string& tema)
{
    AsignarServidor(servidor);
    datos_.FUsuario = usuario;
    datos_.FNombreForma = forma;
    datos_.FNombreCampo = campo;
    datos_.FTemaCampo = tema;
}

void TFrmNotas::prepararEstado(const std::string& usuario)
{
    // Qt returns direct children in the order they were created, so 0 is the user and 2 the time;
    // FormCreate's fixed text in the middle is left alone.
    const auto paneles = ui_->SttsBrNotas->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (paneles.size() == 3) {
        paneles[0]->setText(q(usuario));
        paneles[2]->setText(q(plat::DateTimeToStr(plat::Now())));
    }
}

void TFrmNotas::PGenerarNotas(QObject*, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                              const std::string& pNombreForma, const std::string& pTituloForma,
                              const std::string& pNombreCampo, const std::string& pTituloCampo,
                              const std::string& pTemaCampo)
{
    // The order matters: AbrirNotas builds its parameters from the values stored here, and a
    // question asked during the session shows FTituloForma.
    apuntarA(pDCServidor, pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
    prepararEstado(pCodigoUsuario);
    datos_.FTituloForma = pTituloForma;
    datos_.AbrirNotas();
    // With form title "Cargos", field title "Nivel" and subject "12" the caption is
    // "Cargos-Nivel-12"; without a field name it is just "Cargos".
    setWindowTitle(q(pNombreCampo.empty() ? pTituloForma : pTituloForma + "-" + pTituloCampo + "-" + pTemaCampo));
    mostrarModal();
}

void TFrmNotas::PGenerarNotaUnica(QObject*, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                                  const std::string& pNombreForma, const std::string& pTituloForma,
                                  const std::string& pNombreCampo, const std::string& pTituloCampo,
                                  const std::string& pTemaCampo, int32_t pRmtNota)
{
    apuntarA(pDCServidor, pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
    prepararEstado(pCodigoUsuario);
    datos_.FTituloForma = pTituloForma;
    using B = TVNavegador::TNavigateBtn;
    // One note is open, so the buttons that move or insert are taken away.
    ui_->DBNvgNotas->SetVisibleButtons({B::nbDelete, B::nbEdit, B::nbPost, B::nbCancel});
    datos_.AbrirNotaUnica(pRmtNota);
    setWindowTitle(q(pNombreCampo.empty() ? pNombreForma : pNombreForma + "-" + pTituloCampo + "-" + pTemaCampo));
    mostrarModal();
}

// Works with its own counting query. The notes are not opened, so none of their events run, and
// FrmNotas is left as it was.
bool TFrmNotas::PExistenNotas(QObject*, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                              const std::string& pNombreForma, const std::string& pNombreCampo,
                              const std::string& pTemaCampo, const std::string& pAliasName)
{
    apuntarA(pDCServidor, pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
    datos_.FAliasName = pAliasName;
    return datos_.ContarNotas() > 0;
}

std::string TFrmNotas::PVerNota(QObject*, data::SDCOMConnection* pDCServidor, const std::string& pCodUsua,
                                const std::string& pStForNota, int32_t pInRmtNota)
{
    // The empty field and subject mean that a note inserted from this window belongs to the form
    // as a whole: nuevaNota then leaves CAM_NOTA and CON_CAMP null.
    apuntarA(pDCServidor, pCodUsua, pStForNota, {}, {});
    prepararEstado(pCodUsua);
    datos_.AbrirNotaForma(pStForNota, pInRmtNota);
    setWindowTitle("Nota");
    mostrarModal();
    // The flag is reset when the window appears and set by a save or a delete; closing the notes
    // does not touch it, so it can be read here.
    return datos_.gBoModificado ? "S" : "N";
}

void TFrmNotas::mostrarModal()
{
    // Must be set before exec, because done looks for the dataset to cancel through this pointer.
    FrmNotas = this;
    exec();
    // Runs after done has cancelled any unfinished edit.
    datos_.CerrarNotas();
}

// ---- Handlers -----------------------------------------------------------------------------

void TFrmNotas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts on the tabs, with the grid hidden.
    ui_->DBGrid1->setVisible(false);
    ui_->PgeCtrlNotas->setVisible(true);
    // If the users cannot be read, the error is handled here and the window still appears, without
    // its list.
    AtraparErrores(this, [this] {
        datos_.AbrirUsuarios();
        llenarUsuarios();
    });
    datos_.gBoModificado = false;
}

void TFrmNotas::done(int result)
{
    // FormClose: the notes of the window in use close with it.
    if (FrmNotas && FrmNotas->datos_.QryGnNotas.Active()) {
        // The OK, Esc and title bar ways of closing a QDialog all pass through done, so an
        // unposted edit is discarded whichever is used. Cancelling first also keeps the later
        // Close from meeting a row in edit mode.
        plat::TClientDataSet& notas = FrmNotas->datos_.QryGnNotas;
        if (notas.State() == plat::dsEdit || notas.State() == plat::dsInsert)
            notas.Cancel();
    }
    QDialog::done(result);
}

void TFrmNotas::llenarUsuarios()
{
    QComboBox* lista = ui_->DBLookupComboBox1;
    lista->clear();
    plat::TClientDataSet& u = datos_.QryUsuarios;
    for (u.First(); !u.Eof(); u.Next()) {
        // Column 0 is the code and column 1 the name. Code "U01 " with name "Caja" gives the item
        // "Caja  U01" holding "U01"; the trimmed code is what gets stored in USU_ALTE.
        const std::string codigo = plat::Trim(u.Fields(0).AsString());
        lista->addItem(q(plat::Trim(u.Fields(1).AsString()) + "  " + codigo), q(codigo));
    }
    // Adding to an empty combo box selects its first item, so the current note's user has to be
    // selected again. Without open notes, or with an unknown code, nothing is selected.
    lista->setCurrentIndex(lista->findData(q(plat::Trim(datos_.QryGnNotas.Active()
                                                            ? datos_.QryGnNotas.FieldByName("USU_ALTE").AsString()
                                                            : std::string()))));
}

void TFrmNotas::SpdBttnGrillaClick()
{
    // The grid and the tabs share the space: exactly one of them is shown after each click.
    const bool grilla = !ui_->DBGrid1->isVisible();
    ui_->DBGrid1->setVisible(grilla);
    ui_->PgeCtrlNotas->setVisible(!grilla);
}

void TFrmNotas::DBChckBxAlertaClick()
{
    Ui::TFrmNotas& u = *ui_;
    // Reads the box rather than the field, since this runs both on a click and on each change of
    // the current record.
    const bool alerta = u.DBChckBxAlerta->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{u.DBChckBxCumplida, u.DBEFEC_ALER, u.VoFchCumplir,
                                                      u.DBChckBxCorreo, u.DBCCBPrio, u.DBChckBxMOS_NOTA})
        w->setEnabled(alerta);
    // The edit gets the button colour while it is disabled; an empty style sheet gives back its
    // normal look.
    u.DBEFEC_ALER->setStyleSheet(alerta ? QString() : QStringLiteral("background-color: palette(button);"));
}

// A missing library or entry prints nothing.
void TFrmNotas::SpeedButton1Click()
{
    plat::THostLibrary libreria(host::kVLuNota);
    if (!libreria.Load())
        return;
    const auto imprimir = libreria.Function<host::TPImprimirNota>("PImprimirNota");
    if (!imprimir)
        return;
    auto ancho = [](const std::string& s) { return plat::UniqueBStr(plat::BStrFromUtf8(s)); };
    // These variables hold the wide strings until imprimir has returned; get() lends the bare
    // pointers.
    const auto usuario = ancho(datos_.FUsuario), forma = ancho(datos_.FNombreForma),
               campo = ancho(datos_.FNombreCampo), tema = ancho(datos_.FTemaCampo), alias = ancho(datos_.FAliasName),
               comando = ancho(datos_.QryGnNotas.CommandText());
    QWidget* ventana = QApplication::activeWindow();
    // Without an active window the handle is 0. The command text still has its parameter names in
    // place of values, which is why user, form, field and subject go along separately.
    imprimir(ventana ? static_cast<uintptr_t>(ventana->winId()) : 0, datos_.QryGnNotas.RemoteServer, usuario.get(),
             forma.get(), campo.get(), tema.get(), alias.get(), comando.get());
}

void TFrmNotas::DBGrid2EditButtonClick()
{
    plat::TClientDataSet& archivos = datos_.QryGnNfile;
    if (!archivos.Active())
        return;
    try {
        const plat::TField& ruta = archivos.FieldByName("RUT_FILE");
        const QString inicio = ruta.IsNull() ? QString() : q(plat::Trim(ruta.AsString()));
        const QString elegido = QFileDialog::getOpenFileName(this, "Archivo a Adicionar", inicio);
        // Cancelling the dialog leaves the row and its state untouched.
        if (elegido.isEmpty())
            return;
        // A row already being edited or inserted must stay in that state, so Edit is called just
        // from browsing.
        if (archivos.State() != plat::dsEdit && archivos.State() != plat::dsInsert)
            archivos.Edit();
        // This only fills the row. The path reaches the server when the user posts it and
        // archivoGuardado applies it.
        archivos.FieldByName("RUT_FILE").SetAsString(plat::Trim(elegido.toStdString()));
    } catch (const std::exception& e) {
        QMessageBox::critical(this, kTituloNotas,
                              q(std::string("Error al Eliminar la Especificación del Archivo: ") + e.what()));
    }
}

void TFrmNotas::BitBtnAbrirClick()
{
    plat::TClientDataSet& archivos = datos_.QryGnNfile;
    // The tests go in this order because the field can be read only from an open dataset with a
    // row.
    if (!archivos.Active() || archivos.IsEmpty() || archivos.FieldByName("RUT_FILE").IsNull())
        return;
    const std::string ruta = plat::Trim(archivos.FieldByName("RUT_FILE").AsString());
    // fromLocalFile builds a file URL; parsed as a plain URL, the "C" of "C:\..." would be taken
    // for a scheme.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(q(ruta))))
        QMessageBox::critical(this, kTituloNotas,
                              q("Error al Abrir el Archivo: no hay un programa que abra \"" + ruta + "\""));
}
