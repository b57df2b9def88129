#pragma once
// "Estado de proceso: ": a general progress window with a cancel button.
// The module's load creates it hidden and its unload frees it; a long task
// initialises it (which shows it), reports its state, reads gBoCancel and
// finishes it (which closes it). It processes pending events itself.
//
// The cancel question goes through Preguntar (a Yes/No box by default), so
// tests answer it. Nothing in it raises.

#include "forms/TEstProcBarraQt.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QShowEvent;

namespace Ui {
class TFrmProgress;
}

class TFrmProgress : public QDialog {
    Q_OBJECT

public:
    explicit TFrmProgress(QWidget* parent = nullptr);
    ~TFrmProgress() override;

    void Inicializar(int32_t pInMaximo);  // titled "Procesando Información ..."
    void Inicializar(const std::string& pStTitulo, int32_t pInMaximo);
    void Inicializar(const std::string& pStProcNomb, const std::string& pStTitulo, int32_t pInMaximo);
    void Titulo(const std::string& pStTitulo);
    void Estado(const std::string& pStMensage);
    void Estado(const std::string& pStMensage, int32_t pSmConteo);
    // The bar on the scale of the total: its maximum pSmTotal, its position pSmConteo.
    void Estado(const std::string& pStMensage, int32_t pSmConteo, int32_t pSmTotal);
    void Siguiente(const std::string& pStMensage);
    void Finalizar();
    void CopiarArchivoAVI();

    int32_t ProgressBarPosition() const { return FProgressBarPosition; }
    void SetProgressBarPosition(int32_t valor);
    int32_t ProgressBarMax() const { return FProgressBarMax; }
    void SetProgressBarMax(int32_t valor);
    const std::string& TituloProgreso() const { return FTituloProgreso; }
    void SetTituloProgreso(const std::string& valor);
    const std::string& MensajeProgreso() const { return FMensajeProgreso; }
    void SetMensajeProgreso(const std::string& valor);

    void FormCreate();
    void FormShow();
    void BtnCancelClick();

    bool gBoCancel = false;     // the user confirmed cancelling
    bool gBoActiveAvi = false;  // no animation on this platform: always false

    // (caption, question) -> true for "Yes".
    std::function<bool(const std::string&, const std::string&)> Preguntar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void relacion();

    std::unique_ptr<Ui::TFrmProgress> ui;
    std::unique_ptr<TEstProcBarraQt> FBarra;
    int32_t FProgressBarPosition = 0;
    int32_t FProgressBarMax = 0;
    std::string FTituloProgreso;
    std::string FMensajeProgreso;
};
