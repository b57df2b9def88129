#pragma once
// The message boxes of the report forms. The forms own one FormaMensajes
// (QMessageBox, modal) unless a caller installs its own: tests answer the
// boxes without a screen, and the recording double keeps what was shown.
// The installed object is not owned and must outlive the form's use of it.
// Implementations do not raise.

#include <string>

class QWidget;

enum class TTipoMensaje { Informacion, Advertencia, Error };

class IFormaMensajes {
public:
    virtual ~IFormaMensajes() = default;
    virtual void Mostrar(QWidget* dueno, TTipoMensaje tipo, const std::string& titulo, const std::string& texto) = 0;
    // A Yes/No question; true for "Sí".
    virtual bool Preguntar(QWidget* dueno, const std::string& titulo, const std::string& texto) = 0;
};

// The boxes on screen.
class FormaMensajes : public IFormaMensajes {
public:
    void Mostrar(QWidget* dueno, TTipoMensaje tipo, const std::string& titulo, const std::string& texto) override;
    bool Preguntar(QWidget* dueno, const std::string& titulo, const std::string& texto) override;
};
