#pragma once
// The query-by-example button, without its look: it captures and analyses
// the base statement of its dataset, builds the criteria from the dataset's
// fields, asks its dialog (IQbeDialog) for a WHERE / ORDER BY fragment and
// rewrites and reopens the dataset with it. The Qt layer adds the button and
// the dialog around this class.
//
// Ownership: the dataset and the dialog belong to the hosting form and must
// outlive the button's calls; the button owns the criteria, the exclusion
// list and the additional filter values.
// Failures: a database error while opening becomes a plat::Exception whose
// message ends with "Criterio de Busqueda :" and the complete statement (the
// dataset stays closed); a value or company code that cannot be written
// safely raises plat::EConvertError before the dataset is touched; a missing
// dataset or dialog, and a join that would have to add a table behind the
// base statement's WHERE, raise plat::Exception (dataset untouched).

#include "qbe/IQbeDialog.h"
#include "qbe/TArCampos.h"
#include "qbe/TFiltrosAdicionales.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TClientDataSet;
class TField;
}  // namespace plat

// Only a client dataset has its CommandText rewritten; any other dataset is
// only closed and reopened.
enum class TTipoDataSet { Cliente, Otro };

using TSetupParametros = std::function<void()>;

class TVSDBQbe {
public:
    TVSDBQbe() = default;
    TVSDBQbe(const TVSDBQbe&) = delete;
    TVSDBQbe& operator=(const TVSDBQbe&) = delete;

    // --- Published properties ----------------------------------------------
    bool PermiteFiltro = false;  // the dialog's second page
    std::string FormatoFecha;    // session date format; made the process's short date format on click
    bool Refrescar = false;      // analyse the statement before every query; offer COD_EMPR
    bool Restingir = false;      // the dialog needs at least one value
    bool PregTodo = false;       // passed to the dialog
    bool SQLUpperCase = false;   // stored only, for the hosting form
    TSetupParametros OnSetupParametros;  // statement rebuilt, dataset not yet open
    int Tag = 0;                 // not 0: the base statement has a WHERE clause of its own
    std::string FCodEmpr;        // company code; empty or "0": no company restriction

    // Fired first by Click, so that the host can still set the properties.
    std::function<void(TVSDBQbe&)> OnClick;

    plat::TClientDataSet* Dataset() const { return FDataSet; }
    void SetDataset(plat::TClientDataSet* dataset, TTipoDataSet tipo = TTipoDataSet::Cliente);
    const std::vector<std::string>& ExcluirCampos() const { return FCamposExcluir; }
    void SetExcluirCampos(std::vector<std::string> campos) { FCamposExcluir = std::move(campos); }
    void SetDialogo(IQbeDialog* dialogo) { FDialogo = dialogo; }

    // --- Operations --------------------------------------------------------
    // Clears the criteria, stores the audit mode, analyses the statement
    // (unless Refrescar) and captures it as the base statement.
    void Inicializar(bool Auditor);
    // The user's entry: criteria, dialog, and on acceptance Kquery or
    // KqueryJoin. On cancel nothing changes.
    void Click();
    // Base statement + company restriction + fragment, then open.
    void Kquery(std::string_view pStConsulta);
    // The same as a sub-select on the employee code, with the additional
    // filters and status indicators.
    void KqueryJoin(std::string_view pStConsulta);

    // --- State, for the hosting form and the dialog layer ------------------
    const TArCamposList& Campos() const { return gArCampos; }
    std::size_t gSiCantCampos() const { return gArCampos.size(); }
    TFiltrosAdicionales& Filtros() { return FFiltros; }
    const std::string& SQLOrig() const { return FSQLOrig; }
    const std::string& GStTabEmpr() const { return FStTabEmpr; }
    const std::vector<std::string>& CamposSelect() const { return FCampos; }
    bool ExJoin() const { return FExJoin; }
    bool ExAlias() const { return FExAlias; }
    bool BoNmContr() const { return FBoNmContr; }
    bool BoBiEmple() const { return FBoBiEmple; }
    bool Inicializo() const { return FInicializo; }
    const std::string& MensajeError() const { return FMensajeError; }

private:
    void AnalizarSQL(std::string_view sql);
    void CargarCampos();
    [[noreturn]] void MostrarError(const std::string& mensaje) const;

    plat::TClientDataSet& dataSet() const;
    bool esCliente() const { return FTipoDataSet == TTipoDataSet::Cliente; }
    std::string commandText() const;
    void capturar();
    void aplicarFormatoFecha() const;
    bool tieneEmpresa() const;
    std::string codigoEmpresa() const;
    std::string clausulaEmpresa() const;
    std::string referenciaJoin(const std::string& nombre, int j) const;
    bool excluido(const plat::TField& field) const;
    std::string joinContrato(std::string& p, const std::string& a, bool empresa, bool nroCont) const;
    std::string joinEmpleado(std::string& p, const std::string& a, bool empresa, bool trasContrato) const;
    void soloReabrir();
    void abrir();

    plat::TClientDataSet* FDataSet = nullptr;
    TTipoDataSet FTipoDataSet = TTipoDataSet::Cliente;
    IQbeDialog* FDialogo = nullptr;
    std::string FMensajeError;
    std::string FSQLOrig;
    std::vector<std::string> FCampos;
    bool FAuditor = false;
    bool FExJoin = false;
    bool FExAlias = false;
    bool FInicializo = false;
    std::vector<std::string> FCamposExcluir;
    TArCamposList gArCampos;
    std::string FStTabEmpr;
    bool FBoNmContr = false;
    bool FBoBiEmple = false;
    TFiltrosAdicionales FFiltros;
    std::string FStTabla;
};
