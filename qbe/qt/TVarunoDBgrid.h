#pragma once
// The data grid of the report forms over a data source: rows alternate
// between ColorFilaA (odd record numbers) and ColorFilaB (even ones), the
// current record's row is painted in ColorFoco, and a column may carry a
// link that a right click on its title opens (a program, or a web page
// through the parameters library) with the current value as a condition.
// The grid's current row and the dataset's current record follow each other.
//
// The grid owns its model and link lists, not the data source. Errors of
// moving the dataset and of opening a link (the parameters library missing)
// raise from AbrirVinculo and go to AtraparErrores on a click.

#include "qbe/qt/TDataSetModel.h"

#include <QColor>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

namespace plat {
class Variant;
}

class TVarunoDBgrid : public QTableView {
    Q_OBJECT

public:
    explicit TVarunoDBgrid(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return model_.DataSource(); }
    void SetDataSource(TDataSource* source) { model_.SetDataSource(source); }
    TDataSetModel& Modelo() { return model_; }
    const TDataSetModel& Modelo() const { return model_; }
    // No cell editors; the forms' population grids are read-only.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return model_.ReadOnly; }

    QColor ColorFilaA = Qt::white;
    QColor ColorFilaB;  // the system's tooltip background
    QColor ColorFoco;   // the system's selection colour
    // A row the model marks (TDataSetModel::RowMark) outside the focus:
    // light red with dark red text, apart from both row colours in grey too.
    QColor MarkColor = QColor(0xF4, 0xC7, 0xC3);
    QColor MarkTextColor = QColor(0x9C, 0x00, 0x06);
    // A column's own colour; invalid (the default) when it has none.
    void SetColorColumna(int column, const QColor& color);
    QColor ColorColumna(int column) const;

    // "A", "B", "F" set one colour; "G" makes both row colours the tooltip
    // background (pBoDefault) or restores the three defaults. pColor holds a
    // colour as the platform writes it: 0x00BBGGRR.
    void EstablecerColores(bool pBoDefault, char pChItem, const plat::Variant& pColor);
    // Declares links when there are as many targets as names; otherwise
    // nothing happens.
    void CrearVinculos(const std::vector<std::string>& campos, const plat::Variant& destinos);
    bool Vincular() const { return vincular_; }

    struct ColoresCelda {
        QColor fondo;
        QColor texto;  // invalid: the text keeps its colour
    };
    // How a cell is painted, as the paint routine decides.
    ColoresCelda ColoresDe(const QModelIndex& index) const;
    static bool ColorReservado(const QColor& color);

    // Opens the link of a column's title (no-op on a column without one).
    void AbrirVinculo(int column);
    // What opening does: run a program with its arguments; store the
    // suite's parameters (GuardarParametros) and open a web address. Tests
    // replace them.
    std::function<void(const std::vector<std::string>& argumentos)> EjecutarComando;
    std::function<void()> CargarParametros;
    std::function<void(const std::string& direccion)> AbrirNavegador;
    // The session's company, for a web link of a dataset without COD_EMPR;
    // the hosting form hands it down (unset: 0).
    std::function<int()> EmpresaSesion;
    // Loads the parameters library (kept loaded) and stores the suite's
    // name through SetParams; raises the Spanish message when it is missing.
    static void GuardarParametros(const char* libreria = "VLuParams.dll");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RestaurarTitulos();
    void seguirDataSet(int row);
    void seguirVista(const QModelIndex& current);
    int vinculoDe(int column) const;

    TDataSetModel model_;
    std::vector<QColor> coloresColumna_;
    std::vector<std::string> campos_;  // FCampos
    std::vector<std::string> paths_;   // FPaths
    bool vincular_ = false;
    bool siguiendo_ = false;
};
