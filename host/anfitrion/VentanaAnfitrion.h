#pragma once
// The host's window: a frame that embeds the module's main form by its
// native window id and passes every size of the frame on to CambiarTamano.
// Closing the window unloads the module (before the frame and its window
// container go, so the module frees its own form).
//
// The window does not own the module, which must outlive it.

#include "host/anfitrion/ModuloDinamico.h"

#include <QMainWindow>

class QCloseEvent;
class QWindow;

namespace host {

class VentanaAnfitrion : public QMainWindow {
public:
    explicit VentanaAnfitrion(ModuloDinamico& modulo);

    // Embeds the window `id`: the process's own window when the module
    // made it here, otherwise a foreign window.
    void Incrustar(uintptr_t id);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void avisarTamano() const;

    ModuloDinamico& modulo_;
    QWidget* marco_ = nullptr;
    QWidget* contenedor_ = nullptr;
};

// The QWindow of this process whose platform window is `id`; nullptr when
// there is none.
QWindow* VentanaDelProceso(uintptr_t id);

}  // namespace host
