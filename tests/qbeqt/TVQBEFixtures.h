#pragma once
// What the dialog's tests share: a fresh saved-query folder (through
// VARUNO_CONSULTAS_DIR, restored afterwards), criteria lists, answers to
// the dialog's questions and key presses.

#include "qbe/TArCampos.h"
#include "qbe/qt/QbeMensajes.h"

#include "tests/platform/fixtures/TempFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>

class CarpetaConsultas {
public:
    CarpetaConsultas()
    {
        if (const char* antes = std::getenv("VARUNO_CONSULTAS_DIR"))
            anterior_ = antes;
        ::setenv("VARUNO_CONSULTAS_DIR", carpeta_.Path().c_str(), 1);
    }
    ~CarpetaConsultas()
    {
        if (anterior_)
            ::setenv("VARUNO_CONSULTAS_DIR", anterior_->c_str(), 1);
        else
            ::unsetenv("VARUNO_CONSULTAS_DIR");
    }
    CarpetaConsultas(const CarpetaConsultas&) = delete;
    CarpetaConsultas& operator=(const CarpetaConsultas&) = delete;

    const std::string& Path() const { return carpeta_.Path(); }

private:
    TempFolder carpeta_;
    std::optional<std::string> anterior_;
};

// The criteria of the worked example: employees with a number, a text and a date.
inline TArCamposList CriteriosEmpleado()
{
    return {{"COD_EMPL", "Código", "I", ""}, {"NOM_EMPL", "Nombre del Empleado", "S", ""},
            {"FEC_NACI", "Fecha de Nacimiento", "D", ""}};
}

// Answers the dialog's questions and remembers them.

class MensajesDePrueba : public QbeMensajes {
public:
    QStringList advertencias;
    QStringList preguntas;
    bool respuesta = true;

    void Advertir(QWidget*, const QString& mensaje) override { advertencias << mensaje; }
    bool Preguntar(QWidget*, const QString& mensaje) override
    {
        preguntas << mensaje;
        return respuesta;
    }
};

// Key presses as the keyboard sends them (through the application's event
// filters, so the dialog's key preview sees them too).

inline void Tecla(QWidget* widget, int key, const QString& texto = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QApplication::sendEvent(widget, &release);
}

inline void Teclear(QWidget* widget, const QString& texto)
{
    for (const QChar c : texto)
        Tecla(widget, c.toUpper().unicode(), QString(c));
}
