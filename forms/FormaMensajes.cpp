/*
 * Shows the report forms' messages as Qt boxes, choosing the box by message type and converting
 * the UTF-8 texts to QString. Each call blocks until the user closes the box.
 */
#include "forms/FormaMensajes.h"

#include <QMessageBox>
#include <QString>

void FormaMensajes::Mostrar(QWidget* dueno, TTipoMensaje tipo, const std::string& titulo, const std::string& texto)
{
    const QString t = QString::fromStdString(titulo);
    const QString m = QString::fromStdString(texto);
    switch (tipo) {
    case TTipoMensaje::Informacion:
        QMessageBox::information(dueno, t, m);
        break;
    case TTipoMensaje::Advertencia:
        QMessageBox::warning(dueno, t, m);
        break;
    case TTipoMensaje::Error:
        QMessageBox::critical(dueno, t, m);
        break;
    }
}

bool FormaMensajes::Preguntar(QWidget* dueno, const std::string& titulo, const std::string& texto)
{
    // Only the Yes button gives true; closing the box in another way counts as no.
    return QMessageBox::question(dueno, QString::fromStdString(titulo), QString::fromStdString(texto),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
