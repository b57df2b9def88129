#pragma once
// A Qt table model over the dataset of a data source: one row per visible
// record in the dataset's order, one column per visible field, the fields'
// display texts, labels and alignment. The model answers from the dataset;
// it copies the texts of a window of rows around the one asked for, walking
// the dataset with its controls disabled and putting it back on its record,
// so a 100,000-row dataset costs one window per scroll, not one item per row.
//
// While the dataset edits or inserts it cannot be walked: the record being
// edited reads from the fields, the others from the texts already copied
// (empty when none). A record being inserted shows as an extra last row.
// The model owns nothing; it follows its data source through a QPointer.
// setData writes a field's text (putting the dataset into edit mode on the
// row, which becomes the current one); a text the field rejects goes to
// AtraparErrores and the call answers false.

#include "qbe/qt/TDataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace plat {
class TField;
}

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDataSetModel(QObject* parent = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    plat::TClientDataSet* DataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The field shown in a column; nullptr out of range.
    plat::TField* Campo(int column) const;
    // The row of the dataset's current record; -1 when there is none.
    int FilaActual() const;
    // The dataset's record number of a row (1-based).
    static int RecNoDeFila(int row) { return row + 1; }
    bool ReadOnly = false;

    // Column titles: bold, black, or blue and underlined for the one given.
    void SetTituloResaltado(int column);
    int TituloResaltado() const { return resaltado_; }

    // Rows to stand out, asked with the dataset on the row's record while
    // the rows' texts are copied (so it costs nothing more); unset: none.
    std::function<bool(const plat::TClientDataSet&)> RowMark;
    bool IsMarked(int row) const;
    // Asks again for every row, when what RowMark reads has changed.
    void RefreshMarks();

    // Rows copied per walk of the dataset.
    static constexpr int kVentana = 96;

signals:
    // The dataset moved to another record (or changed as a whole).
    void RegistroActualCambiado(int row);

private:
    void heard(plat::TDataChange change);
    void cambioDeEstado();
    void refresh();
    void rebuild();
    QString texto(int row, int column) const;
    void copiarVentana(int row) const;
    struct CopiedRow {
        QStringList texts;
        bool marked = false;  // RowMark's answer
    };
    // The row as copied; null when it is not in the window.
    const CopiedRow* copiedRow(int row) const;
    bool insertando() const;

    QPointer<TDataSource> dataSource_;
    QMetaObject::Connection changes_, replaced_;
    std::vector<plat::TField*> columnas_;
    int filas_ = 0;
    int resaltado_ = -1;
    mutable int ventanaDesde_ = 0;
    mutable std::vector<CopiedRow> ventana_;  // rows ventanaDesde_...
};
