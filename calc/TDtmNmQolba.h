#pragma once
// The calculation data module: one instance per load. It owns every
// dataset of the indebtedness report (the remote queries, the result
// cdsQolbe, the detail cdsDetProto, their receiving copies and the
// calculation base), computes contracts through calc's CalcNivEndeud and
// answers the report templates' variables.
//
// Not owned: the general library (re-queries) given at construction and the
// connection given to SetConnection; both must outlive the module's use of
// them. Nothing talks to the server until an operation needs it.
//
// Failures: re-queries and server calls raise what the connection and the
// server raise (plat exceptions); a digital flag that cannot be read raises
// plat::Exception "Error leyendo DIGIFLAG '<code>': <message>"; a generation
// that fails keeps the rows it made and lets the exception through.

#include "calc/CalcNivEndeud.h"
#include "calc/IProcessInfoWindow.h"
#include "data/SClientDataSet.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class IAbridorArchivo;
class IVentanaEspera;
class IReporteFRX;
class TDtmGnLibre;

namespace data {
class SDCOMConnection;
}

class TDtmNmQolba {
public:
    explicit TDtmNmQolba(TDtmGnLibre& gnLibre);
    TDtmNmQolba(const TDtmNmQolba&) = delete;
    TDtmNmQolba& operator=(const TDtmNmQolba&) = delete;

    // ---- Session values, set by the caller ---------------------------------
    int16_t gSmCodEmpr = 0;
    std::string gStMotor;        // engine name from the login: "ORA", "MSSQL", ...
    std::string gStCodUsua;
    std::string gStTipoReporte = "N";  // "N" payroll, "P" bonuses
    plat::TDateTime gDtFecInic = 0;
    plat::TDateTime gDtFecFina = 0;

    // ---- Report state, read by the templates -------------------------------
    bool gBlCheck = false;
    long double gExValDesli = 0;
    std::string gExValDesliText;         // detailed template
    std::string gExValDesliTextResumen;  // summary template
    long double gExValor = 0;
    std::string gExValorTxt;
    std::string gStDesley;
    long double gExMaxEnde = 0;
    long double gExEgrnley = 0;
    double gDoDigifPorEnde = 0;

    // ---- Where the generation reports (both optional) -----------------------
    // The process information window of one GenerarDatosReporte, freed at its end; null: none.
    std::function<std::unique_ptr<IProcessInfoWindow>()> MakeInfoWindow;
    std::function<void(const std::string&)> OnTituloEmpleados;  // "Empleados (%d)"

    // ---- Excel listing (GenerarListadoExcel), set by the report form ----------
    std::string gStArchivoExcel;  // "Archivo Excel"; empty: a temporary workbook, always opened
    bool gBoAbrirExcel = true;    // "Abrir archivo excel al finalizar"
    IVentanaEspera* VentanaEspera = nullptr;    // not owned; null: no wait window
    IAbridorArchivo* AbridorArchivo = nullptr;  // not owned; null: the desktop's default program

    // ---- Remote queries ---------------------------------------------------------
    data::SClientDataSet QryNmContr{"QryNmContr"};  // the population; the QBE adds its restriction
    data::SClientDataSet QryGnDivip{"QryGnDivip"};
    data::SClientDataSet QryNmEparc{"QryNmEparc"};
    data::SClientDataSet QryGnEmpre{"QryGnEmpre"};
    data::SClientDataSet QryNmContrRpt{"QryNmContrRpt"};
    data::SClientDataSet QryNmAntigu{"QryNmAntigu"};  // the company's contracts, for seniority in bulk
    data::SClientDataSet QryCountNmProto{"QryCountNmProto"};
    data::SClientDataSet QryGnWebse{"QryGnWebse"};
    data::SClientDataSet qryDetProto{"qryDetProto"};
    data::SClientDataSet QryGprot{"QryGprot"};
    data::SClientDataSet QryGnDigif{"QryGnDigif"};
    data::SClientDataSet QryNmParco{"QryNmParco"};

    // ---- In-memory datasets -----------------------------------------------------
    plat::TClientDataSet cdsQolbe{"cdsQolbe"};
    plat::TClientDataSet cdsDetProto{"cdsDetProto"};
    plat::TClientDataSet cdsQolbe1{"cdsQolbe1"};
    plat::TClientDataSet cdsDetProto1{"cdsDetProto1"};
    plat::TClientDataSet cdsCalBase{"cdsCalBase"};

    // The remote queries' RemoteServer.
    void SetConnection(data::SDCOMConnection& connection);

    // The session values and what a run and the templates read of the
    // company (QryGnEmpre, QryNmEparc, QryGnDivip), over the connection.
    // Called again when the company changes.
    void PrepareForCompany(int16_t company, const std::string& user, const std::string& engine);

    // The base prototype's concepts for the session's company, the
    // statement chosen by gStMotor.
    void AbrirDetProto();
    // The flag's value trimmed, "0" when it is not defined for the company.
    plat::Variant VerDigiFlags(int16_t pSmCodEmpr, const std::string& pStCodVari);
    // ValidaIngLey for the current contract; cdsCalBase holds its rows.
    // A transport error, or a success without a packet, raises.
    TBaseCalculo PedirBaseCalculo();
    // The current contract of QryNmContr: its figures (UltimoResultado),
    // its detail rows appended to cdsDetProto, the report state updated.
    void CalcNivEndeud();
    // cdsQolbe and cdsDetProto for the whole population, followed in the
    // window of MakeInfoWindow, whose stop button ends the loop before the
    // next contract. A failure becomes the window's last error and goes on.
    void GenerarDatosReporte();
    // cdsQolbe's visible fields, unfiltered, as the "Nivel Endeudamiento"
    // workbook (TscExcelExport: its messages, its file handling).
    void GenerarListadoExcel();

    // Days of service of the employee over all their contracts, up to gDtFecFina.
    // While a population of at least AntiguedadEnLote contracts stays open,
    // the company's contracts are read once (QryNmAntigu) and every
    // employee's days come from them; a smaller one asks per employee.
    long double AnosAntiguedad(long double pExCodEmpl);
    int32_t AntiguedadEnLote = 64;
    // Days as the years the grid shows ("##0.00;(##0.00)").
    static std::string FormatearAntiguedad(long double pExDias);
    // The severance regime's name; "" for a code it does not know.
    static std::string TextoRegCesa(const std::string& pStCodigo);

    // Previews or prints a template through Reporte; raises when none is set.
    void ReportFRX(const std::string& pStPlantilla, char16_t pChAccion, bool pBoDiseno);
    IReporteFRX* Reporte = nullptr;  // not owned
    // The templates' captions in the user's language (set with the form's
    // translation); nothing keeps a caption as it is.
    std::function<std::optional<std::string>(const std::string& text)> TraducirTextoReporte;

    // The templates' variables; a name neither knows leaves pVaValor untouched.
    void frxRptDetalladoGetValue(const std::string& pStNombre, plat::Variant& pVaValor) const;
    void frxRptResumidoGetValue(const std::string& pStNombre, plat::Variant& pVaValor) const;

    const TEntradaNivEndeud& UltimaEntrada() const { return FInput; }
    const TResultadoNivEndeud& UltimoResultado() const { return FResult; }

    // The concept-list statements by engine, exactly as they are sent.
    static std::vector<std::string> SentenciaDetProtoOra();
    static std::string SentenciaDetProtoMssql();

private:
    // The listing's level of cdsQolbe's current row, as a share (0.08 for 8 %).
    double listingLevel();
    void defineQueries();
    void createResults();
    void linkEvents();
    void calculateFields(plat::TClientDataSet& ds);
    void loadSeniorities();
    void locateResult();
    void filterDetail();
    void readConcepts();
    void appendResult();
    void status(const std::string& text) const;
    void finishGeneration(const std::string& error);
    void getValue(bool summary, const std::string& pStNombre, plat::Variant& pVaValor) const;

    TDtmGnLibre& FGnLibre;
    data::SDCOMConnection* FConnection = nullptr;
    IProcessInfoWindow* FInfoWindow = nullptr;  // while a generation runs
    std::vector<TConceptoProto> FConcepts;
    std::optional<std::string> FDigifUnreadable;  // the generation's override text, when it is no number
    TEntradaNivEndeud FInput;
    TResultadoNivEndeud FResult;
    // Days per employee for the open population, the company and period end they were read for.
    std::unordered_map<int64_t, long double> FSeniorities;
    std::optional<std::pair<int16_t, plat::TDateTime>> FSenioritiesFor;
};
