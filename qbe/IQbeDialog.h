#pragma once
// What the query-by-example button needs from its dialog. The Qt layer
// implements it (creating, showing and freeing its form on each call);
// tests stand in for it. The button keeps ownership of everything it
// passes: the dialog works on copies and the button adopts them only when
// the dialog is accepted.

#include "qbe/TArCampos.h"
#include "qbe/TFiltrosAdicionales.h"

#include <string>

// The read-only arguments of the dialog contract, in its order.
struct TQbeSolicitud {
    bool BoBiEmple = false;      // the FROM part mentions BI_EMPLE
    bool BoNmContr = false;      // ... NM_CONTR
    bool PermiteFiltro = false;  // the second page may be shown
    std::string StTabla;         // main table name or alias
    int clauswhere = 1;          // see TAsignarSQL::clauswhere
    bool Restingir = false;
    bool PregTodo = false;       // passed on; the dialog always asks
    // Already the process's short date format when the dialog is called
    // (the button applies it); the dialog uses it as the date placeholder.
    std::string FormatoFecha;
};

struct TQbeRespuesta {
    bool Aceptado = false;
    std::string Fragmento;  // meaningful only when accepted; built with AsignarSQL
};

class IQbeDialog {
public:
    virtual ~IQbeDialog() = default;

    // Shows the dialog modally. On acceptance `campos` carries the typed
    // values (lStValoCampo) and `filtros` the switches, the 28 values and
    // the status letters; on cancel the button ignores both. Exceptions
    // (a value AsignarSQL refuses, for one) pass to the button's caller.
    virtual TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& solicitud, TArCamposList& campos,
                                          TFiltrosAdicionales& filtros) = 0;
};
