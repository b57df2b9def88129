#pragma once
// The query-by-example dialog: one row per criterion with the operators and
// the date picker, the ordering list, the saved queries of the hosting form
// and, when allowed, the status indicators and the additional contract and
// employee filters. On acceptance it produces the WHERE / ORDER BY fragment
// with AsignarSQL.
//
// Created for one call of FboGn_LlamarQBE and freed afterwards; it works on
// copies and hands back values only when accepted. What it cannot write
// into the statement (AsignarSQL's and AgregarCondicion's refusals) is shown
// while it is still open, so OK never closes it on a fragment that would
// fail. Saved-query file errors reach AtraparErrores.

#include "qbe/IQbeDialog.h"
#include "qbe/TArCampos.h"
#include "qbe/TFiltrosAdicionales.h"
#include "qbe/qt/QbeOrden.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QEvent;
class QMenu;
class QTableWidget;
class QbeConsultas;
class QbeMensajes;

namespace Ui {
class TVQBE;
}

class TVQBE : public QDialog {
    Q_OBJECT

public:
    // The owner is the hosting form: its class name names the saved-query folder.
    explicit TVQBE(QWidget* owner = nullptr);
    ~TVQBE() override;

    // The dialog contract: prepares, shows modally, collects.
    TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& solicitud, TArCamposList& campos,
                                  TFiltrosAdicionales& filtros);
    // Its two halves around the modal run, for a host that shows the dialog itself.
    void Preparar(const TQbeSolicitud& solicitud, const TArCamposList& campos, const TFiltrosAdicionales& filtros);
    TQbeRespuesta Recoger(TArCamposList& campos, TFiltrosAdicionales& filtros);

    // The grid's values go into nombres1; the fragment as qbe/AsignarSQL.h builds it.
    std::string AsignarSQL(TArCamposList& nombres1, int clauswhere) const;
    const std::string& FormatoFechaQBE() const { return FStFormatoFecha; }

    // Saved queries (file names without ".vqb").
    void SetupConsultas();
    void VisualizaConsulta(const std::string& pStFileName);
    void GuardarExpresion(const std::string& pStFileName);
    void GuardarOrdenamiento(const std::string& pStFileName);
    bool BorraConsulta(const std::string& pStFileName);

    // Not owned; the message boxes by default.
    void SetMensajes(QbeMensajes* mensajes) { mensajes_ = mensajes; }
    const std::vector<std::string>& Ordenamiento() const { return orden_.Entradas(); }

    // --- Event handlers, named as the form binds them ---------------------
    void StringGrid1DblClick(int row, int column);
    void VoCmbCodigo1Change(int index);
    void Edit1Change();
    void RdGrpOrdenClick();
    void SpbArribaClick();
    void SpbAbajoClick();
    void SpdBttnBorradoClick();
    void SpdBtnCriterioClick();
    void SpdBttnAceptarClick();
    void SpdBttnCancelarClick();
    void SpdBttnLimpiarClick();
    void PruebaToken1Click(int operador);  // 0..13, as QbeOperadores()
    void SetupFechaQBEClick(const QString& caption);
    void VoFchQBEClick();
    void LstVwConsultaClick();
    void LstVwConsultaEdited(int fila, const QString& texto);  // after an in-place edit
    void SpdBttnNuevaClick();
    void SpdBttnAnteriorClick(bool siguiente);
    void SpdBttnBorraConsultaClick();
    void CBAdicContrClick();
    void CBAdicEmpleClick();

    // FormClose: OK closes only after the restrict and all-rows checks.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // FormKeyPress (key preview)

private:
    class Delegado;

    void FijarFormatoSesion() { FStFormatoSesion = FStFormatoFecha; }
    void LimpiarCriterios();
    void LimpiarOrden();
    void BuscarCampo(const QString& texto);
    void CargarFiltrosAdicionales();
    void LimpiarFiltros();
    QTableWidget* GrillaActiva() const;

    void conectar();
    void crearMenu();
    void prepararGrilla(QTableWidget* grid, const QStringList& titulos, const std::vector<int>& anchos, int filas);
    void prepararFiltros(const TArCamposList& campos);
    void activarGrilla(QTableWidget* grid, bool activa);
    void mostrarOrden(int seleccion);
    void mostrarConsultas(int foco);
    void seleccionarConsulta(int fila);
    QString valor(QTableWidget* grid, int row) const;
    void ponerValor(QTableWidget* grid, int row, const QString& texto);
    void agregarAlValor(QTableWidget* grid, int row, const QString& texto);
    void confirmarEdicion();
    std::vector<std::string> valoresCriterios() const;
    std::array<QCheckBox*, 5> indicadores() const;
    std::string letrasMarcadas() const;
    bool fragmentoValido();

    std::unique_ptr<Ui::TVQBE> ui;
    QMenu* PppMnExpresiones = nullptr;
    std::vector<Delegado*> delegados_;
    QbeMensajes* mensajes_ = nullptr;

    std::string FStFormatoFecha;
    std::string FStFormatoSesion;
    std::string FNameOwner;
    std::size_t FConsultas = 0;
    bool FBoNmContr = false;
    bool FBoBiEmple = false;
    bool gBoPermiteFiltros = false;
    TFiltrosAdicionales filtros_;  // the switches, the 28 values and the status letters
    std::string gStTabla;
    // The dialog's two switches: the caller's Restingir, and "ask before all rows".
    bool restringir_ = false;
    bool preguntarTodos_ = true;

    TArCamposList campos_;  // references and types of the grid's rows
    int clauswhere_ = 1;
    QbeOrden orden_;
    std::unique_ptr<QbeConsultas> consultas_;
    std::vector<std::string> nombresConsultas_;  // the history list's files, in list order
};
