/*
 * Keeps a table view and a dataset on the same record, decides the cell colours and opens column
 * links. Moves of the dataset arrive through model signals at seguirDataSet and moves of the user
 * at seguirVista, with siguiendo_ keeping the first from setting off the second. The delegate asks
 * ColoresDe for the colours of a cell before painting it. Mouse events of the header pass through
 * eventFilter, which highlights linked titles and hands a right click to AbrirVinculo, but only
 * once CrearVinculos has declared links.
 */
#include "qbe/qt/TVarunoDBgrid.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/VinculosGrid.h"

#include "platform/LibreriasAnfitrion.h"
#include "platform/Exception.h"
#include "platform/HostLibrary.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"
#include "platform/WideString.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProcess>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

// Read from the palette at each call, so a later EstablecerColores takes the colours in force at
// that moment.
QColor tooltip() { return QApplication::palette().color(QPalette::ToolTipBase); }
QColor highlight() { return QApplication::palette().color(QPalette::Highlight); }

// The platform's system colours with no palette role here keep the
// values of the system they come from.
const QColor kGrisClaro(233, 233, 233);
const QColor kTituloInactivo(191, 205, 219);
const QColor kBarraDesplazamiento(200, 200, 200);
const QColor kGris(128, 128, 128);

QColor colorDePlataforma(const plat::Variant& v)
{
    // Red sits in the lowest byte, the reverse of Qt's usual order: 0x00DBCDBF gives red 191,
    // green 205 and blue 219.
    const int bgr = v.AsInteger();
    return {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF};
}

const char* const kSinParametros =
    "No ha sido posible encontrar la librería de parámetros Varuno Lunavex: VLuParams.dll\r"
    "Verifique con el administrador del sistema por favor.";

void ejecutar(const std::vector<std::string>& argumentos)
{
    if (argumentos.empty())
        return;
    QStringList resto;
    // The first element is the program; the others stay separate arguments, so one containing
    // spaces needs no quoting here.
    for (std::size_t i = 1; i < argumentos.size(); ++i)
        resto << QString::fromStdString(argumentos[i]);
    QProcess::startDetached(QString::fromStdString(argumentos.front()), resto);
}

void navegar(const std::string& direccion)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(direccion)));
}

// Paints each cell in the colours the grid decides; the current cell is
// not painted as a selection, the row colour marks it.
class DelegadoColores : public QStyledItemDelegate {
public:
    explicit DelegadoColores(TVarunoDBgrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TVarunoDBgrid::ColoresCelda c = grid_.ColoresDe(index);
        option->backgroundBrush = c.fondo;
        // With the selected state left on, the style would paint its own highlight and use the
        // highlighted-text role, hiding the colours chosen by the grid.
        option->state &= ~QStyle::State_Selected;
        if (c.texto.isValid())
            option->palette.setColor(QPalette::Text, c.texto);
    }

private:
    TVarunoDBgrid& grid_;
};

}  // namespace

TVarunoDBgrid::TVarunoDBgrid(QWidget* parent)
    : QTableView(parent), ColorFilaB(tooltip()), ColorFoco(highlight()), EjecutarComando(ejecutar),
      CargarParametros([] { GuardarParametros(); }), AbrirNavegador(navegar)
{
    setModel(&model_);
    setItemDelegate(new DelegadoColores(*this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetReadOnly(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Without tracking, the header reports mouse moves only while a button is held, and titles
    // would not light up on hover.
    horizontalHeader()->viewport()->setMouseTracking(true);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(&model_, &TDataSetModel::RegistroActualCambiado, this, &TVarunoDBgrid::seguirDataSet);
    // A model reset clears the view's current index, so the dataset's row has to be selected
    // again.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { seguirDataSet(model_.FilaActual()); });
    // Must come after setModel, which gives the view a new selection model; a connection to an
    // earlier one would be lost.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { seguirVista(current); });
}

void TVarunoDBgrid::SetReadOnly(bool readOnly)
{
    model_.ReadOnly = readOnly;
    // The editor opens on the current cell at once, as the grid always
    // shows it.
    setEditTriggers(readOnly ? NoEditTriggers : CurrentChanged | DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

void TVarunoDBgrid::SetColorColumna(int column, const QColor& color)
{
    if (column < 0)
        return;
    // Grows on demand and leaves skipped columns with an invalid colour, which means none: setting
    // column 3 on an empty list makes four entries, 0 to 2 invalid.
    if (coloresColumna_.size() <= static_cast<std::size_t>(column))
        coloresColumna_.resize(static_cast<std::size_t>(column) + 1);
    coloresColumna_[static_cast<std::size_t>(column)] = color;
    viewport()->update();
}

QColor TVarunoDBgrid::ColorColumna(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < coloresColumna_.size()
               ? coloresColumna_[static_cast<std::size_t>(column)]
               : QColor();
}

bool TVarunoDBgrid::ColorReservado(const QColor& color)
{
    return color.isValid() &&
           (color == kGrisClaro || color == kTituloInactivo || color == kBarraDesplazamiento || color == kGris);
}

void TVarunoDBgrid::EstablecerColores(bool pBoDefault, char pChItem, const plat::Variant& pColor)
{
    switch (pChItem) {
    case 'A':
        ColorFilaA = colorDePlataforma(pColor);
        break;
    case 'B':
        ColorFilaB = colorDePlataforma(pColor);
        break;
    case 'F':
        ColorFoco = colorDePlataforma(pColor);
        break;
    case 'G':
        // Item G ignores pColor, and with pBoDefault the focus colour stays as it was.
        if (pBoDefault) {
            ColorFilaA = ColorFilaB = tooltip();
        } else {
            ColorFilaA = Qt::white;
            ColorFilaB = tooltip();
            ColorFoco = highlight();
        }
        break;
    default:
        return;
    }
    viewport()->update();
}

void TVarunoDBgrid::CrearVinculos(const std::vector<std::string>& campos, const plat::Variant& destinos)
{
    if (!destinos.IsArray() || destinos.Elements().size() != campos.size())
        return;
    // campos_ and paths_ are parallel lists, so entry i of one belongs to entry i of the other. A
    // second call appends instead of replacing, and for a repeated field name the earlier target
    // wins in vinculoDe.
    vincular_ = true;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        campos_.push_back(campos[i]);
        paths_.push_back(destinos.Elements()[i].AsString());
    }
}

TVarunoDBgrid::ColoresCelda TVarunoDBgrid::ColoresDe(const QModelIndex& index) const
{
    const QColor propio = ColorColumna(index.column());
    const bool reservado = ColorReservado(propio);
    // The order of the tests is the precedence: a reserved column colour keeps its background even
    // on the current row, then come the focus, the model's mark and last the alternating row
    // colours. Column colours outside the reserved set do not change the result.
    if (index.row() == model_.FilaActual()) {
        if (reservado)
            return {propio, palette().color(QPalette::WindowText)};
        return {ColorFoco, palette().color(QPalette::HighlightedText)};
    }
    if (reservado)
        return {propio, {}};
    if (model_.IsMarked(index.row()))
        return {MarkColor, MarkTextColor};
    return {TDataSetModel::RecNoDeFila(index.row()) % 2 == 1 ? ColorFilaA : ColorFilaB, {}};
}

void TVarunoDBgrid::AbrirVinculo(int column)
{
    const int link = vinculoDe(column);
    plat::TClientDataSet* ds = model_.DataSet();
    if (link < 0 || !isVisible() || !ds)
        return;
    const std::string& destino = paths_[static_cast<std::size_t>(link)];
    // The dereference relies on vinculoDe, which gives an index only when the model has a field
    // for that column.
    const plat::TField& f = *model_.Campo(column);
    const std::string condicion = CondicionVinculo(f.FieldName(), f.IsString(), f.DisplayText());
    if (!EsVinculoWeb(destino)) {
        EjecutarComando(ArgumentosVinculo(destino, condicion));
        return;
    }
    const plat::TField* empresa = ds->FindField("COD_EMPR");
    // The dataset's own company field comes first, then the session's, then 0.
    const int codigo = empresa ? empresa->AsInteger() : EmpresaSesion ? EmpresaSesion() : 0;
    const std::string direccion = DireccionVinculo(destino, codigo, condicion);
    // If loading the parameters raises, the browser is not opened.
    CargarParametros();
    AbrirNavegador(direccion);
}

// Loaded on each use and never released, as the suite's other callers do.
void TVarunoDBgrid::GuardarParametros(const char* libreria)
{
    plat::THostLibrary lib(libreria);
    if (!lib.Load())
        throw plat::Exception(kSinParametros);
    lib.Release();
    if (const auto setParams = lib.Function<host::TSetParams>("SetParams")) {
        char16_t* texto = plat::BStrFromUtf8("Varuno by Lunavex V14.0");
        setParams(texto);
        plat::SysFreeString(texto);
    }
}

bool TVarunoDBgrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != horizontalHeader()->viewport() || !vincular_ || !isVisible())
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Clears the earlier highlight first, so moving onto a title without a link leaves none
        // lit.
        RestaurarTitulos();
        const int column = horizontalHeader()->logicalIndexAt(e->position().toPoint());
        if (vinculoDe(column) >= 0)
            model_.SetTituloResaltado(column);
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Only a plain right click counts: another button held down or a modifier key leaves the
        // event to the header alone.
        if (e->button() == Qt::RightButton && e->buttons() == Qt::RightButton && e->modifiers() == Qt::NoModifier) {
            const int column = horizontalHeader()->logicalIndexAt(e->position().toPoint());
            // Errors are caught here because an exception must not travel out through Qt's event
            // dispatch.
            AtraparErrores(this, [&] { AbrirVinculo(column); });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TVarunoDBgrid::RestaurarTitulos()
{
    model_.SetTituloResaltado(-1);
}

int TVarunoDBgrid::vinculoDe(int column) const
{
    const plat::TField* f = model_.Campo(column);
    if (!vincular_ || !f)
        return -1;
    // Field names match without regard to case.
    for (std::size_t i = 0; i < campos_.size(); ++i)
        if (plat::SameText(campos_[i], f->FieldName()))
            return static_cast<int>(i);
    return -1;
}

// The dataset moved: the grid follows without opening an editor, and
// repaints so the focus colour moves with it.
void TVarunoDBgrid::seguirDataSet(int row)
{
    siguiendo_ = true;
    const EditTriggers triggers = editTriggers();
    // CurrentChanged is among the triggers of an editable grid, so changing the current cell below
    // would open an editor. The previous triggers are restored afterwards.
    setEditTriggers(NoEditTriggers);
    if (row >= 0) {
        // Keeps the user's column; without a current cell the column is -1, and the first one is
        // used.
        const int column = std::max(0, currentIndex().column());
        const QModelIndex at = model_.index(row, column);
        if (currentIndex() != at)
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        scrollTo(at);
    }
    setEditTriggers(triggers);
    siguiendo_ = false;
    viewport()->update();
}

// The user moved: the dataset follows; when it cannot (a record that does
// not post), the grid goes back to the dataset's record.
void TVarunoDBgrid::seguirVista(const QModelIndex& current)
{
    plat::TClientDataSet* ds = model_.DataSet();
    // The last test also ends moves within the same row, where only the column changes and the
    // dataset has nothing to do.
    if (siguiendo_ || !ds || !current.isValid() || current.row() == model_.FilaActual())
        return;
    AtraparErrores(this, [&] {
        // During an insert, choosing the last row sends no record number to the dataset. This
        // return leaves only the lambda, so the comparison below still runs.
        if (ds->State() == plat::dsInsert && current.row() == model_.rowCount() - 1)
            return;
        ds->SetRecNo(TDataSetModel::RecNoDeFila(current.row()));
    });
    // Compares with the row the dataset really reached, which covers both a caught error and a
    // move that ended on another record.
    if (current.row() != model_.FilaActual())
        seguirDataSet(model_.FilaActual());
}
