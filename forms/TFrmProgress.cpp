/*
 * Drives a small dialog that a long task updates while it runs. The reports funnel into a few
 * setters, which store the value, update the widget and, for the maximum and position, rebuild the
 * "n/total" label. Changing the sub-message pumps the event loop, and that is where a click on the
 * cancel button reaches the dialog in the middle of a task. Cancelling only raises gBoCancel and
 * closes the window, so the task has to poll the flag itself. Each initialisation lowers the flag
 * again and shows the window if it is hidden.
 */
#include "forms/TFrmProgress.h"

#include "forms/CentrarVentana.h"
#include "platform/Format.h"
#include "platform/StrUtils.h"
#include "ui_TFrmProgress.h"

#include <QApplication>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace {

// Closing the box without choosing counts as "No", since only the Yes button compares equal.
bool PreguntarSiNo(QWidget* padre, const std::string& titulo, const std::string& pregunta)
{
    return QMessageBox::question(padre, QString::fromStdString(titulo), QString::fromStdString(pregunta),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::string TituloAplicacion() { return QGuiApplication::applicationDisplayName().toStdString(); }

}  // namespace

TFrmProgress::TFrmProgress(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmProgress>())
{
    ui->setupUi(this);
    // No border icons: the way out is the cancel button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed before FormCreate runs, so the window already has its final dimensions
    // when it is positioned there.
    setFixedSize(585, 98);
    // The logo: a standard icon stands in for the suite's bitmap.
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    FBarra = std::make_unique<TEstProcBarraQt>(*ui->ProgressBar1);
    // A default that callers may replace; BtnCancelClick calls it without checking, so it must not
    // be left empty.
    Preguntar = [this](const std::string& titulo, const std::string& pregunta) {
        return PreguntarSiNo(this, titulo, pregunta);
    };
    connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmProgress::BtnCancelClick);
    FormCreate();
}

TFrmProgress::~TFrmProgress() = default;

void TFrmProgress::FormCreate()
{
    gBoCancel = false;
    gBoActiveAvi = false;
    CentrarVentana(*this);
}

void TFrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Running FormShow for them would wipe a cancellation the task has not read yet.
    if (!event->spontaneous())
        FormShow();
}

void TFrmProgress::FormShow()
{
    gBoCancel = false;
    // A blank title falls back to the application's display name, decided anew at each show.
    const std::string titulo = plat::Trim(FTituloProgreso).empty() ? TituloAplicacion() : FTituloProgreso;
    setWindowTitle(QString::fromStdString(titulo));
}

// ---- The task's reports ---------------------------------------------------------------

void TFrmProgress::Inicializar(int32_t pInMaximo) { Inicializar("Procesando Información ...", pInMaximo); }

void TFrmProgress::Inicializar(const std::string& pStTitulo, int32_t pInMaximo)
{
    ui->lblMensaje->setText(QString::fromStdString(plat::Trim(pStTitulo)));
    ui->lblSubMensaje->clear();
    ui->LblRelacion->clear();
    // The maximum goes first and the position second, so the label ends as "0/N ". A negative
    // maximum counts as 0 and gives "0/0 ".
    SetProgressBarMax(std::max(pInMaximo, 0));
    SetProgressBarPosition(0);
    QCoreApplication::processEvents();
    // Lowered after the pending events ran, so a cancel left over from before this start does not
    // stop the new task.
    gBoCancel = false;
    if (!isVisible())
        show();
}

void TFrmProgress::Inicializar(const std::string& pStProcNomb, const std::string& pStTitulo, int32_t pInMaximo)
{
    // The title is stored before the window is shown, because FormShow reads it to set the
    // caption.
    SetTituloProgreso(pStProcNomb);
    Inicializar(pStTitulo, pInMaximo);
}

void TFrmProgress::Titulo(const std::string& pStTitulo) { ui->lblMensaje->setText(QString::fromStdString(pStTitulo)); }

void TFrmProgress::Estado(const std::string& pStMensage) { SetMensajeProgreso(pStMensage); }

void TFrmProgress::Estado(const std::string& pStMensage, int32_t pSmConteo)
{
    SetMensajeProgreso(pStMensage);
    SetProgressBarPosition(pSmConteo);
}

void TFrmProgress::Estado(const std::string& pStMensage, int32_t pSmConteo, int32_t pSmTotal)
{
    SetMensajeProgreso(pStMensage);
    // The new total is set before the position, so the final label is clamped against the right
    // maximum.
    SetProgressBarMax(pSmTotal);
    SetProgressBarPosition(pSmConteo);
}

void TFrmProgress::Siguiente(const std::string& pStMensage)
{
    SetMensajeProgreso(pStMensage);
    SetProgressBarPosition(FProgressBarPosition + 1);
}

void TFrmProgress::Finalizar() { close(); }

void TFrmProgress::CopiarArchivoAVI() { gBoActiveAvi = false; }

// ---- Properties -------------------------------------------------------------------------

void TFrmProgress::SetProgressBarPosition(int32_t valor)
{
    FProgressBarPosition = valor;
    FBarra->SetPosicion(valor);
    relacion();
}

void TFrmProgress::SetProgressBarMax(int32_t valor)
{
    FProgressBarMax = valor;
    FBarra->SetMaximo(valor);
    relacion();
}

void TFrmProgress::SetTituloProgreso(const std::string& valor)
{
    FTituloProgreso = plat::Trim(valor);
    setWindowTitle(QString::fromStdString(FTituloProgreso));
}

void TFrmProgress::SetMensajeProgreso(const std::string& valor)
{
    FMensajeProgreso = plat::Trim(valor);
    ui->lblSubMensaje->setText(QString::fromStdString(FMensajeProgreso));
    // Lets the window repaint and delivers a cancel click; the task stays inside this call until
    // the question is answered.
    QCoreApplication::processEvents();
}

void TFrmProgress::relacion()
{
    // Only the label is clamped: with a maximum of 10 and a position of 12 it reads "10/10 ",
    // while the stored position stays 12 and keeps growing with Siguiente.
    const int32_t mostrada = FProgressBarPosition >= FProgressBarMax ? FProgressBarMax : FProgressBarPosition;
    ui->LblRelacion->setText(QString::fromStdString(
        plat::Format("%d/%d ", {plat::Variant(mostrada), plat::Variant(FProgressBarMax)})));
}

// ---- Button ------------------------------------------------------------------------------

void TFrmProgress::BtnCancelClick()
{
    if (Preguntar(TituloAplicacion(), "Esta seguro de cancelar el proceso?")) {
        // Raised before closing, so the flag is already set when the task regains control.
        gBoCancel = true;
        close();
    }
}
