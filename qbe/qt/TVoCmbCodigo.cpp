/*
 * Fills the combo's captions and looks up the selected item's code, tolerating a list with fewer
 * codes.
 */
#include "qbe/qt/TVoCmbCodigo.h"

TVoCmbCodigo::TVoCmbCodigo(QWidget* parent) : QComboBox(parent) {}

void TVoCmbCodigo::SetItems(const QStringList& items)
{
    clear();
    addItems(items);
}

QString TVoCmbCodigo::CodigoActual() const
{
    const int i = currentIndex();
    return i >= 0 && i < codigos_.size() ? codigos_[i] : QString();
}
