#pragma once
// The base report form: the session login and the permission check as
// lib::SessionLogin decides them, shown here; the company selector with
// its company-dependent refresh, the status bar, the menus, the module's
// error display, the notes button and keyboard navigation inside the host
// window.
//
// Ownership: the form owns its connection, the company dataset, its data
// sources and the message boxes' default implementation. The session
// values, the server registry and any installed message boxes, notes or
// translator are not owned and must outlive the form.
// Failures: the show handler (FormCreate) and every handler bound to a
// control end in AppException, which hands the error to the host library
// VLuError (or, when that cannot be loaded, shows its own message box).

#include "forms/FormaMensajes.h"
#include "notes/FormaNotas.h"
#include "forms/TFrmCliAncestro.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "lib/SessionLogin.h"
#include "lib/VariablesSesion.h"
#include "platform/FormatSettings.h"
#include "platform/HostLibrary.h"
#include "qbe/qt/TDataSource.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QMenuBar;
class QMenu;
class TVSDBQbe;

namespace Ui {
class TfrmFormaReporte;
}

class TfrmFormaReporte : public TFrmCliAncestro {
    Q_OBJECT

public:
    explicit TfrmFormaReporte(QWidget* parent = nullptr, lib::VariablesSesion& sesion = lib::VariablesSesion::Modulo(),
                              const data::ServerRegistry& registry = data::ServerRegistry::Default());
    ~TfrmFormaReporte() override;

    // The limits the host's frame leaves (the resize exports).
    void CambiarAltura(int32_t Alto);
    void CambiarTamano(int32_t Alto, int32_t Ancho);
    int32_t ExecRemoteFunction(const std::string& FunctionName, const plat::Variant& pDataIn, plat::Variant& pDataOut,
                               std::string& pStError);
    bool TrazaActiva() const { return gBoTraza; }

    // The show handler: runs once, at the first show (or when called).
    virtual void FormCreate();
    virtual void cmbEmpresaChange();
    void FormClose();
    // The module's error display; `error` may be null ("G").
    void AppException(const std::exception* error);
    // Runs a handler, its errors to AppException.
    void Proteger(const std::function<void()>& accion);

    void ImgVarunoClick();
    void NotasVarunoClick();
    void ActivarQBE();
    void MostrarAyuda(const std::string& hint);

    // ---- Hooks for the embedding and for tests ------------------------------
    IFormaMensajes* Mensajes;                  // not owned; the screen's boxes by default
    IFormaNotas* Notas = nullptr;              // not owned; null: no notes
    std::string LibreriaErrores = "VLuError.dll";  // the error-display library, by its original name
    std::function<void()> SolicitarTerminacion;  // "terminate the application": by default quits the event loop
    bool TerminacionSolicitada = false;
    // Shows a modal window of the form (the about box); tests close it at once.
    std::function<void(QDialog&)> MostrarModal;
    bool AccesoConcedido() const { return FAccesoConcedido; }
    // The title of the module's message boxes (the notes title).
    std::string TituloNotas = "Varuno";
    // "NOTAS" or "NOTASB": which glyph the notes button shows.
    const std::string& GlifoNotas() const { return FGlifoNotas; }
    std::string FormaNombre = "frmFormaReporte";  // the notes' form name
    QMenuBar& MnPrincipal() { return *FMenu; }

    // ---- Fields ---------------------------------------------------------------
    bool gBoTraza = false;
    std::string gStSvrVersion;
    std::string gStSvrDate;
    int16_t gSmCantHilos = 1;
    // What the login sent and answered; the data run's session is read from them.
    data::LoginRequest LoginSent() const { return FLogin.Request(); }
    data::LoginAnswer LoginAnswered;

    data::SDCOMConnection DCOMCnction;
    data::SClientDataSet CdsGnEmpre{"CdsGnEmpre"};
    TDataSource DtsGnEmpre;
    TDataSource DtsFrm;
    lib::VariablesSesion& S;

    Ui::TfrmFormaReporte& Base() { return *ui; }
    TVSDBQbe& DBQbe1();

    // The engine information item and indicator (the login itself:
    // lib::SessionLogin).
    static std::string TextoInfoBde(const std::string& motor, const std::string& base, const std::string& servidor,
                                    const std::string& protocolo);
    // 0x00RRGGBB of the engine indicator.
    static uint32_t ColorMotor(const std::string& motor, bool traza);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Where a derived form puts its own parameters.
    QWidget& PnlParametros();

    virtual void FormResize();

private:
    void sesionAConexion();
    bool verificarAcceso(const data::LoginAnswer& out);
    void permisoPrograma(const data::LoginAnswer& out);
    void infoMotor(const data::LoginAnswer& out);
    void seleccionarEmpresa();
    void formatoFecha(const std::string& formato);
    void crearMenu();
    void ponerGlifoNotas();
    void colorearPaneles();
    void vestirBandaSuperior();
    void vestirBotones();
    void vestirBarraEstado();
    void terminar();
    void enlazarHints();

    std::unique_ptr<Ui::TfrmFormaReporte> ui;
    FormaMensajes FMensajesPantalla;
    QMenuBar* FMenu = nullptr;
    QMenu* FMnExportar = nullptr;
    std::unique_ptr<plat::THostLibrary> gHVLuError;
    lib::SessionLogin FLogin{S};
    bool FMostrado = false;
    bool FAccesoConcedido = false;
    std::string FGlifoNotas = "NOTAS";
    std::string FHintInactivo = "Varuno HCM";
    plat::FormatSettings FFormato;
};
