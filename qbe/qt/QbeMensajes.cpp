/*
 * Shows the dialog's warnings and questions as modal message boxes, through one shared object
 * built on first use.
 */
#include "qbe/qt/QbeMensajes.h"

#include <QMessageBox>

namespace {

class Cajas : public QbeMensajes {
public:
    void Advertir(QWidget* parent, const QString& mensaje) override
    {
        QMessageBox::warning(parent, QString(), mensaje, QMessageBox::Ok);
    }
    bool Preguntar(QWidget* parent, const QString& mensaje) override
    {
        // Anything but Yes counts as No, including closing the box with Escape.
        return QMessageBox::question(parent, QString(), mensaje, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
};

}  // namespace

QbeMensajes& QbeMensajesEstandar()
{
    static Cajas cajas;
    return cajas;
}
