/*
 * Binds a combo box to a dataset field that stores a code while the list shows a text; the entry
 * at index i stands for codigos_[i]. A user's pick puts the record into edit mode and writes the
 * code to the field, and data changes come back through the link and move the selection. The value
 * from before the first pick is kept so that Escape can restore it. Event work that may raise runs
 * through AtraparErrores, because exceptions must not reach Qt's event loop.
 */
#include "qbe/qt/TDBCmbCodigoBox.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TFieldDataLink.h"

#include "platform/Variant.h"

#include <QKeyEvent>
#include <QLineEdit>

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* parent)
    : QComboBox(parent), linkPtr_(std::make_unique<TFieldDataLink>()), link_(*linkPtr_)
{
    link_.OnDataChange = [this] {
        // A data change during the user's own unsaved edit must keep the value Escape needs; any
        // other makes it obsolete.
        if (!link_.Modified())
            original_.reset();
        mostrarCampo();
    };
    link_.OnEditingChange = [this] { actualizarSoloLectura(); };
    // Qt emits activated only for user choices, so setCurrentIndex calls made here never write to
    // the field.
    connect(this, &QComboBox::activated, this, [this](int index) { elegido(index); });
}

TDBCmbCodigoBox::~TDBCmbCodigoBox()
{
    // Both callbacks capture this, so they are detached before the link is destroyed.
    link_.OnDataChange = nullptr;
    link_.OnEditingChange = nullptr;
}

TDataSource* TDBCmbCodigoBox::DataSource() const { return link_.DataSource(); }
void TDBCmbCodigoBox::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
QString TDBCmbCodigoBox::DataField() const { return QString::fromStdString(link_.FieldName()); }
void TDBCmbCodigoBox::SetDataField(const QString& name) { link_.SetFieldName(name.toStdString()); }
bool TDBCmbCodigoBox::ReadOnly() const { return link_.ReadOnly; }
plat::TField* TDBCmbCodigoBox::Field() const { return link_.Field(); }

void TDBCmbCodigoBox::SetReadOnly(bool readOnly)
{
    link_.ReadOnly = readOnly;
    actualizarSoloLectura();
}

QStringList TDBCmbCodigoBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TDBCmbCodigoBox::setItems(const QStringList& items)
{
    const QSignalBlocker quiet(this);
    clear();
    addItems(items);
    // Filling an emptied combo box normally selects its first entry, so the selection is set again
    // from the field's code.
    setCurrentIndex(PosicionDeCodigo(codigos_, link_.Field() ? QString::fromStdString(link_.Field()->DisplayText()) : QString()));
}

void TDBCmbCodigoBox::setCodigos(const QStringList& codigos)
{
    codigos_ = codigos;
    setCurrentIndex(-1);
    mostrarCampo();
}

QString TDBCmbCodigoBox::CodigoActual() const
{
    const int i = currentIndex();
    // A list longer than codigos_ yields an empty code for the surplus entries.
    return i >= 0 && i < codigos_.size() ? codigos_[i] : QString();
}

int TDBCmbCodigoBox::PosicionDeCodigo(const QStringList& codigos, const QString& code)
{
    // An empty code means no selection, even if codigos holds an empty entry; an unknown code also
    // gives -1, and a duplicate its first position.
    return code.isEmpty() ? -1 : static_cast<int>(codigos.indexOf(code));
}

void TDBCmbCodigoBox::showPopup()
{
    AtraparErrores(this, [this] { link_.Edit(); });
    QComboBox::showPopup();
}

// Closing the list without a pick shows the field again.
void TDBCmbCodigoBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!link_.Modified())
        mostrarCampo();
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        restaurar();
        if (lineEdit())
            lineEdit()->selectAll();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        bool editable = false;
        // These keys would change the selection at once, so edit mode comes first; if it is
        // refused, the key is swallowed.
        AtraparErrores(this, [&] { editable = link_.Edit(); });
        if (!editable) {
            event->accept();
            return;
        }
        break;
    }
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

// Only a change of the field's code moves the selection, so the user's
// pick is not redrawn while it is being written.
void TDBCmbCodigoBox::mostrarCampo()
{
    const plat::TField* f = link_.Field();
    const QString v = f ? QString::fromStdString(f->DisplayText()) : QString();
    // An empty value counts as shown only when nothing is selected; otherwise an entry without a
    // code would stay selected for an empty field.
    if (v == CodigoActual() && (!v.isEmpty() || currentIndex() < 0))
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(PosicionDeCodigo(codigos_, v));
}

void TDBCmbCodigoBox::elegido(int)
{
    AtraparErrores(this, [this] {
        if (!link_.Edit()) {
            link_.Reset();
            return;
        }
        escribirCodigo();
    });
}

void TDBCmbCodigoBox::escribirCodigo()
{
    plat::TField& f = *link_.Field();
    // Saved once per edit: after picking B and then C over A, Escape brings back A.
    if (!original_)
        original_ = std::make_unique<plat::Variant>(f.AsVariant());
    // Set before the write, so that a data change raised by SetText does not discard original_.
    link_.SetModified(true);
    try {
        f.SetText(CodigoActual().toStdString());
    } catch (...) {
        // The field refused the code: the box returns to the field's value, and the error goes on
        // to AtraparErrores in elegido.
        mostrarCampo();
        throw;
    }
}

void TDBCmbCodigoBox::restaurar()
{
    AtraparErrores(this, [this] {
        if (original_ && link_.Modified() && link_.Editing())
            link_.Field()->SetAsVariant(*original_);
        original_.reset();
        link_.Reset();
    });
}

// The typed part follows the data: read-only unless the record is edited.
void TDBCmbCodigoBox::actualizarSoloLectura()
{
    // There is no line edit unless the combo box is editable.
    if (lineEdit())
        lineEdit()->setReadOnly(!link_.Editing() || link_.ReadOnly);
}
