#pragma once

// What shows the general library's error report. The library is Qt-free
// and knows only this; the report form plugs in the engine's preview.

class TDtmGnLibre;

namespace plat {
class TClientDataSet;
}

class IRptErrores {
public:
    virtual ~IRptErrores() = default;
    // The rows are CdsRptErrores and the open QryGnDloge of pLibreria; the
    // header reads pEmpresa's current row. Failures raise.
    virtual void Mostrar(TDtmGnLibre& pLibreria, plat::TClientDataSet& pEmpresa) = 0;
};
