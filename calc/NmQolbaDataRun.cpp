#include "calc/NmQolbaDataRun.h"

#include "lib/ProcThreadPaquetes.h"
#include "lib/TVProcThread.h"
#include "lib/TVProcThreadList.h"

#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <exception>
#include <utility>

using plat::Variant;

namespace {

constexpr int32_t kPoblacionPorHilo = 100;
constexpr const char* kCamposFiltro = "B.COD_EMPL;B.NRO_CONT";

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

NmQolbaDataRun::NmQolbaDataRun(data::SDCOMConnection& conexion, Sesion sesion, plat::TClientDataSet& poblacion,
                               Resultados resultados)
    : conexion_(conexion), sesion_(std::move(sesion)), poblacion_(poblacion), resultados_(resultados)
{
}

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
    hilos.AfterExecTh = [this](lib::TVProcThread& hilo) { recibirResultado(hilo); };

    hilos.FunctionName = "GenerarDatos";
    hilos.DataIn_Indexs.ThreadIdx = 1;
    hilos.DataIn_Indexs.QBESqlFilter = 2;
    hilos.DataIn = plat::VarArrayOf({Variant(sesion_.SessionId), Variant(uint8_t{0}), Variant(""),
                                     Variant::FromDate(inicio), Variant::FromDate(fin), Variant(depuracion),
                                     Variant(std::string(1, tipo))});
    const uint8_t cantHilos = sesion_.CantHilos == 0 ? uint8_t{1} : sesion_.CantHilos;
    hilos.GenerarFiltrosQBE(cantHilos, kPoblacionPorHilo, poblacion_, kCamposFiltro, false, true);

    hilos.IniciarEjecucion();
    std::exception_ptr falloProgreso;
    while (hilos.EnEjecucion(50)) {
        if (Progreso == nullptr || falloProgreso)
            continue;
        int terminados = 0;
        for (int i = 0; i < hilos.Count(); ++i)
            terminados += hilos.Items(i).Finished() ? 1 : 0;
        try {
            Progreso->Avance(terminados, hilos.Count());
        } catch (...) {
            falloProgreso = std::current_exception();
        }
    }
    if (falloProgreso)
        std::rethrow_exception(falloProgreso);
    if (Progreso != nullptr)
        Progreso->Avance(hilos.Count(), hilos.Count());

    Resultado r;
    r.Hilos = hilos.Count();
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

// Runs on a worker thread, one at a time under the list's lock. The
// server answers the two packets and the line as its results 1 to 3; the
// call drops result 0 (the error text), so they arrive as 0 to 2.
void NmQolbaDataRun::recibirResultado(lib::TVProcThread& hilo)
{
    const auto elemento = [&hilo](int i) {
        return lib::TVProcThread::ValOfVarArray(hilo.DataOut, i, Variant("")).ToText();
    };
    CargarResultado(resultados_.cdsQolbe1, elemento(0), resultados_.cdsQolbe);
    CargarResultado(resultados_.cdsDetProto1, elemento(1), resultados_.cdsDetProto);
    lineas_.push_back(elemento(2));
}

void NmQolbaDataRun::CargarResultado(plat::TClientDataSet& receptor, const std::string& paquete,
                                     plat::TClientDataSet& destino)
{
    if (receptor.State() == plat::dsEdit || receptor.State() == plat::dsInsert)
        receptor.Cancel();
    lib::CargarPaqueteCds(receptor, paquete);
    publicarPendiente(receptor);
    if (!destino.Active())
        lib::CargarPaqueteCds(destino, "");
    else
        publicarPendiente(destino);
    if (receptor.Active() && receptor.RecordCount() > 0) {
        lib::CopiarRegistros(destino, receptor);
        publicarPendiente(destino);
    }
    if (receptor.Active())
        receptor.EmptyDataSet();
}
