#pragma once
// The reconcile-error dialog: a change the application server refused, with
// its kind, the server's message and the values it tried to write (these
// may be edited, for "Corregir"), and the action to take. The forms layer
// installs Mostrar as the dialog of every client dataset without its own
// (Instalar); a dialog not confirmed with Aceptar leaves the action to the
// caller ("abort", as the dataset decides). User-interface thread only.

#include "data/ReconcileRow.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace data {
class SClientDataSet;
}

// No Q_OBJECT: moc cannot read the platform's variant, and the dialog
// declares no signals of its own.
class TFrmErrorActualizacion : public QDialog {
public:
    TFrmErrorActualizacion(const data::ReconcileRow& row, QWidget* parent = nullptr);

    data::TReconcileAction Accion() const;
    // The refused values with the user's edits; an emptied value is null.
    std::vector<data::ReconcileRow::Field> Campos() const;

    // Modal over the active window: true when accepted, with the chosen
    // action and, for "correct", the edited values in `row`. Off the
    // user-interface thread it raises EDatabaseError with the message.
    static bool Mostrar(data::SClientDataSet& dataSet, data::ReconcileRow& row, data::TReconcileAction& action);
    static void Instalar();

private:
    data::ReconcileRow FFila;
    QButtonGroup* FAcciones = nullptr;
    QTableWidget* FCampos = nullptr;
};
