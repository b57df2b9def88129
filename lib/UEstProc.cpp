/*
 * Keeps one progress display for the whole module and forwards the free functions to it. The first
 * InicializarEstProc builds the display and later calls reuse it; updates and the finish step
 * reach it through EstProcActual and are skipped while there is none. LimpiarRegistroProc stands
 * apart: it uses no shared state and only sends a delete statement to the server.
 */
#include "lib/UEstProc.h"

#include "lib/EstProcTimerManual.h"
#include "platform/Exception.h"
#include "platform/Variant.h"

#include <utility>
#include <vector>

namespace {

// The server runs only the statements it knows, compared as sent.
const char* const kBorrarRegistro =
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ";

struct EstadoCompartido {
    std::unique_ptr<TEstTimer> estado;
    FabricaTimerEstProc fabrica;
};

// A function-local static is built at the first call, so code in other units can use it whatever
// the order of static initialization.
EstadoCompartido& compartido()
{
    static EstadoCompartido instancia;
    return instancia;
}

}  // namespace

void SetFabricaTimerEstProc(FabricaTimerEstProc fabrica)
{
    // A display that already exists keeps its timer; the new factory counts only after
    // LiberarEstProc and another InicializarEstProc.
    compartido().fabrica = std::move(fabrica);
}

void InicializarEstProc(IEstProcBarra* pBarra, int32_t pInCantReg, IEstProcEtiqueta* pLblInformacion,
                        IEstProcEtiqueta* pLblTiempo, IEstProcEtiqueta* pLblItemActual,
                        IEstProcEtiqueta* pLblDesProc, bool pBoLocal)
{
    EstadoCompartido& c = compartido();
    if (!c.estado) {
        // Calling an empty std::function throws, hence the test first. A factory that returns null
        // ends in the manual timer too.
        std::unique_ptr<IEstProcTimer> timer = c.fabrica ? c.fabrica() : nullptr;
        if (!timer)
            timer = std::make_unique<EstProcTimerManual>();
        c.estado = std::make_unique<TEstTimer>(std::move(timer));
    }
    // Runs on every call, not just the creating one, so a second call with the real count restarts
    // the same display.
    c.estado->Inicializar(pBarra, pInCantReg, pLblInformacion, pLblTiempo, pLblItemActual, pLblDesProc, pBoLocal);
}

void ActualizarEstProc(data::SDCOMConnection* pDcomClient, int16_t pSmCodEmpr, uint32_t pInSessionID,
                       IEstProcBarra* pBarra, IEstProcEtiqueta* pLblInformacion, IEstProcEtiqueta* pLblTiempo,
                       IEstProcEtiqueta* pLblItemActual, plat::TDateTime pDtHorInic, IEstProcEtiqueta* pLblDesProc,
                       const std::string& pStResRgpr)
{
    if (TEstTimer* e = EstProcActual())
        e->ActualizarEstado(pDcomClient, pSmCodEmpr, pInSessionID, pBarra, pLblInformacion, pLblTiempo,
                            pLblItemActual, pDtHorInic, pLblDesProc, pStResRgpr);
}

void FinalizarEstProc()
{
    if (TEstTimer* e = EstProcActual())
        e->FinalizarEstado();
}

TEstTimer* EstProcActual()
{
    return compartido().estado.get();
}

void LiberarEstProc()
{
    // Pointers obtained earlier from EstProcActual dangle from here on. The factory stays
    // installed for a later display.
    compartido().estado.reset();
}

void LimpiarRegistroProc(data::SDCOMConnection& pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                         const std::string& pStCodUsua, const std::string& pStCodProg)
{
    // The values after the statement follow the order of its placeholders: company, process, user,
    // program. The list needs a name because its third element is read again after the call.
    std::vector<plat::Variant> args{
        plat::VarArrayOf({plat::Variant(kBorrarRegistro), plat::Variant(pSmCodEmpr), plat::Variant(pInSessionID),
                          plat::Variant(pStCodUsua), plat::Variant(pStCodProg)}),
        plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
    if (pDcomCnction.AppServer().Call("EjecutarSQL", args).AsInteger() == 1)
        throw plat::Exception("Error al Borrar el Registro del Proceso: " + args[2].ToText());
}
