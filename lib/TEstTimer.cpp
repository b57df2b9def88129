/*
 * Shows the progress of a long process on a bar and a set of labels, from a single registration
 * row. Inicializar comes first and picks the source: a list in memory or a server provider. In
 * local mode RegistrarProceso rewrites the row and refreshes at once; in remote mode
 * ActualizarEstado stores the connection and session, and the timer then reads the row again at
 * each tick. Both paths meet in ActEstado, which finds the row through filaActual and paints it
 * with mostrarFila. Bar and labels are borrowed pointers that may be null, and they must outlive
 * their use here.
 */
#include "lib/TEstTimer.h"

#include "lib/TDtmGnLibre.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <cmath>
#include <utility>

namespace {

const char* const kProveedor = "DtsPGnRgpro";
const char* const kSinConexion = "Estado del Proceso: no hay conexión con el servidor de aplicaciones";

// One column of the local list; largo counts only for text columns and is 0 for the rest.
struct Columna {
    const char* nombre;
    plat::TFieldType tipo;
    int largo;
};

// The registration row, in the order of the server's table.
constexpr Columna kColumnas[] = {
    {"RMT_IPRO", plat::ftInteger, 0},   {"COD_EMPR", plat::ftSmallint, 0}, {"COD_EMPL", plat::ftFloat, 0},
    {"NOM_EMPL", plat::ftString, 128},  {"NRO_REGI", plat::ftInteger, 0},  {"COD_USUA", plat::ftString, 8},
    {"COD_PROG", plat::ftString, 8},    {"RES_RGPR", plat::ftString, 1},   {"DES_RGPR", plat::ftString, 255},
    {"FEC_RGPR", plat::ftDateTime, 0},  {"NUM_RGPR", plat::ftFloat, 0},
};

struct Parametro {
    const char* nombre;
    plat::TFieldType tipo;
};

// Inputs of the remote provider. filaActual fills only company and process id; the other two are
// declared but get no value there.
constexpr Parametro kParametros[] = {
    {"PSM_COD_EMPR", plat::ftSmallint},
    {"PIN_RMT_IPRO", plat::ftInteger},
    {"PST_COD_PROG", plat::ftString},
    {"PST_COD_USUA", plat::ftString},
};

// TimeEllapsed touches no state of the data module.
const TDtmGnLibre& utilidades()
{
    // Built at first use and shared by all timers. Its log is never initialised, so its destructor
    // has nothing to send.
    static const TDtmGnLibre instancia;
    return instancia;
}

}  // namespace

// Takes ownership of the timer, which must not be null. It starts disabled; ActualizarEstado turns
// it on in remote mode.
TEstTimer::TEstTimer(std::unique_ptr<IEstProcTimer> pTimer) : FTimer(std::move(pTimer))
{
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kIntervalo);
    FTimer->SetOnTimer([this] { TimerActualizar(); });
}

TEstTimer::~TEstTimer()
{
    FTimer->SetEnabled(false);
    // The callback holds this object's address, so it is detached before the members go away.
    FTimer->SetOnTimer({});
}

void TEstTimer::Inicializar(IEstProcBarra* pBarra, int32_t pInCantReg, IEstProcEtiqueta* pLblInformacion,
                            IEstProcEtiqueta* pLblTiempo, IEstProcEtiqueta* pLblItemActual,
                            IEstProcEtiqueta* pLblDesProc, bool pBoLocal)
{
    FBoLocal = pBoLocal;
    // A new dataset each time, so a row registered by an earlier process is not shown for this
    // one.
    if (FBoLocal)
        FKdsGnRgpro = std::make_unique<plat::TClientDataSet>("KdsGnRgpro");
    else
        FCdsGnRgpro = std::make_unique<data::SClientDataSet>("CdsGnRgpro");

    FCantRegis = pInCantReg;
    // A null argument keeps the control from an earlier call, unlike ActualizarEstado, which
    // overwrites most of them.
    if (pBarra)
        FBarra = pBarra;
    if (pLblInformacion)
        FLblInfo = pLblInformacion;
    if (pLblTiempo)
        FLblTiempo = pLblTiempo;
    if (pLblItemActual)
        FLblItemActual = pLblItemActual;
    if (pLblDesProc)
        FLblDesProc = pLblDesProc;

    poner(FLblInfo, "");
    poner(FLblTiempo, "0D:0H:0M:0S");
    poner(FLblItemActual, "0 de " + plat::IntToStr(FCantRegis));
    poner(pLblDesProc, "Procesando...");

    FCodEmpl = 0;
    // Starts at pure green, which ColorBarra turns into 65280.
    FColorRojo = 0;
    FColorVerde = 255;
    if (FBarra) {
        FBarra->SetMaximo(FCantRegis);
        FBarra->SetPosicion(0);
        FBarra->SetColor(ColorBarra());
    }
    // A count of 0 gives an infinite step: the first refresh reaches the end colour.
    FPasosDeColor = 255.0 / (static_cast<double>(FCantRegis) / 2.0);
}

void TEstTimer::ActualizarEstado(data::SDCOMConnection* pDcomClient, int16_t pSmCodEmpr, uint32_t pInSessionID,
                                 IEstProcBarra* pBarra, IEstProcEtiqueta* pLblInformacion,
                                 IEstProcEtiqueta* pLblTiempo, IEstProcEtiqueta* pLblItemActual,
                                 plat::TDateTime pDtHorInic, IEstProcEtiqueta* pLblDesProc,
                                 const std::string& pStResRgpr)
{
    FDComCnction = pDcomClient;
    FCodEmpr = pSmCodEmpr;
    FInSessionID = pInSessionID;
    // Null is stored as given and hides that control from now on; only the process description
    // keeps its earlier label.
    FBarra = pBarra;
    FLblInfo = pLblInformacion;
    FLblTiempo = pLblTiempo;
    FLblItemActual = pLblItemActual;
    if (pLblDesProc)
        FLblDesProc = pLblDesProc;
    FDtHorInic = pDtHorInic;
    // Stopped so that a tick does not start a second refresh during this one. If ActEstado throws,
    // the timer stays off.
    FTimer->SetEnabled(false);
    FStKeyPrg = pStResRgpr;
    ActEstado();
    // Local mode needs no ticks, because each RegistrarProceso call refreshes the display itself.
    if (!FBoLocal)
        FTimer->SetEnabled(true);
}

void TEstTimer::ActEstado()
{
    // The columns exist only after the first RegistrarProceso, so a missing COD_EMPL means there
    // is no row to look at.
    if (FBoLocal && (!FKdsGnRgpro || !FKdsGnRgpro->FindField("COD_EMPL")))
        return;  // nothing registered yet
    plat::TClientDataSet& fila = filaActual();
    // A row at record 0 has not advanced yet, so the initial captions stay.
    if (!fila.IsEmpty() && fila.FieldByName("NRO_REGI").AsInteger() > 0)
        mostrarFila(fila);
    if (!FBoLocal) {
        // Gives the server's process room before the next call.
        FTimer->Pausar(kPausa);
        FTimer->Pausar(kPausa);
    }
}

void TEstTimer::FinalizarEstado()
{
    // Only stops the ticks; the controls keep their last values, and ActualizarEstado can start
    // them again.
    FTimer->SetEnabled(false);
}

void TEstTimer::RegistrarProceso(const std::string& pStCodUsua, const std::string& pStCodProg, int32_t pInIdProc,
                                 int16_t pSmCodEmpr, double pDoCodEmpl, const std::string& pStNomEmpl,
                                 int32_t pSmNroRegi, const std::string& pStResRgpr, const std::string& pStDesRgpr,
                                 plat::TDateTime pDtFecRgpr, int32_t pInNumRgpr)
{
    // In remote mode the row comes from the server, so there is nothing to write here.
    if (!FBoLocal)
        return;
    // Zero means the caller gives no total, and the count from Inicializar or the last row shown
    // is used.
    if (pInNumRgpr == 0)
        pInNumRgpr = FCantRegis;
    try {
        escribirFilaLocal(pStCodUsua, pStCodProg, pInIdProc, pSmCodEmpr, pDoCodEmpl, pStNomEmpl, pSmNroRegi,
                          pStResRgpr, pStDesRgpr, pDtFecRgpr, pInNumRgpr);
    } catch (const std::exception& e) {
        throw plat::Exception(std::string("Iniciar Registro del Proceso: ") + e.what());
    }
    // Hands the stored controls and start time back unchanged to trigger a refresh. The empty key
    // makes filaActual take the first row, which is the only one in the local list.
    ActualizarEstado(FDComCnction, pSmCodEmpr, static_cast<uint32_t>(pInIdProc), FBarra, FLblInfo, FLblTiempo,
                     FLblItemActual, FDtHorInic, FLblDesProc, "");
}

void TEstTimer::TimerActualizar()
{
    ActEstado();
}

int32_t TEstTimer::ColorBarra() const
{
    // Red in the low byte and green in the next, fractions dropped: red 255 with green 255 gives
    // 255 + 65280 = 65535, yellow.
    return static_cast<int32_t>(FColorRojo) + 256 * static_cast<int32_t>(FColorVerde);
}

// ---- Details -----------------------------------------------------------------

// The list in use, at the row to show.
plat::TClientDataSet& TEstTimer::filaActual()
{
    plat::TClientDataSet* lista = FKdsGnRgpro.get();
    if (!FBoLocal) {
        if (!FCdsGnRgpro)
            FCdsGnRgpro = std::make_unique<data::SClientDataSet>("CdsGnRgpro");
        if (!FDComCnction)
            throw plat::Exception(kSinConexion);
        data::SClientDataSet& remoto = *FCdsGnRgpro;
        // Closed and opened on each call, since an open dataset would keep showing the progress of
        // the first read.
        remoto.Close();
        remoto.RemoteServer = FDComCnction;
        remoto.SetProviderName(kProveedor);
        // The dataset is reused between ticks, so the parameters are created only the first time.
        if (remoto.Params().Count() == 0)
            for (const Parametro& p : kParametros)
                remoto.Params().CreateParam(p.tipo, p.nombre, plat::ptInput);
        remoto.Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(FCodEmpr);
        remoto.Params().ParamByName("PIN_RMT_IPRO").SetAsInteger(static_cast<int32_t>(FInSessionID));
        remoto.Open();
        lista = &remoto;
    }
    const std::string clave = plat::Trim(FStKeyPrg);
    // With a key, the row is sought by RES_RGPR without regard to case; without one, the first row
    // is taken.
    if (!clave.empty())
        lista->Locate("RES_RGPR", plat::Variant(clave), plat::TLocateOptions{plat::loCaseInsensitive});
    else
        lista->First();
    return *lista;
}

void TEstTimer::mostrarFila(plat::TClientDataSet& fila)
{
    const int32_t posicion = fila.FieldByName("NRO_REGI").AsInteger();
    poner(FLblInfo, fila.FieldByName("COD_EMPL").AsString() + " " + plat::Trim(fila.FieldByName("NOM_EMPL").AsString()));
    poner(FLblTiempo, utilidades().TimeEllapsed(FDtHorInic, horaFinal()));

    const double total = fila.FieldByName("NUM_RGPR").AsFloat();
    // The row's total wins over the initial count. A total of 0 is ignored, and the bar's maximum
    // is raised before the position below is set.
    if (total > 0 && total != FCantRegis) {
        FCantRegis = static_cast<int32_t>(total);
        if (FBarra)
            FBarra->SetMaximo(FCantRegis);
    }
    // A blank description leaves the last step's caption in place.
    const std::string paso = plat::Trim(fila.FieldByName("DES_RGPR").AsString());
    if (FLblDesProc && !paso.empty())
        FLblDesProc->SetCaption(paso);

    if (FBarra)
        FBarra->SetPosicion(posicion);
    poner(FLblItemActual, plat::IntToStr(posicion) + " de " + plat::IntToStr(FCantRegis));
    // Must come before ColorBarra is read, or the bar would show the colour of the previous
    // refresh.
    avanzarColor(posicion);
    if (FBarra) {
        FBarra->SetColor(ColorBarra());
        FBarra->Repintar();
    }
    FTimer->ProcesarMensajes();
    FCodEmpl = fila.FieldByName("COD_EMPL").AsFloat();
}

// Green through yellow in the first half, to red in the second.
void TEstTimer::avanzarColor(int32_t posicion)
{
    // With 100 records, position 50 gives exactly 0.5 and still adds red; from 51 on green is
    // reduced. The limits matter because refreshes may outnumber records, and a red of 256 would
    // spill into the green byte in ColorBarra.
    if (static_cast<double>(posicion) / static_cast<double>(FCantRegis) > 0.5) {
        FColorVerde -= FPasosDeColor;
        if (FColorVerde < 0)
            FColorVerde = 0;
    } else {
        FColorRojo += FPasosDeColor;
        if (FColorRojo > 255)
            FColorRojo = 255;
    }
}

void TEstTimer::crearListaLocal()
{
    if (!FKdsGnRgpro)
        FKdsGnRgpro = std::make_unique<plat::TClientDataSet>("KdsGnRgpro");
    // Columns are added only before the dataset is created; a later call must not add them twice.
    if (FKdsGnRgpro->Active())
        return;
    for (const Columna& c : kColumnas)
        FKdsGnRgpro->AddField(c.nombre, c.tipo, c.largo);
    FKdsGnRgpro->CreateDataSet();
}

void TEstTimer::escribirFilaLocal(const std::string& pStCodUsua, const std::string& pStCodProg, int32_t pInIdProc,
                                  int16_t pSmCodEmpr, double pDoCodEmpl, const std::string& pStNomEmpl,
                                  int32_t pSmNroRegi, const std::string& pStResRgpr, const std::string& pStDesRgpr,
                                  plat::TDateTime pDtFecRgpr, int32_t pInNumRgpr)
{
    crearListaLocal();
    plat::TClientDataSet& k = *FKdsGnRgpro;
    // The list holds just the latest registration, so each call replaces the row before it.
    k.EmptyDataSet();
    k.Append();
    try {
        k.FieldByName("NRO_REGI").SetAsInteger(pSmNroRegi);
        k.FieldByName("COD_EMPL").SetAsFloat(pDoCodEmpl);
        k.FieldByName("NOM_EMPL").SetAsString(pStNomEmpl);
        k.FieldByName("RES_RGPR").SetAsString(pStResRgpr);
        k.FieldByName("DES_RGPR").SetAsString(pStDesRgpr);
        k.FieldByName("FEC_RGPR").SetAsDateTime(pDtFecRgpr);
        k.FieldByName("NUM_RGPR").SetAsFloat(pInNumRgpr);
        k.FieldByName("COD_EMPR").SetAsInteger(pSmCodEmpr);
        k.FieldByName("RMT_IPRO").SetAsInteger(pInIdProc);
        k.FieldByName("COD_PROG").SetAsString(pStCodProg);
        k.FieldByName("COD_USUA").SetAsString(pStCodUsua);
        k.Post();
    } catch (...) {
        k.Cancel();  // the list stays empty rather than holding half a row
        throw;
    }
}

// The end time must come from the same clock as the start time given to ActualizarEstado, or the
// elapsed time is off by the difference between both machines. Remote mode therefore asks the
// server, one more call per refresh.
plat::TDateTime TEstTimer::horaFinal()
{
    if (FBoLocal)
        return Reloj();
    if (!FDComCnction)
        throw plat::Exception(kSinConexion);
    std::vector<plat::Variant> sinArgumentos;
    return FDComCnction->AppServer().Call("BuscarFechaServidor", sinArgumentos).AsDateTime();
}

void TEstTimer::poner(IEstProcEtiqueta* etiqueta, const std::string& texto)
{
    // Lets callers leave out any label without a check at each use.
    if (etiqueta)
        etiqueta->SetCaption(texto);
}
