#pragma once
// The forms' translation service: fetches a program's language
// translation set from the translation service and applies it to forms
// (and to data modules' datasets) with one language definition, the
// module's "VLngDefiVaruno".
//
// CargarTraducciones raises plat::Exception (Spanish) when the service fails
// or has no translation set; Traducir raises when the translation set does
// not read. The dictionaries are read at the first translation: a later
// translation set (another company's language) does not replace them.

#include "services/qt/FormaTraductor.h"
#include "services/qt/TVLngDefiQt.h"

#include <chrono>
#include <vector>

namespace plat {
class TClientDataSet;
}

class TraductorServicio : public IFormaTraductor {
public:
    std::chrono::milliseconds TiempoConexion{5000};
    std::chrono::milliseconds TiempoRespuesta{20000};

    void CargarTraducciones(const std::string& url, int16_t codLang, const std::string& codProg) override;
    void Traducir(QObject& objeto) override;
    std::optional<std::string> TraducirTexto(const std::string& texto) override;
    void Traducir(const std::vector<plat::TClientDataSet*>& dataModule);

    TVLngDefiQt& LngDefi() { return lngDefi_; }

private:
    TVLngDefiQt lngDefi_;
};
