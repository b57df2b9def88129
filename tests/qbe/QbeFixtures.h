#pragma once
// Stand-ins shared by the query-by-example tests: a client dataset that
// records every statement it is opened with (and can fail like a database),
// and a dialog that types values the way a user would.

#include "qbe/AsignarSQL.h"
#include "qbe/IQbeDialog.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class DataSetDePrueba : public plat::TClientDataSet {
public:
    std::vector<std::string> abiertos;  // CommandText at every open
    std::string error;                  // when set, opening fails with it

protected:
    void InternalOpen() override
    {
        abiertos.push_back(CommandText());
        if (!error.empty())
            throw plat::EDatabaseError(error);
    }
};

class DialogoDePrueba : public IQbeDialog {
public:
    std::map<std::string, std::string> valores;  // field reference -> typed value
    std::vector<std::string> orden;
    std::optional<TFiltrosAdicionales> filtros;  // what the second page ends with
    bool aceptar = true;

    int llamadas = 0;
    TQbeSolicitud solicitud;
    TArCamposList recibidos;  // the criteria as the dialog got them

    TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& s, TArCamposList& campos,
                                  TFiltrosAdicionales& f) override
    {
        ++llamadas;
        solicitud = s;
        recibidos = campos;
        for (TArCampos& c : campos) {
            const auto it = valores.find(c.lStNombCampo);
            if (it != valores.end())
                c.lStValoCampo = it->second;
        }
        if (filtros)
            f = *filtros;
        if (!aceptar)
            return {};
        return {true, AsignarSQL(campos, {s.clauswhere, s.StTabla, s.FormatoFecha, orden})};
    }
};

// Restores the process's format settings that a click may change.
class FormatoProceso {
public:
    FormatoProceso() : saved_(plat::CurrentFormatSettings()) {}
    ~FormatoProceso() { plat::SetDefaultFormatSettings(saved_); }
    FormatoProceso(const FormatoProceso&) = delete;
    FormatoProceso& operator=(const FormatoProceso&) = delete;

private:
    plat::FormatSettings saved_;
};
