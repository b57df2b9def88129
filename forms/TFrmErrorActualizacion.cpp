/*
 * Shows a refused change in a modal dialog and turns the user's answer into a reconcile action
 * and, if asked for, corrected values. Instalar registers Mostrar as the default dialog of the
 * client datasets; Mostrar builds the dialog, runs it and reads the answer through Accion and
 * Campos. The radio buttons carry the action values as their ids, and the grid keeps the order of
 * the row's fields, which is how both are read back. The dialog holds its own copy of the row,
 * against which edits are detected.
 */
#include "forms/TFrmErrorActualizacion.h"

#include "data/SClientDataSet.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <iterator>

namespace {

// One radio button: the action it stands for, its label with the "&" shortcut mark, and its object
// name.
struct Opcion {
    data::TReconcileAction accion;
    const char* texto;
    const char* nombre;
};

// In the order of the classic dialog; "Omitir" is chosen at first.
const Opcion kOpciones[] = {
    {data::raSkip, "&Omitir", "RbtOmitir"},         {data::raAbort, "&Abortar", "RbtAbortar"},
    {data::raMerge, "Co&mbinar", "RbtCombinar"},    {data::raCorrect, "Co&rregir", "RbtCorregir"},
    {data::raCancel, "Ca&ncelar el cambio", "RbtCancelar"}, {data::raRefresh, "&Refrescar", "RbtRefrescar"},
};

// Whatever is neither an insertion nor a deletion is shown as a modification.
const char* NombreTipo(data::TUpdateKind tipo)
{
    switch (tipo) {
    case data::ukInsert:
        return "Inserción";
    case data::ukDelete:
        return "Eliminación";
    default:
        return "Modificación";
    }
}

}  // namespace

TFrmErrorActualizacion::TFrmErrorActualizacion(const data::ReconcileRow& row, QWidget* parent)
    : QDialog(parent), FFila(row)
{
    setObjectName("FrmErrorActualizacion");
    setWindowTitle("Error de actualización");
    auto* capas = new QVBoxLayout(this);

    auto* tipo = new QLabel(QString("Tipo de actualización: %1").arg(NombreTipo(row.kind)), this);
    tipo->setObjectName("LblTipo");
    capas->addWidget(tipo);
    auto* mensaje = new QPlainTextEdit(QString::fromStdString(row.message), this);
    mensaje->setObjectName("EdtMensaje");
    mensaje->setReadOnly(true);
    // Room for about four lines; a longer message scrolls.
    mensaje->setMaximumHeight(mensaje->fontMetrics().lineSpacing() * 4);
    capas->addWidget(mensaje);

    FCampos = new QTableWidget(static_cast<int>(row.fields.size()), 2, this);
    FCampos->setObjectName("GrdCampos");
    FCampos->setHorizontalHeaderLabels({"Campo", "Valor"});
    FCampos->horizontalHeader()->setStretchLastSection(true);
    FCampos->verticalHeader()->hide();
    // The grid is filled before itemChanged is connected at the end of the constructor: setting an
    // item emits that signal too, and its handler uses the button group, which does not exist yet.
    for (int i = 0; i < static_cast<int>(row.fields.size()); ++i) {
        const data::ReconcileRow::Field& campo = row.fields[static_cast<std::size_t>(i)];
        auto* nombre = new QTableWidgetItem(QString::fromStdString(campo.name));
        // Only the values can be edited; the names stay read-only.
        nombre->setFlags(nombre->flags() & ~Qt::ItemIsEditable);
        FCampos->setItem(i, 0, nombre);
        FCampos->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(campo.value.ToText())));
    }
    capas->addWidget(FCampos);

    auto* grupo = new QGroupBox("Acción", this);
    grupo->setObjectName("RgpAccion");
    auto* opciones = new QGridLayout(grupo);
    FAcciones = new QButtonGroup(this);
    for (std::size_t i = 0; i < std::size(kOpciones); ++i) {
        auto* boton = new QRadioButton(QString::fromUtf8(kOpciones[i].texto), grupo);
        boton->setObjectName(kOpciones[i].nombre);
        // The action is the button's id, so Accion needs no table to read it back. Qt takes an id
        // of -1 as a request to choose one itself, so no action may have that value.
        FAcciones->addButton(boton, kOpciones[i].accion);
        // Fills three rows column by column: option 4 goes to row 1, column 1.
        opciones->addWidget(boton, static_cast<int>(i % 3), static_cast<int>(i / 3));
    }
    // The group is exclusive, so from here on one button stays checked and Accion has an id to
    // return.
    FAcciones->button(data::raSkip)->setChecked(true);
    capas->addWidget(grupo);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText("Aceptar");
    botones->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capas->addWidget(botones);
    // An edited value is a correction: the action follows the user.
    connect(FCampos, &QTableWidget::itemChanged, this, [this] { FAcciones->button(data::raCorrect)->setChecked(true); });
}

data::TReconcileAction TFrmErrorActualizacion::Accion() const
{
    return static_cast<data::TReconcileAction>(FAcciones->checkedId());
}

std::vector<data::ReconcileRow::Field> TFrmErrorActualizacion::Campos() const
{
    std::vector<data::ReconcileRow::Field> campos = FFila.fields;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const QString texto = FCampos->item(static_cast<int>(i), 1)->text();
        // An untouched value keeps its original variant and type. Only a changed text is stored as
        // a string: a number 5 edited to 7 comes back as "7", while one edited and put back to 5
        // stays a number.
        if (texto.toStdString() == campos[i].value.ToText())
            continue;
        campos[i].value = texto.isEmpty() ? plat::Variant::Null() : plat::Variant(texto.toStdString());
    }
    return campos;
}

bool TFrmErrorActualizacion::Mostrar(data::SClientDataSet&, data::ReconcileRow& row, data::TReconcileAction& action)
{
    // A worker thread's dataset cannot ask: its refusal is an error, as without a dialog.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
        throw plat::EDatabaseError(row.message);
    TFrmErrorActualizacion dialogo(row, QApplication::activeWindow());
    // Leaving here, the caller's row and action are unchanged.
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    action = dialogo.Accion();
    // Edits count only for a correction: a user who changes a value and then picks another action
    // leaves row.fields as it came.
    if (action == data::raCorrect)
        row.fields = dialogo.Campos();
    return true;
}

// Every TFrmCliAncestro constructor calls this; a repeated call sets the same function again.
void TFrmErrorActualizacion::Instalar() { data::SClientDataSet::SetDefaultReconcileDialog(&TFrmErrorActualizacion::Mostrar); }
