#pragma once
// The date button: a flat 28 x 28 button that opens the calendar on the date
// it holds, keeps the chosen date as text in Fecha ("Unknown" after a
// cancelled choice), optionally writes it into a field of a data source, and
// only then emits OnClick, so the hosting form reads Fecha in its handler.
//
// Click() raises the bound field's conversion error (after Fecha is set,
// before OnClick); a click of the user hands that error to AtraparErrores.
// The button does not own its data source and forgets it when it is freed.

#include "qbe/qt/TDataSource.h"

#include <QPointer>
#include <QToolButton>

#include <functional>
#include <string>

class TVoFecha : public QToolButton {
    Q_OBJECT

public:
    explicit TVoFecha(QWidget* parent = nullptr);

    // The date as text in the process's short date format, or "Unknown".
    std::string Fecha;
    std::string DatField;
    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source) { dataSource_ = source; }

    // The user's entry: choose, keep, write the field, then OnClick.
    void Click();

    // Shows the calendar on text and leaves the result in it; by default a
    // TVarunoDate owned by `owner`. Tests put their own choice here.
    using Calendario = std::function<void(QWidget* owner, std::string& text)>;
    Calendario ElegirFecha;

    // The text the calendar opens on: the given one, or today when it is
    // empty or "Unknown".
    static std::string TextoInicial(const std::string& texto);

signals:
    void OnClick();

private:
    std::string textoActual() const;
    void escribirCampo(const std::string& texto) const;

    QPointer<TDataSource> dataSource_;
};
