/*
 * Drives a progress window for a loop that runs on the user-interface thread. The caller opens a
 * run with Inicializar, names each item, reports it finished and closes with Finalizar. Naming an
 * item stamps the item clock and, for the first one after a full reset, the run clock; finishing
 * it turns those stamps into the time labels and moves and recolours the gauge. The steps process
 * pending events, so a click on the stop button can set FContinuarProceso while the loop is busy,
 * but the loop has to poll that flag itself.
 */
#include "forms/TFrmInfoP50.h"

#include "forms/CentrarVentana.h"
#include "forms/TiempoProceso.h"
#include "platform/NumberFormat.h"
#include "ui_TFrmInfoP50.h"

#include <QCoreApplication>
#include <QLabel>
#include <QString>

namespace {

constexpr int32_t kLima = 0x00FF00;  // red + 256 * green + 65536 * blue
// In this byte order blue is the high byte, so 0xFF0000 is pure blue, not red.
constexpr int32_t kAzul = 0xFF0000;

}  // namespace

TFrmInfoP50::TFrmInfoP50(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmInfoP50>())
{
    ui->setupUi(this);
    setFixedSize(507, 181);
    // Needs the gauge that setupUi has just created, and must exist before FormCreate, which
    // colours it.
    FBarra = std::make_unique<TEstProcBarraQt>(*ui->GBarraDeAvance);
    connect(ui->BDetenerProceso, &QPushButton::clicked, this, &TFrmInfoP50::BDetenerProcesoClick);
    connect(ui->BSalir, &QPushButton::clicked, this, &TFrmInfoP50::BSalirClick);
    connect(ui->SBVerDetalles, &QToolButton::clicked, this, &TFrmInfoP50::SBVerDetallesClick);
    FormCreate();
}

TFrmInfoP50::~TFrmInfoP50() = default;

void TFrmInfoP50::FormCreate()
{
    FVerDetalles = true;
    FBarra->SetColor(kLima);
    CentrarVentana(*this);
}

// ---- The run -----------------------------------------------------------------------

void TFrmInfoP50::Inicializar(int32_t pCantidadDeRegistros, bool pResetAll)
{
    // Must stay first: naming a blank item moves the counter and may stamp the run's start, and
    // the lines below undo both. Without pResetAll an earlier run start is kept, so the run time
    // goes on across several calls.
    NombreItemActual("");
    FItemsAProcesar = pCantidadDeRegistros;
    setItemActual(0);
    if (pResetAll) {
        FNumeroDeErroresProducidos = 0;
        setTexto(*ui->LNumeroDeErroresProducidos, "0");
        UltimoError("");
        setTexto(*ui->LUltimoTiempo, "00m:00s:00ms");
        setTexto(*ui->LTiempoTranscurrido, "0h:00m:00s");
        ui->BSalir->setEnabled(false);
        ui->BDetenerProceso->setEnabled(true);
        FHoraDeInicioTransAsignada = false;
        FContinuarProceso = true;
    }
    setTexto(*ui->LMensajeDelProceso, "");
    FBarra->SetMaximo(pCantidadDeRegistros);
    FBarra->SetPosicion(0);
    FColor.Preparar(pCantidadDeRegistros);
    FBarra->SetColor(FColor.Valor());
    show();
    QCoreApplication::processEvents();
}

void TFrmInfoP50::MensajeDelProceso(const std::string& Value)
{
    // Keeps the stopping notice readable while the loop winds down. Finalizar writes the label
    // directly, so its closing text still appears after a stop.
    if (FContinuarProceso)
        setTexto(*ui->LMensajeDelProceso, Value);
}

// The counter moves when an item is named, not when it ends: Inicializar leaves 0, so the first
// name shows 1.
void TFrmInfoP50::NombreItemActual(const std::string& Value) { NombreItemActual(Value, FItemActual + 1); }

void TFrmInfoP50::NombreItemActual(const std::string& Value, int32_t pInRegActu)
{
    setTexto(*ui->LNombreItemActual, Value);
    setItemActual(pInRegActu);
    const plat::TDateTime ahora = Reloj();
    if (!FHoraDeInicioTransAsignada) {
        FHoraDeInicioTrans = ahora;
        FHoraDeInicioTransAsignada = true;
    }
    FHoraDeInicioItem = ahora;
    QCoreApplication::processEvents();
}

void TFrmInfoP50::EmpleadoActual(long double pIdentificacion, const std::string& pNombre)
{
    NombreItemActual(plat::FormatFloat("0", pIdentificacion) + "   " + pNombre);
}

void TFrmInfoP50::EmpleadoActual(long double pIdentificacion, const std::string& pNombre, int32_t pInRegActu)
{
    NombreItemActual(plat::FormatFloat("0", pIdentificacion) + "   " + pNombre, pInRegActu);
}

// Steps from the gauge's own position, not from FItemActual, which already moved when the item was
// named.
void TFrmInfoP50::ItemActualTerminado() { EmpleadoActualTerminado(FBarra->Posicion() + 1); }

void TFrmInfoP50::EmpleadoActualTerminado() { ItemActualTerminado(); }

void TFrmInfoP50::EmpleadoActualTerminado(int32_t pInRegActu)
{
    setTexto(*ui->LUltimoTiempo, TextoUltimoTiempo(FHoraDeInicioItem, Reloj()));
    tiempos();
    avanzarBarra(pInRegActu);
    QCoreApplication::processEvents();
}

void TFrmInfoP50::UltimoError(const std::string& Value)
{
    if (Value.empty()) {
        setTexto(*ui->LUltimoError, "");
        return;
    }
    // The item's name is read back from its label, so the item must be named before its error is
    // reported.
    ui->LUltimoError->setText(ui->LNombreItemActual->text() + QStringLiteral(": ") + QString::fromStdString(Value));
    ++FNumeroDeErroresProducidos;
    setTexto(*ui->LNumeroDeErroresProducidos, std::to_string(FNumeroDeErroresProducidos));
}

void TFrmInfoP50::Finalizar()
{
    tiempos();
    setTexto(*ui->LMensajeDelProceso, "PROCESO TERMINADO");
    ui->BSalir->setEnabled(true);
    ui->BDetenerProceso->setEnabled(false);
    FBarra->SetColor(kAzul);
    QCoreApplication::processEvents();
}

void TFrmInfoP50::Informar(const std::string& texto, int recNo)
{
    // Unlike NombreItemActual, this leaves the item and run clocks alone.
    setTexto(*ui->LNombreItemActual, texto);
    setItemActual(recNo);
    QCoreApplication::processEvents();
}

// ---- Buttons ---------------------------------------------------------------------------

void TFrmInfoP50::BDetenerProcesoClick()
{
    setTexto(*ui->LMensajeDelProceso, "DETENIENDO EL PROCESO...");
    FContinuarProceso = false;
}

void TFrmInfoP50::BSalirClick() { close(); }

void TFrmInfoP50::SBVerDetallesClick()
{
    FVerDetalles = !FVerDetalles;
    const int superior1 = ui->PSuperior1->maximumHeight();
    // Heights change by differences, so FVerDetalles must match what is visible. With maximum
    // heights of 60 for PSuperior and 40 for PSuperior1, hiding takes 100 off the window and 40
    // off GroupBox1, and showing adds the same back.
    const int cambio = (FVerDetalles ? 1 : -1) * (ui->PSuperior->maximumHeight() + superior1);
    const int cambioGrupo = (FVerDetalles ? 1 : -1) * superior1;
    ui->PSuperior->setVisible(FVerDetalles);
    ui->PSuperior1->setVisible(FVerDetalles);
    ui->GroupBox1->setFixedHeight(ui->GroupBox1->maximumHeight() + cambioGrupo);
    setFixedHeight(height() + cambio);
}

// ---- Details ----------------------------------------------------------------------------

void TFrmInfoP50::setItemActual(int32_t valor)
{
    FItemActual = valor;
    setTexto(*ui->LItemActual, std::to_string(valor) + " de " + std::to_string(FItemsAProcesar));
}

void TFrmInfoP50::tiempos()
{
    setTexto(*ui->LTiempoTranscurrido, TextoTiempoTranscurrido(FHoraDeInicioTrans, Reloj()));
}

void TFrmInfoP50::avanzarBarra(int32_t posicion)
{
    FBarra->SetPosicion(posicion);
    FColor.Avanzar(posicion, FBarra->Maximo());
    FBarra->SetColor(FColor.Valor());
}

void TFrmInfoP50::setTexto(QLabel& etiqueta, const std::string& texto)
{
    etiqueta.setText(QString::fromStdString(texto));
}
