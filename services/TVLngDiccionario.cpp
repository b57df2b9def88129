/*
 * Stores and finds translations under one normalised key, which Clave builds for both sides so
 * that " Nombre " and "NOMBRE" meet.
 */
#include "services/TVLngDiccionario.h"

#include "platform/StrUtils.h"

std::string TVLngDiccionario::Clave(std::string_view texto)
{
    return plat::AnsiUpperCase(plat::Trim(texto));
}

void TVLngDiccionario::Agregar(std::string_view original, std::string_view traducido)
{
    entradas_[Clave(original)] = TVLanguage{plat::Trim(traducido)};
}

const TVLanguage* TVLngDiccionario::Buscar(std::string_view texto) const
{
    const std::string clave = Clave(texto);
    // Agregar accepts a blank original, so this test keeps its entry from matching blank texts.
    if (clave.empty())
        return nullptr;
    const auto it = entradas_.find(clave);
    return it == entradas_.end() ? nullptr : &it->second;
}

bool TVLngDiccionario::Traducir(std::string& texto) const
{
    const TVLanguage* hallado = Buscar(texto);
    if (hallado == nullptr)
        return false;
    texto = hallado->TRA_DUCC;
    return true;
}
