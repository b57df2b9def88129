/*
 * Shows a small box during a long job and rewrites its elapsed time once a second. Mostrar leads
 * to the show event, which records the start and starts the timer; Cerrar stops it. A job on the
 * same thread must call ProcesarMensajes now and then, or the clock stands still.
 */
#include "forms/TFrmEspera.h"

#include "forms/CentrarVentana.h"
#include "forms/TiempoProceso.h"
#include "ui_TFrmEspera.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QString>

TFrmEspera::TFrmEspera(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmEspera>())
{
    ui->setupUi(this);
    // Minimise and maximise only: the export closes the box, not the user.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    setFixedSize(267, 75);
    FTimer1.setInterval(1000);
    connect(&FTimer1, &QTimer::timeout, this, &TFrmEspera::Timer1Timer);
}

TFrmEspera::~TFrmEspera() = default;

void TFrmEspera::SetTexto(const std::string& texto) { ui->Label1->setText(QString::fromStdString(texto)); }

void TFrmEspera::Mostrar()
{
    CentrarVentana(*this);
    show();
}

void TFrmEspera::Cerrar()
{
    FTimer1.stop();
    close();
}

void TFrmEspera::ProcesarMensajes() { QCoreApplication::processEvents(); }

void TFrmEspera::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised box,
    // and must not restart the clock.
    if (!event->spontaneous())
        FormShow();
}

void TFrmEspera::FormShow()
{
    // Pending events, painting among them, run before the start time is taken.
    QCoreApplication::processEvents();
    gDtHorInic = Reloj();
    FTimer1.start();
    // The bar is a busy indicator (range 0..0): it moves by itself.
}

void TFrmEspera::Timer1Timer()
{
    ui->LblTimeEllapsed->setText(QString::fromStdString(TextoTiempoTranscurrido(gDtHorInic, Reloj())));
    QCoreApplication::processEvents();
}
