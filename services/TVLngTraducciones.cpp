#include "services/TVLngTraducciones.h"

#include "platform/Exception.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

[[noreturn]] void malFormada(const std::string& detalle)
{
    throw plat::Exception("Las traducciones del idioma no son válidas: " + detalle);
}

std::string textoDe(const json& elemento, const char* miembro, const std::string& donde)
{
    const auto it = elemento.find(miembro);
    if (it == elemento.end() || it->is_null())
        return {};
    if (!it->is_string())
        malFormada(donde + " \"" + miembro + "\" debe ser un texto");
    return it->get<std::string>();
}

void llenar(const json& raiz, const char* miembro, TVLngDiccionario& diccionario)
{
    const auto it = raiz.find(miembro);
    if (it == raiz.end() || it->is_null())
        return;
    const std::string nombre = std::string("\"") + miembro + "\"";
    if (!it->is_object())
        malFormada(nombre + " debe ser un objeto");
    const auto lista = it->find("traducciones");
    if (lista == it->end() || lista->is_null())
        return;
    if (!lista->is_array())
        malFormada(nombre + ".\"traducciones\" debe ser una lista");
    for (std::size_t i = 0; i < lista->size(); ++i) {
        const json& elemento = (*lista)[i];
        const std::string donde = nombre + ".\"traducciones\"[" + std::to_string(i) + "]";
        if (!elemento.is_object())
            malFormada(donde + " debe ser un objeto");
        diccionario.Agregar(textoDe(elemento, "original", donde), textoDe(elemento, "traducido", donde));
    }
}

}  // namespace

TVLngTraducciones TVLngTraducciones::Leer(std::string_view texto)
{
    json raiz;
    try {
        raiz = json::parse(texto);
    } catch (const json::parse_error& e) {
        malFormada("no es un JSON legible (byte " + std::to_string(e.byte) + ")");
    }
    if (!raiz.is_object())
        malFormada("se esperaba un objeto JSON");
    TVLngTraducciones traducciones;
    llenar(raiz, "texto", traducciones.Texto);
    llenar(raiz, "etiqueta", traducciones.Etiqueta);
    llenar(raiz, "campo", traducciones.Campo);
    return traducciones;
}

const TVLngDiccionario& TVLngTraducciones::De(TVLngTipo tipo) const
{
    switch (tipo) {
    case TVLngTipo::Texto:
        return Texto;
    case TVLngTipo::Etiqueta:
        return Etiqueta;
    case TVLngTipo::Campo:
        break;
    }
    return Campo;
}
