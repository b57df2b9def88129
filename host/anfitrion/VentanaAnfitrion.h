#pragma once
// The host's window: a frame that embeds the module's main form by its
// native window id and passes every size of the frame on to CambiarTamano.
// Closing the window unloads the module (before the frame goes, so the
// module frees its own form).
//
// The window does not own the module, which must outlive it.

#include "host/anfitrion/ModuloDinamico.h"

#include <QMainWindow>
#include <QPointer>

class QCloseEvent;
class QWindow;

namespace host {

class VentanaAnfitrion : public QMainWindow {
public:
    explicit VentanaAnfitrion(ModuloDinamico& modulo);
    ~VentanaAnfitrion() override;

    // Embeds the window `id`: a top-level widget of this process as a
    // child of the frame, another window of the process or a foreign one
    // in a window container.
    void Incrustar(uintptr_t id);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void avisarTamano() const;

    ModuloDinamico& modulo_;
    QWidget* marco_ = nullptr;
    QWidget* incrustado_ = nullptr;      // the form or its window container
    QPointer<QWidget> formaPropia_;      // the module's form, handed back at the end
};

// The QWindow of this process whose platform window is `id`; nullptr when
// there is none.
QWindow* VentanaDelProceso(uintptr_t id);

}  // namespace host
