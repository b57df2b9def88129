#pragma once
// The progress display of a long process: turns the process's registration
// row (GN_RGPRO) into a bar, a counter, the current employee, the current
// step and the elapsed time.
//
// Remote mode re-reads the row from the application server (provider
// DtsPGnRgpro) at each tick of its timer and measures the elapsed time on
// the server's clock (BuscarFechaServidor). Local mode keeps the row in an
// in-memory list that RegistrarProceso writes, refreshing at each write;
// its timer is never enabled.
//
// The display owns its timer and its datasets; it does not own the
// connection, the bar or the labels, which must outlive their use (each
// label may be absent: nullptr). Failures: a local row that cannot be
// written raises plat::Exception "Iniciar Registro del Proceso: <message>";
// remote reading errors propagate from ActEstado as the connection or the
// server raise them. Single-threaded: the host's user-interface thread.

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "lib/IEstProcBarra.h"
#include "lib/IEstProcEtiqueta.h"
#include "lib/IEstProcTimer.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TEstTimer {
public:
    static constexpr int kIntervalo = 10000;  // ms between remote refreshes
    static constexpr int kPausa = 666;        // each of the two pauses of a remote refresh

    // The timer is set to kIntervalo, disabled, ticking TimerActualizar.
    explicit TEstTimer(std::unique_ptr<IEstProcTimer> pTimer);
    ~TEstTimer();
    TEstTimer(const TEstTimer&) = delete;
    TEstTimer& operator=(const TEstTimer&) = delete;

    // A new display; controls given replace the stored ones.
    void Inicializar(IEstProcBarra* pBarra, int32_t pInCantReg, IEstProcEtiqueta* pLblInformacion,
                     IEstProcEtiqueta* pLblTiempo, IEstProcEtiqueta* pLblItemActual, IEstProcEtiqueta* pLblDesProc,
                     bool pBoLocal);
    // Stores the parameters (a missing description label keeps the stored
    // one), refreshes once and, in remote mode, arms the timer.
    // pStResRgpr: RES_RGPR of the row to show; empty for the first row.
    void ActualizarEstado(data::SDCOMConnection* pDcomClient, int16_t pSmCodEmpr, uint32_t pInSessionID,
                          IEstProcBarra* pBarra, IEstProcEtiqueta* pLblInformacion, IEstProcEtiqueta* pLblTiempo,
                          IEstProcEtiqueta* pLblItemActual, plat::TDateTime pDtHorInic, IEstProcEtiqueta* pLblDesProc,
                          const std::string& pStResRgpr);
    void ActEstado();
    void FinalizarEstado();
    // Local mode only (nothing otherwise); pInNumRgpr 0 means the prepared count.
    void RegistrarProceso(const std::string& pStCodUsua, const std::string& pStCodProg, int32_t pInIdProc,
                          int16_t pSmCodEmpr, double pDoCodEmpl, const std::string& pStNomEmpl, int32_t pSmNroRegi,
                          const std::string& pStResRgpr, const std::string& pStDesRgpr, plat::TDateTime pDtFecRgpr,
                          int32_t pInNumRgpr);
    void TimerActualizar();

    // Local mode's clock; a host or test may replace it.
    std::function<plat::TDateTime()> Reloj = &plat::Now;

    IEstProcTimer& Timer() { return *FTimer; }
    bool Local() const { return FBoLocal; }
    int32_t CantRegis() const { return FCantRegis; }
    double CodEmpl() const { return FCodEmpl; }
    int32_t ColorBarra() const;

private:
    plat::TClientDataSet& filaActual();
    void mostrarFila(plat::TClientDataSet& fila);
    void avanzarColor(int32_t posicion);
    void crearListaLocal();
    void escribirFilaLocal(const std::string& pStCodUsua, const std::string& pStCodProg, int32_t pInIdProc,
                           int16_t pSmCodEmpr, double pDoCodEmpl, const std::string& pStNomEmpl, int32_t pSmNroRegi,
                           const std::string& pStResRgpr, const std::string& pStDesRgpr,
                           plat::TDateTime pDtFecRgpr, int32_t pInNumRgpr);
    plat::TDateTime horaFinal();
    static void poner(IEstProcEtiqueta* etiqueta, const std::string& texto);

    data::SDCOMConnection* FDComCnction = nullptr;
    std::unique_ptr<IEstProcTimer> FTimer;
    int16_t FCodEmpr = 0;
    int32_t FCantRegis = 0;
    uint32_t FInSessionID = 0;
    IEstProcBarra* FBarra = nullptr;
    IEstProcEtiqueta* FLblDesProc = nullptr;
    IEstProcEtiqueta* FLblInfo = nullptr;
    IEstProcEtiqueta* FLblTiempo = nullptr;
    IEstProcEtiqueta* FLblItemActual = nullptr;
    std::unique_ptr<data::SClientDataSet> FCdsGnRgpro;
    std::unique_ptr<plat::TClientDataSet> FKdsGnRgpro;
    plat::TDateTime FDtHorInic = 0;
    double FCodEmpl = 0;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    bool FBoLocal = false;
    std::string FStKeyPrg;
};
