/*
 * Answers a Qt view's questions from a dataset that can stand on just one record at a time. The
 * current row is read straight from the fields; other rows come from ventana_, which copiarVentana
 * refills by walking the dataset when a row outside it is asked for, even from const calls such as
 * data. Changes reach the model through heard, which picks the smallest notice that fits: a
 * header, a row, a row added or removed, or a full rebuild. Walks raise gLeyendo, so that heard
 * ignores what they cause. filas_ and columnas_ hold the shape last announced to the views and
 * change along with the matching Qt notices.
 */
#include "qbe/qt/TDataSetModel.h"

#include "qbe/qt/ManejadorErrores.h"

#include "platform/TClientDataSet.h"

#include <QColor>
#include <QFont>

#include <utility>

namespace {

// Walks of any model: the change they announce when they end is not news.
int gLeyendo = 0;

// A walk is no move of the user's: the forms' scroll handlers (a detail
// filter per master row, for one) are kept out of it, and so are the
// controls until it ends.
struct Lectura {
    explicit Lectura(plat::TClientDataSet& ds)
        : ds_(ds), before_(std::exchange(ds.BeforeScroll, nullptr)), after_(std::exchange(ds.AfterScroll, nullptr))
    {
        // A counter, not a flag, so that walks which overlap in two models keep heard silent until
        // the last one ends.
        ++gLeyendo;
        ds_.DisableControls();
    }
    // The order matters: the handlers are back before the controls are enabled, and the counter
    // drops last, so the change that EnableControls announces still finds gLeyendo above zero.
    ~Lectura()
    {
        ds_.BeforeScroll = std::move(before_);
        ds_.AfterScroll = std::move(after_);
        ds_.EnableControls();
        --gLeyendo;
    }
    // A copy would put the handlers back and enable the controls twice.
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;
    plat::TClientDataSet& ds_;
    plat::TClientDataSet::DataSetEvent before_, after_;
};

Qt::Alignment alineacion(const plat::TField& f)
{
    switch (f.Alignment()) {
    case plat::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case plat::taCenter:
        return Qt::AlignCenter;
    case plat::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSource(TDataSource* source)
{
    disconnect(changes_);
    disconnect(replaced_);
    dataSource_ = source;
    if (source) {
        changes_ = connect(source, &TDataSource::DataChange, this, [this](plat::TDataChange c) { heard(c); });
        replaced_ = connect(source, &TDataSource::DataSetReplaced, this, [this] { rebuild(); });
        // Qt clears QPointers before it emits destroyed, so this rebuild finds no dataset and
        // drops the field pointers in columnas_.
        connect(source, &QObject::destroyed, this, [this] { rebuild(); });
    }
    rebuild();
}

// A closed dataset counts as none, so callers test for null and need not ask Active themselves.
plat::TClientDataSet* TDataSetModel::DataSet() const
{
    const TDataSource* source = dataSource_.data();
    plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

// A valid parent is a cell, and cells of a table have no children, hence zero.
int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : filas_;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columnas_.size());
}

plat::TField* TDataSetModel::Campo(int column) const
{
    return column >= 0 && column < static_cast<int>(columnas_.size()) ? columnas_[static_cast<std::size_t>(column)]
                                                                        : nullptr;
}

// A record being inserted has no number yet, so it takes the last row: with 5 records filas_ is 6
// and the answer is 5. Otherwise the 1-based RecNo is shifted, so record 3 is row 2. An empty
// dataset has a current row just while it inserts.
int TDataSetModel::FilaActual() const
{
    const plat::TClientDataSet* ds = DataSet();
    if (!ds || (ds->IsEmpty() && !insertando()))
        return -1;
    return insertando() ? filas_ - 1 : ds->RecNo() - 1;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    const plat::TField* f = Campo(index.column());
    if (!f || index.row() >= filas_)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return texto(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alineacion(*f));
    return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section == FilaActual() ? QStringLiteral("▶") : QString()) : QVariant();
    const plat::TField* f = Campo(section);
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(f->DisplayLabel());
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        font.setUnderline(section == resaltado_);
        return font;
    }
    case Qt::ForegroundRole:
        return QColor(section == resaltado_ ? Qt::blue : Qt::black);
    default:
        return {};
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    const plat::TField* f = Campo(index.column());
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (f && !ReadOnly && !f->ReadOnly && !f->IsCalculated())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    plat::TField* f = Campo(index.column());
    plat::TClientDataSet* ds = DataSet();
    if (role != Qt::EditRole || !f || !ds || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An unchanged text succeeds without touching the dataset, so closing a cell editor with
    // nothing typed does not start an edit.
    if (texto(index.row(), index.column()) == value.toString())
        return true;
    bool done = false;
    AtraparErrores(nullptr, [&] {
        // The row being inserted is already the current one and so is not looked up by number;
        // with 5 records it would ask for record 6, which does not exist.
        if (index.row() != FilaActual())
            ds->SetRecNo(RecNoDeFila(index.row()));
        ds->Edit();
        f->SetText(value.toString().toStdString());
        // Reached when nothing above has thrown; an error in the move, in Edit or in SetText
        // leaves the answer false.
        done = true;
    });
    return done;
}

void TDataSetModel::SetTituloResaltado(int column)
{
    if (column == resaltado_)
        return;
    const int before = resaltado_;
    // Set before the signals, because views call headerData again in response and must read the
    // new column.
    resaltado_ = column;
    if (before >= 0)
        emit headerDataChanged(Qt::Horizontal, before, before);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void TDataSetModel::heard(plat::TDataChange change)
{
    if (gLeyendo > 0)
        return;
    const int current = FilaActual();
    switch (change) {
    case plat::TDataChange::Scrolled:
        // Moves the ▶ mark, which headerData derives from FilaActual. The copied texts stay, since
        // a scroll changes none of them. The max keeps the range valid when there are no rows.
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, filas_ - 1));
        break;
    case plat::TDataChange::RecordChanged:
        if (current >= 0)
            emit dataChanged(index(current, 0), index(current, columnCount() - 1));
        break;
    case plat::TDataChange::StateChanged:
        cambioDeEstado();
        break;
    case plat::TDataChange::DataSetChanged:
        refresh();
        break;
    }
    // Asked again instead of using current, because the cases above may have changed filas_, on
    // which the row of an insert depends.
    emit RegistroActualCambiado(FilaActual());
}

// Editing keeps the copied texts of the other rows: nothing moved. An
// insert adds its row at the end.
void TDataSetModel::cambioDeEstado()
{
    const plat::TClientDataSet* ds = DataSet();
    const int rows = ds ? ds->RecordCount() + (insertando() ? 1 : 0) : 0;
    if (rows > filas_) {
        // Qt wants the range before the count changes. Starting an insert on 5 records gives rows
        // 6 against filas_ 5, so row 5 is added; cancelling it gives 5 against 6 and removes row 5
        // below.
        beginInsertRows({}, filas_, rows - 1);
        filas_ = rows;
        endInsertRows();
    } else if (rows < filas_) {
        beginRemoveRows({}, rows, filas_ - 1);
        filas_ = rows;
        endRemoveRows();
    }
    const int current = FilaActual();
    if (current >= 0 && columnCount() > 0)
        emit dataChanged(index(current, 0), index(current, columnCount() - 1));
}

// A reset would close an open cell editor and lose the view's place, so
// it is kept for a change of shape.
void TDataSetModel::refresh()
{
    const plat::TClientDataSet* ds = DataSet();
    std::vector<plat::TField*> columns;
    int rows = 0;
    if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).Visible)
                columns.push_back(&ds->Fields(i));
        rows = ds->RecordCount() + (insertando() ? 1 : 0);
    }
    // Columns are compared by field pointer and position, so hiding, showing or reordering fields
    // counts as a new shape. A new sort of the same records does not, and just has its texts read
    // again.
    if (columns != columnas_ || rows != filas_) {
        rebuild();
        return;
    }
    ventana_.clear();
    if (rows > 0 && !columns.empty())
        emit dataChanged(index(0, 0), index(rows - 1, static_cast<int>(columns.size()) - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rows - 1));
}

// Columns follow the visible fields; rows the visible records (plus the
// one being inserted).
void TDataSetModel::rebuild()
{
    beginResetModel();
    columnas_.clear();
    // Copied texts are indexed by column, so they cannot outlive the old columns.
    ventana_.clear();
    filas_ = 0;
    if (const plat::TClientDataSet* ds = DataSet()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).Visible)
                columnas_.push_back(&ds->Fields(i));
        filas_ = ds->RecordCount() + (insertando() ? 1 : 0);
    }
    endResetModel();
}

bool TDataSetModel::insertando() const
{
    const TDataSource* source = dataSource_.data();
    const plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    return ds && ds->State() == plat::dsInsert;
}

// The column must be valid, as data and setData check beforehand through Campo. Reading the
// current row from its fields shows a changed value before it is posted.
QString TDataSetModel::texto(int row, int column) const
{
    const plat::TClientDataSet* ds = DataSet();
    if (!ds)
        return {};
    if (row == FilaActual())
        return QString::fromStdString(Campo(column)->DisplayText());
    const CopiedRow* copied = copiedRow(row);
    return copied ? copied->texts.value(column) : QString();
}

// The dataset ends where it was, Bof and Eof included, and tells no one
// but its other controls about the walk.
void TDataSetModel::copiarVentana(int row) const
{
    // Needs an open dataset in browse state, which copiedRow makes sure of before calling.
    plat::TClientDataSet& ds = *DataSet();
    const int recNo = ds.RecNo();
    const bool bof = ds.Bof(), eof = ds.Eof();
    // Declared after the position is noted and destroyed after it is restored, so the controls
    // wake up on the record they were left on.
    const Lectura lectura(ds);
    ventana_.clear();
    // A quarter of the window lies before the row, so that scrolling back a little needs no new
    // walk. Row 500 gives rows 476 to 571; row 10 would start at -14 and is held at 0.
    ventanaDesde_ = std::max(0, row - kVentana / 4);
    ds.SetRecNo(RecNoDeFila(ventanaDesde_));
    for (int i = 0; i < kVentana && ventanaDesde_ + i < filas_; ++i) {
        QStringList texts;
        for (const plat::TField* f : columnas_)
            texts << QString::fromStdString(f->DisplayText());
        ventana_.push_back({std::move(texts), RowMark && RowMark(ds)});
        // Zero means there was no further record to move to; without the break the last record
        // would be copied again.
        if (ds.MoveBy(1) == 0)
            break;
    }
    ds.SetRecNo(recNo);
    // SetRecNo restores the record but not the end flags. A step beyond the last or first record
    // sets Eof or Bof again while staying on that record.
    if (eof)
        ds.MoveBy(1);
    else if (bof)
        ds.MoveBy(-1);
}

// Browsing, a row outside the window moves the window to it first.
const TDataSetModel::CopiedRow* TDataSetModel::copiedRow(int row) const
{
    const auto inWindow = [&] { return row >= ventanaDesde_ && row < ventanaDesde_ + static_cast<int>(ventana_.size()); };
    if (DataSet()->State() == plat::dsBrowse && !inWindow())
        copiarVentana(row);
    // Tested again because the copy may have moved the window. The pointer is good until the
    // window is next cleared or refilled. Outside browse state a row that was not copied gives
    // null, which callers show as empty or unmarked.
    return inWindow() ? &ventana_[static_cast<std::size_t>(row - ventanaDesde_)] : nullptr;
}

bool TDataSetModel::IsMarked(int row) const
{
    const plat::TClientDataSet* ds = DataSet();
    if (!RowMark || !ds || row < 0 || row >= filas_)
        return false;
    // The dataset already stands on this record, so RowMark can be asked directly and sees
    // unposted changes.
    if (row == FilaActual())
        return RowMark(*ds);
    const CopiedRow* copied = copiedRow(row);
    return copied && copied->marked;
}

void TDataSetModel::RefreshMarks()
{
    // Marks are stored with the texts, so dropping the window makes the next read ask RowMark
    // again.
    ventana_.clear();
    if (filas_ > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(filas_ - 1, columnCount() - 1));
}
