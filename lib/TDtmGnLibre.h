#pragma once
// The general library data module: one instance per loaded module.
//
// Its date, number and text helpers are the house rules of payroll
// arithmetic (a leap rule that accepts every fourth year, a 30/360 calendar,
// roundings the reports depend on) and must keep their exact behaviour,
// quirks included. They touch no database and no state but the stopwatch
// slots. Failures are plat exceptions with the messages callers show:
// plat::Exception for a bad unit or stopwatch action and a missing server
// date format, EConvertError from encoding an impossible date or time,
// EZeroDivide for a zero rounding multiple.
//
// The process log (TDtmGnLibreLog.cpp) and the re-queries, sequences and
// division names (TDtmGnLibreConsultas.cpp) work through the application
// server: this platform gives the module no direct database, so every log
// row, direct or cached, goes to GN_DLOGE as a delta of the provider
// DtsPGnDloge. The connection handed to InicLog/InicLogCache is not owned
// and must outlive the log (CerrarLog, the next InicLog or destruction
// flush what is still pending). Their failures are described by each
// operation below.

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

enum class TTipoRedondeo {
    trNormal,     // half up
    trPorArriba,  // always up
    trPorAbajo,   // always down
};

class IRptErrores;

using TArrayVar = std::array<plat::Variant, 2>;  // [0] left end, [1] right end
using TArrayPalabras = std::vector<std::string>;

class TDtmGnLibre {
public:
    TDtmGnLibre();
    // Flushes the cached log; a flush that fails keeps nothing (no one is left to retry).
    ~TDtmGnLibre();
    TDtmGnLibre(const TDtmGnLibre&) = delete;
    TDtmGnLibre& operator=(const TDtmGnLibre&) = delete;

    // ---- Dates (TDtmGnLibreFechas.cpp) -------------------------------------
    bool EsBisiesto(uint16_t Year) const;
    uint16_t Year(plat::TDateTime pTDFecha) const;
    uint16_t Month(plat::TDateTime pTDFecha) const;
    uint16_t Day(plat::TDateTime pTDFecha) const;
    plat::TDateTime EneroPrimero(plat::TDateTime pDTFecha) const;
    plat::TDateTime DiciembreUltimo(plat::TDateTime pDTFecha) const;
    plat::TDateTime PrimerDiaDelMes(plat::TDateTime pDTFecha) const;
    plat::TDateTime UltimoDiaDelMes(plat::TDateTime pDTFecha) const;
    plat::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const;

    // Units: 'A'/'Y' years, 'M' months, 'D' days, 'S' weeks (any case).
    plat::TDateTime SumaAFecha(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                               bool pBoAjusteUnDia) const;
    plat::TDateTime SumaAFechaComerc(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                                     bool pBoAjusteUnDia, char pChTipoCalen) const;
    // Units: 'H', 'M', 'S', 'L' (milliseconds); any other adds nothing.
    plat::TDateTime SumaATiempo(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDTiempo) const;

    void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const;
    void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const;

    // Calendar "A" actual, "C" commercial (30/360); any other gives 0.
    int16_t DiasEntre(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                      const std::string& pStTipoDeCalentario) const;
    int16_t DiasEntreConsol(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                            const std::string& pStTipoDeCalentario) const;

    // "<d>D:<h>H:<m>M:<s>S."
    std::string TimeEllapsed(plat::TDateTime pDtHorInic, plat::TDateTime pDtHorFina) const;

    // ---- Stopwatch -----------------------------------------------------------
    // 'I' starts slot pByCronometro and returns now; 'R' returns the time since.
    plat::TDateTime Cronometro(uint8_t pByCronometro, char pChAccion);
    void IniciarCronometro(uint8_t pByCronometro);
    plat::TDateTime GetTiempoCronometro(uint8_t pByCronometro);

    // ---- Rounding --------------------------------------------------------------
    long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) const;
    long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                               TTipoRedondeo pTipoRedondeo) const;
    long double RedondearVenez(long double pExNumero) const;

    // ---- Formatting (session number and date settings) ---------------------
    long double FormatearFloat(const std::string& pStFormato, long double pExNumero) const;
    std::string FormatFloatDef(const std::string& Format, const plat::Variant& Value, long double Default) const;
    std::string FStFormatearFlotante(long double PExValFlot) const;
    std::string FormatearFecha(plat::TDateTime pTDFecha, const std::string& pStFormato) const;
    std::string FormatearNumero(long double pExNumero, const std::string& pStSeparador, int16_t pSmDecimales) const;

    // ---- Text ------------------------------------------------------------------
    // Lengths count characters. 'D'/'I': keep the first/last characters, pad in front/behind.
    std::string CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena, char pChTruncamiento,
                                 char pChRelleno, char pChJustificacion) const;
    // 'C' full name ("ENERO"), any other the short one ("ENE"); "" outside 1..12.
    std::string NombreMes(int16_t pSmMes, char pChTipo) const;
    TArrayPalabras SepararPalabras(const std::string& pStFrase) const;

    // ---- Validation --------------------------------------------------------------
    bool EsFecha(const plat::Variant& pVrFecha) const;
    bool EsNumero(const plat::Variant& pVrNumero) const;
    // (greater left end, smaller right end), or two Nulls when the ranges do not meet.
    TArrayVar IntersecRangNum(const plat::Variant& pVrRango1Izq, const plat::Variant& pVrRango1Der,
                              const plat::Variant& pVrRango2Izq, const plat::Variant& pVrRango2Der) const;

    // ---- Workstation settings (plat::TextosIniPath()) ------------------------
    std::string FechaServidor(plat::TDateTime pDTFecha) const;
    int16_t VersionMSSQL() const;

    // ---- Process log (TDtmGnLibreLog.cpp) --------------------------------------
    std::string gStCodUsua;  // set once, while blank
    std::string gStCodProg;
    int16_t gSmCodigoEmpresa = 0;
    plat::TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0;
    int32_t gInRmtThrd = 0;
    bool gBoCacheLogErrores = false;
    bool gBoIndErro = false;  // some entry was written since the last initialisation
    std::string gStTituloRpt;
    std::string gStRptDefinicion;

    plat::TClientDataSet CdsRptErrores{"CdsRptErrores"};    // TXT_ERRO, 1024 characters
    plat::TClientDataSet CdsRptErrorAux{"CdsRptErrorAux"};  // TEX_EROR (memo)
    data::SClientDataSet QryInsGnDlogeCache{"QryInsGnDlogeCache"};  // pending cached rows
    data::SClientDataSet QryUpdGnDloge{"QryUpdGnDloge"};            // direct mode's row of the run
    data::SClientDataSet QryGnProgr{"QryGnProgr"};
    data::SClientDataSet QryGnDloge{"QryGnDloge"};  // the report's rows

    // Raises plat::Exception "Error al iniciar Log de Errores: ..." when no
    // program code can be found (the state set so far stays), and what the
    // server raises while looking the program up in GN_PROGR. The connection
    // is not owned. pStSqlQbe is ignored.
    void InicLog(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                 data::SDCOMConnection& pDataBase, const std::string& pStCodUsua, plat::TDateTime pDtFecProc,
                 const std::string& pStSqlQbe, int32_t pInThreadID);
    // Clears the flags and empties CdsRptErrores only.
    void InicLog();
    void InicLogCache(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      data::SDCOMConnection& pDataBase, const std::string& pStCodUsua, plat::TDateTime pDtFecProc,
                      const std::string& pStSqlQbe, int32_t pInThreadID);

    // Direct mode: failures raise plat::Exception "Error GrabarLog: <message>".
    // Cached mode: the row waits; the 50th pending row flushes.
    void GrabarLog(const plat::Variant& pVaCodigo, const std::string& pStMenErro);
    void GrabarLogQ2(const std::string& pStMenErro);
    // CdsRptErrores only; no database.
    void GrabarLogCli(const plat::Variant& pVaCodigo, const std::string& pStMenErro);
    void GrabarLogQ2Cli(const std::string& pStMenErro);

    // Sends the pending cached rows. Rows the server refuses, and every row
    // when the call itself fails, stay pending for the next flush; nothing
    // is raised.
    void AplicarLogCache();
    int LogCachePendiente() const;

    // Appends each TEX_EROR of the packet to CdsRptErrores; a bad packet raises EDatabaseError.
    void CopiarErrores(const std::string& pStErrores);
    // Two EjecutarSQL calls; raises plat::Exception with the server's text.
    void LimpiarLogErrores(data::SDCOMConnection& pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                           const std::string& pStCodUsua, const std::string& pStCodProg);
    // Ends the run's log: flushes the cache; pDtHorFina = now.
    void CerrarLog(plat::TDateTime pDtHorInic, plat::TDateTime& pDtHorFina);
    // The error report of a session: QryGnDloge re-opened with the log's
    // company and pInSessionID on pQryGnEmpre's application server
    // connection, then shown by ReporteErrores with pQryGnEmpre as its
    // company. pBoCliente is ignored. Raises plat::Exception when no
    // ReporteErrores is set or pQryGnEmpre reaches no server, and what
    // opening and showing raise.
    void GenerarRptError(int32_t pInSessionID, plat::TClientDataSet& pQryGnEmpre, bool pBoCliente);
    IRptErrores* ReporteErrores = nullptr;  // not owned
    // False for a name the error report does not declare.
    bool RptErroresGetValue(const std::string& pStNombre, plat::Variant& pVaValor) const;
    // Without the database drivers' markers ("[ODBC]", "dbo." ...).
    static std::string LimpiarMensaje(const std::string& pStMensaje);

    // ---- Re-queries, sequences, statements, divisions (TDtmGnLibreConsultas.cpp)
    // Re-opens when forced, closed, or when a value differs from its
    // parameter (null and empty values never match and leave their
    // parameter as it was); then moves to the first row. Raises
    // EDatabaseError "No se ha asignado el parámetro %d de la consulta %s"
    // for an input parameter left without value, and what opening raises.
    void ReConsultar(plat::TClientDataSet& pQry, const std::vector<plat::Variant>& pValores);
    void ReConsultar(plat::TClientDataSet& pQry, const std::vector<plat::Variant>& pValores, bool pBoForzar);

    // Same, over the open rows of a dataset whose command text may be edited:
    // drops its ORDER BY, adds " ORDER BY " + pStFiltro when not blank, re-opens.
    void VerOrden(data::SClientDataSet& pQuery, const std::string& pStFiltro);

    // The next number of a table's counter [company, table, column], taken
    // on the server in one step. Raises plat::Exception with the server's
    // text when it fails or has no such function.
    int32_t GenerarRMT(const std::vector<plat::Variant>& pDataIn);

    // path/base_001.ext, _002 ... the first that does not exist (or, with
    // pBoUseExist, that exists and is not in use).
    std::string GenerarSecuenciaArchivo(const std::string& pStFileName, bool pBoUseExist) const;
    bool ArchivoenUso(const std::string& pStFileName) const;
    // pStFileName + 000..099 + "." + pStFileExt: the first drawn that does not
    // exist or can be opened for writing. After kIntentosAleatorios locked
    // candidates raises EInOutError and leaves the reason in pStArchivoError.
    std::string GenerarSecuenciaArchivo(const std::string& pStFileName, const std::string& pStFileExt,
                                        std::string& pStArchivoError) const;
    static constexpr int kIntentosAleatorios = 1000;

    // The grid is its columns' field names, in order. Index of the first equal
    // to NomCampo (case-sensitive); raises plat::Exception
    // "La grilla no tiene una columna para el campo '<name>'" otherwise.
    static int NumeroColumna(const std::vector<std::string>& Grilla, const std::string& NomCampo);

    std::string SentenciaWhere(const data::SClientDataSet& pQry) const;

    // The application's named owners (forms, data modules) answer for their
    // datasets by name. BuscarDataset gives, for a dataset whose owner's name
    // holds "_", the dataset of the same name in the registered owner of that
    // name; the given dataset when the owner's name has no "_" or either is
    // not found. Owners unregister before they go.
    using BuscadorDatasets = std::function<plat::TClientDataSet*(const std::string& pStNombre)>;
    static void RegistrarPropietario(const std::string& pStNombre, BuscadorDatasets pBuscador);
    static void RetirarPropietario(const std::string& pStNombre);
    static plat::TClientDataSet& BuscarDataset(plat::TClientDataSet& pDataset, const std::string& pStPropietario);

    // Names of the division; "NO EXISTE" for codes not found (the locality stays
    // "" when Loca is null or 0). Opens the lookup datasets once.
    void LocalQuerys(data::SDCOMConnection& DComConnection, const plat::Variant& Pais, const plat::Variant& Dpto,
                     const plat::Variant& Mpio, const plat::Variant& Loca, std::string& NomPais, std::string& NomDpto,
                     std::string& NomMpio, std::string& NomLoca);
    // The server's names into the named fields (the dataset in edit or
    // insert state). Raises plat::Exception with the server's error text.
    void DiviPol(data::SDCOMConnection& pConexion, plat::TClientDataSet& pDataSet,
                 const std::vector<plat::Variant>& pCodigos, const std::vector<std::string>& pCampos);

    data::SClientDataSet QryPais{"QryPais"};
    data::SClientDataSet QryDpto{"QryDpto"};
    data::SClientDataSet QryMpio{"QryMpio"};
    data::SClientDataSet QryLoca{"QryLoca"};

    // ---- Flag trail (TDtmGnLibreBanderas.cpp) ------------------------------------
    // InicBanderas creates the file's folder and opens it for appending (an
    // EInOutError when either fails); flags go to the file and, numbered by
    // GN_CORMT, to GN_DLOGF through the provider DtsPGnDlogf of pDataBase,
    // which is not owned and must outlive the trail. GenerarBandera raises
    // EInOutError when the trail is not open (nothing is inserted) and
    // plat::Exception "Error GenerarBandera: ..." when the server refuses.
    void InicBanderas(const std::string& pStArchivoBanderas, data::SDCOMConnection& pDataBase,
                      const std::string& pStCodUsua, plat::TDateTime pDtFecProc);
    void GenerarBandera(const std::string& pStMenBand);
    void CerrarBanderas(plat::TDateTime pDtHorInic, plat::TDateTime pDtHorFina);

    // The text and a blank as one line of gStArchivoLog (appended; its folder
    // created). EInOutError when it cannot be written.
    void GrabarTitulo(const std::string& pStMenErro);
    std::string gStArchivoLog;  // blank: plat::UserDataDir()/Log/<program>.log

    std::ofstream gTxArcBand;
    bool gBoBanderasAbierto = false;
    std::unique_ptr<data::SClientDataSet> gQrTemporalB;  // inserts into GN_DLOGF
    std::vector<plat::Variant> gDataIB;                   // [company, "GN_DLOGF", "RMT_FLAG"]

private:
    void llenarColumnasDelProceso(plat::TClientDataSet& fila) const;
    int32_t generarRMT(data::SDCOMConnection* conexion, const std::vector<plat::Variant>& pDataIn);
    void inicLogState(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      data::SDCOMConnection& pDataBase, const std::string& pStCodUsua, plat::TDateTime pDtFecProc,
                      int32_t pInThreadID);
    void grabar(const std::string& texto, bool cortar);
    void grabarDirecto(const std::string& texto, bool cortar);
    void grabarCache(const std::string& texto, bool cortar);
    void agregarCli(const std::string& texto);
    void abrirCache();

    std::array<plat::TDateTime, 256> FCronometros{};
    data::SDCOMConnection* FConexionLog = nullptr;  // not owned
    data::SDCOMConnection* FConexionBanderas = nullptr;  // not owned
};
