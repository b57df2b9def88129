#pragma once
// "Procesando": the wait box of the spreadsheet export, with a clock that
// counts from the moment it is shown. The caller sets the text, shows it
// without waiting and frees it; the export reaches it as its IVentanaEspera.
// Nothing in it raises.

#include "calc/IVentanaEspera.h"
#include "platform/DateTime.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QShowEvent;

namespace Ui {
class TFrmEspera;
}

class TFrmEspera : public QDialog, public IVentanaEspera {
    Q_OBJECT

public:
    explicit TFrmEspera(QWidget* parent = nullptr);
    ~TFrmEspera() override;

    void SetTexto(const std::string& texto) override;
    void Mostrar() override;
    void Cerrar() override;
    void ProcesarMensajes() override;

    void FormShow();
    void Timer1Timer();

    plat::TDateTime gDtHorInic = 0;
    // The clock of the elapsed time; tests replace it.
    std::function<plat::TDateTime()> Reloj = &plat::Now;

    QTimer& Timer1() { return FTimer1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmEspera> ui;
    QTimer FTimer1;
};
