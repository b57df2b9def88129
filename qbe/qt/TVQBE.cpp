/*
 * Runs a modal query-by-example dialog whose criteria, extra filters and ordering end up as a SQL
 * fragment. Preparar copies the request into members and widgets, exec lets the user edit, done
 * checks the input before it closes, and Recoger reads the widgets back into the caller's lists.
 * Preparar has to run first, because the saved queries, the table prefix and the field list that
 * the handlers use are set there. The grids hold the values while the user works, while the
 * ordering and the names of saved queries live in members that their list widgets mirror. Text in
 * an open cell editor reaches the grid only once it is committed, so code that reads the whole
 * grid commits first.
 */
#include "qbe/qt/TVQBE.h"

#include "ui_TVQBE.h"

#include "qbe/AsignarSQL.h"
#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/QbeConsultas.h"
#include "qbe/qt/QbeMensajes.h"
#include "qbe/qt/QbeReglas.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The three grids share the first two columns. kColTipo and kColCampo exist in StringGrid1 alone,
// so code that may be handed a filter grid must not read them.
constexpr int kColDescripcion = 0;
constexpr int kColValor = 1;
constexpr int kColTipo = 2;
constexpr int kColCampo = 3;
constexpr int kAltoFila = 22;
constexpr int kImagen = Qt::UserRole + 1;  // 0 another query, 1 the current one
constexpr const char* kNoElegida = "Unknown";

QString qs(std::string_view s)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ss(const QString& s)
{
    return s.toStdString();
}

QTableWidgetItem* celda(const QString& texto, bool editable)
{
    auto* item = new QTableWidgetItem(texto);
    // A new table item is editable by default, so a read-only cell has to have the flag taken
    // away.
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// The in-place editor of a grid: it carries the operator menu and is
// tracked so that inserted operators and picked dates reach the text being
// typed, and so that accepting first keeps what is being typed.
class TVQBE::Delegado : public QStyledItemDelegate {
public:
    // The grid is the parent and deletes the delegate. This matters because setItemDelegate does
    // not take ownership, and delegados_ keeps plain pointers.
    Delegado(QTableWidget* grid, TVQBE* dialogo) : QStyledItemDelegate(grid), grid_(grid), dialogo_(dialogo) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Editors that are not line edits are returned untracked, and then ponerValor and
        // Confirmar deal with the cell alone.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setContextMenuPolicy(Qt::CustomContextMenu);
            QMenu* menu = dialogo_->PppMnExpresiones;
            // The line edit is the context object, so the connection ends with the editor and the
            // captured pointer is not used after it is gone.
            connect(line, &QWidget::customContextMenuRequested, line,
                    [menu, line](const QPoint& p) { menu->popup(line->mapToGlobal(p)); });
            // Editor and row are recorded together, since Editor(row) needs both to tell whether
            // the open editor belongs to the row asked for.
            editor_ = line;
            fila_ = index.row();
        }
        return editor;
    }

    // A closed editor may live on until deleted: it is no longer the grid's.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // The test keeps the record of a newer editor when an older one is destroyed after the new
        // one was created.
        if (editor == editor_)
            editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QTableWidget* Grid() const { return grid_; }
    QLineEdit* Editor() const { return editor_.data(); }
    // fila_ keeps its last number after an editor closes, so it means something only while editor_
    // is set. That is why both are tested here.
    QLineEdit* Editor(int row) const { return editor_ && fila_ == row ? editor_.data() : nullptr; }
    int Fila() const { return fila_; }
    void Confirmar()
    {
        if (editor_)
            emit commitData(editor_);
    }

private:
    QTableWidget* grid_;
    TVQBE* dialogo_;
    // Mutable because createEditor and destroyEditor are const in Qt. The QPointer turns null by
    // itself if the editor is deleted by another route.
    mutable QPointer<QLineEdit> editor_;
    mutable int fila_ = -1;
};

TVQBE::TVQBE(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TVQBE>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(636, 366);
    mensajes_ = &QbeMensajesEstandar();
    // This name is what SetupConsultas opens the saved queries with, so dialogs under owners of
    // the same class use the same name. Without an owner it is this class's own name, even for a
    // derived dialog, because virtual calls in a constructor stop at the class being built.
    FNameOwner = owner ? owner->metaObject()->className() : metaObject()->className();
    crearMenu();

    const QStringList titulos{"DESCRIPCION", "EXPRESION QBE"};
    prepararGrilla(ui->StringGrid1, {"DESCRIPCION", "EXPRESION QBE", "TIPO", "CAMPO"}, {180, 200, 29, 97}, 0);
    prepararGrilla(ui->SGAdicContr, titulos, {180, 200}, static_cast<int>(kFiltrosContrato));
    prepararGrilla(ui->SGAdicEmple, titulos, {180, 200}, static_cast<int>(kFiltrosEmpleado));
    QFont negrita = ui->StringGrid1->font();
    negrita.setBold(true);
    ui->StringGrid1->setFont(negrita);
    ui->StringGrid1->verticalHeader()->setDefaultSectionSize(kAltoFila);
    // The filters form one numbered list split over two grids. The first kFiltrosContrato go to
    // SGAdicContr under their own number, the rest to SGAdicEmple counted from zero, so k ==
    // kFiltrosContrato is row 0 there. The other loops over kFiltrosAdicionales use the same split
    // and must change with it.
    for (std::size_t k = 0; k < kFiltrosAdicionales; ++k) {
        QTableWidget* grid = k < kFiltrosContrato ? ui->SGAdicContr : ui->SGAdicEmple;
        const int row = static_cast<int>(k < kFiltrosContrato ? k : k - kFiltrosContrato);
        grid->item(row, kColDescripcion)->setText(qs(FiltrosAdicionales()[k].Etiqueta));
    }
    activarGrilla(ui->SGAdicContr, false);
    activarGrilla(ui->SGAdicEmple, false);

    QStringList captions;
    QStringList codigos;
    // Both lists are filled in one pass so that they stay parallel: the index chosen in the combo
    // box picks the code in VoCmbCodigo1Change.
    for (const QbeOperador& op : QbeOperadores()) {
        captions << qs(op.Patron) + "   " + qs(op.Nombre);
        codigos << qs(op.Codigo);
    }
    ui->VoCmbCodigo1->SetItems(captions);
    ui->VoCmbCodigo1->setCodigos(codigos);
    ui->VoCmbCodigo1->setCurrentIndex(-1);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    conectar();
}

// Defined here, where Ui::TVQBE is a complete type, as unique_ptr needs in order to delete it.
TVQBE::~TVQBE() = default;

// --- The dialog contract --------------------------------------------------

TQbeRespuesta TVQBE::FboGn_LlamarQBE(const TQbeSolicitud& solicitud, TArCamposList& campos,
                                     TFiltrosAdicionales& filtros)
{
    Preparar(solicitud, campos, filtros);
    exec();
    // If the user cancels, Recoger returns a default answer and leaves campos and filtros as the
    // caller passed them.
    return Recoger(campos, filtros);
}

void TVQBE::Preparar(const TQbeSolicitud& solicitud, const TArCamposList& campos,
                     const TFiltrosAdicionales& filtros)
{
    // State is stored before the widgets are filled, because the helpers called further down read
    // these members and not the request.
    FBoBiEmple = solicitud.BoBiEmple;
    FBoNmContr = solicitud.BoNmContr;
    restringir_ = solicitud.Restingir;
    preguntarTodos_ = true;  // whatever PregTodo says
    FStFormatoFecha = solicitud.FormatoFecha;
    plat::FormatSettings fs = plat::CurrentFormatSettings();
    // A blank format leaves the default settings alone. A different one is written to the default
    // settings, so it is not confined to this dialog.
    if (!plat::Trim(FStFormatoFecha).empty() && fs.shortDateFormat != FStFormatoFecha) {
        fs.shortDateFormat = FStFormatoFecha;
        plat::SetDefaultFormatSettings(fs);
    }
    SetupConsultas();
    gBoPermiteFiltros = solicitud.PermiteFiltro;
    filtros_ = filtros;
    // The prefix needs a single table and a field list that passes ContieneCodEmpl. Table "T" then
    // gives "T.", while "T,U" gives an empty prefix because of the comma.
    const bool prefijo = solicitud.StTabla.find(',') == std::string::npos && ContieneCodEmpl(campos);
    gStTabla = prefijo ? solicitud.StTabla + "." : std::string();
    campos_ = campos;
    clauswhere_ = solicitud.clauswhere;

    // The first half of running the dialog: the grid, the second page, no ordering.
    FijarFormatoSesion();
    QTableWidget* grid = ui->StringGrid1;
    // Going through zero rows discards the items of an earlier request, so the new rows start with
    // empty cells.
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(campos.size()));
    for (int row = 0; row < grid->rowCount(); ++row) {
        const TArCampos& c = campos[static_cast<std::size_t>(row)];
        // A date field without a value shows the session format in place of a blank.
        // LimpiarCriterios puts the same text back, and both the closing check and AsignarSQL are
        // handed that format along with the values.
        const bool sinFecha = c.lStTipoCampo == "D" && c.lStValoCampo.empty();
        QTableWidgetItem* descripcion = celda(qs(c.lStDescCampo), false);
        descripcion->setToolTip(descripcion->text());  // long descriptions can be read
        descripcion->setBackground(palette().button());
        grid->setItem(row, kColDescripcion, descripcion);
        grid->setItem(row, kColValor, celda(qs(sinFecha ? FStFormatoSesion : c.lStValoCampo), true));
        grid->setItem(row, kColTipo, celda(qs(c.lStTipoCampo), false));
        grid->setItem(row, kColCampo, celda(qs(c.lStNombCampo), false));
    }
    const int paginaConsultas = ui->PgCtrlQBE->indexOf(ui->TbShtConsultas);
    if (gBoPermiteFiltros)
        prepararFiltros(campos);
    else
        ui->PgCtrlQBE->setTabVisible(paginaConsultas, false);
    LimpiarOrden();
}

void TVQBE::prepararFiltros(const TArCamposList& campos)
{
    const std::array<bool, 5> marcadas = QbeIndicadoresDe(filtros_.FStValorIndicador);
    const std::array<QCheckBox*, 5> cajas = indicadores();
    for (std::size_t i = 0; i < cajas.size(); ++i)
        cajas[i]->setChecked(marcadas[i]);
    ui->CBAdicContr->setChecked(filtros_.FBoFiltroAdicionalContr);
    // setChecked does not emit clicked, so the handler is called by hand to bring the grid's state
    // in line with the box.
    CBAdicContrClick();
    ui->CBAdicEmple->setChecked(filtros_.FBoFiltroAdicionalEmple);
    CBAdicEmpleClick();
    CargarFiltrosAdicionales();
    // When filters are permitted, the dot that Preparar added comes off again: "T." becomes "T",
    // and that is what AsignarSQL receives.
    if (const std::size_t punto = gStTabla.find('.'); punto != std::string::npos)
        gStTabla.erase(punto, 1);

    const int paginaConsultas = ui->PgCtrlQBE->indexOf(ui->TbShtConsultas);
    const int contratos = ui->PCFiltros->indexOf(ui->TSContratos);
    const int biodata = ui->PCFiltros->indexOf(ui->TbsEmpleado);
    const QRect g = ui->PCFiltros->geometry();
    // Both branches set position, width and column size, so preparing the dialog again does not
    // keep the previous sizes. Here the filter pages run from x = 7 to 585. In the other branch
    // they start at 167 and end at 583, which keeps the left side free while GBIndi is shown.
    if (FBoNmContr) {
        ui->PgCtrlQBE->setTabVisible(paginaConsultas, true);
        ui->PCFiltros->setTabVisible(contratos, false);
        ui->GBIndi->setVisible(false);
        ui->PCFiltros->setGeometry(7, g.top(), 578, g.height());
        ui->SGAdicEmple->resize(558, ui->SGAdicEmple->height());
        ui->SGAdicEmple->setColumnWidth(kColValor, 400);
    } else {
        ui->PCFiltros->setGeometry(167, g.top(), 416, g.height());
        ui->SGAdicEmple->resize(400, ui->SGAdicEmple->height());
        ui->SGAdicEmple->setColumnWidth(kColValor, 188);
        ui->PgCtrlQBE->setTabVisible(paginaConsultas, ContieneCodEmpl(campos));
        ui->PCFiltros->setTabVisible(contratos, true);
        ui->PCFiltros->setTabVisible(biodata, !FBoBiEmple);
        ui->GBIndi->setVisible(true);  // follows the "Contratos" page
    }
}

TQbeRespuesta TVQBE::Recoger(TArCamposList& campos, TFiltrosAdicionales& filtros)
{
    // result() is set by QDialog::done, so this holds only after the checks in the override below
    // let an acceptance through.
    if (result() != QDialog::Accepted)
        return {};
    confirmarEdicion();
    filtros_.FStValorIndicador = letrasMarcadas();
    // A ticked group whose values are all blank counts as switched off. With two spaces in one
    // cell and nothing elsewhere, Trim leaves every value empty, alguno stays false, the switch
    // goes off and the cell is emptied.
    const auto vaciarSiNoHay = [this](QCheckBox* caja, QTableWidget* grid, bool& interruptor) {
        interruptor = caja->isChecked();
        bool alguno = false;
        for (int row = 0; row < grid->rowCount(); ++row)
            alguno = alguno || !plat::Trim(ss(valor(grid, row))).empty();
        if (interruptor && !alguno) {
            interruptor = false;
            for (int row = 0; row < grid->rowCount(); ++row)
                ponerValor(grid, row, QString());
        }
    };
    vaciarSiNoHay(ui->CBAdicContr, ui->SGAdicContr, filtros_.FBoFiltroAdicionalContr);
    vaciarSiNoHay(ui->CBAdicEmple, ui->SGAdicEmple, filtros_.FBoFiltroAdicionalEmple);
    // Read after the blank groups were emptied, so values made of spaces in those groups are
    // stored as empty strings.
    for (std::size_t k = 0; k < kFiltrosAdicionales; ++k) {
        QTableWidget* grid = k < kFiltrosContrato ? ui->SGAdicContr : ui->SGAdicEmple;
        const int row = static_cast<int>(k < kFiltrosContrato ? k : k - kFiltrosContrato);
        filtros_.Valores[k] = ss(valor(grid, row));
    }
    // filtros is assigned after the statement is built, so an exception there leaves the caller's
    // filters untouched. campos may already hold the typed values by then.
    TQbeRespuesta respuesta{true, AsignarSQL(campos, clauswhere_)};
    filtros = filtros_;
    return respuesta;
}

std::string TVQBE::AsignarSQL(TArCamposList& nombres1, int clauswhere) const
{
    // The shorter of grid and list sets the limit, so neither is indexed past its end: five rows
    // against a list of three copy three values.
    const int filas = std::min(ui->StringGrid1->rowCount(), static_cast<int>(nombres1.size()));
    for (int row = 0; row < filas; ++row)
        nombres1[static_cast<std::size_t>(row)].lStValoCampo = ss(valor(ui->StringGrid1, row));
    // The leading :: is needed. Inside this class the plain name finds the member function and
    // hides the free one.
    return ::AsignarSQL(nombres1, {clauswhere, gStTabla, FStFormatoSesion, orden_.Entradas()}, FStFormatoFecha);
}

// --- Closing --------------------------------------------------------------

void TVQBE::done(int resultado)
{
    // Cancelling skips all checks. Returning from this override without calling QDialog::done is
    // what keeps the dialog open in the cases below.
    if (resultado != QDialog::Accepted) {
        QDialog::done(resultado);
        return;
    }
    // The checks read cells and not editors, so a value still being typed would otherwise be
    // missed.
    confirmarEdicion();
    switch (QbeRevisarCierre(valoresCriterios(), restringir_, preguntarTodos_, FStFormatoSesion)) {
    case QbeCierre::Restringido:
        mensajes_->Advertir(this, QStringLiteral("Query Restringido a Filtrar Siempre"));
        return;
    case QbeCierre::PreguntarTodos:
        // A "no" leaves the dialog open for more criteria. A "yes" still has to pass
        // fragmentoValido.
        if (!mensajes_->Preguntar(this, QStringLiteral("Consulta Todos los Registros ?")))
            return;
        break;
    case QbeCierre::Cerrar:
        break;
    }
    if (fragmentoValido())
        QDialog::done(resultado);
}

// Whatever the statement would refuse is shown now, with the dialog still
// open, instead of after it closed with the typed values lost.
bool TVQBE::fragmentoValido()
{
    try {
        // AsignarSQL writes the grid's values into the list it gets, so it works on a copy and
        // campos_ keeps the values the request came with.
        TArCamposList copia = campos_;
        AsignarSQL(copia, clauswhere_);
        // The text collected here is thrown away. The conditions are built just to find out
        // whether one of them raises an error.
        std::string join;
        for (std::size_t k = 0; k < kFiltrosAdicionales; ++k) {
            const bool contrato = k < kFiltrosContrato;
            // Filters of an unticked group are not tested, since they take no part in the query.
            if (!(contrato ? ui->CBAdicContr : ui->CBAdicEmple)->isChecked())
                continue;
            QTableWidget* grid = contrato ? ui->SGAdicContr : ui->SGAdicEmple;
            const int row = static_cast<int>(contrato ? k : k - kFiltrosContrato);
            const TFiltroAdicional& f = FiltrosAdicionales()[k];
            AgregarCondicion(f.Tabla, join, f.Columna, ss(valor(grid, row)));
        }
        // Other exception types are not caught below and leave through done.
        return true;
    } catch (const plat::Exception& e) {
        mensajes_->Advertir(this, QString::fromUtf8(e.what()));
        return false;
    }
}

void TVQBE::SpdBttnAceptarClick()
{
    const std::string letras = letrasMarcadas();
    // A ticked filter group or indicator already narrows the query, so the question about all
    // records is dropped. The flag is read inside done and has to change before that call.
    if (ui->CBAdicContr->isChecked() || ui->CBAdicEmple->isChecked() || !letras.empty())
        preguntarTodos_ = false;
    done(QDialog::Accepted);
}

void TVQBE::SpdBttnCancelarClick()
{
    done(QDialog::Rejected);
}

void TVQBE::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->PgCtrlQBE->setCurrentIndex(0);
    ui->Edit1->setFocus();
    // Keys go straight to the child widget with the focus, including cell editors created later,
    // so the filter sits on the application. hideEvent takes it off, and while it is on
    // eventFilter has to sort out events of other windows.
    qApp->installEventFilter(this);
}

void TVQBE::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

// The form sees every key first: Enter anywhere accepts (the checks of
// closing still apply). The history list's caption editor keeps its Enter.
bool TVQBE::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf stops at window borders, so message boxes and popup menus opened from this
    // dialog keep their own Enter. Watched objects that are not widgets give a null pointer here
    // and pass through.
    const bool nuestro = widget && (widget == this || isAncestorOf(widget));
    if (nuestro && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ui->LstVwConsulta->isAncestorOf(widget)) {
            done(QDialog::Accepted);
            // Returning true consumes the key, so the focused widget does not act on it as well.
            return true;
        }
    }
    // A double click inside an open editor goes to the line edit, and the grid does not report it
    // as cellDoubleClicked. It is passed on here with the editor's row.
    if (nuestro && event->type() == QEvent::MouseButtonDblClick) {
        for (const Delegado* d : delegados_)
            if (d->Grid() == ui->StringGrid1 && d->Editor() == watched) {
                StringGrid1DblClick(d->Fila(), kColValor);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Editing aids ---------------------------------------------------------

void TVQBE::StringGrid1DblClick(int row, int column)
{
    QTableWidget* grid = ui->StringGrid1;
    if (row < 0 || row >= grid->rowCount())
        return;
    // The field's own name is added to its value: a cell holding ">" in the row of field F becomes
    // ">F".
    if (column == kColValor)
        agregarAlValor(grid, row, grid->item(row, kColCampo)->text());
    else if (column == kColTipo && grid->item(row, kColTipo)->text() == "D") {
        // The row is made current first because VoFchQBEClick, reached through the date control's
        // OnClick signal, writes to the current row.
        grid->setCurrentCell(row, kColTipo);
        AtraparErrores(this, [this] { ui->VoFchQBE->Click(); });
    }
}

void TVQBE::VoCmbCodigo1Change(int index)
{
    const QStringList& codigos = ui->VoCmbCodigo1->Codigos();
    const int row = ui->StringGrid1->currentRow();
    if (index < 0 || index >= codigos.size() || row < 0)
        return;
    // A code chosen in the combo box replaces the whole value of the criteria grid, whereas the
    // popup menu appends to the value in the grid that has the focus.
    ponerValor(ui->StringGrid1, row, codigos[index]);
}

void TVQBE::PruebaToken1Click(int operador)
{
    if (operador < 0 || operador >= static_cast<int>(QbeOperadores().size()))
        return;
    QTableWidget* grid = GrillaActiva();
    const int row = grid->currentRow();
    if (row >= 0)
        agregarAlValor(grid, row, qs(QbeOperadores()[static_cast<std::size_t>(operador)].Codigo));
}

void TVQBE::SetupFechaQBEClick(const QString& caption)
{
    // The new format applies to dates picked from now on, and it is also handed to AsignarSQL and
    // LeerExpresion. Dates already in cells are not rewritten. Menu texts may carry accelerator
    // marks, which are removed first.
    FStFormatoFecha = QbeSinAceleradores(ss(caption));
}

void TVQBE::VoFchQBEClick()
{
    const std::string& elegida = ui->VoFchQBE->Fecha;
    const int row = ui->StringGrid1->currentRow();
    // With no date chosen or no current row the grid stays as it is, and so it does below when the
    // date cannot be formatted and comes back empty.
    if (elegida == kNoElegida || row < 0)
        return;
    const std::string fecha = QbeFormatearFecha(elegida, FStFormatoFecha);
    if (fecha.empty())
        return;
    const std::string actual = ss(valor(ui->StringGrid1, row));
    // The current text goes into the result together with the session format, so QbeValorConFecha
    // decides how the date and the existing expression combine.
    ponerValor(ui->StringGrid1, row, qs(QbeValorConFecha(actual, FStFormatoSesion, fecha)));
}

void TVQBE::Edit1Change()
{
    BuscarCampo(ui->Edit1->text());
}

// The field is only shown: the search box keeps the focus and no editor opens.
void TVQBE::BuscarCampo(const QString& texto)
{
    QTableWidget* grid = ui->StringGrid1;
    std::vector<std::string> descripciones;
    for (int row = 0; row < grid->rowCount(); ++row)
        descripciones.push_back(ss(grid->item(row, kColDescripcion)->text()));
    // The descriptions were gathered in row order, so the position found is also the row number.
    const std::optional<std::size_t> encontrada = QbeBuscarCampo(descripciones, ss(texto));
    if (!encontrada)
        return;
    const int row = static_cast<int>(*encontrada);
    const QAbstractItemView::EditTriggers triggers = grid->editTriggers();
    // Changing the current cell can open an editor, depending on the triggers, and that would take
    // the focus from the search box in mid-word. They are restored below, and the early return
    // comes before they are touched.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setCurrentCell(row, kColValor);
    grid->scrollToItem(grid->item(row, kColDescripcion), QAbstractItemView::PositionAtTop);
    grid->setEditTriggers(triggers);
}

void TVQBE::CBAdicContrClick()
{
    // Runs from the user's click and also by direct call from prepararFiltros and LimpiarFiltros,
    // which change the box in code.
    activarGrilla(ui->SGAdicContr, ui->CBAdicContr->isChecked());
}

void TVQBE::CBAdicEmpleClick()
{
    activarGrilla(ui->SGAdicEmple, ui->CBAdicEmple->isChecked());
}

void TVQBE::activarGrilla(QTableWidget* grid, bool activa)
{
    QPalette p = grid->palette();
    // The colour comes from the dialog's palette and not the grid's, whose Base colour may have
    // been replaced by an earlier call.
    p.setColor(QPalette::Base, palette().color(activa ? QPalette::ToolTipBase : QPalette::Button));
    grid->setPalette(p);
    grid->setEnabled(activa);
    // Switching a grid off also empties it, so unticking the box loses the typed filters.
    // Switching it on leaves the cells alone.
    if (!activa)
        for (int row = 0; row < grid->rowCount(); ++row)
            ponerValor(grid, row, QString());
}

QTableWidget* TVQBE::GrillaActiva() const
{
    const QWidget* foco = QApplication::focusWidget();
    // While a cell is edited the focus is on the editor, a descendant of the grid, so comparing
    // with the grid alone would miss it. With the focus elsewhere the criteria grid is used.
    for (QTableWidget* grid : {ui->StringGrid1, ui->SGAdicContr, ui->SGAdicEmple})
        if (foco && (foco == grid || grid->isAncestorOf(foco)))
            return grid;
    return ui->StringGrid1;
}

// --- Ordering -------------------------------------------------------------

void TVQBE::SpdBtnCriterioClick()
{
    const int row = ui->StringGrid1->currentRow();
    if (row < 0)
        return;
    // The entry takes the direction the radio buttons show now. The row selected in the ordering
    // list stays selected after the rebuild.
    orden_.Agregar(ss(ui->StringGrid1->item(row, kColCampo)->text()), ui->RdBttnDesc->isChecked());
    mostrarOrden(ui->ListBoxO->currentRow());
}

void TVQBE::RdGrpOrdenClick()
{
    const int sel = ui->ListBoxO->currentRow();
    // With no entry selected, a radio button merely sets the direction for the next field added.
    if (sel < 0)
        return;
    orden_.CambiarDireccion(static_cast<std::size_t>(sel), ui->RdBttnDesc->isChecked());
    mostrarOrden(sel);
}

void TVQBE::SpbArribaClick()
{
    const int sel = ui->ListBoxO->currentRow();
    if (sel < 0)
        return;
    // The position Subir returns becomes the selected row, because the rebuild in mostrarOrden
    // loses the selection.
    mostrarOrden(static_cast<int>(orden_.Subir(static_cast<std::size_t>(sel))));
    ui->ListBoxO->setFocus();
}

void TVQBE::SpbAbajoClick()
{
    const int sel = ui->ListBoxO->currentRow();
    if (sel >= 0)
        mostrarOrden(static_cast<int>(orden_.Bajar(static_cast<std::size_t>(sel))));
}

void TVQBE::SpdBttnBorradoClick()
{
    const int sel = ui->ListBoxO->currentRow();
    if (sel < 0)
        return;
    orden_.Borrar(static_cast<std::size_t>(sel));
    // Nothing stays selected, so another click deletes nothing until the user picks an entry.
    mostrarOrden(-1);
}

void TVQBE::LimpiarOrden()
{
    orden_.Limpiar();
    mostrarOrden(-1);
}

void TVQBE::mostrarOrden(int seleccion)
{
    // The list is rebuilt from orden_ in the same order, because the handlers use its row number
    // as an index into orden_. Clearing it drops the selection, so callers pass the row to select,
    // or -1 for none.
    ui->ListBoxO->clear();
    for (const std::string& e : orden_.Entradas())
        ui->ListBoxO->addItem(qs(e));
    ui->ListBoxO->setCurrentRow(seleccion);
}

// --- Clearing -------------------------------------------------------------

void TVQBE::SpdBttnLimpiarClick()
{
    // The ordering is left as it is; LimpiarOrden is what clears that.
    LimpiarCriterios();
    LimpiarFiltros();
}

void TVQBE::LimpiarCriterios()
{
    QTableWidget* grid = ui->StringGrid1;
    for (int row = 0; row < grid->rowCount(); ++row)
        ponerValor(grid, row, grid->item(row, kColTipo)->text() == "D" ? qs(FStFormatoSesion) : QString());
}

void TVQBE::LimpiarFiltros()
{
    for (QCheckBox* caja : indicadores())
        caja->setChecked(false);
    ui->CBAdicContr->setChecked(false);
    // Calling the handler after unticking is what empties and disables the grid.
    CBAdicContrClick();
    ui->CBAdicEmple->setChecked(false);
    CBAdicEmpleClick();
}

void TVQBE::CargarFiltrosAdicionales()
{
    for (std::size_t k = 0; k < kFiltrosAdicionales; ++k) {
        const bool contrato = k < kFiltrosContrato;
        // A group that is switched off keeps its stored values out of the grid.
        if (!(contrato ? filtros_.FBoFiltroAdicionalContr : filtros_.FBoFiltroAdicionalEmple))
            continue;
        QTableWidget* grid = contrato ? ui->SGAdicContr : ui->SGAdicEmple;
        ponerValor(grid, static_cast<int>(contrato ? k : k - kFiltrosContrato), qs(filtros_.Valores[k]));
    }
}

// --- Saved queries --------------------------------------------------------

void TVQBE::SetupConsultas()
{
    consultas_ = std::make_unique<QbeConsultas>(FNameOwner);
    nombresConsultas_ = consultas_->Nombres();
    // FConsultas repeats the size of nombresConsultas_ and is set again after each change to it,
    // since SpdBttnAnteriorClick uses it as the limit. Rows of the list and positions in
    // nombresConsultas_ match one to one.
    FConsultas = nombresConsultas_.size();
    mostrarConsultas(-1);
}

void TVQBE::VisualizaConsulta(const std::string& pStFileName)
{
    LimpiarOrden();
    confirmarEdicion();
    const std::vector<std::string> valores = consultas_->LeerExpresion(pStFileName, campos_, FStFormatoFecha);
    // Values are matched by position: the first goes to row 0 and so on. ponerValor also updates
    // an open editor, which would otherwise write its old text back over the loaded value.
    for (std::size_t row = 0; row < valores.size(); ++row)
        ponerValor(ui->StringGrid1, static_cast<int>(row), qs(valores[row]));
    for (std::string& e : consultas_->LeerOrdenamiento(pStFileName))
        orden_.Anexar(std::move(e));
    mostrarOrden(-1);
}

void TVQBE::GuardarExpresion(const std::string& pStFileName)
{
    confirmarEdicion();
    // The copy supplies the field data and takes the typed values, and campos_ itself does not
    // change.
    TArCamposList criterios = campos_;
    for (std::size_t row = 0; row < criterios.size(); ++row)
        criterios[row].lStValoCampo = ss(valor(ui->StringGrid1, static_cast<int>(row)));
    consultas_->GuardarExpresion(pStFileName, criterios);
}

void TVQBE::GuardarOrdenamiento(const std::string& pStFileName)
{
    consultas_->GuardarOrdenamiento(pStFileName, orden_.Entradas());
}

bool TVQBE::BorraConsulta(const std::string& pStFileName)
{
    return consultas_->Borrar(pStFileName);
}

void TVQBE::SpdBttnNuevaClick()
{
    AtraparErrores(this, [this] {
        const std::string nombre = consultas_->Crear();
        nombresConsultas_.push_back(nombre);
        FConsultas = nombresConsultas_.size();
        // The number of names has grown, so the list is rebuilt. The current row is read before
        // that and selected again, so the new query does not become the current one. It is listed
        // before it is saved and remains listed if saving raises an error.
        mostrarConsultas(ui->LstVwConsulta->currentRow());
        GuardarExpresion(nombre);
        GuardarOrdenamiento(nombre);
    });
}

void TVQBE::LstVwConsultaClick()
{
    const int foco = ui->LstVwConsulta->currentRow();
    mostrarConsultas(foco);
    // The icons have already moved to the clicked row, so an error while loading leaves it marked
    // as current.
    if (foco >= 0)
        AtraparErrores(this, [this, foco] { VisualizaConsulta(nombresConsultas_[static_cast<std::size_t>(foco)]); });
}

void TVQBE::SpdBttnAnteriorClick(bool siguiente)
{
    // Read before the focus: a list taking the focus makes its first item current.
    const int foco = ui->LstVwConsulta->currentRow();
    ui->LstVwConsulta->setFocus();
    // Without a current query, either button goes to the first one, if there is one.
    if (foco < 0) {
        if (!nombresConsultas_.empty())
            seleccionarConsulta(0);
        return;
    }
    const int destino = siguiente ? foco + 1 : foco - 1;
    // Movement stops at both ends without wrapping. With three queries, next from row 2 gives 3
    // and previous from row 0 gives -1, and neither moves.
    if (destino >= 0 && destino < static_cast<int>(FConsultas))
        seleccionarConsulta(destino);
}

void TVQBE::SpdBttnBorraConsultaClick()
{
    const int foco = ui->LstVwConsulta->currentRow();
    // The name leaves the list only if BorraConsulta reports success, so a query that could not be
    // deleted stays visible.
    if (foco < 0 || !BorraConsulta(nombresConsultas_[static_cast<std::size_t>(foco)]))
        return;
    nombresConsultas_.erase(nombresConsultas_.begin() + foco);
    FConsultas = nombresConsultas_.size();
    mostrarConsultas(-1);
}

void TVQBE::LstVwConsultaEdited(int fila, const QString& texto)
{
    if (fila < 0 || fila >= static_cast<int>(nombresConsultas_.size()))
        return;
    std::string& nombre = nombresConsultas_[static_cast<std::size_t>(fila)];
    AtraparErrores(this, [&] {
        // A real copy is needed, because nombre refers to the vector element that the next
        // statement overwrites.
        const std::string anterior = nombre;
        nombre = plat::Trim(ss(texto));  // shown again below, also when the rename fails
        try {
            consultas_->Renombrar(anterior, nombre);
        } catch (...) {
            // The old name goes back into the vector and the list before the error moves on to
            // AtraparErrores, so both again show the name from before the edit.
            nombre = anterior;
            mostrarConsultas(fila);
            throw;
        }
        mostrarConsultas(fila);
    });
}

void TVQBE::seleccionarConsulta(int fila)
{
    ui->LstVwConsulta->setCurrentRow(fila);
    // setCurrentRow does not emit itemClicked, so the loading is started by hand.
    LstVwConsultaClick();
}

// Every item gets image 0, the focused one image 1. Items are changed in
// place when the names are the same in number: this also runs from the
// list's own change signal, while the edited item must live on.
void TVQBE::mostrarConsultas(int foco)
{
    QListWidget* lista = ui->LstVwConsulta;
    // Setting text, icon or data emits itemChanged, which could be taken for a rename by the user.
    // The block lasts to the end of the function. The view still repaints, since the list's model
    // sends its own signals.
    const QSignalBlocker bloqueo(lista);
    const QIcon otra = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon actual = style()->standardIcon(QStyle::SP_ArrowRight);
    if (lista->count() != static_cast<int>(nombresConsultas_.size())) {
        lista->clear();
        for (std::size_t i = 0; i < nombresConsultas_.size(); ++i) {
            // Passing the list to the constructor already appends the item and gives the list
            // ownership.
            auto* item = new QListWidgetItem(lista);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        item->setText(qs(nombresConsultas_[static_cast<std::size_t>(i)]));
        item->setIcon(i == foco ? actual : otra);
        item->setData(kImagen, i == foco ? 1 : 0);
    }
    lista->setCurrentRow(foco);
}

// --- Details --------------------------------------------------------------

void TVQBE::conectar()
{
    const auto boton = [this](QAbstractButton* b, void (TVQBE::*handler)()) {
        // The lambda drops the checked flag that clicked sends, so handlers without parameters
        // fit. clicked comes from button presses and not from setChecked, which is why code that
        // sets a box calls its handler itself.
        connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    boton(ui->SpdBttnAceptar, &TVQBE::SpdBttnAceptarClick);
    boton(ui->SpdBttnAceptar2, &TVQBE::SpdBttnAceptarClick);
    boton(ui->SpdBttnCancelar, &TVQBE::SpdBttnCancelarClick);
    boton(ui->SpdBttnCancelar2, &TVQBE::SpdBttnCancelarClick);
    boton(ui->SpdBtnCriterio, &TVQBE::SpdBtnCriterioClick);
    boton(ui->SpdBttnLimpiar, &TVQBE::SpdBttnLimpiarClick);
    boton(ui->SpbArriba, &TVQBE::SpbArribaClick);
    boton(ui->SpbAbajo, &TVQBE::SpbAbajoClick);
    boton(ui->SpdBttnBorrado, &TVQBE::SpdBttnBorradoClick);
    boton(ui->RdBttnAsc, &TVQBE::RdGrpOrdenClick);
    boton(ui->RdBttnDesc, &TVQBE::RdGrpOrdenClick);
    boton(ui->SpdBttnNueva, &TVQBE::SpdBttnNuevaClick);
    boton(ui->SpdBttnBorraConsulta, &TVQBE::SpdBttnBorraConsultaClick);
    boton(ui->CBAdicContr, &TVQBE::CBAdicContrClick);
    boton(ui->CBAdicEmple, &TVQBE::CBAdicEmpleClick);
    connect(ui->SpdBttnAnterior, &QAbstractButton::clicked, this, [this] { SpdBttnAnteriorClick(false); });
    connect(ui->SpdBttnSiguiente, &QAbstractButton::clicked, this, [this] { SpdBttnAnteriorClick(true); });
    connect(ui->StringGrid1, &QTableWidget::cellDoubleClicked, this, &TVQBE::StringGrid1DblClick);
    // activated reports a choice by the user, also when the same entry is chosen twice. Changes of
    // index made in code, such as the reset to -1, do not reach the handler.
    connect(ui->VoCmbCodigo1, &QComboBox::activated, this, &TVQBE::VoCmbCodigo1Change);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TVQBE::Edit1Change);
    connect(ui->VoFchQBE, &TVoFecha::OnClick, this, &TVQBE::VoFchQBEClick);
    connect(ui->LstVwConsulta, &QListWidget::itemClicked, this, &TVQBE::LstVwConsultaClick);
    // itemChanged also fires for icons and data, so a rename is recognised by a text that differs
    // from the stored name.
    connect(ui->LstVwConsulta, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int fila = ui->LstVwConsulta->row(item);
        if (fila >= 0 && fila < static_cast<int>(nombresConsultas_.size()) &&
            item->text() != qs(nombresConsultas_[static_cast<std::size_t>(fila)]))
            LstVwConsultaEdited(fila, item->text());
    });
}

void TVQBE::crearMenu()
{
    PppMnExpresiones = new QMenu(this);
    PppMnExpresiones->setObjectName("PppMnExpresiones");
    const auto& operadores = QbeOperadores();
    for (std::size_t i = 0; i < operadores.size(); ++i) {
        QAction* a = PppMnExpresiones->addAction(qs(operadores[i].Nombre) + "   " + qs(operadores[i].Patron));
        // Object names count from 1 while the handler takes the index from 0: the first operator
        // is "PruebaToken1" and passes 0.
        a->setObjectName(QStringLiteral("PruebaToken%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { PruebaToken1Click(static_cast<int>(i)); });
    }
    QMenu* fechas = PppMnExpresiones->addMenu(QStringLiteral("Formato Fecha"));
    fechas->setObjectName("SetupFechaQBE");
    for (const std::string_view formato : QbeFormatosFecha()) {
        QAction* a = fechas->addAction(qs(formato));
        connect(a, &QAction::triggered, this, [this, a] { SetupFechaQBEClick(a->text()); });
    }
}

void TVQBE::prepararGrilla(QTableWidget* grid, const QStringList& titulos, const std::vector<int>& anchos, int filas)
{
    grid->setColumnCount(static_cast<int>(titulos.size()));
    grid->setHorizontalHeaderLabels(titulos);
    for (std::size_t c = 0; c < anchos.size(); ++c)
        grid->setColumnWidth(static_cast<int>(c), anchos[c]);
    grid->setRowCount(filas);
    // QTableWidget leaves new cells without items, and the constructor writes labels through
    // item() straight away. StringGrid1 comes with zero rows here, and Preparar creates its items.
    for (int row = 0; row < filas; ++row) {
        grid->setItem(row, kColDescripcion, celda(QString(), false));
        grid->setItem(row, kColValor, celda(QString(), true));
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in viewport coordinates, so mapping from the grid
    // itself would shift the menu by the size of the headers.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& p) { PppMnExpresiones->popup(grid->viewport()->mapToGlobal(p)); });
    auto* delegado = new Delegado(grid, this);
    grid->setItemDelegate(delegado);
    delegados_.push_back(delegado);
}

QString TVQBE::valor(QTableWidget* grid, int row) const
{
    // Reads the cell and ignores an open editor; a cell without an item counts as empty.
    const QTableWidgetItem* item = grid->item(row, kColValor);
    return item ? item->text() : QString();
}

void TVQBE::ponerValor(QTableWidget* grid, int row, const QString& texto)
{
    if (QTableWidgetItem* item = grid->item(row, kColValor))
        item->setText(texto);
    // The open editor gets the same text. Otherwise its old content would overwrite the new value
    // at the next commit.
    for (const Delegado* d : delegados_)
        if (d->Grid() == grid)
            if (QLineEdit* editor = d->Editor(row))
                editor->setText(texto);
}

void TVQBE::agregarAlValor(QTableWidget* grid, int row, const QString& texto)
{
    for (const Delegado* d : delegados_)
        if (d->Grid() == grid)
            if (QLineEdit* editor = d->Editor(row)) {
                // The editor may be ahead of its cell, so its text is the one extended. With "A"
                // in the cell and "AB" in the editor, adding "C" gives "ABC" in both, whereas
                // starting from the cell would lose the "B".
                editor->setText(editor->text() + texto);
                // The cursor goes to the end with nothing selected, so the next key continues the
                // expression and does not replace it.
                editor->end(false);
                grid->item(row, kColValor)->setText(editor->text());
                return;
            }
    ponerValor(grid, row, valor(grid, row) + texto);
}

void TVQBE::confirmarEdicion()
{
    for (Delegado* d : delegados_)
        d->Confirmar();
}

std::vector<std::string> TVQBE::valoresCriterios() const
{
    std::vector<std::string> valores;
    // Blank rows are included, so the closing check gets one entry per criterion in grid order.
    for (int row = 0; row < ui->StringGrid1->rowCount(); ++row)
        valores.push_back(ss(valor(ui->StringGrid1, row)));
    return valores;
}

std::array<QCheckBox*, 5> TVQBE::indicadores() const
{
    // Positions carry the meaning: QbeIndicadoresDe and QbeLetrasMarcadas exchange plain arrays of
    // five flags with these boxes, so the order must agree with theirs.
    return {ui->CBIndActiA, ui->CBIndActiI, ui->CBIndActiP, ui->CBIndActiJ, ui->CBIndActiB};
}

std::string TVQBE::letrasMarcadas() const
{
    std::array<bool, 5> marcadas{};
    const std::array<QCheckBox*, 5> cajas = indicadores();
    for (std::size_t i = 0; i < cajas.size(); ++i)
        marcadas[i] = cajas[i]->isChecked();
    return QbeLetrasMarcadas(marcadas);
}
