#pragma once
// The indebtedness report form, the module's main window: report type,
// period, format and output file, the population grid, the progress page,
// and the process button that validates, has the server compute the rows
// (calc's NmQolbaDataRun, threads and merge) and then previews or prints a
// template or writes the listing.
//
// Not owned: the two data modules (they outlive the form) and anything
// installed in the hooks. The form owns its wait box and its report
// output. Failures of a process end in the module's error display after the
// form restores its controls; worker errors are only reported in the final
// message box, and the rows that arrived stay.

#include "forms/TfrmFormaReporte.h"

#include "calc/NmQolbaDataRun.h"
#include "platform/DateTime.h"

#include <QChar>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CertificadoForma;
class IndebtednessChart;
class IReporteFRX;
class QObject;
class SolicitudesForma;
class TDtmGnLibre;
class TDtmNmQolba;
class TEstProcBarraQt;
class TEstProcEtiquetaQt;
class TFrmEspera;
class TVInfoAyuda;

namespace Ui {
class TFrmNmQolba;
}

namespace rpt {
struct PreparedReport;
}

class TFrmNmQolba : public TfrmFormaReporte {
    Q_OBJECT

public:
    TFrmNmQolba(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre, QWidget* parent = nullptr,
                lib::VariablesSesion& sesion = lib::VariablesSesion::Modulo(),
                const data::ServerRegistry& registry = data::ServerRegistry::Default());
    ~TFrmNmQolba() override;

    static constexpr const char* kCaption = "GESTION ADMON. REC. HUMANOS - Nómina - Reporte Nivel de Endeudamiento";

    void FormCreate() override;
    void cmbEmpresaChange() override;
    std::string CodiUsua() const { return S.gStCodUsua; }
    // Raises the first failing check's message, with the focus on its field.
    void ValidaParams();
    bool TestWebReport() const;
    // The process of the preview, print and menu entries; `sender` picks the action.
    void BitBtnProceso(QObject* sender);
    void ActualizarControles(QObject* sender);
    void BitBtnActualizarClick();
    bool EnProceso() const { return FEnProceso; }
    // The capacity certificate of the selected contract (the grid's action)
    // or of the detailed report's page (its preview's), for the period and
    // type of the last run; raises when there was no run.
    void CertificadoFilaActual();
    void CertificadoDePagina(const rpt::PreparedReport& reporte, int pagina, QWidget* sobre);
    CertificadoForma& Certificado() { return *FCertificado; }
    // Answers a lender's request file for the form's period and type (the
    // Archivo menu's action); independent of the last run's rows.
    void ResponderSolicitudes();
    SolicitudesForma& Solicitudes() { return *FSolicitudes; }

    char FormatoReporte() const;  // 'D', 'R', 'X'; 0 without a choice
    char TipoReporte() const;     // 'N', 'P'; 0 without a choice
    // "<USERPROFILE>/Documents/Varuno HCM/<program>/[sub/]".
    std::string RutaDocumentos(const std::string& sub = {}, bool crear = false) const;
    // The report types box's height for its item count (16 per item, 25 for
    // the frame); the box grows past it when the style needs more room.
    static int AlturaTipoReporte(int items);
    // Whether a typed character may enter a date field.
    static bool TeclaFechaPermitida(QChar c, QChar separador);

    // ---- State ------------------------------------------------------------------
    bool FGenRepData = true;
    // The period the rows were generated for; another one makes them stale.
    plat::TDateTime FInicioGenerado = 0;
    plat::TDateTime FFinGenerado = 0;
    std::string FInfoDepur;
    NmQolbaDataRun::Outcome LastRun;

    // ---- Hooks --------------------------------------------------------------------
    // The save dialog of the output file: the chosen name, empty when cancelled.
    std::function<std::string(const std::string& titulo, const std::string& carpeta, const std::string& nombre,
                              const std::string& filtro)>
        ElegirArchivo;
    // Called on the form's thread while the workers run (tests act from here).
    std::function<void()> AlEsperar;

    TDtmNmQolba& DtmNmQolba;
    TDtmGnLibre& DtmGnLibre;
    Ui::TFrmNmQolba& Controles() { return *ui; }
    // The "Panorama" tab: the picture of the last run's rows.
    IndebtednessChart& Panorama() { return *FPanorama; }

protected:
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void acomodar();
    void enlazar();
    void ReiniciarProgreso(int32_t cantidad);
    void ObtenerDatos();
    void GenerarReporteArchivo();
    void escribirDepuracion(const std::vector<std::string>& lineas);
    void reconstruirTipoReporte();
    void btnExcelFileClick();
    void btnInfoDepurClick();
    void Abrirarchivo1Click();
    void fechaSalida(bool inicial);
    void fechaPicker(bool inicial);
    void DtsFrmDataChange();
    [[noreturn]] void errorCampo(QWidget* campo, const std::string& caption);
    void restaurarControles();
    void expedirCertificado(QWidget* sobre);
    std::pair<plat::TDateTime, plat::TDateTime> periodo();  // start 0 for bonuses
    NmQolbaDataRun::Session runSession() const;
    void mostrarPanorama();

    std::unique_ptr<Ui::TFrmNmQolba> ui;
    std::unique_ptr<TEstProcBarraQt> FBarra;
    std::unique_ptr<TEstProcEtiquetaQt> FLblNomEmpl;
    std::unique_ptr<TEstProcEtiquetaQt> FLblEllapsed;
    std::unique_ptr<TEstProcEtiquetaQt> FLblItemActual;
    std::unique_ptr<TFrmEspera> FEspera;
    std::unique_ptr<IReporteFRX> FReporte;
    std::unique_ptr<CertificadoForma> FCertificado;
    std::unique_ptr<SolicitudesForma> FSolicitudes;
    TVInfoAyuda* VInfoAyuda1 = nullptr;  // owned as a child of the form
    IndebtednessChart* FPanorama = nullptr;  // owned by its tab
    std::set<std::pair<double, std::string>> FSinCapacidad;  // COD_EMPL, NRO_CONT of the grid's marked rows
    const data::ServerRegistry& FRegistry;
    plat::Variant FRutasAyuda;
    plat::TDateTime FRunStart = 0;
    bool FEnProceso = false;
};
