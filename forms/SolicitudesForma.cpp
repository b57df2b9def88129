/*
 * Takes a batch of requests from file to answers: choose the file, read it, compute, fill the
 * answers dataset, show it and perhaps save it. Each step that needs the user goes through a
 * replaceable function, with a Qt dialog when none is set. The dataset is defined once, in the
 * constructor, and filled by each batch, so what is shown is also what is saved.
 */
#include "forms/SolicitudesForma.h"

#include "calc/LoteSolicitudes.h"
#include "calc/RespuestasSolicitudes.h"
#include "qbe/qt/TDataSource.h"
#include "qbe/qt/TVarunoDBgrid.h"

#include "platform/FormatSettings.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SolicitudesForma::SolicitudesForma(data::SDCOMConnection& conexion) : conexion_(conexion)
{
    RespuestasSolicitudes::Definir(respuestas_);
}

int SolicitudesForma::Responder(const NmQolbaDataRun::Session& sesion, const Periodo& periodo, QWidget* sobre)
{
    const std::string entrada =
        ElegirSolicitudes ? ElegirSolicitudes(sobre)
                          : QFileDialog::getOpenFileName(sobre, QStringLiteral("Solicitudes de la entidad"), QString(),
                                                         QStringLiteral("Solicitudes (*.csv *.xlsx);;Todos (*)"))
                                .toStdString();
    // Returns before the dataset is touched, so the previous batch's answers remain.
    if (entrada.empty())
        return 0;
    const std::vector<FilaTexto> tabla = LoteSolicitudes::LeerArchivo(entrada);
    LoteSolicitudes lote(conexion_, sesion);
    // The session's format settings go along with the table because its cells are still text.
    const auto respuestas =
        lote.Responder(tabla, plat::CurrentFormatSettings(), periodo.inicio, periodo.fin, periodo.tipo);
    RespuestasSolicitudes::Llenar(respuestas_, respuestas);
    // Closing the answers without saving is no failure: the batch was answered, so its count is
    // returned.
    if (!(Mostrar ? Mostrar(respuestas_, sobre) : mostrar(sobre)))
        return static_cast<int>(respuestas.size());
    const std::string salida =
        ElegirLibro ? ElegirLibro(sobre)
                    : QFileDialog::getSaveFileName(sobre, QStringLiteral("Guardar las respuestas"),
                                                   QStringLiteral("respuestas.xlsx"),
                                                   QStringLiteral("Libro de Excel (*.xlsx)"))
                          .toStdString();
    // Cancelling here skips only the workbook; the count is still returned and the answers stay in
    // the dataset.
    if (!salida.empty())
        RespuestasSolicitudes::Guardar(respuestas_, salida);
    return static_cast<int>(respuestas.size());
}

bool SolicitudesForma::mostrar(QWidget* sobre)
{
    QDialog dialogo(sobre);
    dialogo.setObjectName("FrmSolicitudes");
    dialogo.setWindowTitle(QStringLiteral("Respuestas a las solicitudes"));
    auto* lay = new QVBoxLayout(&dialogo);
    // A local object, declared after the dialog and therefore destroyed before it and before the
    // grid the dialog owns.
    TDataSource fuente;
    fuente.SetDataSet(&respuestas_);
    auto* grilla = new TVarunoDBgrid(&dialogo);
    grilla->SetReadOnly(true);
    grilla->SetDataSource(&fuente);
    lay->addWidget(grilla);
    auto* botones = new QDialogButtonBox(&dialogo);
    botones->addButton(QStringLiteral("Guardar libro..."), QDialogButtonBox::AcceptRole);
    botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    QObject::connect(botones, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    lay->addWidget(botones);
    dialogo.resize(1000, 500);
    // Blocks until the user picks a button; closing the window counts as a rejection, so nothing
    // is saved.
    const bool guardar = dialogo.exec() == QDialog::Accepted;
    // The links are cut while all three objects are alive: the grid outlives the data source, and
    // the dataset outlives both.
    grilla->SetDataSource(nullptr);
    fuente.SetDataSet(nullptr);
    return guardar;
}
