#pragma once
// Makes a plain Qt control data-aware: it shows one field of the current
// record of a data source and writes what the user types or picks back
// into it (putting the dataset into edit mode first). Empty text clears
// the field, so "no value" stays null.
//
// Owned by the control (its Qt parent); it owns nothing. Writing a field
// can raise (a conversion, a handler): the error goes to AtraparErrores
// and the control shows the field again.

#include "qbe/qt/TFieldDataLink.h"

#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

class TEnlaceCampo : public QObject {
public:
    static TEnlaceCampo* Texto(QLineEdit* edit, TDataSource* fuente, std::string campo);
    static TEnlaceCampo* Memo(QPlainTextEdit* memo, TDataSource* fuente, std::string campo);
    // The field holds `si` when checked and `no` when not.
    static TEnlaceCampo* Casilla(QCheckBox* casilla, TDataSource* fuente, std::string campo, std::string si = "S",
                                 std::string no = "N");
    // One value per radio button.
    static TEnlaceCampo* Opciones(QWidget* grupo, std::vector<std::pair<QRadioButton*, std::string>> opciones,
                                  TDataSource* fuente, std::string campo);
    // The items' data (Qt::UserRole) are the field's values.
    static TEnlaceCampo* Lista(QComboBox* lista, TDataSource* fuente, std::string campo);

    plat::TField* Field() const { return link_.Field(); }

private:
    TEnlaceCampo(QWidget* control, TDataSource* fuente, std::string campo);
    void escribir(const std::string& texto);

    TFieldDataLink link_;
    QWidget* control_;
    std::function<void()> mostrar_;
    bool escribiendo_ = false;
};
