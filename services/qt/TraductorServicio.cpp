/*
 * Fetches one program's texts in one language as JSON and hands them to the language definition,
 * through which the other methods translate objects, datasets and single strings.
 */
#include "services/qt/TraductorServicio.h"

#include "platform/Exception.h"
#include "services/TIXTOLClientObject.h"

void TraductorServicio::CargarTraducciones(const std::string& url, int16_t codLang, const std::string& codProg)
{
    TIXTOLClientObject cliente;
    cliente.URL = url;
    cliente.TiempoConexion = TiempoConexion;
    cliente.TiempoRespuesta = TiempoRespuesta;
    plat::Variant salida;
    std::string error;
    // Any result but zero raises before SetJsonText, so a failed load leaves the definition as it
    // was.
    if (cliente.Especificacion(plat::VarArrayOf({codLang, codProg}), salida, error) != 0)
        throw plat::Exception(!error.empty() ? error
                                             : "El servicio de traducción no tiene las traducciones del idioma " +
                                                   std::to_string(codLang) + " para el programa " + codProg);
    lngDefi_.SetJsonText(salida[0].ToText());
}

void TraductorServicio::Traducir(QObject& objeto)
{
    lngDefi_.Translate(objeto);
}

void TraductorServicio::Traducir(const std::vector<plat::TClientDataSet*>& dataModule)
{
    lngDefi_.Translate(dataModule);
}

std::optional<std::string> TraductorServicio::TraducirTexto(const std::string& texto)
{
    std::string traducido = lngDefi_.TraducirMemo(texto);
    // A translation identical to the source also counts as none.
    if (traducido == texto)
        return std::nullopt;
    return traducido;
}
