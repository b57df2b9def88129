#include "calc/NmQolbaDataRun.h"

#include "calc/NmQolbaLayouts.h"

#include "data/ThreadSlice.h"

#include "lib/ProcThreadPaquetes.h"
#include "lib/TVProcThread.h"
#include "lib/TVProcThreadList.h"

#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <algorithm>
#include <exception>
#include <utility>

using plat::Variant;

namespace {

constexpr int32_t kPoblacionPorHilo = 100;

void publicarPendiente(plat::TClientDataSet& ds)
{
    if (ds.State() == plat::dsEdit || ds.State() == plat::dsInsert)
        ds.Post();
}

void vaciar(plat::TClientDataSet& ds)
{
    if (ds.Active())
        ds.EmptyDataSet();
    else if (ds.FieldCount() > 0)
        ds.CreateDataSet();
}

// Into a target that is open and in browse state, however it was left.
void agregar(plat::TClientDataSet& receptor, plat::TClientDataSet& destino)
{
    if (!destino.Active())
        lib::CargarPaqueteCds(destino, "");
    else
        publicarPendiente(destino);
    if (receptor.Active() && receptor.RecordCount() > 0)
        destino.AppendRecords(receptor);
}

// The server answers the two packets and the line as its results 1 to 3;
// the call drops result 0 (the error text), so they arrive as 0 to 2.
std::string elementoTexto(const lib::TVProcThread& hilo, int i)
{
    return lib::TVProcThread::ValOfVarArray(hilo.DataOut, i, Variant("")).ToText();
}

// As elementoTexto, taking a packet's text instead of copying it: the
// rows are about to live in the receivers.
std::string tomarTexto(lib::TVProcThread& hilo, int i)
{
    Variant& salida = hilo.DataOut;
    if (salida.IsArray() && i <= salida.HighBound() && salida[static_cast<std::size_t>(i)].IsString())
        return std::move(salida[static_cast<std::size_t>(i)].Text());
    return elementoTexto(hilo, i);
}

std::string unirLineas(const std::vector<std::string>& lineas)
{
    std::string texto;
    for (const std::string& linea : lineas) {
        if (!texto.empty())
            texto += '\n';
        texto += linea;
    }
    return texto;
}

}  // namespace

// One slice's packets as its worker decoded them.
struct NmQolbaDataRun::Recibido {
    plat::TClientDataSet qolbe{"cdsQolbe1"};
    plat::TClientDataSet detalle{"cdsDetProto1"};
};

NmQolbaDataRun::Sesion NmQolbaDataRun::Sesion::FromLogin(const data::LoginRequest& sent, const data::LoginAnswer& answer,
                                                          int16_t company, const std::string& server, int threads)
{
    Sesion s;
    s.SessionId = answer.sessionId;
    s.CodigoEmpresa = company;
    s.ClientDirIP = sent.address;
    s.CodProg = sent.program;
    s.AliasConn = sent.alias;
    s.UserName = sent.user;
    s.TipoUsuario = sent.userType;
    s.ParSrv = server;
    s.Protocolo = sent.protocol;
    // The list counts in a byte: the count's low byte, as the form reads it.
    const int count = threads > 0 ? threads : answer.WorkerThreads();
    const auto lowByte = static_cast<uint8_t>(count & 0xFF);
    s.CantHilos = lowByte > 0 ? lowByte : uint8_t{1};
    return s;
}

NmQolbaDataRun::NmQolbaDataRun(data::SDCOMConnection& conexion, Sesion sesion, plat::TClientDataSet& poblacion,
                               Resultados resultados)
    : conexion_(conexion), sesion_(std::move(sesion)), poblacion_(poblacion), resultados_(resultados)
{
}

NmQolbaDataRun::~NmQolbaDataRun() = default;

NmQolbaDataRun::Resultado NmQolbaDataRun::ObtenerDatos(plat::TDateTime inicio, plat::TDateTime fin, char tipo,
                                                       bool depuracion)
{
    vaciar(resultados_.cdsDetProto);
    vaciar(resultados_.cdsQolbe);
    lineas_.clear();

    lib::TVProcThreadList hilos;
    static_cast<lib::TVProcSesion&>(hilos) = sesion_;
    hilos.DCOMCli = &conexion_;
    hilos.Registry = sesion_.Registry;
    hilos.AfterExecUnlocked = [this](lib::TVProcThread& hilo) { decodificar(hilo); };
    hilos.AfterExecTh = [this](lib::TVProcThread& hilo) { recibirResultado(hilo); };
    hilos.TramosPorHilo = kTramosPorHilo;

    hilos.FunctionName = "GenerarDatos";
    hilos.DataIn_Indexs.ThreadIdx = 1;
    hilos.DataIn_Indexs.QBESqlFilter = 2;
    hilos.DataIn = plat::VarArrayOf({Variant(sesion_.SessionId), Variant(uint8_t{0}), Variant(""),
                                     Variant::FromDate(inicio), Variant::FromDate(fin), Variant(depuracion),
                                     Variant(std::string(1, tipo))});
    const uint8_t cantHilos = sesion_.CantHilos == 0 ? uint8_t{1} : sesion_.CantHilos;
    hilos.GenerarFiltrosQBE(cantHilos, kPoblacionPorHilo, poblacion_, std::string(data::ThreadSlice::kContractFields),
                            false, true);
    recibidos_.clear();
    recibidos_.resize(static_cast<std::size_t>(hilos.Count()));
    contratosTramo_.clear();
    for (const std::string& filtro : hilos.QBESqlFilters)
        contratosTramo_.push_back(data::ThreadSlice::RowCount(filtro));
    contratosHechos_ = 0;
    // Before any slice can advance: the caller's display starts from nothing done.
    if (Progreso != nullptr)
        Progreso->Avanzar(avance(hilos));

    hilos.IniciarEjecucion();
    std::exception_ptr falloProgreso;
    while (hilos.EnEjecucion(50)) {
        if (Progreso == nullptr || falloProgreso)
            continue;
        try {
            Progreso->Avanzar(avance(hilos));
        } catch (...) {
            falloProgreso = std::current_exception();
        }
    }
    recibidos_.clear();
    if (falloProgreso)
        std::rethrow_exception(falloProgreso);
    if (Progreso != nullptr)
        Progreso->Avanzar(avance(hilos));

    Resultado r;
    r.Hilos = avance(hilos).Hilos;
    r.Tramos = hilos.Count();
    r.ConErrores = hilos.ErrorEnEjecucion();
    if (r.ConErrores) {
        r.Errores = hilos.ErroresEjecucion();
        r.Mensaje = "Terminado con errores o advertencias!";
        const std::string errores = plat::Trim(unirLineas(r.Errores));
        if (!errores.empty())
            r.Mensaje += "\n" + errores;
    } else {
        r.Mensaje = "Terminado exitosamente!";
    }
    r.Mensaje += "\nTiempo total de proceso: " + plat::Trim(hilos.TiempoEjecStr());
    r.LineasDepuracion = std::move(lineas_);
    lineas_.clear();
    return r;
}

NmQolbaDataRun::Avance NmQolbaDataRun::avance(const lib::TVProcThreadList& hilos) const
{
    Avance a;
    a.TramosTotal = hilos.Count();
    for (int i = 0; i < hilos.Count(); ++i)
        a.TramosHechos += hilos.Items(i).Finished() ? 1 : 0;
    for (const int contratos : contratosTramo_)
        a.ContratosTotal += contratos;
    a.ContratosHechos = contratosHechos_;
    a.Hilos = hilos.CanHilos > 0 ? std::min(hilos.CanHilos, a.TramosTotal) : a.TramosTotal;
    return a;
}

// On the slice's worker, beside the others: the packets' decoding is most of a merge.
void NmQolbaDataRun::decodificar(lib::TVProcThread& hilo)
{
    auto recibido = std::make_unique<Recibido>();
    NmQolbaLayouts::DefinirCdsQolbe1(recibido->qolbe);
    NmQolbaLayouts::DefinirCdsDetProto1(recibido->detalle);
    // The targets keep their own order: the receivers need none.
    recibido->qolbe.SetIndexFieldNames("");
    recibido->detalle.SetIndexFieldNames("");
    lib::CargarPaqueteCds(recibido->qolbe, tomarTexto(hilo, 0));
    lib::CargarPaqueteCds(recibido->detalle, tomarTexto(hilo, 1));
    recibidos_.at(static_cast<std::size_t>(hilo.ThreadIdx - 1)) = std::move(recibido);
}

// Runs on a worker thread, one at a time under the list's lock: only the
// appending of rows already decoded.
void NmQolbaDataRun::recibirResultado(lib::TVProcThread& hilo)
{
    const auto i = static_cast<std::size_t>(hilo.ThreadIdx - 1);
    if (const std::unique_ptr<Recibido> recibido = std::move(recibidos_.at(i))) {
        agregar(recibido->qolbe, resultados_.cdsQolbe);
        agregar(recibido->detalle, resultados_.cdsDetProto);
    }
    lineas_.push_back(elementoTexto(hilo, 2));
    contratosHechos_ += contratosTramo_.at(i);
    // Every slice's thread stays in the list until the run ends: its
    // packets, already merged, must not.
    hilo.DataOut = Variant();
}
