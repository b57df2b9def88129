// libVLuError.so: shows an error of the report form in a message box over
// that form and returns when the user closes it. The error also goes to
// standard error, which is all that happens when no one could answer the
// box (no QApplication, or an offscreen or minimal platform).

#include "platform/LibreriasAnfitrion.h"
#include "platform/StrUtils.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

#define VLU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QString texto(const char16_t* valor)
{
    return valor ? QString::fromUtf16(valor) : QString();
}

bool hayQuienResponda()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString plataforma = QGuiApplication::platformName();
    return plataforma != "offscreen" && plataforma != "minimal";
}

}  // namespace

VLU_EXPORT void PGnMostrarError(uintptr_t ventana, const char16_t* titulo, char16_t tipo, int32_t,
                                const VLuExcepcion* excepcion) noexcept
{
    try {
        const QString clase = excepcion ? texto(excepcion->ClassName) : QString();
        const QString mensaje = excepcion ? texto(excepcion->Message) : QString();
        std::fprintf(stderr, "VLuError [%s] %s: %s\n", QString(QChar(tipo)).toUtf8().constData(),
                     clase.toUtf8().constData(), mensaje.toUtf8().constData());
        if (!hayQuienResponda())
            return;
        QWidget* forma = QWidget::find(static_cast<WId>(ventana));
        QMessageBox caja(QMessageBox::Critical, texto(titulo), mensaje, QMessageBox::Ok, forma);
        if (!clase.isEmpty())
            caja.setDetailedText(clase);
        caja.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLuError: %s\n", e.what());
    }
}

static_assert(std::is_convertible_v<decltype(&PGnMostrarError), host::TPGnMostrarError>);
