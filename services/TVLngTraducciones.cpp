/*
 * Reads the JSON of a translation set into three dictionaries. Leer parses the text, checks that
 * the root is an object and has llenar fill one dictionary per member, while De picks a dictionary
 * by kind. Shape errors go through malFormada, which raises with the place of the fault in the
 * message.
 */
#include "services/TVLngTraducciones.h"

#include "data/JsonText.h"
#include "platform/Exception.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A translation set nests three levels; deeper text is refused before it is built.
constexpr int kProfundidadMaxima = 64;

[[noreturn]] void malFormada(const std::string& detalle)
{
    throw plat::Exception("Las traducciones del idioma no son válidas: " + detalle);
}

// The member of an object, or null when it is missing or null.
const json* miembroDe(const json& objeto, const char* miembro)
{
    // get_ref raises nlohmann's own type error on anything but an object, so callers test
    // is_object first.
    const json::object_t& miembros = objeto.get_ref<const json::object_t&>();
    const auto it = miembros.find(miembro);
    return it == miembros.end() || it->second.is_null() ? nullptr : &it->second;
}

std::string textoDe(const json& elemento, const char* miembro, const std::string& donde)
{
    // A missing or null member reads as an empty text, and another type, such as a number, is an
    // error.
    const json* valor = miembroDe(elemento, miembro);
    if (valor == nullptr)
        return {};
    if (!valor->is_string())
        malFormada(donde + " \"" + miembro + "\" debe ser un texto");
    return valor->get<std::string>();
}

void llenar(const json& raiz, const char* miembro, TVLngDiccionario& diccionario)
{
    const json* grupo = miembroDe(raiz, miembro);
    if (grupo == nullptr)
        return;
    const std::string nombre = std::string("\"") + miembro + "\"";
    if (!grupo->is_object())
        malFormada(nombre + " debe ser un objeto");
    const json* lista = miembroDe(*grupo, "traducciones");
    if (lista == nullptr)
        return;
    if (!lista->is_array())
        malFormada(nombre + ".\"traducciones\" debe ser una lista");
    for (std::size_t i = 0; i < lista->size(); ++i) {
        const json& elemento = (*lista)[i];
        // The place shown in messages, with the index counted from 0: a bad third entry reads
        // "texto"."traducciones"[2], followed by the member's name when that is what failed.
        const std::string donde = nombre + ".\"traducciones\"[" + std::to_string(i) + "]";
        if (!elemento.is_object())
            malFormada(donde + " debe ser un objeto");
        diccionario.Agregar(textoDe(elemento, "original", donde), textoDe(elemento, "traducido", donde));
    }
}

json leido(std::string_view texto)
{
    try {
        return data::ParseJsonText(texto, kProfundidadMaxima);
    } catch (const data::EJsonText& e) {
        // The byte position is added only when it is above 0. malFormada does not return, so this
        // path needs no return value.
        malFormada(std::string(e.what()) + (e.Byte() > 0 ? " (byte " + std::to_string(e.Byte()) + ")" : ""));
    }
}

}  // namespace

TVLngTraducciones TVLngTraducciones::Leer(std::string_view texto)
{
    const json raiz = leido(texto);
    if (!raiz.is_object())
        malFormada("se esperaba un objeto JSON");
    // Filled locally and returned after the three groups were read, so an error in the last one
    // hands the caller no partial set.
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
        // Campo leaves the switch for the return below, which also gives every path a result.
        break;
    }
    return Campo;
}
